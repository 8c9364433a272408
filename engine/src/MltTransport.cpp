// CMltAvi: single frames on the board, keyboard jog, edit points and shuttle.
#include "MltAvi.h"

#include <kvtx32.h>

BOOL CMltAvi::ShowFrame(LONG)
{
    return FALSE;
}

BOOL CMltAvi::OutputFrame(const BYTE*, BOOL)
{
    return FALSE;
}
