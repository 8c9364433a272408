// The recording information of a DV clip: the date, time and source its camera or deck wrote
// into the frames' auxiliary packs and the tape timecodes of three frames, read from the head
// of each frame and put into the clip information sheet's Rec Information page. The editor and
// the capture program fill their sheets through this.
#pragma once

#include <afxwin.h>

class CAVIThread;
class CFilePropertySheet;

namespace recinfo {

// The bytes of a frame's head that carry the packs: the header, the two subcode and the three
// auxiliary blocks of the first DIF sequence.
constexpr DWORD kHeadBytes = 480;

// Texts of one frame's head; empty where the frame carries no such pack.
CString FrameTimecode(const BYTE* pHead, BOOL bDropFrame);
CString FrameSource(const BYTE* pHead);
BOOL FrameDateTime(const BYTE* pHead, CString* pDate, CString* pTime);

// What the page is filled from: the clip's media object (none for a still or colour clip), the
// in, out and position frames of the file, and whether the frames are being read for playback
// meanwhile (then the page is taken out, as it is without a media object).
struct RecInfoSource {
    CAVIThread* pMedia = NULL;
    LONG nIn = 0;
    LONG nOut = 0;
    LONG nPosition = 0;
    BOOL bPlaying = FALSE;
};

// Fills the sheet's Rec Information page; with bRefresh the shown controls take the texts at
// once. A page taken out once stays out.
void FillRecInfoPage(CFilePropertySheet* pSheet, const RecInfoSource& source, BOOL bRefresh);

}  // namespace recinfo
