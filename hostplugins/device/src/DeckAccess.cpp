/*
 * Reads the deck's transport, status and tape position, and works out which deck code a host mode,
 * a shuttle speed or a slider position calls for. The choosing functions depend on their arguments
 * alone and send nothing; their callers pass the code on. Positions are frame counts, with -1 for
 * none, taken from the mirror's subcode packs or from the driver's timecode.
 */
#include "DeckAccess.h"

#include <premiere/devctl.h>

#include <atomic>
#include <cstring>

namespace deck {

// Drop-frame is asked for only when the board is not on PAL, so the two flags are never both set.
Rate Rate::OfBoard()
{
    Rate r;
    r.bPal = KvtGetAdjustment(1) == 1;
    r.bDropFrame = !r.bPal && KvtGetAdjustment(4) == 1;
    return r;
}

LONG TimecodeToFrames(const Rate& rate, int h, int m, int s, int f)
{
    return premiere::TimecodeToFrames(h, m, s, f, rate.bPal, rate.bDropFrame);
}

void FramesToTimecode(const Rate& rate, LONG frames, int* h, int* m, int* s, int* f)
{
    premiere::FramesToTimecode(frames, rate.bPal, rate.bDropFrame, h, m, s, f);
}

// Another party rewrites the mirror while it is read, hence the atomic load. Without a mirror the
// answer is 0, which none of the mode tests here match.
BYTE Transport(const BYTE* pMirror)
{
    return pMirror ? std::atomic_ref<const BYTE>(pMirror[dvstatus::kTransport]).load() : 0;
}

BYTE Status(const BYTE* pMirror)
{
    return pMirror ? std::atomic_ref<const BYTE>(pMirror[dvstatus::kStatus]).load() : 0;
}

namespace {

// The mask drops flag bits that share the byte with the tens: 0x92 with mask 0x30 gives 2 + 10 * 1
// = 12.
int Bcd(BYTE b, BYTE tensMask) { return (b & 0x0F) + 10 * ((b & tensMask) >> 4); }

void CopyPack(const BYTE* pMirror, DWORD at, BYTE out[5])
{
    for (int i = 0; i < 5; ++i)
        out[i] = std::atomic_ref<const BYTE>(pMirror[at + i]).load();
}

}  // namespace

LONG PackFrames(const BYTE* pMirror, const Rate& rate)
{
    if (!pMirror)
        return -1;
    for (const DWORD at : dvstatus::kPacks) {
        // The controller rewrites the packs every frame: a copy counts once two agree.
        BYTE pack[5], again[5];
        CopyPack(pMirror, at, pack);
        // Each byte is loaded atomically but the five together are not, so a copy could mix two
        // frames. After 100 tries without agreement the last copy is used.
        for (int tries = 0; tries < 100; ++tries) {
            CopyPack(pMirror, at, again);
            if (std::memcmp(pack, again, 5) == 0)
                break;
            std::memcpy(pack, again, 5);
        }
        // Another kind of pack sends the search to the next place, whereas a timecode pack of all
        // 0xFF ends it with no position.
        if (pack[0] != 0x13)
            continue;
        if (pack[1] == 0xFF && pack[2] == 0xFF && pack[3] == 0xFF && pack[4] == 0xFF)
            return -1;
        // The pack holds frames, seconds, minutes and hours in this order, so its bytes are passed
        // from the back.
        return TimecodeToFrames(rate, Bcd(pack[4], 0x30), Bcd(pack[3], 0x70), Bcd(pack[2], 0x70), Bcd(pack[1], 0x30));
    }
    return -1;
}

LONG DriverFrames(const Rate& rate, BOOL bWait)
{
    // Preset to 0xFFFF, so a field the driver leaves alone reads as no timecode.
    WORD h = 0xFFFF, m = 0xFFFF, s = 0xFFFF, f = 0xFFFF;
    if (bWait)
        KvtGetTimecodePtr(&h, &m, &s, &f);
    else
        KvtGetTimecodePtrNoWait(&h, &m, &s, &f);
    if (h == 0xFFFF || m == 0xFFFF || s == 0xFFFF || f == 0xFFFF)
        return -1;
    return TimecodeToFrames(rate, h, m, s, f);
}

namespace {

// The stopped state (2) is included, so host modes 5 and 6 wind from a stop as well as from a
// running wind.
BOOL Winding(BYTE b) { return b >= 2 && b <= 4; }
BOOL Shuttles(BYTE mode) { return mode == 4 || mode == 9 || (mode >= 18 && mode <= 23); }
BOOL Stands(BYTE mode) { return mode == 10 || mode == 14; }
// The code that ends a shuttle in the state: out of a reverse motion 142, 138 otherwise, none
// from a pause.
DWORD StopCode(BYTE mode) { return Shuttles(mode) ? 142 : Stands(mode) ? 0 : 138; }

}  // namespace

// Several transport states share one host mode, so this can't be turned back into a transport
// byte. States not listed, among them 2, give 0.
int16_t HostMode(BYTE b)
{
    switch (b) {
    case 1: return 14;
    case 7: case 16: return 1;
    case 12: return 2;
    case 15: return 3;
    case 6: case 10: case 14: return 4;
    case 3: case 8: case 13: case 17: return 5;
    case 4: case 9: case 22: case 23: return 6;
    case 5: return 7;
    case 11: return 9;
    case 18: return 10;
    case 21: return 11;
    case 20: return 12;
    case 19: return 13;
    default: return 0;
    }
}

// A host mode not listed gets code 130 and TRUE, so it is sent as a stop.
BOOL ModeCodes(int16_t mode, BYTE b, DWORD* pFirst, DWORD* pCode)
{
    *pFirst = 0;
    *pCode = 130;
    switch (mode) {
    case 1: *pCode = 135; break;
    case 2: *pCode = 140; break;
    case 3: *pCode = 143; break;
    case 4: *pCode = 138; break;
    case 5: *pCode = Winding(b) ? 131 : 145; break;
    case 6: *pCode = Winding(b) ? 132 : 151; break;
    case 7: *pCode = 133; break;
    case 8: case 15: *pCode = 0; return FALSE;
    // A stopped or winding deck gets 138 before the step code; from other states the step goes out
    // alone.
    case 9: *pFirst = Winding(b) ? 138 : 0; *pCode = 139; break;
    case 10: *pFirst = Winding(b) ? 142 : 0; *pCode = 146; break;
    case 11: *pCode = 149; break;
    case 12: *pCode = 148; break;
    case 13: *pCode = 147; break;
    case 14: *pCode = 129; break;
    default: break;
    }
    return TRUE;
}

DWORD ShuttleCode(int16_t speed, BYTE b)
{
    if (b == 1 || b == 5 || b == 6)
        return 0;
    struct Band {
        int below;  // the band holds the speeds under this
        DWORD code;
        BYTE there1, there2;
    };
    static constexpr Band kBands[] = {
        {-69, 151, 23, 9}, {-49, 150, 22, 22}, {-19, 149, 21, 21}, {-11, 148, 20, 20}, {-4, 147, 19, 19},
        {5, 138, 10, 14},  {12, 143, 15, 15},  {20, 140, 12, 12},  {50, 135, 7, 7},    {70, 141, 13, 13},
        {0x7FFFFFFF, 145, 17, 8},
    };
    // The bands rise, so the first limit above the speed decides: 0 gives 138, 60 gives 141 and
    // -30 gives 149. The last limit is above every 16-bit speed.
    for (const Band& band : kBands)
        if (speed < band.below)
            return b == band.there1 || b == band.there2 ? 0 : band.code;
    return 0;
}

ShuttleStep ShuttleMove(BOOL bShuttling, BYTE mode, int nPosition, BOOL bInputChanged)
{
    ShuttleStep step;
    // The first move only starts the shuttle: it sends the code that ends the present motion and
    // leaves the position for the next move.
    if (!bShuttling) {
        if (mode == 1 || mode == 5 || mode == 6)
            return step;
        step.code = StopCode(mode);
        step.shuttling = TRUE;
        return step;
    }
    // A deck in states 1 to 6, or a changed input, ends the shuttle with no code and sends the
    // slider home.
    if ((mode >= 1 && mode <= 6) || bInputChanged) {
        step.toZero = TRUE;
        return step;
    }
    static constexpr DWORD kCodes[11] = {151, 150, 149, 148, 147, 0, 143, 140, 135, 141, 145};
    step.shuttling = TRUE;
    if (nPosition < -5)
        nPosition = -5;
    if (nPosition > 5)
        nPosition = 5;
    // Position -5 picks 151 and 2 picks 140. The 0 in the middle of the table is never read, as
    // position 0 takes the stop code.
    step.code = nPosition == 0 ? StopCode(mode) : kCodes[nPosition + 5];
    return step;
}

// With no shuttle under way the step stays empty, so a release sends nothing and leaves the slider
// alone.
ShuttleStep ShuttleRelease(BOOL bShuttling, BYTE mode)
{
    ShuttleStep step;
    if (!bShuttling)
        return step;
    step.code = StopCode(mode);
    step.toZero = TRUE;
    return step;
}


BOOL SendUntilTaken(DWORD dwCode, DWORD dwMilliseconds)
{
    return WaitFor([&] { return KvtDeckControl(dwCode) != 0; }, dwMilliseconds);
}

}  // namespace deck
