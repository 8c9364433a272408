// A test effect library of hard wipes, which tell the two sides apart exactly: "Hard Wipe" shows
// the B side in the columns left of 720 x (frame + 1) / (duration + 1) (rounded down to a pixel
// pair) and the A side right of it; "Refusing Wipe" does not begin. The commands each effect got
// are kept for the tests ("WipeCalls": command numbers and frames, space separated).
#include <EffectPlugin.h>
#include <win32x/exports.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

struct WipeParams {
    DWORD dwValue;
};

WipeParams g_params = {7};
std::mutex g_lock;
std::string g_calls;
bool g_rendering = false;

void Note(const std::string& s)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_calls.empty())
        g_calls += ' ';
    g_calls += s;
}

DWORD Render(const EFFECT_INFO* info)
{
    if (!g_rendering || !info || !info->pImageA || !info->pImageB || !info->pOutput || !info->pOutput->pBits)
        return 0;
    const DWORD lines = info->pOutput->dwHeight, d = info->dwDuration, f = info->dwFrame;
    Note("31:" + std::to_string(f));
    const DWORD edge = (720 * (f + 1) / (d + 1)) & ~1u;
    for (DWORD y = 0; y < lines; ++y) {
        const BYTE* a = info->pImageA->pBits + y * info->pImageA->dwPitch;
        const BYTE* b = info->pImageB->pBits + y * info->pImageB->dwPitch;
        BYTE* out = info->pOutput->pBits + y * info->pOutput->dwPitch;
        std::memcpy(out, b, edge * 2);
        std::memcpy(out + edge * 2, a + edge * 2, (720 - edge) * 2);
    }
    return 1;
}

DWORD WINAPI FunctionControl(int nEffect, int nCommand, void* pParam)
{
    if (nEffect < 0 || nEffect > 1)
        return 0;
    const bool refusing = nEffect == 1;
    switch (nCommand) {
    case EFFECT_CMD_GETNAME:
        std::strcpy(static_cast<char*>(pParam), refusing ? "Refusing Wipe" : "Hard Wipe");
        return 1;
    case EFFECT_CMD_GETPARAMSIZE:
        return sizeof(g_params);
    case EFFECT_CMD_GETPARAMS:
        std::memcpy(pParam, &g_params, sizeof(g_params));
        return 1;
    case EFFECT_CMD_SETPARAMS:
        std::memcpy(&g_params, pParam, sizeof(g_params));
        Note("12:" + std::to_string(g_params.dwValue));
        return 1;
    case EFFECT_CMD_HASSETUP:
        return 0;
    case EFFECT_CMD_BEGINRENDER: {
        const auto* info = static_cast<const EFFECT_INFO*>(pParam);
        Note(std::string("30") + (info ? ":" + std::to_string(info->dwDuration) + "/" + std::to_string(info->dwAspectX) +
                                            "," + std::to_string(info->dwAspectY)
                                       : ""));
        if (refusing || !info)
            return 0;
        g_rendering = true;
        return 1;
    }
    case EFFECT_CMD_RENDERFRAME:
        return refusing ? 0 : Render(static_cast<const EFFECT_INFO*>(pParam));
    case EFFECT_CMD_ENDRENDER:
        Note("32");
        g_rendering = false;
        return 1;
    }
    return 0;
}

// The commands so far, and the log emptied.
const char* WINAPI WipeCalls(BOOL bClear)
{
    static std::string copy;
    std::lock_guard<std::mutex> guard(g_lock);
    copy = g_calls;
    if (bClear)
        g_calls.clear();
    return copy.c_str();
}

}  // namespace

TAVIK_MODULE("FxWipe.dll");
TAVIK_EXPORT_AS(EFFECT_ENTRY_NAME, FunctionControl);
TAVIK_EXPORT(WipeCalls);
