// Included once into each form of the program entry.
#pragma once

#include <win32x/modules.h>

namespace {

// Runs after the libraries' statics and the module declarations, before the program's own
// statics: on Windows the libraries a program links are initialised before it is.
[[gnu::constructor(300)]] void TavikProgramStartup()
{
    win32::detail::RunProgramStartup();
}

}  // namespace
