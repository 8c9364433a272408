// "Dissolve", the title effect that the effect manager offers itself, whatever plug-in is
// there: the title fades in over the in part and out over the out part. Frame i of a title of
// length frames, in frames in and out frames out, draws the element with its opacity scaled by
//     (i + 1) / (in + 1)           for i < in,
//     (length − i) / (out + 1)     for i ≥ length − out,
// and unchanged between (the effect manager draws those frames itself). It has no settings and
// no set-up.
#include "builtin.h"

#include <algorithm>
#include <cstdint>

namespace fxbroker {
namespace {

// The opacity argument of the drawing call for the scale numerator / denominator, rounded.
int ScaledOpacity(int64_t numerator, int64_t denominator)
{
    if (denominator <= 0)
        return FX_OPAQUE;
    numerator = std::clamp<int64_t>(numerator, 0, denominator);
    return int((numerator * FX_OPAQUE + denominator / 2) / denominator);
}

BOOL Draw(const EffectBlock* block, int opacity)
{
    return EffTextCalculate(block->element, block->frameBuffer, block->framePitch, block->frameWidth,
                            block->frameHeight, block->titleX, 1, block->titleY, 1, opacity, 0);
}

int WINAPI DissolveProc(uint32_t command, void* parameter)
{
    const auto* block = static_cast<const EffectBlock*>(parameter);
    switch (command) {
    case kFxVersion:
        return FX_INTERFACE_VERSION;
    case kFxName:
        if (!parameter)
            return 0;
        *static_cast<const char**>(parameter) = kDissolveName;
        return 1;
    case kFxSettingsSize:
        return 0;
    case kFxGetDefaults:
    case kFxSetDefaults:
        return 1;  // nothing to read or take
    case kFxInBegin:
    case kFxInEnd:
    case kFxOutBegin:
    case kFxOutEnd:
        return block ? 1 : 0;
    case kFxInRender:
        if (!block)
            return 0;
        return Draw(block, ScaledOpacity(int64_t(block->currentFrame) + 1, int64_t(block->inLength) + 1));
    case kFxOutRender:
        if (!block)
            return 0;
        return Draw(block, ScaledOpacity(int64_t(block->titleLength) - block->currentFrame,
                                         int64_t(block->outLength) + 1));
    }
    return 0;  // no category, description or set-up
}

}  // namespace

EFFECTPROC DissolveEffect()
{
    return DissolveProc;
}

}  // namespace fxbroker
