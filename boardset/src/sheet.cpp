// The configuration sheet: its pages, the start page, the modal session and the restart that a
// new video standard needs.
#include <boardset/pages.h>

#include "library.h"

#include "driverlink.h"
#include "resource.h"

namespace boardset {

namespace {

SheetPresenter* g_presenter = nullptr;

SheetPresenter& Presenter()
{
    return g_presenter ? *g_presenter : WindowPresenter();
}

}  // namespace

SheetPresenter* SetSheetPresenter(SheetPresenter* presenter)
{
    SheetPresenter* previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

CConfigPropertySheet::CConfigPropertySheet(LPCSTR caption, HWND parent)
    : input1_(*this, 0),
      input2_(*this, 1),
      syncRec_(*this),
      compress_(*this),
      audio_(*this),
      detail_(*this),
      detail2_(*this),
      caption_(caption ? caption : LoadLibraryString(IDS_SHEET_CAPTION)),
      parent_(parent)
{
    AddPage(&input1_);
    AddPage(&input2_);
    AddPage(&syncRec_);
    AddPage(&compress_);
    if (KvtGetVersion() == 0x201)
        AddPage(&audio_);
    AddPage(&detail_);
    AddPage(&detail2_);
    startIdentity_ = static_cast<int>(GetPrivateProfileIntA(kProfileSection, "DefaultPage", 0, kProfileFile));
}

// Remembers the page shown last; a restart that a changed standard still asks for happens now.
// The pages go with their members, in reverse order.
CConfigPropertySheet::~CConfigPropertySheet()
{
    SaveStartPage();
    if (restartNeeded_) {
        restartNeeded_ = false;
        LibraryMessageBox(IDS_RESTART, MB_OK);
        KvtSaveConfiguration();
        RestartNow();
    }
}

ConfigPage* CConfigPropertySheet::Page(int index) const
{
    return index >= 0 && index < PageCount() ? pages_[index] : nullptr;
}

int CConfigPropertySheet::PageIndex(const ConfigPage* page) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[i] == page)
            return i;
    return -1;
}

int CConfigPropertySheet::AddPage(ConfigPage* page)
{
    if (int index = PageIndex(page); index >= 0)
        return index;
    pages_.push_back(page);
    return PageCount() - 1;
}

bool CConfigPropertySheet::RemovePage(int index)
{
    ConfigPage* page = Page(index);
    if (!page)
        return false;
    page->Close();
    pages_.erase(pages_.begin() + index);
    if (active_ == index)
        active_ = -1;
    else if (active_ > index)
        --active_;
    return true;
}

BOOL CConfigPropertySheet::SetActivePage(int index)
{
    automaticStart_ = false;
    if (!Page(index))
        return FALSE;
    startIndex_ = index;
    if (active_ >= 0 && !Presenter().Select(*this, index))
        ShowPage(index);
    return TRUE;
}

// The remembered page, corrected by the board's input: an analog input opens its own page in
// place of the other's, any other route opens Detailed Settings 1 in place of either input page.
int CConfigPropertySheet::StartPageIndex() const
{
    if (!automaticStart_)
        return Page(startIndex_) ? startIndex_ : 0;
    int identity = startIdentity_;
    const DWORD channel = KvtGetInputChannel();
    if (channel == 0) {
        if (identity == kIdentityInput2)
            identity = kIdentityInput1;
    } else if (channel == 1) {
        if (identity == kIdentityInput1)
            identity = kIdentityInput2;
    } else if (identity == kIdentityInput1 || identity == kIdentityInput2) {
        identity = kIdentityDetail;
    }
    if (identity < 0 || identity > kIdentityAudio)
        return 0;
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[i]->Identity() == identity)
            return i;
    if (identity == kIdentityAudio) {
        const int detail = PageIndex(&detail_);
        return detail >= 0 ? detail : 0;
    }
    return 0;
}

INT_PTR CConfigPropertySheet::DoModal()
{
    if (PageCount() == 0)
        return -1;
    ShowPage(StartPageIndex());
    const INT_PTR result = Presenter().Run(*this);
    EndSession();
    return result;
}

bool CConfigPropertySheet::ShowPage(int index)
{
    ConfigPage* page = Page(index);
    if (!page)
        return false;
    active_ = index;
    page->Activate();
    return true;
}

void CConfigPropertySheet::PressApply()
{
    for (ConfigPage* page : pages_)
        page->Apply();
}

INT_PTR CConfigPropertySheet::PressOK()
{
    PressApply();
    return IDOK;
}

INT_PTR CConfigPropertySheet::PressCancel()
{
    for (ConfigPage* page : pages_)
        page->Cancel();
    return IDCANCEL;
}

void CConfigPropertySheet::EndSession()
{
    for (ConfigPage* page : pages_)
        page->Close();
    active_ = -1;
}

void CConfigPropertySheet::SaveStartPage() const
{
    WritePrivateProfileStringA(kProfileSection, "DefaultPage", std::to_string(startIdentity_).c_str(), kProfileFile);
}

// On NT the process needs the shutdown privilege first; without it there is no restart and the
// new standard waits for the next start of the computer.
void CConfigPropertySheet::RestartNow()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return;
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
        SetLastError(ERROR_SUCCESS);
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        const DWORD error = GetLastError();
        CloseHandle(token);
        if (error != ERROR_SUCCESS)
            return;
    }
    ExitWindowsEx(EWX_REBOOT, 0);
}

}  // namespace boardset
