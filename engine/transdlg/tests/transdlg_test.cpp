// The transition dialog on screen (offscreen, or the X display of xvfb-run when
// TRANSDLG_PLATFORM says xcb): the up-down control as a step generator with Shift and Ctrl,
// typed durations, the process's acceleration table, the effect list's parameter blocks in
// both modes, Cancel putting the transition back byte for byte, and the bitmap file reader.
#include "TransitionDlg.h"
#include "resource.h"

#include "mltavi_fixture.h"

#include <win32test/dialoguser.h>
#include <win32x/input.h>
#include <winqt/winqt.h>

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mltavitest;

// Drives CTransitionDlg with the window messages a user's clicks and typing would cause, then
// compares its members, its control texts and the serialized bytes of the effect. OpenDialog makes
// the dialog without a modal loop so that handlers can be sent one by one, while the Cancel and OK
// tests run DoModal with a scripted user. TransitionDialog starts the GUI and fixes the language;
// TimelineTransitionDialog builds an engine with one transition on top of it. Board settings, key
// state and the acceleration table outlive a single dialog, so the tests set or reset the first
// two and allow for the third.
class CDialogTestApp : public CWinApp {};
// As in any MFC program, the one application object is a global, constructed before main and so
// before any test makes a dialog.
CDialogTestApp theApp;

// Runs in each SetUp and returns the platform asked for, so that the caller can check that Qt
// really runs on it.
QString StartGui()
{
    // Qt keeps references to argc and argv for as long as the application object lives, so these
    // must not be locals of a single call.
    static int argc = 1;
    static char name[] = "transdlg_tests";
    static char* argv[] = {name, nullptr};
    const char* platform = std::getenv("TRANSDLG_PLATFORM");
    // An unset variable and an empty one both give offscreen.
    const QString wanted = platform && *platform ? platform : "offscreen";
    // Qt reads this variable when the application is constructed, so it is set before Start; the
    // last argument replaces a value inherited from the shell.
    setenv("QT_QPA_PLATFORM", wanted.toUtf8().constData(), 1);
    winqt::Start(argc, argv);
    return wanted;
}

// Text beyond 255 characters would be cut; the timecodes compared here have 11.
std::string TextOf(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// A transition's effect instance as the project stores it.
Bytes Archived(const CEffectParam& param)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // Serialize serves loading and storing alike and is not const; the archive is in store
        // mode here.
        const_cast<CEffectParam&>(param).Serialize(ar);
        // The archive buffers its output, so it is closed before the file's length is taken;
        // otherwise the tail could be missing from the bytes.
        ar.Close();
    }
    Bytes bytes(size_t(file.GetLength()));
    // Writing left the position at the end, where Read would deliver nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

// The dialog made without a modal loop, for the handlers one at a time.
class OpenDialog {
public:
    // Keeps a reference, so the dialog object must be declared before this one and outlive it.
    explicit OpenDialog(CTransitionDlg& dlg) : dlg_(dlg)
    {
        // A fatal assertion cannot be used in a constructor, so the result is kept and each test
        // asserts created() itself.
        created_ = dlg.Create(IDD_TRANSITION);
    }
    ~OpenDialog()
    {
        // There is no window to destroy when creation failed.
        if (dlg_.m_hWnd)
            dlg_.DestroyWindow();
    }
    bool created() const { return created_; }
    HWND hwnd() const { return dlg_.m_hWnd; }
    HWND item(int id) const { return ::GetDlgItem(dlg_.m_hWnd, id); }

    // One click of the up-down control that moved it by d, with the keys held.
    void Spin(int d, bool shift, bool ctrl)
    {
        // WM_VSCROLL carries no modifier keys, so their state is set before the messages go out.
        // The position travels in a 16-bit word: -5 is sent as 0xFFFB and reads back as -5 when
        // taken as a short.
        win32::detail::SetKeyDown(VK_SHIFT, shift);
        win32::detail::SetKeyDown(VK_CONTROL, ctrl);
        ::SendMessageA(item(IDC_TRANSITION_SPIN), UDM_SETPOS, 0, MAKELPARAM(d, 0));
        ::SendMessageA(hwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, d), LPARAM(item(IDC_TRANSITION_SPIN)));
        ::SendMessageA(hwnd(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), LPARAM(item(IDC_TRANSITION_SPIN)));
        // Without this, a held Shift or Ctrl would leak into the next click.
        win32::detail::ResetKeyboardState();
    }
    // Typed into the duration, then the focus left it.
    void Type(const char* text)
    {
        ::SetDlgItemTextA(hwnd(), IDC_TRANSITION_DURATION, text);
        ::SendMessageA(hwnd(), WM_COMMAND, MAKEWPARAM(IDC_TRANSITION_DURATION, EN_KILLFOCUS),
                       LPARAM(item(IDC_TRANSITION_DURATION)));
    }
    // The user picks an entry of the list.
    void Pick(const char* name)
    {
        HWND list = item(IDC_TRANSITION_TYPES);
        // Starting at -1 searches the whole list from its first entry.
        const LRESULT i = ::SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
        // A failed assertion leaves only Pick, not the calling test. LB_SETCURSEL sends no
        // notification to the parent, so LBN_SELCHANGE is sent by hand after it.
        ASSERT_NE(i, LB_ERR) << name;
        ::SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
        ::SendMessageA(hwnd(), WM_COMMAND, MAKEWPARAM(IDC_TRANSITION_TYPES, LBN_SELCHANGE), LPARAM(list));
    }
    bool ConfigEnabled() const { return ::IsWindowEnabled(item(IDC_TRANSITION_CONFIG)); }

private:
    CTransitionDlg& dlg_;
    bool created_ = false;
};

class TransitionDialog : public MltAviTest {
protected:
    void SetUp() override
    {
        const QString platform = StartGui();
        // Qt's platform is fixed once the application exists, so a mismatch means that the
        // variable came too late or was not accepted.
        ASSERT_EQ(QGuiApplication::platformName(), platform);
        MltAviTest::SetUp();
        // Written before a derived fixture constructs its engine, since the effect names looked up
        // by the tests depend on it.
        root.appendMachineIni("[System]\nLanguage=1033\n");
        win32::detail::ResetKeyboardState();
    }
    void TearDown() override
    {
        win32::detail::ResetKeyboardState();
        // Lets events still queued from the destroyed dialogs run before the base fixture is taken
        // down.
        QApplication::processEvents();
        MltAviTest::TearDown();
    }
};

// The new duration is the start plus d times a unit: 1 frame, a second with Shift (25 or 30
// frames) or a minute with Ctrl (1500 or 1800), held between 1 and 2147483647. On PAL, 50 with d =
// 2 and Ctrl gives 50 + 2 x 1500 = 3050 frames, which is 122 seconds or 00:02:02:00.
TEST_F(TransitionDialog, TheUpDownStepsByOneASecondOrAMinute)
{
    struct Case {
        bool pal, dropFrame;
        int start, d;
        bool shift, ctrl;
        int duration;
        // Null leaves the text unchecked.
        const char* shown;
    };
    const Case cases[] = {
        {true, false, 50, 1, false, false, 51, "00:00:02:01"},
        {true, false, 50, -1, false, false, 49, "00:00:01:24"},
        {true, false, 50, 1, true, false, 75, "00:00:03:00"},
        {false, false, 50, 1, true, false, 80, "00:00:02:20"},
        {true, false, 50, 2, false, true, 3050, "00:02:02:00"},
        {false, false, 10, 1, false, true, 1810, "00:01:00:10"},
        {false, true, 10, 1, false, true, 1810, "00:01:00;12"},  // drop-frame labels skip 0 and 1
        {true, false, 50, 1, true, true, 75, "00:00:03:00"},      // Shift wins over Ctrl
        {true, false, 3, -5, false, false, 1, "00:00:00:01"},     // never below 1
        {false, false, 100, -1, false, true, 1, "00:00:00:01"},
        {true, false, 2147483000, 1, false, true, 2147483647, nullptr},  // no further than 31 bits
        {true, false, 50, 300, false, false, 350, "00:00:14:00"},  // an accelerated step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pal ? "PAL " : "NTSC ") << c.start << " + " << c.d
                                        << (c.shift ? " shift" : "") << (c.ctrl ? " ctrl" : ""));
        // Set before the dialog is made, because the frame rate and label style come from the
        // board.
        enginetest::SetBoardAdjustments(c.pal ? 1 : 0, c.dropFrame ? 1 : 0);
        CTransitionDlg dlg;
        dlg.m_nDuration = c.start;
        OpenDialog open(dlg);
        ASSERT_TRUE(open.created());
        open.Spin(c.d, c.shift, c.ctrl);
        EXPECT_EQ(dlg.m_nDuration, c.duration);
        if (c.shown)
            EXPECT_EQ(TextOf(open.hwnd(), IDC_TRANSITION_DURATION), c.shown);
        // The position must be back at 0 after each click, since it is read as a step and not as a
        // total; a leftover 1 would make the next click count 2. The cast restores the sign of the
        // low word.
        EXPECT_EQ(short(LOWORD(::SendMessageA(open.item(IDC_TRANSITION_SPIN), UDM_GETPOS, 0, 0))), 0);
    }
}

// Text without a usable number and a zero timecode both end at 1 frame, and the field is rewritten
// to show it. "1.5" is one second and five frames, so 25 + 5 = 30 on PAL.
TEST_F(TransitionDialog, TypedDurationsAreTakenAsTimecodeAndNeverZero)
{
    struct Case {
        bool pal, dropFrame;
        const char* typed;
        int duration;
        const char* shown;
    };
    const Case cases[] = {
        {true, false, "00:00:01:05", 30, "00:00:01:05"},
        {true, false, "1.5", 30, "00:00:01:05"},
        {true, false, "00:00:00:00", 1, "00:00:00:01"},
        {true, false, "none", 1, "00:00:00:01"},
        {true, false, "", 1, "00:00:00:01"},
        {false, false, "00:01:00:00", 1800, "00:01:00:00"},
        {false, true, "00:01:00;02", 1800, "00:01:00;02"},
        {true, false, "50", 50, "50"},  // the same value: left as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        enginetest::SetBoardAdjustments(c.pal ? 1 : 0, c.dropFrame ? 1 : 0);
        CTransitionDlg dlg;
        // Starting at 50 makes the last case a typed value equal to the current one, the case in
        // which the field is not reformatted to 00:00:02:00.
        dlg.m_nDuration = 50;
        OpenDialog open(dlg);
        ASSERT_TRUE(open.created());
        open.Type(c.typed);
        EXPECT_EQ(dlg.m_nDuration, c.duration);
        EXPECT_EQ(TextOf(open.hwnd(), IDC_TRANSITION_DURATION), c.shown);
    }
}

// The three dialogs are made in the order NTSC, PAL, NTSC, and the last still expects the PAL
// steps: once written to the shared table, they stay.
TEST_F(TransitionDialog, APalBoardSetsTheAccelerationOfEveryLaterDialog)
{
    auto accel = [](HWND spin) {
        UDACCEL table[CTransitionDlg::accelSteps] = {};
        const LRESULT n = ::SendMessageA(spin, UDM_GETACCEL, CTransitionDlg::accelSteps, LPARAM(table));
        std::vector<UINT> out;
        // The message answers with the control's number of entries, which may exceed the room
        // given, so the loop is bounded by both.
        for (int i = 0; i < int(n) && i < CTransitionDlg::accelSteps; ++i) {
            out.push_back(table[i].nSec);
            out.push_back(table[i].nInc);
        }
        return out;
    };
    // Pairs of seconds held and frames per step: 1 frame at first, a second's worth after 3
    // seconds, ten seconds' worth after 6 and a minute's worth after 9, so 30, 300 and 1800 here
    // against 25, 250 and 1500 below.
    const std::vector<UINT> ntsc = {0, 1, 3, 30, 6, 300, 9, 1800};
    const std::vector<UINT> pal = {0, 1, 3, 25, 6, 250, 9, 1500};
    // The table is the process's: when a PAL dialog was made before in this run (all tests in
    // one process), the first dialog already steps in PAL seconds.
    const bool fresh = CTransitionDlg::GetAccelTable()[1].nInc == 30;
    for (auto [standard, expected] : {std::pair{0, fresh ? ntsc : pal}, std::pair{1, pal}, std::pair{0, pal}}) {
        SCOPED_TRACE(standard);
        enginetest::SetBoardAdjustments(DWORD(standard), 0);
        CTransitionDlg dlg;
        OpenDialog open(dlg);
        ASSERT_TRUE(open.created());
        EXPECT_EQ(accel(open.item(IDC_TRANSITION_SPIN)), expected);
        int lower = 0, upper = 0;
        ::SendMessageA(open.item(IDC_TRANSITION_SPIN), UDM_GETRANGE32, WPARAM(&lower), LPARAM(&upper));
        // The range is symmetric around 0, so a click can move either way, and it fits the signed
        // 16-bit word that WM_VSCROLL carries.
        EXPECT_EQ(lower, -32767);
        EXPECT_EQ(upper, 32767);
    }
}

// A timeline of two clips joined by a dissolve, and the effect names of its plug-ins.
class TimelineTransitionDialog : public TransitionDialog {
protected:
    void SetUp() override
    {
        TransitionDialog::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before the engine is built.
        if (HasFatalFailure())
            return;
        // Made after the machine's language is set: the effect names follow it.
        engine = std::make_unique<CMltAvi>();
        const std::string clip = WriteAvi("clip.avi", 0, 40);
        ASSERT_TRUE(engine->AddClip(clip.c_str(), 0, 19, FALSE));
        ASSERT_TRUE(engine->AddClip(clip.c_str(), 20, 39, FALSE));
        auto* effect = new CEffectParam;
        effect->Init("Dissolve", TRUE, 6, 720, 576, 36, 24, 648, 528);
        // Gives the dissolve a block of its own, so that a restored transition can be told from
        // one that kept another effect's parameters.
        effect->SetData(new BYTE[5]{5, 4, 3, 2, 1}, 5);
        // Answers the new transition's index; Effect() and OnTheTransition count on 0.
        ASSERT_EQ(engine->AddTransition(0, -1, 6, effect), 0);
        engine->GetEffectNames(names);
        // A plug-in that did not load is reported here rather than as a puzzling failure later in
        // a test.
        for (const char* name : {"Dissolve", "Test Wipe", "Test Preview"})
            ASSERT_TRUE(Listed(name)) << name;
    }
    bool Listed(const char* name) const
    {
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            if (names[i] == name)
                return true;
        return false;
    }
    // The engine's live object, not a copy, so each call shows what the dialog has done so far.
    CEffectParam& Effect() { return *engine->GetTransition(0)->pEffect; }
    // The dialog on the timeline's dissolve of 6 frames.
    void OnTheTransition(CTransitionDlg& dlg)
    {
        // The dialog gets pointers to the fixture's own names and engine, which must outlive it.
        dlg.m_pNames = &names;
        dlg.m_pModel = engine.get();
        // Naming a transition makes the dialog edit the timeline directly; the default
        // transition's test leaves the index alone and gets its edits in m_Param.
        dlg.m_nIndex = 0;
        dlg.m_strEffect = "Dissolve";
        dlg.m_nDuration = 6;
    }
    Bytes WipeDefaults()
    {
        // The block is sized from the driver's answer first, because GetParams receives no length.
        Bytes block(engine->GetEffectDriver().GetParamSize("Test Wipe"));
        engine->GetEffectDriver().GetParams("Test Wipe", block.data());
        return block;
    }

    std::unique_ptr<CMltAvi> engine;
    CStringArray names;
};

TEST_F(TimelineTransitionDialog, ChoosingAnEffectGivesTheTransitionItsDefaultsAtOnce)
{
    CTransitionDlg dlg;
    OnTheTransition(dlg);
    OpenDialog open(dlg);
    ASSERT_TRUE(open.created());
    HWND list = open.item(IDC_TRANSITION_TYPES);
    EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), names.GetSize());
    char selected[64] = {};
    ::SendMessageA(list, LB_GETTEXT, ::SendMessageA(list, LB_GETCURSEL, 0, 0), LPARAM(selected));
    EXPECT_STREQ(selected, "Dissolve");
    EXPECT_EQ(TextOf(open.hwnd(), IDC_TRANSITION_DURATION), "00:00:00:06");
    // Taken after opening, so it also shows that making the dialog leaves the effect and its copy
    // equal.
    const Bytes opened = Archived(Effect());
    EXPECT_EQ(Archived(dlg.m_Param), opened);  // the copy taken at opening

    // The chosen effect again: nothing changes.
    open.Pick("Dissolve");
    EXPECT_EQ(Archived(Effect()), opened);
    // An effect with parameters and a set-up: its defaults, the button on.
    open.Pick("Test Wipe");
    EXPECT_EQ(std::string(dlg.m_strEffect), "Test Wipe");
    // Fatal, because the next line reads m_dwDataSize bytes through m_pData.
    ASSERT_EQ(Effect().m_dwDataSize, WipeDefaults().size());
    EXPECT_EQ(Bytes(Effect().m_pData, Effect().m_pData + Effect().m_dwDataSize), WipeDefaults());
    EXPECT_TRUE(open.ConfigEnabled());
    // One without parameters or set-up keeps that block; the button goes off.
    open.Pick("Dissolve");
    // Going back to the first effect is therefore no undo: its original five bytes do not return.
    EXPECT_EQ(Bytes(Effect().m_pData, Effect().m_pData + Effect().m_dwDataSize), WipeDefaults());
    EXPECT_FALSE(open.ConfigEnabled());
    // The picks above changed the timeline's effect but not this copy, which still holds the state
    // from before them.
    EXPECT_EQ(Archived(dlg.m_Param), opened);
}

TEST_F(TimelineTransitionDialog, CancelPutsTheTransitionBackByteForByte)
{
    const Bytes before = Archived(Effect());
    CTransitionDlg dlg;
    OnTheTransition(dlg);
    Bytes during;
    int setups = 0;
    // Set up before DoModal, which does not return until the script has closed the dialog.
    win32test::ScriptedUser user({{"Transition", [&](HWND d) {
                                       HWND list = ::GetDlgItem(d, IDC_TRANSITION_TYPES);
                                       const LRESULT preview = ::SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1),
                                                                           LPARAM("Test Preview"));
                                       ::SendMessageA(list, LB_SETCURSEL, WPARAM(preview), 0);
                                       ::SendMessageA(d, WM_COMMAND,
                                                      MAKEWPARAM(IDC_TRANSITION_TYPES, LBN_SELCHANGE), LPARAM(list));
                                       // A double click: the set-up of the effect, which accepts and edits its block.
                                       ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_TRANSITION_TYPES, LBN_DBLCLK),
                                                      LPARAM(list));
                                       ++setups;
                                       // Captured while the dialog is still open; after DoModal
                                       // the transition is already back in its old state.
                                       during = Archived(Effect());
                                       win32test::Click(d, IDCANCEL);
                                   }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(setups, 1);
    EXPECT_NE(during, before);  // the dialog did change the transition
    EXPECT_EQ(Archived(Effect()), before);
    // The length of the block given in SetUp.
    EXPECT_EQ(Effect().m_dwDataSize, 5u);
}

TEST_F(TimelineTransitionDialog, TheDefaultTransitionIsEditedInTheDialogsCopy)
{
    const Bytes before = Archived(Effect());
    CTransitionDlg dlg;
    dlg.m_pNames = &names;
    dlg.m_pModel = engine.get();
    dlg.m_strEffect = "Dissolve";
    dlg.m_nDuration = 30;
    // With no timeline transition to copy from, the caller fills m_Param itself before opening.
    dlg.m_Param.Init("Dissolve", TRUE, 30, 720, 576, 36, 24, 648, 528);
    win32test::ScriptedUser user({{"Transition", [&](HWND d) {
                                       HWND list = ::GetDlgItem(d, IDC_TRANSITION_TYPES);
                                       ::SendMessageA(list, LB_SETCURSEL,
                                                      WPARAM(::SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1),
                                                                            LPARAM("Test Wipe"))),
                                                      0);
                                       ::SendMessageA(d, WM_COMMAND,
                                                      MAKEWPARAM(IDC_TRANSITION_TYPES, LBN_SELCHANGE), LPARAM(list));
                                       // A duration typed, then Enter without leaving the edit.
                                       ::SetDlgItemTextA(d, IDC_TRANSITION_DURATION, "00:00:02:00");
                                       // The focus never leaves the edit and no EN_KILLFOCUS is
                                       // sent by the script, so OK has to take the typed text
                                       // itself.
                                       win32test::Command(d, IDOK);
                                   }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(std::string(dlg.m_strEffect), "Test Wipe");
    EXPECT_EQ(std::string(dlg.m_Param.m_strName), "Test Wipe");
    EXPECT_EQ(Bytes(dlg.m_Param.m_pData, dlg.m_Param.m_pData + dlg.m_Param.m_dwDataSize), WipeDefaults());
    // Two seconds at 25 frames each; the old value 30 would mean that the text was ignored.
    EXPECT_EQ(dlg.m_nDuration, 50);
    EXPECT_EQ(Archived(Effect()), before);  // the timeline is not touched
}

// A file that says it is longer than it reads.
class CShortFile : public CMemFile {
public:
    // The file works directly on the caller's bytes, which must outlive it.
    CShortFile(BYTE* p, UINT n, UINT claimed) : CMemFile(p, n), m_claimed(claimed) {}
    // Only the length is overstated; reads still end after the n real bytes, so a reader that
    // trusts the length gets less than it asked for.
    ULONGLONG GetLength() const override { return m_claimed; }
    UINT m_claimed;
};

TEST(ReadDIBFile, TheBitmapAfterItsFileHeaderInAZeroFilledBlock)
{
    win32test::ScopedMachineRoot root;
    // Bytes count up from 1 and, at up to 100 bytes, are never 0, so copied data cannot be
    // mistaken for the zero filling.
    auto bitmap = [](size_t n, const char* type) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = BYTE(i + 1);
        // Keeps the empty and one-byte cases from writing a type they have no room for.
        if (n >= 2) {
            b[0] = BYTE(type[0]);
            b[1] = BYTE(type[1]);
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        UINT claimed;  // 0: the file's own length
        bool read;
    };
    const Case cases[] = {
        {"a bitmap", bitmap(100, "BM"), 0, true},
        {"only the file header", bitmap(14, "BM"), 0, true},
        {"shorter than the file header", bitmap(13, "BM"), 0, false},
        {"not a bitmap", bitmap(100, "MB"), 0, false},
        {"empty", {}, 0, false},
        {"cut short", bitmap(100, "BM"), 140, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A writable copy, since the table is const and the file takes a plain pointer.
        Bytes bytes = c.file;
        CShortFile file(bytes.data(), UINT(bytes.size()), c.claimed ? c.claimed : UINT(bytes.size()));
        HGLOBAL block = ReadDIBFile(file);
        ASSERT_EQ(block != nullptr, c.read);
        if (!block)
            continue;
        ASSERT_EQ(GlobalSize(block), bytes.size());
        const auto* p = static_cast<const BYTE*>(GlobalLock(block));
        // The file header is 14 bytes and is dropped, but the block keeps the file's full size:
        // 100 bytes give 86 of bitmap and 14 zeros, and a bare header gives 14 zeros.
        Bytes expected(bytes.begin() + 14, bytes.end());
        expected.resize(bytes.size(), 0);
        EXPECT_EQ(Bytes(p, p + bytes.size()), expected);
        GlobalUnlock(block);
        // The returned block belongs to the caller.
        GlobalFree(block);
    }
}

}  // namespace
