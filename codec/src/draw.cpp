// Drawing to the board's output: the player hands over DV frames, which are not decoded but copied
// into the board's playback ring; the board plays them on its video output and feeds the display
// overlay, which shows where the player's window is painted in the key colour.
#include "codec.h"

#include <kvtx32.h>
#include <kvtxdd.h>
#include <softcodec/dvframe.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace kvtxcodc {

namespace dv = softcodec::dv;

namespace {

// The board keeps the writer at most this many frames ahead of the frame it plays.
constexpr DWORD kMaxAhead = 31;
// A writer that has waited this long for the board to take a frame gives the frame up.
constexpr DWORD kPacingTimeoutMs = 2000;
// The board overlay is never made smaller than this.
constexpr LONG kMinOverlayWidth = 45;
constexpr LONG kMinOverlayHeight = 30;
constexpr const char* kBadReference = "Invalidate Reference AVI File";

bool IsPlaying(DWORD state)
{
    return state == KVT_STATE_PLAYBACK_BEGUN || state == KVT_STATE_PLAYING;
}

RECT ClientRect(HWND window)
{
    RECT r{};
    if (window)
        GetClientRect(window, &r);
    return r;
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The overlay's source (picture pixels, clipped to the picture) and destination (screen) of a
// rectangle of the draw window's client area.
void PlaceRectangles(const RECT& client)
{
    Module& m = TheModule();
    m.overlaySource =
        RECT{client.left, client.top, std::min<LONG>(client.right, kWidth), std::min<LONG>(client.bottom, m.lines)};
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    if (m.drawWindow) {
        ClientToScreen(m.drawWindow, &topLeft);
        ClientToScreen(m.drawWindow, &bottomRight);
    }
    m.overlayDestination = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// The board writes its picture into the surface at the size of the source rectangle.
void StartBoardOverlay()
{
    Module& m = TheModule();
    const RECT& s = m.overlaySource;
    const LONG width = std::max<LONG>(s.right - s.left, kMinOverlayWidth);
    const LONG height = std::max<LONG>(s.bottom - s.top, kMinOverlayHeight);
    // The board takes the surface as a 32-bit bus address: the low word of its address here.
    KvtStartOverlay(m.drawWindow, reinterpret_cast<DWORD_PTR>(m.overlaySurface), DWORD(width),
                    DWORD(height), 1);
}

// The key value of an 8-bit display: the first system palette entry of the key's colour.
int64_t PaletteKey(COLORREF key, HDC dc)
{
    for (UINT i = 0; i < 256; ++i) {
        PALETTEENTRY e{};
        if (GetSystemPaletteEntries(dc, i, 1, &e) != 1)
            return -1;
        if (e.peRed == GetRValue(key) && e.peGreen == GetGValue(key) && e.peBlue == GetBValue(key))
            return i;
    }
    return -1;
}

bool OpenOverlay(const RECT& client)
{
    Module& m = TheModule();
    DWORD can = 0;
    if (!DDOpen(0) || !DDCanOverlay(&can, 0) || !can)
        return false;
    const DWORD kind = KvtGetAdjustment(2) == 1 ? 2 : 1;
    if (!DDCreateOverlay(m.drawWindow, kWidth, DWORD(m.lines), kind))
        return false;
    DDINFORMATION info{};
    if (!DDGetInformation(&info, 0)) {
        DDDestroyOverlay(0);
        return false;
    }
    int64_t key = info.dwBitsPerPixel == 8
                      ? PaletteKey(m.keyColor, m.drawDC)
                      : KeyValue(m.keyColor, info.dwBitsPerPixel, info.dwRedMask, info.dwGreenMask, info.dwBlueMask);
    if (key < 0 || !DDSetColorKey(DWORD(key), DWORD(key), 0))
        return false;
    m.overlaySurface = info.lpSurface;
    PlaceRectangles(client);
    if (!DDEnableOverlay(&m.overlaySource, &m.overlayDestination, 0))
        return false;
    StartBoardOverlay();
    m.overlayOn = true;
    return true;
}

void CloseOverlay(bool stopBoard)
{
    Module& m = TheModule();
    if (stopBoard)
        KvtStopOverlay();
    DDDisableOverlay(&m.overlaySource, &m.overlayDestination, 0);
    DDDestroyOverlay(0);
    DDClose(0);
    m.drawWindow = nullptr;
    m.overlayOn = false;
}

void MoveOverlay(const RECT& client)
{
    Module& m = TheModule();
    if (!m.overlayOn)
        return;
    PlaceRectangles(client);
    KvtStopOverlay();
    DDEnableOverlay(&m.overlaySource, &m.overlayDestination, 0);
    StartBoardOverlay();
}

void PaintWindow()
{
    Module& m = TheModule();
    if (!m.drawWindow)
        return;
    const RECT client = ClientRect(m.drawWindow);
    FillSolid(m.drawDC, client, m.keyColor);
    MoveOverlay(client);
}

void ShowBadReference()
{
    Module& m = TheModule();
    if (!m.drawWindow || !m.drawDC)
        return;
    RECT client = ClientRect(m.drawWindow);
    FillSolid(m.drawDC, client, RGB(255, 255, 255));
    const int mode = SetBkMode(m.drawDC, TRANSPARENT);
    const COLORREF colour = SetTextColor(m.drawDC, RGB(0, 0, 0));
    DrawTextA(m.drawDC, kBadReference, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(m.drawDC, colour);
    SetBkMode(m.drawDC, mode);
}

// A frame of the board's standard with the data of a whole frame (a size of 0: not known). Less
// data would be read past; a frame of the other standard does not fill its slot or would not play.
bool PlayableFrame(const uint8_t* frame, DWORD size)
{
    Module& m = TheModule();
    if (size != 0 && size < m.frameBytes)
        return false;
    std::optional<dv::Standard> standard = dv::FrameStandard(frame);
    return standard && (*standard == dv::Standard::Pal) == m.pal;
}

// A draw may only feed a board playback that a draw of this process began. The board's state is
// what other programs see too: one that is not playing any more was not begun here.
bool OwnPlayback(DWORD state)
{
    Module& m = TheModule();
    if (!IsPlaying(state))
        m.ownPlayback = false;
    return m.ownPlayback;
}

// Waits until the board is at most 31 frames behind the writer; false when it did not get there
// within two seconds.
bool PaceWriter()
{
    Module& m = TheModule();
    if (m.framesWritten == 0)
        return true;
    if (m.framesWritten <= KvtGetPlaybackFrame()) {
        // The board has overtaken the writer: the frame goes to the slot after the one it plays.
        m.framesWritten = KvtGetPlaybackFrame() + 1;
        return true;
    }
    const DWORD start = GetTickCount();
    while (m.framesWritten > KvtGetPlaybackFrame() + kMaxAhead) {
        if (GetTickCount() - start >= kPacingTimeoutMs)
            return false;
        Sleep(1);
    }
    return true;
}

}  // namespace

int64_t KeyValue(COLORREF key, DWORD bits, DWORD redMask, DWORD greenMask, DWORD blueMask)
{
    const DWORD r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
    switch (bits) {
    case 15:
    case 16:
        if (redMask == 0x7C00 && greenMask == 0x3E0 && blueMask == 0x1F)
            return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        if (redMask == 0xF800 && greenMask == 0x7E0 && blueMask == 0x1F)
            return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        return -1;
    case 24:
    case 32:
        return r << 16 | g << 8 | b;
    default:
        return -1;
    }
}

LRESULT DrawQuery(const BITMAPINFOHEADER* format)
{
    // Only the board's own frames can be drawn: a player asks every drawing codec of the system.
    if (format && format->biCompression != kMzdv)
        return ICERR_BADFORMAT;
    return TheModule().drawLevel == 2 ? ICERR_OK : ICERR_UNSUPPORTED;
}

LRESULT DrawBegin(Instance& inst, const ICDRAWBEGIN* begin)
{
    Module& m = TheModule();
    if (!begin || m.drawLevel == 0)
        return ICERR_UNSUPPORTED;
    if (!begin->lpbi || std::abs(begin->lpbi->biHeight) != m.lines)
        return ICERR_UNSUPPORTED;
    if (begin->lpbi->biCompression != kMzdv)
        return ICERR_BADFORMAT;
    if (begin->dwFlags & ICDRAW_QUERY)
        return DrawQuery(begin->lpbi);
    if (!(begin->dwFlags & ICDRAW_HDC) || !begin->hdc)
        return ICERR_UNSUPPORTED;
    inst.drawStarted = false;
    if (begin->hwnd != m.drawWindow && inst.overlayOwner && m.overlayOn) {
        CloseOverlay(true);
        inst.overlayOwner = false;
    }
    m.drawWindow = begin->hwnd;
    m.drawDC = begin->hdc;
    if (!m.overlayOn) {
        const RECT client = ClientRect(m.drawWindow);
        if (!OpenOverlay(client)) {
            // Once more, for the same window: the close forgets it.
            CloseOverlay(false);
            m.drawWindow = begin->hwnd;
            if (!OpenOverlay(client)) {
                CloseOverlay(false);
                return ICERR_UNSUPPORTED;
            }
        }
        DDGetSurfaceLineraddress();
        inst.overlayOwner = true;
    }
    inst.drawBegun = true;
    inst.windowPainted = false;
    return ICERR_OK;
}

LRESULT Draw(Instance& inst, const ICDRAW* draw)
{
    Module& m = TheModule();
    if (m.drawLevel == 0 || !draw || !draw->lpData)
        return ICERR_ERROR;
    // What cannot be played is refused before the board is taken for it.
    auto* format = static_cast<const BITMAPINFOHEADER*>(draw->lpFormat);
    if (!format || format->biCompression != kMzdv)
        return ICERR_ERROR;
    const auto* frame = static_cast<const uint8_t*>(draw->lpData);
    const bool reference = IsReferenceRecord(frame);
    if (!reference && !PlayableFrame(frame, draw->cbData))
        return ICERR_ERROR;

    const DWORD state = KvtGetDriverState();
    if (!OwnPlayback(state)) {
        // A playback of another program is never fed; one of ours ended by someone else is not
        // begun again under a started draw.
        if (IsPlaying(state) || inst.drawStarted)
            return ICERR_UNSUPPORTED;
        if (!KvtBeginPlayback())
            return ICERR_UNSUPPORTED;
        m.ownPlayback = true;
        inst.playbackState = KVT_STATE_PLAYBACK_BEGUN;
        inst.drawBegun = true;
        m.framesWritten = 0;
    }
    if (!inst.windowPainted) {
        PaintWindow();
        inst.windowPainted = true;
    }
    if (reference) {
        frame = ReadReferenceFrame(inst, frame, draw->cbData);
        if (!frame || !PlayableFrame(frame, m.frameBytes)) {
            ShowBadReference();
            return ICERR_ERROR;
        }
    }

    if (!PaceWriter())
        return ICERR_ERROR;
    void* slot = KvtGetPlaybackFrameAddr(m.framesWritten);
    if (!slot)
        return ICERR_ERROR;
    std::memcpy(slot, frame, m.frameBytes & ~DWORD(3));
    ++m.framesWritten;
    KvtSetPlaybackFrame(m.framesWritten);
    // A playback started with one frame holds it on the output (the board does not run into slots
    // not yet written); the second frame lets the board run.
    if (m.framesWritten == 2 && KvtGetDriverState() == KVT_STATE_PLAYING)
        KvtPausePlayback(0);
    if (!inst.drawStarted) {
        inst.drawStarted = true;
        if (KvtGetDriverState() != KVT_STATE_PLAYING)
            KvtStartPlayback();
        inst.playbackState = KVT_STATE_PLAYING;
    }
    return ICERR_OK;
}

LRESULT DrawWindow(Instance& inst, const RECT* screen)
{
    Module& m = TheModule();
    if (!screen || !m.drawWindow || !m.drawDC || screen->left == screen->right || screen->top == screen->bottom)
        return ICERR_OK;
    POINT topLeft{screen->left, screen->top}, bottomRight{screen->right, screen->bottom};
    ScreenToClient(m.drawWindow, &topLeft);
    ScreenToClient(m.drawWindow, &bottomRight);
    const RECT client{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    FillSolid(m.drawDC, client, m.keyColor);
    MoveOverlay(client);
    inst.windowPainted = true;
    return ICERR_OK;
}

LRESULT DrawEnd(Instance& inst)
{
    if (TheModule().drawLevel == 0 || !inst.drawBegun)
        return ICERR_ERROR;
    inst.drawBegun = false;
    inst.windowPainted = false;
    inst.drawStarted = false;
    return ICERR_OK;
}

void CloseDraw(Instance& inst)
{
    Module& m = TheModule();
    if (inst.drawBegun)
        DrawEnd(inst);
    inst.drawBegun = false;
    if (m.boardPresent && IsPlaying(inst.playbackState) && OwnPlayback(KvtGetDriverState())) {
        if (KvtGetDriverState() == KVT_STATE_PLAYING) {
            // Let the board play what was handed to it, for at most two seconds.
            if (m.framesWritten > 1) {
                const DWORD start = GetTickCount();
                while (KvtGetPlaybackFrame() < m.framesWritten - 1 && GetTickCount() - start < 2000)
                    Sleep(1);
            }
            Sleep(100);
            KvtStopPlayback();
        }
        if (KvtGetDriverState() == KVT_STATE_PLAYBACK_BEGUN)
            KvtEndPlayback();
        m.ownPlayback = false;
    }
    inst.playbackState = 0;
    if (inst.overlayOwner && m.overlayOn)
        CloseOverlay(true);
    inst.overlayOwner = false;
}

}  // namespace kvtxcodc
