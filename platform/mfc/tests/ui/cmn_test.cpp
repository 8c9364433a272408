// The class library's common controls and common dialogs: the dialogs' requests and answers as
// programs use them, and the control classes where they do more than send one message.
#include <afxcmn.h>
#include <afxdlgs.h>

#include <win32test/commdlg.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Gives each test a C: drive with a Clips folder of three small files. A test queues its answer in
// the scripted dialogs before DoModal and afterwards reads back the request that the dialog made.
// The folder has to come first, as an ofstream creates no directories.
class CommonDialogs : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        mkdir((root.driveC() + "/Clips").c_str(), 0755);
        for (const char* name : {"a.avi", "b.wav", "c.tdf"})
            std::ofstream(root.driveC() + "/Clips/" + name) << "x";
    }
    win32test::ScriptedCommonDialogs dialogs;
};

TEST_F(CommonDialogs, SaveDialogOfAClipAsTheProgramAsksForIt)
{
    // FALSE asks for a save dialog. The "avi" default extension matters below: the answer is "Take
    // 2" without one, and the path comes back as "Take 2.avi".
    CFileDialog dlg(FALSE, "avi", "clip0001",
                    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES, "AVI File (*.avi)|*.avi||");
    dlg.m_ofn.lpstrInitialDir = "C:\\Clips";
    dlg.m_ofn.lpstrTitle = "クリップをＡＶＩファイルに保存";
    dialogs.answerFiles({"C:\\Clips\\Take 2"});
    ASSERT_EQ(dlg.DoModal(), IDOK);

    auto r = dialogs.fileRequests().at(0);
    EXPECT_TRUE(r.save);
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].description, "AVI File (*.avi)");
    // The filter string is pairs of description and patterns parted by bars, with a double bar at
    // the end, so this one pair makes one filter.
    EXPECT_EQ(r.filters[0].patterns, "*.avi");
    EXPECT_EQ(r.title, "クリップをＡＶＩファイルに保存");
    EXPECT_EQ(r.initialDir, "C:\\Clips");
    EXPECT_EQ(r.fileName, "clip0001");
    // OFN_EXPLORER was not passed to the constructor, yet the request carries it as well.
    EXPECT_EQ(r.flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES |
                                          OFN_EXPLORER));
    EXPECT_EQ(dlg.GetPathName(), CString("C:\\Clips\\Take 2.avi"));
    EXPECT_EQ(dlg.GetFileName(), CString("Take 2.avi"));
    EXPECT_EQ(dlg.GetFileExt(), CString("avi"));
    EXPECT_EQ(dlg.GetFileTitle(), CString("Take 2"));
    EXPECT_FALSE(dlg.GetReadOnlyPref());

    dialogs.cancelNext();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(CommonDialogs, OpenDialogWalksAMultipleSelectionAndASingleOne)
{
    CFileDialog dlg(TRUE, "avi", NULL,
                    OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_LONGNAMES | OFN_ENABLESIZING,
                    "Clip Files|*.avi;*.wav;*.tdf;|Batch List File (*.cbl;*.rnl)|*.cbl; *.rnl|All Files (*.*)|*.*||");
    // The 3 is the filter the user leaves chosen, counted from 1, and it comes back in
    // nFilterIndex.
    dialogs.answerFiles({"C:\\Clips\\a.avi", "C:\\Clips\\b.wav", "C:\\Clips\\c.tdf"}, 3);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    auto r = dialogs.fileRequests().at(0);
    ASSERT_EQ(r.filters.size(), 3u);
    // Patterns arrive as written, with the space after the semicolon kept.
    EXPECT_EQ(r.filters[1].patterns, "*.cbl; *.rnl");
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 3u);
    std::vector<CString> paths;
    // The loop has no step of its own: GetNextPathName moves pos on and sets it to null after the
    // last file.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos));
    EXPECT_EQ(paths, (std::vector<CString>{"C:\\Clips\\a.avi", "C:\\Clips\\b.wav", "C:\\Clips\\c.tdf"}));
    // With several files chosen, GetPathName gives the first.
    EXPECT_EQ(dlg.GetPathName(), CString("C:\\Clips\\a.avi"));

    // One file of a multiple-selection dialog comes as its full path.
    dialogs.answerFiles({"C:\\Clips\\b.wav"}, 0, true);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    paths.clear();
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos));
    EXPECT_EQ(paths, (std::vector<CString>{"C:\\Clips\\b.wav"}));
    EXPECT_EQ(dlg.GetFileExt(), CString("wav"));
    // The last argument of the second answer was true, and it shows up here as the read-only
    // choice.
    EXPECT_TRUE(dlg.GetReadOnlyPref());
}

TEST_F(CommonDialogs, ColourDialogKeepsTheProgramsCustomColours)
{
    // The dialog works on the caller's own array of 16 colours, so the array must stay alive
    // through DoModal, and edits made there are found in it afterwards.
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(255, 255, 255);
    CColorDialog dlg(RGB(0, 0, 255), CC_FULLOPEN);
    dlg.m_cc.lpCustColors = custom;
    std::vector<COLORREF> edited(custom, custom + 16);
    edited[0] = RGB(9, 9, 9);
    dialogs.answerColor(RGB(12, 34, 56), edited);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(12, 34, 56));
    EXPECT_EQ(custom[0], RGB(9, 9, 9));
    auto r = dialogs.colorRequests().at(0);
    EXPECT_EQ(r.initial, RGB(0, 0, 255));
    // CC_RGBINIT comes along with the initial colour; without that flag the common dialog ignores
    // the colour it is given.
    EXPECT_EQ(r.flags, static_cast<DWORD>(CC_FULLOPEN | CC_RGBINIT));
}

class CommonControls : public win32test::MachineRootTest {
protected:
    // The controls are child windows and need a real parent. The assertion in SetUp keeps the test
    // body from running when the window could not be made.
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "CmnTestParent";
        RegisterClassA(&wc);
        parent.Attach(CreateWindowExA(0, "CmnTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, NULL, NULL, NULL, NULL));
        ASSERT_TRUE(parent.m_hWnd);
    }
    // Detach hands back the handle and leaves the CWnd empty, so its destructor has no window left
    // to destroy. The controls are locals of the test body and are already gone by now.
    void TearDown() override { ::DestroyWindow(parent.Detach()); }
    CWnd parent;
};

TEST_F(CommonControls, SpinAndSliderKeepTheirNumbers)
{
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 16, 24), &parent, 10));
    spin.SetRange32(-32767, 32767);
    // SetPos returns the position before the change, here the initial 0.
    EXPECT_EQ(spin.SetPos(-5), 0);
    EXPECT_EQ(spin.GetPos(), -5);  // the sign of a negative position is kept
    int lo, hi;
    spin.GetRange(lo, hi);
    EXPECT_EQ(lo, -32767);
    EXPECT_EQ(hi, 32767);
    // Each pair is the seconds a button has been held and the step used from then on: after 3
    // seconds the spin moves by 25.
    UDACCEL accel[4] = {{0, 1}, {3, 25}, {6, 250}, {9, 1500}};
    EXPECT_TRUE(spin.SetAccel(4, accel));
    UDACCEL back[4] = {};
    EXPECT_EQ(spin.GetAccel(4, back), 4u);
    EXPECT_EQ(back[3].nInc, 1500u);

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | TBS_AUTOTICKS | TBS_ENABLESELRANGE, CRect(0, 30, 200, 60), &parent, 11));
    slider.SetRange(0, 255);
    slider.SetPos(300);
    // 300 lies beyond the range and is cut to its upper end.
    EXPECT_EQ(slider.GetPos(), 255);
    slider.SetSelection(10, 20);
    int s0, s1;
    slider.GetSelection(s0, s1);
    EXPECT_EQ(s0, 10);
    EXPECT_EQ(s1, 20);
    // SetPageSize returns the old page size, which by default is a fifth of the range: 255 / 5 =
    // 51.
    EXPECT_EQ(slider.SetPageSize(0), 51);

    // The dialog data exchange of a slider, both ways.
    CDataExchange toControls(&parent, FALSE);
    // FALSE carries the variable into the control and TRUE the control into the variable. The
    // slider is found by its ID 11 among the children of parent, so the ID must match the one
    // given to Create.
    int value = 77;
    DDX_Slider(&toControls, 11, value);
    EXPECT_EQ(slider.GetPos(), 77);
    slider.SetPos(12);
    CDataExchange fromControls(&parent, TRUE);
    DDX_Slider(&fromControls, 11, value);
    EXPECT_EQ(value, 12);

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD, CRect(0, 70, 200, 90), &parent, 12));
    progress.SetRange(0, 50);
    progress.SetStep(20);
    progress.StepIt();
    progress.StepIt();
    // StepIt returns the position before the step, and a step past the end wraps round. The
    // positions run 20, 40, then 60, which is 10 past the 50, so the third call returns 40 and
    // leaves 10.
    EXPECT_EQ(progress.StepIt(), 40);
    EXPECT_EQ(progress.GetPos(), 10);
}

TEST_F(CommonControls, ListAndTabClassesOverTheirMessages)
{
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 300, 200), &parent, 20));
    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, "Length", LVCFMT_RIGHT, 80), 1);
    for (int i = 0; i < 4; ++i) {
        // The text and data go to the index that InsertItem returns, which need not be the one
        // asked for in a sorted list.
        int at = list.InsertItem(i, ("clip" + std::to_string(i)).c_str());
        list.SetItemText(at, 1, std::string(300, 'x').c_str());
        list.SetItemData(at, 1000 + i);
    }
    EXPECT_EQ(list.GetItemText(2, 0), CString("clip2"));
    EXPECT_EQ(list.GetItemText(2, 1).GetLength(), 300);  // longer than a first guess of a buffer
    EXPECT_EQ(list.GetItemData(3), 1003u);
    // The last argument is the mask of the state bits to change. The list is not single-selection,
    // so choosing item 3 leaves item 1 selected.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> selected;
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;)
        selected.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));

    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD, CRect(0, 0, 300, 200), &parent, 21));
    CImageList icons;
    ASSERT_TRUE(icons.Create(16, 16, ILC_COLOR24, 2, 1));
    // The return value is the image list set before, and there was none.
    EXPECT_EQ(tab.SetImageList(&icons), nullptr);
    EXPECT_EQ(tab.InsertItem(0, "INPUT 1", 0), 0);
    EXPECT_EQ(tab.InsertItem(1, "INPUT 2"), 1);
    EXPECT_EQ(tab.GetImageList(), icons.m_hImageList);
    TCITEM item{};
    // GetItem fills only the fields named in the mask.
    item.mask = TCIF_IMAGE;
    tab.GetItem(0, &item);
    EXPECT_EQ(item.iImage, 0);
    // The first tab inserted became the current one, so the old selection returned here is 0.
    EXPECT_EQ(tab.SetCurSel(1), 0);
    EXPECT_EQ(tab.GetCurSel(), 1);

    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 200, 100), &parent, 22));
    edit.SetWindowText("タイトル");
    // Positions count characters, not bytes: from 1 up to 3 takes the second and third characters.
    edit.SetSel(1, 3);
    EXPECT_EQ(edit.GetSelText(), CString("イト"));
    CHARFORMAT cf{};
    // Only the size is marked as valid, so the other zeroed fields leave the format alone. Heights
    // are in twips, 20 to a point, so 360 is 18 points.
    cf.dwMask = CFM_SIZE;
    cf.yHeight = 360;
    EXPECT_TRUE(edit.SetSelectionCharFormat(cf));
    CHARFORMAT back{};
    edit.GetSelectionCharFormat(back);
    EXPECT_EQ(back.yHeight, 360);
}

}  // namespace
