// The device of the Tavik family.
#include "devices.h"

namespace hal {

IHal* CreateTavikDevice(void*)
{
    return nullptr;
}

}  // namespace hal
