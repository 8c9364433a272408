// CEffectParam: one effect instance (a transition's effect, the default transition, the
// clipboard's copy): the effect's name, its information block and its parameter block, whose
// content only the effect knows. Stored inside other records through its own Serialize.
#pragma once

#include "EffectPlugin.h"

#include <afxwin.h>

class CEffectParam : public CObject {
    DECLARE_DYNCREATE(CEffectParam)
public:
    CEffectParam();
    ~CEffectParam() override;
    CEffectParam(const CEffectParam&) = delete;
    CEffectParam& operator=(const CEffectParam&) = delete;

    // Name, pixel aspect of the standard, duration and safe rectangle; no callback. The frame
    // size arguments are not kept: pictures are 720 pixels wide, their height the standard's.
    void Init(LPCTSTR lpszName, BOOL bPal, DWORD dwDuration, int nIgnoredWidth, int nIgnoredHeight, LONG nLeft,
              LONG nTop, LONG nWidth, LONG nHeight);
    void SetValues(LONG nLeft, LONG nTop, LONG nWidth, LONG nHeight);
    void SetName(LPCTSTR lpszName);
    void SetCallback(DWORD dwContext, EFFECTPREVIEWPROC pfnCallback);
    // Frees the held block and takes the given one (allocated with new BYTE[]; null for none).
    void SetData(BYTE* pData, DWORD dwSize);
    // A deep copy of the source. When the block cannot be allocated the copy has none.
    void Copy(const CEffectParam& source);

    // Name, PAL flag, safe rectangle, block size and block. A loaded block whose size passes
    // the stored bytes fails the load with the archive's exception; the instance is then
    // left without a block.
    void Serialize(CArchive& ar) override;

    // Whether the pixel aspect pair is PAL's.
    BOOL IsPal() const { return m_Info.dwAspectX == 15 && m_Info.dwAspectY == 16; }

    CString m_strName;
    EFFECT_INFO m_Info;
    DWORD m_dwDataSize;
    BYTE* m_pData;  // owned; null when the size is 0

private:
    void SetPixelAspect(BOOL bPal);
    void FreeData();
};
