// What the board is doing (the DriverState word 0xC040) and the work the interrupt thread does
// for the deck remote after each interrupt.
#include "board.h"

namespace kvtx {

void LeaveDriverState()
{
}

void DeckThreadStarted()
{
}

void DeckAfterInterrupt()
{
}

void DeckThreadEnding()
{
}

}  // namespace kvtx
