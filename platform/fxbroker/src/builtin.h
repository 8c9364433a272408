// The title effects that the effect manager offers without a plug-in, listed before the
// plug-in's.
#pragma once

#include <fxbroker.h>

namespace fxbroker {

inline constexpr const char* kDissolveName = "Dissolve";

// The command procedure of "Dissolve".
EFFECTPROC DissolveEffect();

}  // namespace fxbroker
