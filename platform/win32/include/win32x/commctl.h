// Layer-internal, shared with the widget layer and tests: what the common controls and common
// dialogs take from the visible half.
//
// - The controls draw their parts with the standard controls' painter (win32x/controls.h).
// - The rich edit keeps its text in a QTextDocument of the layer; a window with a form gets a Qt
//   text widget over it from the rich edit host, which edits the same document.
// - The file and colour dialogs go to the installed presenter; the headless presenter cancels.
#pragma once

#include <win32/types.h>

#include <string>
#include <vector>

class QTextDocument;

namespace win32::detail {

// ---- the rich edit's widget ----

class WIN32_CXXAPI RichEditHost {
public:
    virtual ~RichEditHost() = default;
    // A rich edit window of a form was made: keep a text widget editing document over it, its
    // background transparent (the window draws its background colour into the surface).
    virtual void attach(HWND hwnd, QTextDocument* document) = 0;
    virtual void detach(HWND hwnd) = 0;
    // The selection the widget shows, in characters.
    virtual void setSelection(HWND hwnd, int anchor, int position) = 0;
    virtual bool selection(HWND hwnd, int& anchor, int& position) = 0;
    virtual void setReadOnly(HWND hwnd, bool readOnly) = 0;
};
// Installs the host of the process (null: none; rich edits then draw their text themselves).
WIN32_CXXAPI void SetRichEditHost(RichEditHost* host);
// The document of a rich edit window (null for other windows), for the host and tests.
WIN32_CXXAPI QTextDocument* RichEditDocument(HWND hwnd);

// ---- the file and colour dialogs ----

struct FileFilter {
    std::string description;
    std::string patterns;  // as given: "*.avi;*.dvf"
};

struct FileDialogRequest {
    HWND owner = nullptr;
    bool save = false;
    std::string title;        // empty: the dialog's own ("Open", "Save As")
    std::vector<FileFilter> filters;
    int filterIndex = 1;      // 1-based, within filters
    std::string initialDir;   // a full Windows path
    std::string fileName;     // the name the dialog starts with (no folder)
    std::string defExt;       // without the dot
    DWORD flags = 0;          // OFN_ flags as given
};

struct FileDialogAnswer {
    bool ok = false;                 // false: cancelled
    std::vector<std::string> paths;  // full Windows paths, all in one folder
    int filterIndex = 1;
    bool readOnly = false;           // the read-only box (when shown)
};

struct ColorDialogRequest {
    HWND owner = nullptr;
    COLORREF initial = 0;  // with CC_RGBINIT, else black
    DWORD flags = 0;
    COLORREF custom[16]{};
};

struct ColorDialogAnswer {
    bool ok = false;
    COLORREF color = 0;
    COLORREF custom[16]{};  // the custom colours as the dialog left them
};

class WIN32_CXXAPI CommonDialogPresenter {
public:
    virtual ~CommonDialogPresenter() = default;
    // Shows the dialog on the calling thread (pumping its messages while it is up) and answers.
    virtual FileDialogAnswer presentFile(const FileDialogRequest& request) = 0;
    virtual ColorDialogAnswer presentColor(const ColorDialogRequest& request) = 0;
};

// Installs the presenter of the process (null: the headless one) and returns the one before.
WIN32_CXXAPI CommonDialogPresenter* SetCommonDialogPresenter(CommonDialogPresenter* presenter);

}  // namespace win32::detail
