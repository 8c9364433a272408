// Test hook of the file and colour dialogs: a presenter that records each request and answers
// with scripted paths, colours or a cancel. Not for product code.
#pragma once

#include <win32x/commctl.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace win32test {

class WIN32_CXXAPI ScriptedCommonDialogs : public win32::detail::CommonDialogPresenter {
public:
    ScriptedCommonDialogs();
    ~ScriptedCommonDialogs() override;
    ScriptedCommonDialogs(const ScriptedCommonDialogs&) = delete;
    ScriptedCommonDialogs& operator=(const ScriptedCommonDialogs&) = delete;

    // The next file dialog answers these full Windows paths (several: a multiple selection),
    // with the filter index and read-only box given (0: the request's index).
    void answerFiles(std::vector<std::string> paths, int filterIndex = 0, bool readOnly = false);
    // The next colour dialog answers this colour, and these custom colours when given.
    void answerColor(COLORREF color, const std::vector<COLORREF>& custom = {});
    // The next dialog of either kind is cancelled (also what happens with no answer left).
    void cancelNext();

    std::vector<win32::detail::FileDialogRequest> fileRequests() const;
    std::vector<win32::detail::ColorDialogRequest> colorRequests() const;

    win32::detail::FileDialogAnswer presentFile(const win32::detail::FileDialogRequest& r) override;
    win32::detail::ColorDialogAnswer presentColor(const win32::detail::ColorDialogRequest& r) override;

private:
    struct Answer {
        bool cancel = false;
        std::vector<std::string> paths;
        int filterIndex = 0;
        bool readOnly = false;
        COLORREF color = 0;
        std::vector<COLORREF> custom;
    };
    mutable std::mutex lock_;
    std::deque<Answer> answers_;
    std::vector<win32::detail::FileDialogRequest> files_;
    std::vector<win32::detail::ColorDialogRequest> colors_;
    win32::detail::CommonDialogPresenter* previous_;
};

}  // namespace win32test
