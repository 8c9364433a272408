// The texts of the clip information sheet for a clip of the timeline (Main AV or Insert AV, an
// Ex Audio clip) and for an item of the bin, taken from the timeline model and the clip's media
// file. The panels choose the clip and show the sheet; these fill it.
#pragma once

#include <afx.h>

class CAVIThread;
class CFilePropertySheet;
class CMltAvi;

namespace clipinfo {

// The clip a popup picked on the video tracks: track -1 none, 0 Main AV, 1 Insert AV.
struct VideoPick {
    int nTrack = -1;
    int nIndex = -1;
};

// The sheet of the picked video clip, else the Insert AV clip at the cursor, else the Main AV
// clip that shows there (inside a transition the one the model shows). bPlaying: the timeline
// plays (no recording data, no reference lookup). FALSE when there is no such clip: the sheet
// is then not to be shown.
BOOL FillVideoClipSheet(CFilePropertySheet& sheet, CMltAvi& model, const VideoPick& pick, BOOL bPlaying);

// The sheet of Ex Audio clip nIndex of track k (0 or 1): no Rec Information page, and the
// cursor's source frame only while the cursor lies in the clip. FALSE when there is no such clip.
BOOL FillExClipSheet(CFilePropertySheet& sheet, CMltAvi& model, int k, int nIndex);

// The recording data of the clip now at the cursor (Insert AV first) into the open sheet, its
// controls refreshed at once.
void RefillRecInfo(CFilePropertySheet& sheet, CMltAvi& model, BOOL bPlaying);

// The sheet of a bin item of the kind given (0 AVI, 1 WAVE, other kinds only the file): its
// media file opened for the lengths, the recording data and the reference source of its in
// point; no Edit Information page. bPlaying: the timeline plays meanwhile.
void FillBinItemSheet(CFilePropertySheet& sheet, int nKind, LPCTSTR lpszPath, LONG nIn, LONG nOut, UINT nAudioRate,
                      BOOL bPlaying);

}  // namespace clipinfo
