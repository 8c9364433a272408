// The Rec Level Setting dialog as a user drives it: the level it shows, what the edit gives
// when Enter is pressed in it (the dialog stays open, OK takes the focus), Reset, and OK.
#include "RecLevelDlg.h"
#include "resource.h"

#include <testroot.h>
#include <win32x/input.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace {

class CRecLevelTestApp : public CWinApp { };
// MFC finds the application through this global object, so it has to exist before a dialog is
// built.
CRecLevelTestApp theApp;

// Steps run from a thread timer inside the dialog's own loop, each once its condition holds.
class Steps {
public:
    using Step = std::pair<std::function<bool()>, std::function<void()>>;
    // Build this before DoModal, which blocks: from then on only the dialog's message loop
    // delivers the ticks. A timer callback carries no user pointer, so the queue is static and
    // just one Steps may be alive at a time.
    explicit Steps(std::deque<Step> steps)
    {
        steps_ = std::move(steps);
        timer_ = ::SetTimer(NULL, 0, 5, &Steps::Tick);
    }
    ~Steps()
    {
        ::KillTimer(NULL, timer_);
        // Steps left over hold references to the test's locals and must not outlive them.
        steps_.clear();
    }
    static bool Finished() { return steps_.empty(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // Only the front step is tested, so a condition that does not hold yet delays all the
        // steps behind it until a later tick.
        if (steps_.empty() || !steps_.front().first())
            return;
        // The step is taken off the queue before it runs, so a tick that arrives while it is still
        // running cannot start it again.
        auto act = std::move(steps_.front().second);
        steps_.pop_front();
        act();
    }
    static inline std::deque<Step> steps_;
    UINT_PTR timer_ = 0;
};

std::string Text(HWND dialog, int id)
{
    char text[64] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class RecLevelDialog : public win32test::MachineRootTest {
protected:
    // The final 0 keeps a platform already set in the environment.
    void SetUp() override { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
    void Language(int id) { root.appendMachineIni("[System]\nLanguage=" + std::to_string(id) + "\n"); }
};

TEST_F(RecLevelDialog, EnterInTheEditTakesItsValueAndOkCloses)
{
    Language(1033);
    CRecLevelDlg dlg;
    dlg.SetLevel(250);
    EXPECT_EQ(dlg.GetLevel(), 200);

    std::string caption, shown;
    // Stays -1 if the first step never runs, which the check for 200 then catches.
    int spin = -1;
    auto shownUp = [&] { return dlg.m_hWnd != NULL && ::IsWindowVisible(dlg.m_hWnd); };
    HWND edit = NULL, ok = NULL;
    std::deque<Steps::Step> steps;
    // Later steps use the handles fetched here, as the controls do not exist before DoModal.
    steps.emplace_back(shownUp, [&] {
        char text[64] = {};
        ::GetWindowTextA(dlg.m_hWnd, text, sizeof text);
        caption = text;
        shown = Text(dlg.m_hWnd, IDC_LEVEL_EDIT);
        spin = static_cast<int>(::SendMessageA(::GetDlgItem(dlg.m_hWnd, IDC_LEVEL_SPIN), UDM_GETPOS32, 0, 0));
        edit = ::GetDlgItem(dlg.m_hWnd, IDC_LEVEL_EDIT);
        ok = ::GetDlgItem(dlg.m_hWnd, IDOK);
    });
    // Enter in the edit: its text as a number, clamped, and the focus on OK.
    struct Case {
        const char* typed;
        const char* shown;
        int level;
    } cases[] = {{"250", "200", 200}, {"abc", "0", 0}, {"-5", "0", 0}, {"77", "77", 77}, {"", "0", 0}};
    std::vector<std::string> results;
    std::vector<int> levels, spins;
    for (const Case& c : cases) {
        // The case is copied because the step runs after this loop has ended. Focus goes to the
        // edit first, so finding it on OK afterwards shows that Enter was handled.
        steps.emplace_back([] { return true; }, [&, c] {
            ::SetDlgItemTextA(dlg.m_hWnd, IDC_LEVEL_EDIT, c.typed);
            ::SetFocus(edit);
            win32::detail::PostInputMessage(edit, WM_KEYDOWN, VK_RETURN, 0);
        });
        steps.emplace_back([&] { return ::GetFocus() == ok; }, [&] {
            // "closed" matches no expected text, so a dialog hidden by Enter fails the comparison.
            results.push_back(::IsWindowVisible(dlg.m_hWnd) ? Text(dlg.m_hWnd, IDC_LEVEL_EDIT) : "closed");
            levels.push_back(dlg.GetLevel());
            spins.push_back(static_cast<int>(::SendMessageA(::GetDlgItem(dlg.m_hWnd, IDC_LEVEL_SPIN), UDM_GETPOS32, 0, 0)));
        });
    }
    // Leaving the edit takes its value too; Reset gives 100; Enter on OK closes.
    std::string left, reset;
    // SetFocus notifies the edit before it returns, so 300 can be read back as 200 at once. The
    // click is posted and handled after this step.
    steps.emplace_back([] { return true; }, [&] {
        ::SetDlgItemTextA(dlg.m_hWnd, IDC_LEVEL_EDIT, "300");
        ::SetFocus(edit);
        ::SetFocus(ok);
        left = Text(dlg.m_hWnd, IDC_LEVEL_EDIT);
        ::PostMessageA(::GetDlgItem(dlg.m_hWnd, IDC_LEVEL_RESET_DLG), BM_CLICK, 0, 0);
    });
    // The edit held 200 before the click, so 100 shows that Reset has taken effect.
    steps.emplace_back([&] { return Text(dlg.m_hWnd, IDC_LEVEL_EDIT) == "100"; }, [&] {
        reset = "100";
        ::SetFocus(ok);
        win32::detail::PostInputMessage(ok, WM_KEYDOWN, VK_RETURN, 0);
    });
    // Declared after everything the steps refer to, so it is destroyed first.
    Steps script(std::move(steps));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(Steps::Finished());

    EXPECT_EQ(caption, "Rec Level Setting");
    EXPECT_EQ(shown, "200");
    EXPECT_EQ(spin, 200);
    // Stops the test on a mismatch, since the loop uses one index for all the arrays.
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(cases[i].typed);
        EXPECT_EQ(results[i], cases[i].shown);
        EXPECT_EQ(levels[i], cases[i].level);
        EXPECT_EQ(spins[i], cases[i].level);
    }
    EXPECT_EQ(left, "200");
    EXPECT_EQ(reset, "100");
    EXPECT_EQ(dlg.GetLevel(), 100);
}

TEST_F(RecLevelDialog, TheJapaneseTemplateHasItsOwnTitle)
{
    Language(1041);
    CRecLevelDlg dlg;
    std::string caption;
    std::deque<Steps::Step> steps;
    steps.emplace_back([&] { return dlg.m_hWnd != NULL && ::IsWindowVisible(dlg.m_hWnd); }, [&] {
        char text[64] = {};
        ::GetWindowTextA(dlg.m_hWnd, text, sizeof text);
        caption = text;
        ::PostMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    Steps script(std::move(steps));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(caption, "Rec Level の設定");
    // SetLevel is never called here, so 100 is the level of a fresh dialog after Cancel.
    EXPECT_EQ(dlg.GetLevel(), 100);
}

}  // namespace
