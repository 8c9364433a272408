// The capture program's main window as a test finds it.
#pragma once

#include <windows.h>

#include <string>

namespace capturetest {

// The main window by its title: "Zun Video" after the document's, which is "Untitled" only
// until a file named on the command line or by an edit request is open.
inline HWND FindProgramWindow()
{
    const std::string suffix = " - Zun Video";
    for (HWND w = ::FindWindowExA(NULL, NULL, NULL, NULL); w != NULL; w = ::FindWindowExA(NULL, w, NULL, NULL)) {
        char text[512] = {};
        ::GetWindowTextA(w, text, sizeof text);
        const std::string title = text;
        if (title == "Zun Video" ||
            (title.size() > suffix.size() && title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0))
            return w;
    }
    return NULL;
}

}  // namespace capturetest
