// The registry functions, for sources that include this header on its own.
#pragma once

#include <windows.h>
