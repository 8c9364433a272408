// A test effect library with one effect, "Test Preview", whose set-up asks the host's preview
// callback for a picture of each side at the size its parameters name, keeps what it got, and
// changes its parameters as an editing dialog does before it answers with its accept word.
#include <EffectPlugin.h>
#include <win32x/exports.h>

#include <cstring>
#include <vector>

namespace {

struct PreviewParams {
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwAccept;
    DWORD dwFrame;
};

PreviewParams g_params = {720, 576, 1, 0};
std::vector<BYTE> g_pictures[2];
DWORD g_answers[2];
DWORD g_lastDuration;

DWORD WINAPI FunctionControl(int nEffect, int nCommand, void* pParam)
{
    if (nEffect != 0)
        return 0;
    switch (nCommand) {
    case EFFECT_CMD_GETNAME:
        std::strcpy(static_cast<char*>(pParam), "Test Preview");
        return 1;
    case EFFECT_CMD_GETPARAMSIZE:
        return sizeof(g_params);
    case EFFECT_CMD_GETPARAMS:
        std::memcpy(pParam, &g_params, sizeof(g_params));
        return 1;
    case EFFECT_CMD_SETPARAMS:
        std::memcpy(&g_params, pParam, sizeof(g_params));
        return 1;
    case EFFECT_CMD_HASSETUP:
        return 1;
    case EFFECT_CMD_SETUP: {
        auto* setup = static_cast<EFFECT_SETUP*>(pParam);
        if (!setup || !setup->info.pfnCallback)
            return 0;
        g_lastDuration = setup->info.dwDuration;
        const bool full = g_params.dwWidth == 720 && g_params.dwHeight == setup->dwLines;
        for (DWORD side = 0; side < 2; ++side) {
            EFFECT_IMAGE image = {};
            image.dwWidth = g_params.dwWidth;
            image.dwHeight = g_params.dwHeight;
            image.dwBitCount = full ? 16 : 32;
            image.dwPitch = g_params.dwWidth * image.dwBitCount / 8;
            image.dwFourCC = full ? EFFECT_IMAGE_FOURCC : 0;
            g_pictures[side].assign(size_t(image.dwPitch) * image.dwHeight, 0xEE);
            image.pBits = g_pictures[side].data();
            g_answers[side] = setup->info.pfnCallback(side, g_params.dwFrame, &image);
        }
        const DWORD accept = g_params.dwAccept;
        g_params.dwFrame += 1000;  // what the dialog edited
        return accept;
    }
    }
    return 0;
}

// What the last set-up received for a side: the callback's answer, the picture's bytes.
DWORD WINAPI FxPreviewPicture(DWORD side, const BYTE** bits, DWORD* size)
{
    if (side > 1)
        return 0;
    *bits = g_pictures[side].data();
    *size = static_cast<DWORD>(g_pictures[side].size());
    return g_answers[side];
}

DWORD WINAPI FxPreviewDuration()
{
    return g_lastDuration;
}

}  // namespace

TAVIK_MODULE("FxPreview.dll");
TAVIK_EXPORT_AS(EFFECT_ENTRY_NAME, FunctionControl);
TAVIK_EXPORT(FxPreviewPicture);
TAVIK_EXPORT(FxPreviewDuration);
