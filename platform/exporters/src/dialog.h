// The libraries' own dialog: the file name, the audio rate and, for the encoder, the video
// bit rate. TRUE on OK.
#pragma once

#include <windows.h>

#include <string>

namespace exporters {

struct DialogValues {
    std::string file;
    int rate = 48000;
    int kbits = 0;  // 0: no bit rate field
};

// module: the library's own name, whose resources hold the dialog.
BOOL RunExportDialog(LPCSTR module, HWND owner, DialogValues& values);

}  // namespace exporters
