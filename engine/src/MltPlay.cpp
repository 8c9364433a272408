// CMltAvi: playing the timeline to the board in real time.
#include "MltAvi.h"

#include <kvtx32.h>

void CMltAvi::PreparePlay()
{
}

void CMltAvi::PlayTimeline()
{
}
