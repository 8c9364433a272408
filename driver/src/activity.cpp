// What the board is doing (the DriverState word 0xC040).
#include "board.h"

namespace kvtx {

void LeaveDriverState()
{
}

}  // namespace kvtx
