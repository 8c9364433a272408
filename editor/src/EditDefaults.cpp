/*
 * Keeps the edit defaults in two places: folders and numbers go to the application's profile, the
 * default transition to a file of its own. The transition passes through memory both ways. Loading
 * reads the whole file and checks its lengths before the effect parses it, and saving builds the
 * full image before the disk is touched. When LoadTransition fails, the caller is expected to fill
 * the effect with SetBuiltInTransition.
 */
#include "EditDefaults.h"

#include <cstring>
#include <vector>

namespace editdefaults {
namespace {

const char kSection[] = "EditInit";

struct ValueKey {
    const char* key;
    BOOL bLength;  // a length in frames: its default is a second; else the switch default 1 or colour 0
    LONG nOther;
};

// In the order of the DefValue enumeration.
const ValueKey kValueKeys[defValueCount] = {
    {"TransitionDuration", TRUE, 0}, {"AudioFadeOutFromA", FALSE, 1}, {"AudioFadeInToB", FALSE, 1},
    {"FadeInDuration", TRUE, 0},     {"FadeInColor", FALSE, 0},       {"AudioFadeIn", FALSE, 1},
    {"FadeOutDuration", TRUE, 0},    {"FadeOutColor", FALSE, 0},      {"AudioFadeOut", FALSE, 1},
    {"StillImageDuration", TRUE, 0}, {"TitleInDuration", TRUE, 0},    {"TitleDuration", TRUE, 0},
    {"TitleOutDuration", TRUE, 0},
};

CString TempKey(INT_PTR i)
{
    CString key;
    key.Format("TempPath%d", static_cast<int>(i));
    return key;
}

uint32_t Dword(const BYTE* p)
{
    // Low byte first: 10 02 00 00 in hex is 528. Each byte is widened before the shift, since a
    // high byte of 0x80 or more would overflow a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Whether the stored effect is whole: its name, the five words and a block that the file holds.
BOOL IsWholeImage(const std::vector<BYTE>& bytes)
{
    const size_t n = bytes.size();
    size_t at = 0;
    if (n < 1)
        return FALSE;
    // The name carries the length prefix that CArchive writes for a CString: one byte, or 0xFF and
    // a 16-bit length, or 0xFF, 0xFFFF and a 32-bit length.
    uint64_t nameLength = bytes[0];
    at = 1;
    if (nameLength == 0xFF) {
        if (n < 3)
            return FALSE;
        nameLength = bytes[1] | (bytes[2] << 8);
        at = 3;
        if (nameLength == 0xFFFF) {
            if (n < 7)
                return FALSE;
            nameLength = Dword(&bytes[3]);
            at = 7;
        }
    }
    // The 24 bytes are the five words and the block size after them. The first test keeps the
    // subtraction in the second from wrapping below zero.
    if (nameLength > n - at || n - at - nameLength < 24)
        return FALSE;
    at += static_cast<size_t>(nameLength) + 20;
    // For the name "Dissolve" the size is read at 1 + 8 + 20 = 29, so an image with an empty block
    // needs 33 bytes. Further bytes after the block are accepted.
    const uint64_t nBlock = Dword(&bytes[at]);
    at += 4;
    return nBlock <= n - at;
}

}  // namespace

void LoadTempDirs(CWinApp* pApp, CStringArray& dirs)
{
    dirs.RemoveAll();
    for (INT_PTR i = 0;; ++i) {
        CString dir = pApp->GetProfileString(kSection, TempKey(i), "");
        if (dir.IsEmpty())
            break;
        dirs.Add(dir);
    }
}

void SaveTempDirs(CWinApp* pApp, const CStringArray& dirs)
{
    for (INT_PTR i = 0; i < dirs.GetSize(); ++i)
        pApp->WriteProfileString(kSection, TempKey(i), dirs.GetAt(i));
    // Without this end mark a shorter list would run on into an older, longer one. Saving two
    // folders over four empties TempPath2; TempPath3 keeps its value but loading stops before it.
    pApp->WriteProfileString(kSection, TempKey(dirs.GetSize()), "");
}

void LoadValues(CWinApp* pApp, BOOL bPal, LONG values[defValueCount])
{
    // The default applies only where the profile has no value. A stored length is a plain frame
    // count and is not converted when the video standard changes.
    const LONG nSecond = bPal ? 25 : 30;
    for (int i = 0; i < defValueCount; ++i)
        values[i] = static_cast<LONG>(
            pApp->GetProfileInt(kSection, kValueKeys[i].key, kValueKeys[i].bLength ? nSecond : kValueKeys[i].nOther));
}

void SaveValues(CWinApp* pApp, const LONG values[defValueCount])
{
    for (int i = 0; i < defValueCount; ++i)
        pApp->WriteProfileInt(kSection, kValueKeys[i].key, values[i]);
}

BOOL LoadTransition(LPCTSTR lpszPath, CEffectParam& effect)
{
    CFile file;
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    std::vector<BYTE> bytes;
    try {
        const ULONGLONG nLength = file.GetLength();
        if (nLength > 64u * 1024 * 1024)
            return FALSE;  // far beyond any effect's parameters
        bytes.resize(static_cast<size_t>(nLength));
        // An empty file skips the read and is turned down by IsWholeImage.
        if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
            return FALSE;
        file.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    if (!IsWholeImage(bytes))
        return FALSE;
    // The memory file works directly on the vector's bytes and does not own them; Detach lets go
    // of them and the vector frees them.
    CMemFile image(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&image, CArchive::load, 4096);
        effect.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        image.Detach();
        return FALSE;
    }
    image.Detach();
    return TRUE;
}

BOOL SaveTransition(LPCTSTR lpszPath, const CEffectParam& effect)
{
    CMemFile image;
    try {
        CArchive ar(&image, CArchive::store, 4096);
        // Serialize both loads and stores and so is not const; on a storing archive it is used
        // here only to write.
        const_cast<CEffectParam&>(effect).Serialize(ar);
        // Close flushes the archive's 4096-byte buffer; before it the image may lack its last
        // bytes.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    // The size must be read before Detach, which leaves the memory file empty and makes this
    // function the buffer's owner, hence the free below.
    const UINT nSize = static_cast<UINT>(image.GetLength());
    BYTE* pImage = image.Detach();
    const CString strNew = CString(lpszPath) + ".new";
    BOOL bWritten = FALSE;
    {
        // The inner block closes the file before the rename, which could fail while a handle is
        // still open.
        CFile file;
        if (file.Open(strNew, CFile::modeCreate | CFile::modeWrite)) {
            try {
                file.Write(pImage, nSize);
                // Closed inside the try, because an error at this point also means that the file
                // is not complete.
                file.Close();
                bWritten = TRUE;
            } catch (CException* e) {
                e->Delete();
                // Abort closes the file without throwing, so the handler cannot fail a second
                // time.
                file.Abort();
            }
        }
    }
    free(pImage);
    if (bWritten && ::MoveFileEx(strNew, lpszPath, MOVEFILE_REPLACE_EXISTING))
        return TRUE;
    ::DeleteFile(strNew);
    return FALSE;
}

void SetBuiltInTransition(CEffectParam& effect, BOOL bPal, LANGID nLanguage, LONG nLength)
{
    effect.SetData(NULL, 0);
    effect.Init(nLanguage == 1041 ? "ディゾルブ" : "Dissolve", bPal, static_cast<DWORD>(nLength), 720,
                bPal ? 576 : 480, 0, 0, 0, 0);
}

void SetSafeArea(CEffectParam& effect, BOOL bPal, LONG nOverScanX, LONG nOverScanY)
{
    const LONG nLines = bPal ? 576 : 480;
    // Half the remainder goes to each side: an overscan of 648 by 432 on 480 lines starts at 36,
    // 24.
    effect.SetValues((720 - nOverScanX) / 2, (nLines - nOverScanY) / 2, nOverScanX, nOverScanY);
}

CString TransitionFilePath()
{
    char szModule[MAX_PATH] = {};
    ::GetModuleFileName(NULL, szModule, MAX_PATH);
    CString path = szModule;
    const int nSlash = path.ReverseFind('\\');
    // With no backslash the search gives -1, Left(0) is empty and the bare file name remains.
    return path.Left(nSlash + 1) + "TrfxDef.dat";
}

}  // namespace editdefaults
