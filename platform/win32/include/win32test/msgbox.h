// Test hook for message boxes: records every box and answers from a script. Not for product code.
#pragma once

#include <win32/types.h>
#include <win32x/presenter.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace win32test {

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
    WORD language;
    int answer;
};

// Installs itself as the message box presenter for its lifetime and puts the one before back at
// the end. Boxes are answered with the scripted answers in order, then with their default button.
class WIN32_CXXAPI ScriptedMessageBoxes : public win32::detail::MessageBoxPresenter {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void answer(int id);
    std::vector<MessageBoxRecord> boxes() const;
    std::vector<UINT> beeps() const;

    int present(const win32::detail::MessageBoxRequest& request) override;
    void beep(UINT type) override;

private:
    mutable std::mutex lock_;
    std::deque<int> answers_;
    std::vector<MessageBoxRecord> boxes_;
    std::vector<UINT> beeps_;
    win32::detail::MessageBoxPresenter* previous_;
};

}  // namespace win32test
