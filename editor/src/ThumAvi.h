// The clip bin's items: a media file with its in and out points and its two thumbnails, and the
// colour clip, whose look lives in its name.
#pragma once

#include <afx.h>

#include <windows.h>

class CThumAvi : public CObject {
    DECLARE_DYNCREATE(CThumAvi)

public:
    CThumAvi();
    ~CThumAvi() override;
    CThumAvi(const CThumAvi&) = delete;
    CThumAvi& operator=(const CThumAvi&) = delete;

    // Stores the path and makes the name its file name with extension.
    void SetPath(LPCTSTR lpszPath);
    // Drops both thumbnails.
    void FreeThumbnails();

    CString m_strName;
    CString m_strPath;
    DWORD m_nIn = 0;
    DWORD m_nOut = 0;
    DWORD m_nAudioRate = 0;
    DWORD m_nAudioBits = 0;
    HBITMAP m_hLarge = NULL;
    HBITMAP m_hSmall = NULL;
    BOOL m_bReference = FALSE;
};

class CStillColor : public CThumAvi {
    DECLARE_DYNCREATE(CStillColor)

public:
    // A white solid clip of three seconds less one frame in the program's standard.
    CStillColor();

    int m_nColorCount = 1;
    COLORREF m_Colors[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    int m_nDirection = 0;
};
