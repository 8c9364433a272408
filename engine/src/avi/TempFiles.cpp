// Temporary DV files of rendered segments and stills: where they go, their names, the clean-up of
// leftovers, and the still frame file that a media thread presents as an endless clip.
#include "AVIThread.h"
#include "MediaMessages.h"

#include "MediaUtil.h"

#include <cstring>

namespace {

constexpr char kIniFile[] = "sarvico.ini";
constexpr char kIniSection[] = "Tavik";

// The moment this program's engine came up. Temporary files written since then may belong to
// this run (unsaved segments, stills), so a clean-up for room leaves them alone.
FILETIME ProgramStart()
{
    static const FILETIME start = [] {
        FILETIME ft;
        GetSystemTimeAsFileTime(&ft);
        return ft;
    }();
    return start;
}
[[maybe_unused]] const FILETIME g_programStart = ProgramStart();

// Bytes a folder's drive offers: the free bytes on a 64 KB boundary, less what the file system
// needs beside the data.
ULONGLONG UsableBytes(const CString& strFolder)
{
    if (strFolder.IsEmpty())
        return 0;
    CString strRoot;
    strRoot.Format("%c:\\", strFolder[0]);
    const ULONGLONG nFree = GetDiskFreeBytes(strRoot) & ~static_cast<ULONGLONG>(0xFFFF);
    return nFree > 2056 ? nFree - 2056 : 0;
}

// The first folder with room, or an empty string.
CString FindRoom(ULONGLONG nNeeded)
{
    CStringArray* pList = CAVIThread::s_pTempDrives;
    if (pList && pList->GetSize() > 0) {
        for (INT_PTR i = 0; i < pList->GetSize(); ++i) {
            const CString& strFolder = pList->GetAt(i);
            if (UsableBytes(strFolder) >= nNeeded) {
                CAVIThread::EnsureFolder(strFolder);
                return strFolder;
            }
        }
        return CString();
    }
    char szTemp[MAX_PATH] = {};
    GetTempPath(MAX_PATH, szTemp);
    const CString strTemp = szTemp;
    return UsableBytes(strTemp) >= nNeeded ? strTemp : CString();
}

// Deletes "Zun*.<ext>" in one folder; with pOlderThan only files last written before it.
void DeleteTempFilesMatching(LPCTSTR lpszFolder, LPCTSTR lpszExtension, const FILETIME* pOlderThan)
{
    CString strFolder = lpszFolder ? lpszFolder : "";
    if (strFolder.IsEmpty() || strFolder[strFolder.GetLength() - 1] != '\\')
        strFolder += '\\';
    WIN32_FIND_DATA fd;
    HANDLE hFind = FindFirstFile(strFolder + "Zun*." + lpszExtension, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == '.')
            continue;
        if (pOlderThan && CompareFileTime(&fd.ftLastWriteTime, pOlderThan) >= 0)
            continue;
        // A file still held open without delete sharing stays (the system refuses it).
        DeleteFile(strFolder + fd.cFileName);
    } while (FindNextFile(hFind, &fd));
    FindClose(hFind);
}

void DeleteOldTempFiles(LPCTSTR lpszExtension)
{
    const FILETIME start = ProgramStart();
    CStringArray* pList = CAVIThread::s_pTempDrives;
    if (pList)
        for (INT_PTR i = 0; i < pList->GetSize(); ++i)
            DeleteTempFilesMatching(pList->GetAt(i), lpszExtension, &start);
    char szTemp[MAX_PATH] = {};
    GetTempPath(MAX_PATH, szTemp);
    DeleteTempFilesMatching(szTemp, lpszExtension, &start);
}

// The VAUX source control pack of the first DIF sequence says 16:9.
bool StillIsWide(const BYTE* pPack)
{
    return pPack[0] == 0x61 && (pPack[2] & 7) == (CAVIThread::s_bPal ? 7 : 2);
}

}  // namespace

BOOL CAVIThread::IsTempName(LPCTSTR lpszName)
{
    const size_t n = lpszName ? std::strlen(lpszName) : 0;
    return n > 4 && CString(lpszName + n - 3).CompareNoCase("tmp") == 0;
}

void CAVIThread::EnsureFolder(LPCTSTR lpszPath)
{
    CString strPath = lpszPath ? lpszPath : "";
    if (!strPath.IsEmpty() && strPath[strPath.GetLength() - 1] == '\\')
        strPath = strPath.Left(strPath.GetLength() - 1);
    if (GetFileAttributes(strPath) == INVALID_FILE_ATTRIBUTES)
        CreateDirectory(strPath, NULL);
}

void CAVIThread::DeleteTempFilesIn(LPCTSTR lpszFolder, LPCTSTR lpszExtension)
{
    DeleteTempFilesMatching(lpszFolder, lpszExtension, NULL);
}

void CAVIThread::DeleteTempFiles(LPCTSTR lpszExtension)
{
    if (s_pTempDrives)
        for (INT_PTR i = 0; i < s_pTempDrives->GetSize(); ++i)
            DeleteTempFilesIn(s_pTempDrives->GetAt(i), lpszExtension);
    char szTemp[MAX_PATH] = {};
    GetTempPath(MAX_PATH, szTemp);
    DeleteTempFilesIn(szTemp, lpszExtension);
}

BOOL CAVIThread::MakeTempFileName(CString& strName, DWORD nFrames)
{
    const ULONGLONG nNeeded = static_cast<ULONGLONG>(s_nFrameBytes + 8) * nFrames;
    CString strFolder = FindRoom(nNeeded);
    if (strFolder.IsEmpty()) {
        // Leftovers of earlier runs make room; this run's segments and stills stay.
        DeleteOldTempFiles("tmp");
        strFolder = FindRoom(nNeeded);
    }
    if (strFolder.IsEmpty()) {
        MessageBox(NULL, media_msg::kNoRoom, AfxGetAppName(), MB_OK);
        return FALSE;
    }

    DWORD nLow = GetPrivateProfileInt(kIniSection, "TmpFileNumber1", 0, kIniFile);
    DWORD nHigh = GetPrivateProfileInt(kIniSection, "TmpFileNumber2", 0, kIniFile);
    for (;;) {
        if (nLow == 0xFFFFFFFF)
            ++nHigh;
        ++nLow;
        strName.Format("%sZun%x%x.tmp", static_cast<LPCTSTR>(strFolder), nHigh, nLow);
        // A saved segment keeps the number: its committed twin must not be hit.
        const CString strCommitted = strName.Left(strName.GetLength() - 3) + "dvf";
        if (GetFileAttributes(strCommitted) == INVALID_FILE_ATTRIBUTES)
            break;
    }
    CString strValue;
    strValue.Format("%d", static_cast<int>(nLow));
    WritePrivateProfileString(kIniSection, "TmpFileNumber1", strValue, kIniFile);
    strValue.Format("%d", static_cast<int>(nHigh));
    WritePrivateProfileString(kIniSection, "TmpFileNumber2", strValue, kIniFile);
    return TRUE;
}

BOOL CAVIThread::PresentStill(LPCTSTR lpszClipName, LPCTSTR)
{
    // Whatever the object held goes: a still of its own is deleted with it.
    CloseFiles();
    if (m_bStillFrame && IsTempName(m_strStillPath) && GetFileAttributes(m_strStillPath) != INVALID_FILE_ATTRIBUTES)
        DeleteFile(m_strStillPath);
    CloseRefSources();
    ResetTables();
    ClearCache();

    m_strFileName = lpszClipName ? lpszClipName : "";
    m_strStillPath.Empty();
    m_bStillFrame = TRUE;
    m_nFrameCount = stillFrameCount;
    m_nPosition = 0;
    m_bHasAudio = FALSE;
    m_nAudioChunks = 0;
    m_dwTotalAudioBytes = 0;
    m_nEffectiveRate = m_nSourceRate = 48000;
    m_bOwnCapture = TRUE;
    m_bRepeat = FALSE;
    m_nWide = 0;
    return TRUE;
}

bool CAVIThread::CreateStillFile(LPCTSTR lpszClipName, const BYTE* pFrame, DWORD nLength)
{
    PresentStill(lpszClipName, NULL);
    CString strPath;
    if (!MakeTempFileName(strPath, 1))
        return false;
    HANDLE hFile = CreateFile(strPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD nWritten = 0;
    const BOOL bWritten = WriteFile(hFile, pFrame, nLength, &nWritten, NULL) && nWritten == nLength;
    CloseHandle(hFile);
    if (!bWritten) {
        DeleteFile(strPath);
        return false;
    }
    m_strStillPath = strPath;
    if (!m_AviFile.Open(strPath, CNoBufferingFile::modeRead))
        return false;
    m_bAviOpen = TRUE;
    m_nWide = nLength >= 458 && StillIsWide(pFrame + 453) ? 1 : 0;
    return true;
}

bool CAVIThread::OpenStillFile(LPCTSTR lpszClipName, LPCTSTR lpszPath)
{
    PresentStill(lpszClipName, lpszPath);
    if (!m_AviFile.Open(lpszPath, CNoBufferingFile::modeRead))
        return false;
    m_bAviOpen = TRUE;
    m_strStillPath = lpszPath;
    BYTE pack[5] = {};
    if (m_AviFile.Seek(453, 0) == 453 && m_AviFile.Read(pack, 5) == 5)
        m_nWide = StillIsWide(pack) ? 1 : 0;
    return true;
}
