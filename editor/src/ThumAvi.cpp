/*
 * Keeps a bin item's own state in order: its two GDI bitmaps, which the item owns and deletes with
 * itself, and its name, cut from the path.
 */
#include "ThumAvi.h"

#include "Timecode.h"

#include <win32/crt.h>

IMPLEMENT_DYNCREATE(CThumAvi, CObject)
IMPLEMENT_DYNCREATE(CStillColor, CThumAvi)

CThumAvi::CThumAvi() = default;

CThumAvi::~CThumAvi()
{
    FreeThumbnails();
}

void CThumAvi::FreeThumbnails()
{
    if (m_hLarge != NULL)
        ::DeleteObject(m_hLarge);
    if (m_hSmall != NULL)
        ::DeleteObject(m_hSmall);
    // Cleared so that the destructor, after an earlier call, deletes nothing twice.
    m_hLarge = m_hSmall = NULL;
}

void CThumAvi::SetPath(LPCTSTR lpszPath)
{
    m_strPath = lpszPath;
    char drive[_MAX_DRIVE] = "", dir[_MAX_DIR] = "", fname[_MAX_FNAME] = "", ext[_MAX_EXT] = "";
    ::_splitpath(m_strPath, drive, dir, fname, ext);
    m_strName = CString(fname) + ext;
}

CStillColor::CStillColor()
{
    m_nIn = 0;
    m_nOut = g_VideoStandard.bPal ? 74 : 89;
}
