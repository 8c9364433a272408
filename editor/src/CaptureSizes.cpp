/*
 * Converts between typed timecodes, frame counts and file bytes, and decides whether a planned
 * file fits on its disk. MakeCaptureCosts fixes the per-frame costs once, and FramesForBytes and
 * EstimateCaptureBytes then work from that one record in opposite directions. The save functions
 * keep their own per-frame figures, which CheckSaveRoom combines with the free space. Disk amounts
 * are counted in whole 64 KB blocks, free space rounded down and needs rounded up.
 */
#include "CaptureSizes.h"

#include "TimeCode.h"


namespace capturesizes {

const char* const kNoTimecode = "--:--:--:--";

namespace {

constexpr ULONGLONG kBlock = 65536;
// The AVI header and index the capture writes besides the frames.
constexpr ULONGLONG kOverhead = 2048 + 8;
constexpr LONG kReferenceFrameCap = 319370;

}  // namespace

LONG ParseTimecodeField(CString& text, BOOL bPal, BOOL bDropFrame)
{
    // Both dash forms have to be caught before parsing. The -1 they give is what FieldText turns
    // back into dashes, so an empty field survives a round trip.
    if (text == kNoTimecode || text == "--:--:--;--")
        return -1;
    const DWORD n = TimecodeToFrames(text, bPal, bDropFrame);
    text = FormatTimecodeText(n, bPal, bDropFrame);
    return static_cast<LONG>(n);
}

CString FieldText(LONG nFrames, BOOL bPal, BOOL bDropFrame)
{
    if (nFrames < 0)
        return kNoTimecode;
    return FormatTimecodeText(static_cast<DWORD>(nFrames), bPal, bDropFrame);
}

CaptureCosts MakeCaptureCosts(BOOL bPal, BOOL bReference, BOOL bTrack34Wave, int nCapLimit)
{
    CaptureCosts c;
    c.bPal = bPal;
    c.bReference = bReference;
    c.nAudioBytes = (bPal ? 7680 : 6410) + (bTrack34Wave ? 4300 : 0);
    c.nWaveHeader = bTrack34Wave ? 44 : 0;
    if (bReference) {
        // The product needs 64 bits: for PAL without the extra tracks it is 152004 * 319370, about
        // 48.5 billion.
        c.nSizeLimit = static_cast<ULONGLONG>(c.ReferenceFrameBytes()) * kReferenceFrameCap;
    } else {
        if (nCapLimit > 4)
            nCapLimit = 4;
        if (nCapLimit < 1)
            nCapLimit = 1;
        c.nSizeLimit = static_cast<ULONGLONG>(nCapLimit) << 30;
        // A limit of 4 shifts to exactly 2^32, one more than 32 bits can hold, so it is replaced
        // by a value 256 bytes lower.
        if (c.nSizeLimit >= (1ull << 32))
            c.nSizeLimit = 4294967040ull;
    }
    return c;
}

LONG FramesForBytes(ULONGLONG nBytes, const CaptureCosts& costs)
{
    const ULONGLONG rounded = nBytes / kBlock * kBlock;
    const ULONGLONG less = kOverhead + costs.nWaveHeader;
    // The subtraction below is unsigned and would wrap to a huge count if the overhead were larger
    // than the rounded size.
    if (rounded <= less)
        return 0;
    const ULONGLONG frames =
        (rounded - less) / (costs.bReference ? costs.ReferenceFrameBytes() : costs.NormalFrameBytes());
    return frames > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<LONG>(frames);
}

ULONGLONG EstimateCaptureBytes(LONG nFrames, const CaptureCosts& costs)
{
    if (nFrames <= 0)
        return 0;
    const ULONGLONG bytes =
        static_cast<ULONGLONG>(costs.NormalFrameBytes()) * static_cast<ULONGLONG>(nFrames) + costs.nWaveHeader + kOverhead;
    // Six PAL frames with plain sound need 6 * 151728 + 2056 = 912424 bytes, which rounds up to 14
    // blocks or 917504. FramesForBytes gives 6 again for that size.
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

LONG ApplySecondsOffset(LONG nFrame, int nItem, int nMiddle, BOOL bPal)
{
    // Item 3 with middle 5 in PAL moves the position by -50 frames, so frame 40 ends at 0.
    const LONGLONG sum = static_cast<LONGLONG>(nFrame) + static_cast<LONGLONG>(nItem - nMiddle) * (bPal ? 25 : 30);
    if (sum < 0)
        return 0;
    if (sum > 0x7FFFFFFFll)
        return nFrame;
    return static_cast<LONG>(sum);
}

CString SaveTargetRoot(const CString& strTarget)
{
    if (strTarget.Left(2) == "\\\\") {
        // \\server\share: up to the backslash after the share name.
        int server = strTarget.Find('\\', 2);
        if (server < 0)
            return strTarget;
        int share = strTarget.Find('\\', server + 1);
        return share < 0 ? strTarget : strTarget.Left(share);
    }
    return strTarget.Left(3);
}

DWORD SaveFrameBytes(BOOL bReference, BOOL bPal)
{
    // A full copy holds the DV frame and its sound; a PAL frame alone is 144000 bytes. A
    // reference copy holds the sound whole besides the frame's small record.
    if (bReference)
        return bPal ? 7994 : 6724;
    return bPal ? 151728 : 126448;
}

LONG SaveFrameCap(BOOL bReference, BOOL bPal)
{
    // A full copy stays below 4 GB.
    if (bReference)
        return kReferenceFrameCap;
    return bPal ? 28306 : 33966;
}

BOOL CheckSaveRoom(ULONGLONG nFree, BOOL bReference, BOOL bPal, LONG nFirst, LONG& nLast)
{
    const ULONGLONG rounded = nFree / kBlock * kBlock;
    LONGLONG fit = 0;
    // Without this guard the unsigned subtraction would wrap. With too little room nLast also
    // stays uncut.
    if (rounded > 2056) {
        fit = static_cast<LONGLONG>((rounded - 2056) / SaveFrameBytes(bReference, bPal));
        const LONG cap = SaveFrameCap(bReference, bPal);
        // nLast is inclusive: a full PAL copy from frame 100 is cut to 28405. The caller sees the
        // shortened value even when the result is FALSE.
        if (static_cast<LONGLONG>(nLast) - nFirst + 1 > cap)
            nLast = nFirst + cap - 1;
    }
    const LONGLONG length = static_cast<LONGLONG>(nLast) - nFirst + 1;
    return length <= fit;
}

}  // namespace capturesizes
