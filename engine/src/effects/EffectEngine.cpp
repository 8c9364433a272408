/*
 * Loads effect plug-ins from the program's "Effect\" folder and passes calls on to them by effect
 * name. Each library has a single control function that takes an effect number, a command and a
 * parameter, and one engine object wraps it with the names it reported. The driver owns the
 * engines, turns a name into an engine and number, and sends the command there. Rendering looks
 * the name up once at the start, and the frame and end calls reuse that result, so the begin call
 * has to come first.
 */
#include "EffectEngine.h"

#include <cstring>
#include <memory>
#include <new>

IMPLEMENT_DYNCREATE(CEffectEngine, CObject)
IMPLEMENT_DYNCREATE(CEffectEngineDriver, CObject)

CEffectEngine::CEffectEngine() : m_hModule(nullptr), m_pfnControl(nullptr) {}

// Frees the library last, since the control pointer leads into its code and means nothing once it
// is unloaded.
CEffectEngine::~CEffectEngine()
{
    m_EffectNames.RemoveAll();
    m_pfnControl = nullptr;
    if (m_hModule)
        FreeLibrary(m_hModule);
}

// Takes over the module handle, which the destructor frees. Effects are asked for their names from
// number 0 upward until the function returns 0. Every name is stored, even a repeated one, so a
// name's position in the array is also its effect number, and FindEffect relies on that.
void CEffectEngine::LoadEffectNames(HMODULE hModule, EFFECTCONTROLPROC pfnControl)
{
    m_hModule = hModule;
    m_pfnControl = pfnControl;
    for (int nEffect = 0;; ++nEffect) {
        char szName[EFFECT_NAME_BUFFER] = {};
        if (!pfnControl(nEffect, EFFECT_CMD_GETNAME, szName))
            break;
        // A name that fills the buffer ends at its last byte.
        szName[EFFECT_NAME_BUFFER - 1] = '\0';
        m_EffectNames.Add(CString(szName));
    }
}

DWORD CEffectEngine::Control(int nEffect, int nCommand, void* pParam) const
{
    return m_pfnControl ? m_pfnControl(nEffect, nCommand, pParam) : 0;
}

CEffectEngineDriver::CEffectEngineDriver() : m_pRenderEngine(nullptr), m_nRenderIndex(0) {}

CEffectEngineDriver::~CEffectEngineDriver()
{
    DeleteEngines();
}

// The engines are held as plain pointers, so they must be deleted before the array is emptied. The
// render engine is one of them and is cleared too, so that a later frame call returns 0 instead of
// using a deleted object.
void CEffectEngineDriver::DeleteEngines()
{
    for (INT_PTR i = 0; i < m_Engines.GetSize(); ++i)
        delete static_cast<CEffectEngine*>(m_Engines[i]);
    m_Engines.RemoveAll();
    m_pRenderEngine = nullptr;
}

void CEffectEngineDriver::LoadPlugins()
{
    // Drive and folder of the program's file, up to and with its last backslash.
    char szPath[4 * MAX_PATH] = {};
    // A return of 0 means failure, and one that reaches the buffer size means the path was cut
    // off; either way no plug-ins are loaded.
    DWORD nLength = GetModuleFileName(nullptr, szPath, sizeof(szPath));
    if (nLength == 0 || nLength >= sizeof(szPath))
        return;
    char* pSlash = std::strrchr(szPath, '\\');
    if (!pSlash)
        return;
    // Cuts after the backslash: "C:\App\prog.exe" becomes "C:\App\", and the libraries are looked
    // for in "C:\App\Effect\".
    pSlash[1] = '\0';
    m_strProgramFolder = szPath;

    // The folder holds the libraries as this system keeps them: "<name>.so" for "<name>.dll".
    CString strFolder = m_strProgramFolder + "Effect\\";
    WIN32_FIND_DATA find;
    HANDLE hFind = FindFirstFile(strFolder + "*.so", &find);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        // In a do-while loop, continue jumps to the FindNextFile condition, so a skipped entry
        // still moves the search on.
        if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        HMODULE hModule = LoadLibrary(strFolder + find.cFileName);
        if (!hModule)
            continue;
        // The export's address comes as a data pointer; its bits are the entry's.
        FARPROC pProc = GetProcAddress(hModule, EFFECT_ENTRY_NAME);
        EFFECTCONTROLPROC pfnControl = nullptr;
        static_assert(sizeof pfnControl == sizeof pProc);
        // Copies the pointer's bits, which needs both pointer types to have the same size; the
        // assertion above checks that at compile time.
        std::memcpy(&pfnControl, &pProc, sizeof pfnControl);
        // A library without the entry is no effect plug-in, and no engine would own its handle, so
        // it is freed here.
        if (!pfnControl) {
            FreeLibrary(hModule);
            continue;
        }
        auto* pEngine = new CEffectEngine;
        pEngine->LoadEffectNames(hModule, pfnControl);
        m_Engines.Add(pEngine);
    } while (FindNextFile(hFind, &find));
    FindClose(hFind);
}

// Appends to the caller's array without clearing it. "Text" is left out of the list, yet
// FindEffect still finds it by name.
void CEffectEngineDriver::ListEffectNames(CStringArray& names) const
{
    for (INT_PTR i = 0; i < m_Engines.GetSize(); ++i) {
        const auto* pEngine = static_cast<const CEffectEngine*>(m_Engines[i]);
        for (INT_PTR j = 0; j < pEngine->m_EffectNames.GetSize(); ++j)
            if (std::strcmp(pEngine->m_EffectNames[j], "Text") != 0)
                names.Add(pEngine->m_EffectNames[j]);
    }
}

// The match is exact and case-sensitive. If two libraries give the same name, the one loaded first
// wins. The index is written only when a match is found.
CEffectEngine* CEffectEngineDriver::FindEffect(LPCTSTR lpszName, int* pIndex) const
{
    if (!lpszName)
        return nullptr;
    for (INT_PTR i = 0; i < m_Engines.GetSize(); ++i) {
        auto* pEngine = static_cast<CEffectEngine*>(m_Engines[i]);
        for (INT_PTR j = 0; j < pEngine->m_EffectNames.GetSize(); ++j) {
            if (std::strcmp(pEngine->m_EffectNames[j], lpszName) == 0) {
                if (pIndex)
                    *pIndex = static_cast<int>(j);
                return pEngine;
            }
        }
    }
    return nullptr;
}

// An unknown or null name gives 0, which callers can't tell from an effect that itself answered 0.
DWORD CEffectEngineDriver::Command(LPCTSTR lpszName, int nCommand, void* pParam) const
{
    int nIndex = 0;
    CEffectEngine* pEngine = FindEffect(lpszName, &nIndex);
    return pEngine ? pEngine->Control(nIndex, nCommand, pParam) : 0;
}

DWORD CEffectEngineDriver::HasSetup(LPCTSTR lpszName) const
{
    return Command(lpszName, EFFECT_CMD_HASSETUP, nullptr);
}

DWORD CEffectEngineDriver::RunSetup(LPCTSTR lpszName, EFFECT_SETUP* pSetup) const
{
    return Command(lpszName, EFFECT_CMD_SETUP, pSetup);
}

DWORD CEffectEngineDriver::GetParamSize(LPCTSTR lpszName) const
{
    return Command(lpszName, EFFECT_CMD_GETPARAMSIZE, nullptr);
}

DWORD CEffectEngineDriver::GetParams(LPCTSTR lpszName, void* pBlock) const
{
    return Command(lpszName, EFFECT_CMD_GETPARAMS, pBlock);
}

// The control function takes a plain void pointer for every command, hence the cast. A null block
// is turned away here, which lets RunParamSetup pass its saved block without checking it.
DWORD CEffectEngineDriver::SetParams(LPCTSTR lpszName, const void* pBlock) const
{
    return pBlock ? Command(lpszName, EFFECT_CMD_SETPARAMS, const_cast<void*>(pBlock)) : 0;
}

namespace {

// The effect's current parameters in a new block of the size it gives; null for none.
std::unique_ptr<BYTE[]> TakeParams(const CEffectEngineDriver& driver, LPCTSTR lpszName, DWORD& dwSize)
{
    dwSize = driver.GetParamSize(lpszName);
    if (!dwSize)
        return nullptr;
    // The size comes from the plug-in, so a failed allocation is reported like an effect without
    // parameters: null and size 0.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[dwSize]);
    if (!block) {
        dwSize = 0;
        return nullptr;
    }
    // Zeroed first, so bytes the effect leaves unwritten have a defined value.
    std::memset(block.get(), 0, dwSize);
    driver.GetParams(lpszName, block.get());
    return block;
}

}  // namespace

DWORD CEffectEngineDriver::RunParamSetup(LPCTSTR lpszName, CEffectParam& param, EFFECT_SETUP* pSetup) const
{
    DWORD dwScratch = 0;
    // Saved before anything is changed, because the effect holds the only current set; a cancelled
    // set-up puts it back.
    std::unique_ptr<BYTE[]> scratch = TakeParams(*this, lpszName, dwScratch);
    // The effect reads a block of its own size: one of another size (a damaged or foreign
    // project's) is not handed to it, and the set-up starts from the effect's own parameters.
    if (param.m_pData && param.m_dwDataSize == dwScratch)
        SetParams(lpszName, param.m_pData);
    DWORD dwAccepted = RunSetup(lpszName, pSetup);
    if (dwAccepted) {
        DWORD dwSize = 0;
        std::unique_ptr<BYTE[]> block = TakeParams(*this, lpszName, dwSize);
        // The param takes ownership of the new block and frees its old one. An effect without
        // parameters leaves it with none.
        param.SetData(block.release(), dwSize);
    } else {
        SetParams(lpszName, scratch.get());
    }
    return dwAccepted;
}

DWORD CEffectEngineDriver::EffectBeginRender(LPCTSTR lpszName, EFFECT_INFO* pInfo)
{
    int nIndex = 0;
    CEffectEngine* pEngine = FindEffect(lpszName, &nIndex);
    if (!pEngine)
        return 0;
    // Remembers engine and number so that each frame skips the search by name.
    m_pRenderEngine = pEngine;
    m_nRenderIndex = nIndex;
    return pEngine->Control(nIndex, EFFECT_CMD_BEGINRENDER, pInfo);
}

DWORD CEffectEngineDriver::EffectRenderFrame(EFFECT_INFO* pInfo)
{
    return m_pRenderEngine ? m_pRenderEngine->Control(m_nRenderIndex, EFFECT_CMD_RENDERFRAME, pInfo) : 0;
}

DWORD CEffectEngineDriver::EffectEndRender()
{
    return m_pRenderEngine ? m_pRenderEngine->Control(m_nRenderIndex, EFFECT_CMD_ENDRENDER, nullptr) : 0;
}
