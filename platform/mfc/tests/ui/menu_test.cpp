// CMenu over the layer's menus: loading in the machine's language, the handle maps, editing
// through the object, popups tracked for a window.
#include <afxwin.h>

#include "testroot.h"

#include <gtest/gtest.h>

namespace {

class Menu : public win32test::MachineRootTest {};

TEST_F(Menu, LoadAttachDetachAndTheHandleMaps)
{
    root.appendMachineIni("[System]\nLanguage=1041\n");
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(128));
    EXPECT_EQ(CMenu::FromHandle(bar.m_hMenu), &bar);  // the attached object
    EXPECT_FALSE(bar.LoadMenu(128));                 // already holds one
    CString text;
    EXPECT_EQ(bar.GetMenuString(0, text, MF_BYPOSITION), 16);  // UTF-8 bytes
    EXPECT_EQ(text, "ファイル(&F)");
    CMenu* edit = bar.GetSubMenu(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, bar.GetSubMenu(1));  // one temporary object per handle
    EXPECT_EQ(edit->GetMenuItemCount(), 3u);
    EXPECT_EQ(edit->GetMenuItemID(0), 32838u);
    EXPECT_EQ(bar.GetSubMenu(2), nullptr);  // an item, not a popup

    // Editing through the object: a whole popup greyed by position.
    EXPECT_EQ(edit->EnableMenuItem(2, MF_BYPOSITION | MF_GRAYED), UINT(MF_ENABLED));
    EXPECT_TRUE(bar.GetMenuState(1, MF_BYPOSITION) & MF_POPUP);
    EXPECT_TRUE(edit->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(edit->CheckMenuItem(32838, MF_BYCOMMAND | MF_CHECKED), UINT(MF_UNCHECKED));
    EXPECT_TRUE(edit->AppendMenu(MF_STRING, 40000, "&Added"));
    EXPECT_TRUE(edit->ModifyMenu(40000, MF_BYCOMMAND | MF_STRING, 40001, "&Changed"));
    EXPECT_EQ(edit->GetMenuState(40001, MF_BYCOMMAND), UINT(MF_ENABLED));
    EXPECT_TRUE(edit->DeleteMenu(40001, MF_BYCOMMAND));
    HMENU editHandle = edit->m_hMenu;
    CMenu::DeleteTempMap();  // idle time: the temporary object goes, the menu stays
    EXPECT_TRUE(::IsMenu(editHandle));

    // Detached, the menu outlives the object; attached again to another, it goes with that one.
    HMENU h = bar.Detach();
    EXPECT_EQ(bar.m_hMenu, nullptr);
    EXPECT_EQ(CMenu::FromHandlePermanent(h), nullptr);
    {
        CMenu other;
        ASSERT_TRUE(other.Attach(h));
        EXPECT_EQ(CMenu::FromHandlePermanent(h), &other);
    }
    EXPECT_FALSE(::IsMenu(h));
    EXPECT_FALSE(::IsMenu(editHandle));
    EXPECT_EQ(CMenu::FromHandle(nullptr), nullptr);
}

TEST_F(Menu, CreatedPopupTrackedForAWindowAnswersItsCommand)
{
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    ASSERT_TRUE(popup.AppendMenu(MF_STRING, 101, "Pla&y"));
    ASSERT_TRUE(popup.InsertMenu(0, MF_BYPOSITION | MF_STRING, 100, "&New"));
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "Static", "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // The layer's loop ends at once when Escape waits in the queue; nothing is chosen.
    PostMessageA(wnd.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &wnd), 0);
    wnd.DestroyWindow();
}

}  // namespace
