// The program's default transition, "Dissolve" ("ディゾルブ" on a Japanese system): picture B
// fades in over picture A across the transition's frames. It has no parameters and no set-up.
//
// Frame k of n mixes every byte of the two YUY2 pictures as
//     out = (A × (n − k) + B × (k + 1)) / (n + 1), rounded to the nearest value,
// so that B is already present in the first frame and A still in the last.
#include <EffectPlugin.h>

#include <win32/sysinfoapi.h>
#include <win32x/exports.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

constexpr LANGID kJapanese = 1041;

std::atomic<bool> g_rendering{false};

bool UsableImage(const EFFECT_IMAGE* image, DWORD dwLines)
{
    return image && image->pBits && image->dwWidth == EFFECT_IMAGE_WIDTH && image->dwHeight == dwLines &&
           image->dwPitch >= EFFECT_IMAGE_PITCH && image->dwBitCount == EFFECT_IMAGE_BITCOUNT &&
           image->dwFourCC == EFFECT_IMAGE_FOURCC;
}

DWORD RenderFrame(const EFFECT_INFO* info)
{
    if (!g_rendering.load(std::memory_order_acquire) || !info || !info->pOutput)
        return 0;
    const uint64_t n = info->dwDuration, k = info->dwFrame;
    if (n == 0 || k >= n)
        return 0;
    const DWORD dwLines = info->pOutput->dwHeight;
    if (dwLines == 0 || !UsableImage(info->pImageA, dwLines) || !UsableImage(info->pImageB, dwLines) ||
        !UsableImage(info->pOutput, dwLines))
        return 0;

    // Every (A, B) pair of byte values once, so that a frame costs one look-up per byte.
    thread_local uint8_t mix[256 * 256];
    const uint64_t weightA = n - k, weightB = k + 1, total = n + 1;
    for (uint64_t a = 0; a < 256; ++a)
        for (uint64_t b = 0; b < 256; ++b)
            mix[a << 8 | b] = static_cast<uint8_t>((a * weightA + b * weightB + total / 2) / total);

    for (DWORD y = 0; y < dwLines; ++y) {
        const BYTE* a = info->pImageA->pBits + size_t(y) * info->pImageA->dwPitch;
        const BYTE* b = info->pImageB->pBits + size_t(y) * info->pImageB->dwPitch;
        BYTE* out = info->pOutput->pBits + size_t(y) * info->pOutput->dwPitch;
        for (DWORD x = 0; x < EFFECT_IMAGE_PITCH; ++x)
            out[x] = mix[unsigned(a[x]) << 8 | b[x]];
    }
    return 1;
}

DWORD WINAPI FunctionControl(int nEffect, int nCommand, void* pParam)
{
    if (nEffect != 0)
        return 0;
    switch (nCommand) {
    case EFFECT_CMD_GETNAME: {
        if (!pParam)
            return 0;
        const char* name = GetSystemDefaultLangID() == kJapanese ? "ディゾルブ" : "Dissolve";
        std::strcpy(static_cast<char*>(pParam), name);
        return 1;
    }
    case EFFECT_CMD_GETPARAMSIZE:
        return 0;  // no parameters
    case EFFECT_CMD_GETPARAMS:
    case EFFECT_CMD_SETPARAMS:
        return 1;  // nothing to read or take
    case EFFECT_CMD_HASSETUP:
    case EFFECT_CMD_SETUP:
        return 0;
    case EFFECT_CMD_BEGINRENDER: {
        const auto* info = static_cast<const EFFECT_INFO*>(pParam);
        if (!info || info->dwDuration == 0)
            return 0;
        g_rendering.store(true, std::memory_order_release);
        return 1;
    }
    case EFFECT_CMD_RENDERFRAME:
        return RenderFrame(static_cast<const EFFECT_INFO*>(pParam));
    case EFFECT_CMD_ENDRENDER:
        return g_rendering.exchange(false) ? 1 : 0;
    }
    return 0;
}

}  // namespace

TAVIK_MODULE("Dissolve.dll");
TAVIK_EXPORT_AS(EFFECT_ENTRY_NAME, FunctionControl);
