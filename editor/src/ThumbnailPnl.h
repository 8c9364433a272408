// The clip bin panel: one tile per gathered clip, in rows that scroll, and the bin's section of
// the project file.
#pragma once

#include <afxwin.h>

#include <AVIThread.h>

#include <functional>
#include <vector>

#include "ThumAvi.h"

class CTesmarView;

// Where the tiles go for a panel size; Relayout's arithmetic.
struct BinLayout {
    int nColumns = 1;
    int nVisibleRows = 1;
    int nLastRow = 0;    // the largest first row, also the scroll range's maximum
};

// What reading the bin's section needs from its owner.
struct BinReadHooks {
    // May replace the path of a missing file (by a known replacement or the user's pick).
    std::function<void(CString&)> relink;
    // Shows a notice (text, message box style).
    std::function<void(LPCTSTR, UINT)> notify;
};

class CThumbnailPnl : public CWnd {
public:
    CThumbnailPnl();
    ~CThumbnailPnl() override;
    CThumbnailPnl(const CThumbnailPnl&) = delete;
    CThumbnailPnl& operator=(const CThumbnailPnl&) = delete;

    BOOL CreatePanel(CWnd* pParent, const RECT& rect);

    // ---- names, the project section and the tile arithmetic (ThumbnailPnlBin.cpp) ----
    // "%02d%01d%08X%08X%08X%08X.clr"; colours past the count are written as 0.
    static void MakeColorClipName(CString& strName, int nCount, const COLORREF* pColors, int nDirection);
    // Reads a colour clip name (hexadecimal digits of either case) into the item. Only a name of
    // 39 characters ending ".clr", of digits and hexadecimal digits, with a count of 1 to 4 and a
    // direction of 0 to 7 is taken; any other leaves the item as it was and gives FALSE.
    static BOOL ParseColorClipName(LPCTSTR lpszName, CStillColor* pItem);
    static void StoreBinItems(CArchive& ar, const std::vector<CThumAvi*>& items);
    // Reads nCount records, appending the items found; FALSE when a record has an empty name
    // (the items read before it stay).
    static BOOL LoadBinItems(CArchive& ar, DWORD nCount, std::vector<CThumAvi*>& items, const BinReadHooks& hooks);
    static BinLayout ComputeLayout(int nClientWidth, int nClientHeight, int nScrollWidth, int nCellWidth,
                                   int nCellHeight, int nImageHeight, int nItems);
    // The first row after a scroll bar code (SB_*), kept within 0 and the last row.
    static int ScrolledFirstRow(int nCode, int nFirstRow, int nLastRow, int nVisibleRows, int nTrackPos);
    // Takes the item at nFrom out and puts it at nTo.
    static void MoveItem(std::vector<CThumAvi*>& items, int nTo, int nFrom);
    // The header of a frame picture: 720 x lines, 24-bit bottom-up rows of 2160 bytes.
    static void MakeFramePictureHeader(BITMAPINFOHEADER* pHeader, int nLines);
    // A name with Japanese characters in it (CJK punctuation, kana, ideographs, full- and
    // half-width forms), which the tiles write in the Japanese font.
    static BOOL HasDoubleByteText(LPCTSTR lpszText);

    // ---- items ----
    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    CThumAvi* GetItem(int nIndex) const;
    // Adds a file by its kind (-1: its first or last frame); 0 only when memory ran out.
    BOOL AddClip(LPCTSTR lpszPath, LONG nIn, LONG nOut, BOOL bRefresh);
    BOOL AddColorClip(int nCount, const COLORREF* pColors, int nDirection, LONG nLength, BOOL bRefresh);
    void AddClipsToBin();
    void ClearBin();
    void RemoveContextItem();
    // The item's kind; its path, in and out copied out. -1 is the context item.
    int GetItemInfo(int nIndex, CString* pPath, LONG* pIn, LONG* pOut);
    void RefreshAll();
    // The clip information sheet of the context item.
    void ShowItemProperties();
    BOOL SerializeBin(CArchive& ar, DWORD nCount);

    // ---- tiles ----
    void SetSmallDisplay(BOOL bSmall);
    BOOL IsSmallDisplay() const { return m_bSmall; }
    void Relayout(BOOL bScrollToEnd);
    void PaintTiles();
    CThumAvi* HitTest(CPoint point, int* pIndex);
    void InvertTileHighlight();
    void EraseTileHighlight();
    BOOL ContextHitTest(CPoint screenPoint, int* pKind);
    // A bin tile dropped on the bin: the dragged item goes where the cursor is.
    void MoveItemToCursor();
    // A dropped file that is the bin's own drag: on the bin its tile moves, elsewhere in the
    // editor it goes to the timeline with the item's in and out. FALSE when no drag of the bin
    // was running.
    BOOL TakeOwnDrop(LPCTSTR lpszPath);
    // The file drop list of one path (wide characters on NT), in movable memory.
    static HGLOBAL MakeDropList(LPCTSTR lpszPath, BOOL bWide);
    BOOL IsDragTimerRunning() const { return m_nDragTimer != 0; }
    int GetFirstRow() const { return m_nFirstRow; }
    int GetColumns() const { return m_nColumns; }
    int GetCellWidth() const { return m_nImageWidth + 13 + m_nGap; }
    int GetCellHeight() const { return m_nImageHeight + 33 + m_nGap; }
    // The top-left corner of the tile in a visible cell.
    CPoint TileCorner(int nColumn, int nRow) const;

    // ---- thumbnails ----
    // A still image file as a packed DIB ("Can't Find %s" / "Can't Read %s" and none when it
    // cannot be had).
    HGLOBAL LoadDib(LPCTSTR lpszPath);
    BOOL MakeStillThumbnail(LPCTSTR lpszPath, HBITMAP* phBitmap, int w, int h);
    void PaintColorThumbnail(CStillColor* pItem, HBITMAP* phBitmap, int w, int h, BOOL bCreate);
    void DecodeThumbnail(LONG nFrame, HBITMAP hLarge, HBITMAP hSmall);

    CTesmarView* m_pView = NULL;

protected:
    void MakeAviThumbnails(CThumAvi* pItem);
    void ReadMediaDetails(CThumAvi* pItem);
    void DrawTile(CDC* pDC, CDC* pMemDC, CPoint corner, CThumAvi* pItem);
    void DrawPicture(CDC* pDC, CDC* pMemDC, const CRect& tile, CThumAvi* pItem);
    CRect TileRect(CPoint corner) const;
    void MarkModified();
    LONG StillLength() const;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    void EndDragFlag();
    DECLARE_MESSAGE_MAP()

    CScrollBar m_wndScroll;
    std::vector<CThumAvi*> m_Items;
    CAVIThread m_Media;
    int m_nFirstRow = 0;
    int m_nColumns = 1;
    int m_nVisibleRows = 1;
    int m_nLastRow = 0;
    int m_nContextIndex = -1;
    CThumAvi* m_pHitItem = NULL;
    CRect m_HitRect;
    int m_nHitIndex = -1;
    CThumAvi* m_pDragItem = NULL;
    int m_nTopCounter = 0;
    int m_nBottomCounter = 0;
    UINT_PTR m_nDragTimer = 0;
    HICON m_hWaveIcon = NULL;
    int m_nFrameBytes = 144000;
    BOOL m_bSmall = FALSE;
    int m_nImageWidth = 120;
    int m_nImageHeight = 96;
    int m_nGap = 10;
    int m_nLargeHeight = 96;
    int m_nSmallHeight = 48;
};
