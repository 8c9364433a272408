// Layer-internal, shared with the widget layer and tests: who shows a message box. MessageBox and
// MessageBoxEx hand every box to the installed presenter; the default (headless) presenter writes
// one line per box to <root>/messagebox.log and to standard error and answers with the box's
// default button. The GUI layer installs a presenter with a real dialog.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32::detail {

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;     // UTF-8, as given
    std::string caption;  // "Error" when none was given
    UINT style = 0;       // MB_ flags as given
    WORD language = 0;    // MessageBoxEx's language, 0 for MessageBox
};

class WIN32_CXXAPI MessageBoxPresenter {
public:
    virtual ~MessageBoxPresenter() = default;
    // Shows the box and returns the button chosen (IDOK .. IDNO). Runs on the calling thread; a
    // modal presenter pumps that thread's messages while the box is up.
    virtual int present(const MessageBoxRequest& request) = 0;
    // MessageBeep: the sound type as given.
    virtual void beep(UINT type) = 0;
};

// Installs a presenter for the process (null: the headless one) and returns the one before.
WIN32_CXXAPI MessageBoxPresenter* SetMessageBoxPresenter(MessageBoxPresenter* presenter);
WIN32_CXXAPI MessageBoxPresenter& HeadlessMessageBoxPresenter();

// The id of the default button of a style: the MB_DEFBUTTONn button of the MB_ type's buttons,
// the first button when n is beyond them.
WIN32_CXXAPI int DefaultMessageBoxButton(UINT style);

}  // namespace win32::detail
