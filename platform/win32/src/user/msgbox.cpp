// Message boxes: handed to the installed presenter; headless, logged and answered with the
// default button.
#include "user.h"

#include <win32test/msgbox.h>
#include <win32x/machine.h>
#include <win32x/presenter.h>

#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace win32::detail {
namespace {

// Keeps a log record to one line with three tab-separated fields, whatever the caption and text
// contain. The backslash is doubled as well, so a backslash followed by n in the text stays
// distinct from a real line break.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// Resumes a short write at the first byte not yet written. An error or a zero result drops the
// rest without a report, and the caller goes on to answer the box.
void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

class Headless : public MessageBoxPresenter {
public:
    int present(const MessageBoxRequest& r) override
    {
        // Needs 11 bytes: the 0x prefix, eight digits and the terminator.
        char style[16];
        std::snprintf(style, sizeof style, "0x%08X", r.style);
        std::string line = Escape(r.caption) + "\t" + Escape(r.text) + "\t" + style + "\n";
        int fd = OpenRootFile(MachineRoot() + "/messagebox.log", O_WRONLY | O_CREAT | O_APPEND);
        if (fd >= 0) {
            WriteAll(fd, line);  // one write: lines of several processes do not mix
            ::close(fd);
        }
        // Descriptor 2 gets the line even when the log file could not be opened.
        WriteAll(2, "MessageBox: " + line);
        return DefaultMessageBoxButton(r.style);
    }

    void beep(UINT type) override
    {
        char line[32];
        std::snprintf(line, sizeof line, "MessageBeep 0x%08X", type);
        DebugLog(line);
    }
};

// Null means that nothing is installed, and Presenter() then falls back to the headless presenter.
// The object pointed to is not owned here.
std::atomic<MessageBoxPresenter*> g_presenter{nullptr};

MessageBoxPresenter& Presenter()
{
    MessageBoxPresenter* p = g_presenter.load();
    return p ? *p : HeadlessMessageBoxPresenter();
}

}  // namespace

MessageBoxPresenter& HeadlessMessageBoxPresenter()
{
    // Created on first use and never deleted, so it still answers boxes shown during static
    // destruction.
    static Headless* headless = new Headless;
    return *headless;
}

// Swaps atomically and hands back the former presenter, null if there was none, so that the caller
// can restore it. Neither object is deleted.
MessageBoxPresenter* SetMessageBoxPresenter(MessageBoxPresenter* presenter)
{
    return g_presenter.exchange(presenter);
}

int DefaultMessageBoxButton(UINT style)
{
    // Indexed by the type bits of the style, so the rows must stay in the numeric order of the MB_
    // constants. A zero marks a button that the type does not have.
    static const int buttons[][3] = {
        {IDOK, 0, 0},                   // MB_OK
        {IDOK, IDCANCEL, 0},            // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
        {IDYES, IDNO, 0},               // MB_YESNO
        {IDRETRY, IDCANCEL, 0},         // MB_RETRYCANCEL
    };
    UINT type = style & MB_TYPEMASK;
    if (type > MB_RETRYCANCEL)
        type = MB_OK;
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: type 4, n 1, answer IDNO. MB_OK with MB_DEFBUTTON2
    // meets a zero entry and falls back to IDOK.
    UINT n = (style & MB_DEFMASK) >> 8;
    if (n > 2 || !buttons[type][n])
        n = 0;
    return buttons[type][n];
}

}  // namespace win32::detail

namespace win32test {

// Installs itself for its lifetime and remembers the presenter it displaced. Nested instances must
// end in reverse order, or a destructor reinstates the wrong one.
ScriptedMessageBoxes::ScriptedMessageBoxes() : previous_(win32::detail::SetMessageBoxPresenter(this)) {}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    win32::detail::SetMessageBoxPresenter(previous_);
}

void ScriptedMessageBoxes::answer(int id)
{
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(id);
}

std::vector<MessageBoxRecord> ScriptedMessageBoxes::boxes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return boxes_;
}

std::vector<UINT> ScriptedMessageBoxes::beeps() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return beeps_;
}

int ScriptedMessageBoxes::present(const win32::detail::MessageBoxRequest& r)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Scripted answers are used up first in, first out; once they run out, the default button
    // answers. A scripted id is not checked against the buttons of the style.
    int id = win32::detail::DefaultMessageBoxButton(r.style);
    if (!answers_.empty()) {
        id = answers_.front();
        answers_.pop_front();
    }
    boxes_.push_back(MessageBoxRecord{r.owner, r.text, r.caption, r.style, r.language, id});
    return id;
}

void ScriptedMessageBoxes::beep(UINT type)
{
    std::lock_guard<std::mutex> guard(lock_);
    beeps_.push_back(type);
}

}  // namespace win32test

WIN32_API int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId)
{
    win32::detail::MessageBoxRequest r;
    // Null pointers are replaced here, so presenters see an empty text or the caption "Error".
    r.owner = hWnd;
    r.text = lpText ? lpText : "";
    r.caption = lpCaption ? lpCaption : "Error";
    r.style = uType;
    r.language = wLanguageId;
    return win32::detail::Presenter().present(r);
}

WIN32_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    return MessageBoxExA(hWnd, lpText, lpCaption, uType, 0);
}

WIN32_API BOOL WINAPI MessageBeep(UINT uType)
{
    win32::detail::Presenter().beep(uType);
    return TRUE;
}
