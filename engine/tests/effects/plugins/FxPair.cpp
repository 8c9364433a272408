// A test effect library with two effects: "Test Wipe" (a dissolve with a set-up) and "Text".
// The set-up asks its preview callback for a picture and takes the callback's answer as the
// user's; while it runs it changes the current parameters, as an editing dialog does.
#include <EffectPlugin.h>
#include <win32x/exports.h>

#include <cstring>

namespace {

// The parameter block of "Test Wipe", handed over as raw memory: its size is what GETPARAMSIZE
// answers and what the get and set commands copy.
struct WipeParams {
    DWORD dwLines;
    DWORD dwDuration;
};

WipeParams g_wipe = {1, 2};
DWORD g_text = 0x54455854;
// Set by BEGINRENDER and cleared by ENDRENDER; Render refuses frames while it is false.
bool g_rendering = false;

// Accepts only the fixed picture format. The line count comes from the output picture, so both
// inputs must have the same height as the output.
bool GoodImage(const EFFECT_IMAGE* p, DWORD dwLines)
{
    return p && p->pBits && p->dwWidth == EFFECT_IMAGE_WIDTH && p->dwHeight == dwLines &&
           p->dwPitch == EFFECT_IMAGE_PITCH && p->dwBitCount == EFFECT_IMAGE_BITCOUNT &&
           p->dwFourCC == EFFECT_IMAGE_FOURCC && p->dwPlanes == EFFECT_IMAGE_PLANES;
}

DWORD Render(const EFFECT_INFO* info)
{
    if (!g_rendering || !info || !info->pOutput)
        return 0;
    DWORD dwLines = info->pOutput->dwHeight;
    if (!GoodImage(info->pImageA, dwLines) || !GoodImage(info->pImageB, dwLines) || !GoodImage(info->pOutput, dwLines))
        return 0;
    DWORD d = info->dwDuration, f = info->dwFrame;
    for (DWORD y = 0; y < dwLines; ++y) {
        const BYTE* a = info->pImageA->pBits + y * EFFECT_IMAGE_PITCH;
        const BYTE* b = info->pImageB->pBits + y * EFFECT_IMAGE_PITCH;
        BYTE* out = info->pOutput->pBits + y * EFFECT_IMAGE_PITCH;
        // Weights each byte by the frame number: with d = 4 and f = 1, 100 and 200 give (300 +
        // 200) / 4 = 125. Frame 0 is purely the A side, and frame d - 1 still holds a share of A.
        for (DWORD x = 0; x < EFFECT_IMAGE_PITCH; ++x)
            out[x] = static_cast<BYTE>((a[x] * (d - f) + b[x] * f) / d);
    }
    return 1;
}

DWORD WINAPI FunctionControl(int nEffect, int nCommand, void* pParam)
{
    if (nEffect < 0 || nEffect > 1)
        return 0;
    bool wipe = nEffect == 0;
    switch (nCommand) {
    case EFFECT_CMD_GETNAME:
        std::strcpy(static_cast<char*>(pParam), wipe ? "Test Wipe" : "Text");
        return 1;
    case EFFECT_CMD_GETPARAMSIZE:
        return wipe ? sizeof(g_wipe) : sizeof(g_text);
    case EFFECT_CMD_GETPARAMS:
        std::memcpy(pParam, wipe ? static_cast<void*>(&g_wipe) : &g_text, wipe ? sizeof(g_wipe) : sizeof(g_text));
        return 1;
    case EFFECT_CMD_SETPARAMS:
        std::memcpy(wipe ? static_cast<void*>(&g_wipe) : &g_text, pParam, wipe ? sizeof(g_wipe) : sizeof(g_text));
        return 1;
    case EFFECT_CMD_HASSETUP:
        return wipe ? 1 : 0;
    case EFFECT_CMD_SETUP: {
        if (!wipe || !pParam)
            return 0;
        auto* setup = static_cast<EFFECT_SETUP*>(pParam);
        // Changed before the callback runs, and kept even when the set-up then answers 0.
        g_wipe.dwLines = setup->dwLines;
        g_wipe.dwDuration = setup->info.dwDuration;
        if (!setup->info.pfnCallback)
            return 0;
        // Asks for the middle frame, 12 for a duration of 25, and passes the parameters where a
        // picture would go. Any non-zero answer becomes 1.
        return setup->info.pfnCallback(setup->info.dwContext, setup->info.dwDuration / 2, &g_wipe) ? 1 : 0;
    }
    case EFFECT_CMD_BEGINRENDER: {
        auto* info = static_cast<EFFECT_INFO*>(pParam);
        // A duration of 0 is refused because Render divides by it.
        if (!wipe || !info || info->dwDuration == 0)
            return 0;
        g_rendering = true;
        return 1;
    }
    case EFFECT_CMD_RENDERFRAME:
        return wipe ? Render(static_cast<const EFFECT_INFO*>(pParam)) : 0;
    case EFFECT_CMD_ENDRENDER: {
        // Answers 1 only if a render was open, so a second end in a row gets 0. Neither effect
        // number is turned away here.
        DWORD was = g_rendering ? 1 : 0;
        g_rendering = false;
        return was;
    }
    }
    return 0;
}

}  // namespace

TAVIK_MODULE("FxPair.dll");
TAVIK_EXPORT_AS(EFFECT_ENTRY_NAME, FunctionControl);
