/*
 * Finds a DV frame's tape position by trying its subcode packs in turn until one decodes to a
 * frame number, and assembles its track number from scattered bytes.
 */
#include "TapePosition.h"

#include "TimeCode.h"

namespace {

// Timecode packs of a frame: sync blocks 0, 2, 3 and 5 of its first subcode block.
constexpr DWORD kFramePacks[4] = {86, 102, 110, 126};
constexpr BYTE kTimecodePack = 0x13;

// The mask drops the bits above the tens digit: 0xD9 with mask 7 gives 59.
int Bcd(BYTE b, BYTE tensMask)
{
    return ((b >> 4) & tensMask) * 10 + (b & 0x0F);
}

}  // namespace

LONG TapeTimecodeToFrame(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame, BOOL bPal, BOOL bDropFrame)
{
    const LONGLONG n = TimecodeFieldsToFrames64(nHour, nMinute, nSecond, nFrame, bPal, bDropFrame);
    // Results above 0x7FFFFFFF come back as negative LONGs, so failure is tested as -1, not as
    // below zero.
    return n < 0 || n > 0xFFFFFFFFLL ? -1 : static_cast<LONG>(static_cast<DWORD>(n));
}

LONG TapeFrameOfPack(const BYTE* pPack, BOOL bPal, BOOL bDropFrame)
{
    if (pPack[0] != kTimecodePack)
        return -1;
    for (int i = 1; i <= 4; ++i)
        if (pPack[i] == 0xFF)
            return -1;
    return TapeTimecodeToFrame(Bcd(pPack[4], 3), Bcd(pPack[3], 7), Bcd(pPack[2], 7), Bcd(pPack[1], 3), bPal,
                               bDropFrame);
}

LONG TapeFrameOfFrame(const BYTE* pFrame, BOOL bPal, BOOL bDropFrame)
{
    for (DWORD at : kFramePacks) {
        const LONG n = TapeFrameOfPack(pFrame + at, bPal, bDropFrame);
        if (n != -1)
            return n;
    }
    return -1;
}

DWORD TrackNumberOfFrame(const BYTE* pFrame)
{
    // The five masked nibbles do not overlap, so adding them acts as OR; byte 84 supplies three
    // more low bits, 23 in all.
    const DWORD word = ((pFrame[100] & 0xF0) | (pFrame[91] & 0x0F)) * 256 + (pFrame[99] & 0x0F) * 65536 +
                       (pFrame[92] & 0xF0) + (pFrame[83] & 0x0F);
    return (word << 3 | pFrame[84] >> 5) & 0x7FFFFF;
}
