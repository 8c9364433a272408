// The capture dialogs' arithmetic: typed timecode fields, the bytes a capture of so many frames
// needs on disk and the frames that fit in so many bytes, the size of one capture file, byte
// counts as the user reads them, and the room check before a clip is saved to a new file.
#pragma once

#include <afx.h>

namespace capturesizes {

// "--:--:--:--" (and its drop-frame form): a field without a value.
extern const char* const kNoTimecode;

// Reads a timecode field: up to four groups of digits from the end (frames, seconds, minutes,
// hours) in the given standard. The text is rewritten in the canonical form of the frame
// number. A field without a value gives -1 and keeps its text; a group or result of 2^31 or
// more gives 0 and a zero text.
LONG ParseTimecodeField(CString& text, BOOL bPal, BOOL bDropFrame);
// "%02d:%02d:%02d%c%02d" of a frame number, "--:--:--:--" for a negative one.
CString FieldText(LONG nFrames, BOOL bPal, BOOL bDropFrame);

// What one capture costs on disk, fixed when the setup dialog opens.
struct CaptureCosts {
    BOOL bPal = TRUE;
    BOOL bReference = FALSE;
    DWORD nAudioBytes = 7680;  // a frame's sound, and the companion WAVE file's share
    DWORD nWaveHeader = 0;     // the companion WAVE file's header
    ULONGLONG nSizeLimit = 0;  // largest planned size of one capture file

    DWORD NormalFrameBytes() const { return nAudioBytes + (bPal ? 144048 : 120048); }
    DWORD ReferenceFrameBytes() const { return nAudioBytes + (bPal ? 144324 : 120324); }
};

// From the standard, the reference-capture switch, the tracks 3 and 4 switch and the
// CapLimit setting in gigabytes (above 4 read as 4; below 1 read as 1, as a limit of
// nothing leaves no room to plan a file in).
CaptureCosts MakeCaptureCosts(BOOL bPal, BOOL bReference, BOOL bTrack34Wave, int nCapLimit);

// Frames that fit in a file of the given bytes: the bytes rounded down to 64 KB, less the
// header and index overhead, divided by the bytes a frame takes as captured.
LONG FramesForBytes(ULONGLONG nBytes, const CaptureCosts& costs);
// Bytes a capture of so many frames takes: 0 for none, else rounded up to 64 KB.
ULONGLONG EstimateCaptureBytes(LONG nFrames, const CaptureCosts& costs);

// A deck position moved by an offset combo's item: (item - middle) seconds. A negative result
// becomes 0; a sum beyond 31 bits keeps the position.
LONG ApplySecondsOffset(LONG nFrame, int nItem, int nMiddle, BOOL bPal);

// ---- saving a clip to a new file ----

// The root whose free space a target uses: "\\server\share" for a network path, else the
// drive's "X:\".
CString SaveTargetRoot(const CString& strTarget);

// Bytes a frame of the new file takes, and the longest range a file may hold.
DWORD SaveFrameBytes(BOOL bReference, BOOL bPal);
LONG SaveFrameCap(BOOL bReference, BOOL bPal);

// The room check: free bytes of the root (with the size of a target it replaces) against the
// range first..last, last shortened to the longest range first. TRUE when the range fits.
BOOL CheckSaveRoom(ULONGLONG nFree, BOOL bReference, BOOL bPal, LONG nFirst, LONG& nLast);

}  // namespace capturesizes
