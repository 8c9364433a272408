// The configuration sheet on screen: a property sheet of the class library with one page window
// per page of the sheet, each made from the page's template. A page window turns what the user
// does to its controls into the page's calls and shows the page's state in its controls after
// each of them.
#include <boardset/pages.h>

#include "resource.h"

#include "library.h"

#include <afxwin.h>
#include <afxcmn.h>
#include <afxdlgs.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace boardset {

namespace {

// The description texts of the synchronised-recording page: their colours answer the colour
// request that the page hands back to them, and follow the system colours they were not given.
class CColouredStaticWnd : public CStatic {
public:
    explicit CColouredStaticWnd(const ColouredStatic& colours) : colours_(colours) { }
    ~CColouredStaticWnd() override
    {
        if (brush_)
            ::DeleteObject(brush_);
    }

    // The colour request of the parent, reflected to the control.
    HBRUSH CtlColor(HDC dc)
    {
        ::SetTextColor(dc, colours_.TextColour());
        ::SetBkColor(dc, colours_.BackgroundColour());
        if (!brush_ || brushColour_ != colours_.BrushColour()) {
            if (brush_)
                ::DeleteObject(brush_);
            brushColour_ = colours_.BrushColour();
            brush_ = ::CreateSolidBrush(brushColour_);
        }
        return brush_;
    }

private:
    const ColouredStatic& colours_;
    HBRUSH brush_ = nullptr;
    COLORREF brushColour_ = 0;
};

class CConfigPageWnd : public CPropertyPage {
public:
    CConfigPageWnd(CConfigPropertySheet& sheet, ConfigPage& page)
        : CPropertyPage(page.TemplateId()), sheet_(sheet), page_(page)
    {
        m_psp.dwFlags &= ~PSP_HASHELP;
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = page_.Caption().c_str();
        if (auto* input = dynamic_cast<CInputConfigPropertyPage*>(&page_)) {
            m_psp.dwFlags |= PSP_USEICONID;
            m_psp.pszIcon = MAKEINTRESOURCE(input->Input() == 0 ? IDI_INPUT1 : IDI_INPUT2);
        }
    }

    BOOL OnInitDialog() override
    {
        // An up-down with its buddy fills the edit field while the page is made; nothing the
        // controls report counts until the page has shown the board's values once.
        ready_ = false;
        CPropertyPage::OnInitDialog();
        if (auto* syncRec = dynamic_cast<CSyncRecConfigPropertyPage*>(&page_)) {
            const int texts[] = {IDC_START_TEXT, IDC_STOP_TEXT, IDC_POSITION_TEXT};
            for (size_t row = 0; row < std::size(texts); ++row) {
                auto text = std::make_unique<CColouredStaticWnd>(syncRec->Description(row));
                if (text->SubclassDlgItem(texts[row], this))
                    statics_[texts[row]] = std::move(text);
            }
        }
        return TRUE;
    }

    BOOL OnSetActive() override
    {
        const int index = sheet_.PageIndex(&page_);
        if (sheet_.ActiveIndex() != index || !page_.Created())
            sheet_.ShowPage(index);
        Show();
        ready_ = true;
        return CPropertyPage::OnSetActive();
    }

    BOOL OnApply() override
    {
        page_.Apply();
        Show();
        return CPropertyPage::OnApply();
    }

    void OnCancel() override { page_.Cancel(); }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        if (control && ready_ && !showing_ && page_.HasControl(id)) {
            bool handled = true;
            switch (code) {
            case EN_CHANGE: page_.TypeText(id, WindowText(control)); break;
            case CBN_SELCHANGE:
                page_.SelectItem(id, static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0)));
                break;
            case BN_CLICKED: page_.Click(id); break;
            default: handled = false; break;
            }
            if (handled) {
                Show();
                return TRUE;
            }
        }
        return CPropertyPage::OnCommand(wParam, lParam);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_HSCROLL:
        case WM_VSCROLL: {
            HWND control = reinterpret_cast<HWND>(lParam);
            const int id = control ? ::GetDlgCtrlID(control) : 0;
            if (ready_ && !showing_ && page_.HasControl(id) && page_.Item(id).kind == ControlKind::Slider) {
                page_.MoveSlider(id, static_cast<int>(::SendMessageA(control, TBM_GETPOS, 0, 0)));
                // The edit field shows the new value before the next move.
                Show(true);
                return 0;
            }
            break;
        }
        case WM_CTLCOLORSTATIC: {
            auto it = statics_.find(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            if (it != statics_.end())
                return reinterpret_cast<LRESULT>(it->second->CtlColor(reinterpret_cast<HDC>(wParam)));
            break;
        }
        case WM_SYSCOLORCHANGE:
            SetSystemColour(kColourCaptionText, ::GetSysColor(COLOR_CAPTIONTEXT));
            SetSystemColour(kColourButtonFace, ::GetSysColor(COLOR_BTNFACE));
            if (auto* syncRec = dynamic_cast<CSyncRecConfigPropertyPage*>(&page_))
                for (size_t row = 0; row < 3; ++row)
                    const_cast<ColouredStatic&>(syncRec->Description(row)).OnSysColorChange();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
            break;
        default: break;
        }
        return CPropertyPage::WindowProc(message, wParam, lParam);
    }

private:
    static std::string WindowText(HWND window)
    {
        const int length = ::GetWindowTextLengthA(window);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        ::GetWindowTextA(window, text.data(), length + 1);
        text.resize(std::strlen(text.c_str()));
        return text;
    }

    // The page's state in the controls; what the user changed and the page took is left alone.
    void Show(bool paintEdits = false)
    {
        showing_ = true;
        for (const auto& [id, c] : page_.Controls()) {
            HWND h = ::GetDlgItem(m_hWnd, id);
            if (!h)
                continue;
            if ((::IsWindowEnabled(h) != FALSE) != c.enabled)
                ::EnableWindow(h, c.enabled);
            switch (c.kind) {
            case ControlKind::Slider:
                if (::SendMessageA(h, TBM_GETRANGEMIN, 0, 0) != c.low || ::SendMessageA(h, TBM_GETRANGEMAX, 0, 0) != c.high) {
                    ::SendMessageA(h, TBM_SETRANGEMIN, FALSE, c.low);
                    ::SendMessageA(h, TBM_SETRANGEMAX, TRUE, c.high);
                }
                if (::SendMessageA(h, TBM_GETPOS, 0, 0) != c.pos)
                    ::SendMessageA(h, TBM_SETPOS, TRUE, c.pos);
                break;
            case ControlKind::Spin: {
                Control& shown = shown_[id];
                if (shown.low != c.low || shown.high != c.high || shown.kind != ControlKind::Spin) {
                    ::SendMessageA(h, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
                    shown.low = c.low;
                    shown.high = c.high;
                    shown.kind = ControlKind::Spin;
                    shown.pos = c.pos - 1;
                }
                // A spin with a buddy takes its position from the buddy's text, which the edit
                // field's own state sets; writing the buddy again would move its caret.
                if (shown.pos != c.pos && !::SendMessageA(h, UDM_GETBUDDY, 0, 0))
                    ::SendMessageA(h, UDM_SETPOS32, 0, c.pos);
                shown.pos = c.pos;
                break;
            }
            case ControlKind::Edit:
            case ControlKind::Text:
            case ControlKind::Button:
                if (c.kind != ControlKind::Button && WindowText(h) != c.text &&
                    (c.kind == ControlKind::Edit || !c.text.empty())) {
                    ::SetWindowTextA(h, c.text.c_str());
                    if (paintEdits)
                        ::UpdateWindow(h);
                }
                if (c.kind == ControlKind::Text && statics_.count(id) && shown_[id].textColour != c.textColour) {
                    shown_[id].textColour = c.textColour;
                    ::InvalidateRect(h, nullptr, TRUE);
                }
                break;
            case ControlKind::List: {
                Control& shown = shown_[id];
                bool same = shown.items.size() == c.items.size() && shown.kind == ControlKind::List;
                for (size_t i = 0; same && i < c.items.size(); ++i)
                    same = shown.items[i].text == c.items[i].text;
                if (!same) {
                    ::SendMessageA(h, CB_RESETCONTENT, 0, 0);
                    for (const ListItem& item : c.items)
                        ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
                    shown.items = c.items;
                    shown.kind = ControlKind::List;
                }
                if (::SendMessageA(h, CB_GETCURSEL, 0, 0) != c.selection)
                    ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(c.selection), 0);
                break;
            }
            case ControlKind::Radio:
            case ControlKind::Check: {
                const LRESULT want = c.checked ? BST_CHECKED : BST_UNCHECKED;
                if (::SendMessageA(h, BM_GETCHECK, 0, 0) != want)
                    ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(want), 0);
                break;
            }
            }
        }
        SetModified(page_.Modified());
        showing_ = false;
    }

    CConfigPropertySheet& sheet_;
    ConfigPage& page_;
    bool ready_ = false;
    bool showing_ = false;
    std::map<int, std::unique_ptr<CColouredStaticWnd>> statics_;
    std::map<int, Control> shown_;  // what the spins and lists were last given
};

class CConfigSheetWnd : public CPropertySheet {
public:
    CConfigSheetWnd(CConfigPropertySheet& sheet, CWnd* parent)
        : CPropertySheet(sheet.Caption().c_str(), parent, static_cast<UINT>(std::max(sheet.ActiveIndex(), 0))),
          sheet_(sheet)
    {
        m_psh.dwFlags &= ~PSH_HASHELP;
        for (int i = 0; i < sheet.PageCount(); ++i) {
            pages_.push_back(std::make_unique<CConfigPageWnd>(sheet, *sheet.Page(i)));
            AddPage(pages_.back().get());
        }
    }

    BOOL OnInitDialog() override
    {
        sheet_.SetHandle(m_hWnd);
        return CPropertySheet::OnInitDialog();
    }

    // New system colours reach the top-level window; the pages made so far hear of them too.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOLORCHANGE)
            for (const auto& page : pages_)
                if (page->m_hWnd)
                    ::SendMessageA(page->m_hWnd, message, wParam, lParam);
        return CPropertySheet::WindowProc(message, wParam, lParam);
    }

private:
    CConfigPropertySheet& sheet_;
    std::vector<std::unique_ptr<CConfigPageWnd>> pages_;
};

class SheetWindowPresenter : public SheetPresenter {
public:
    INT_PTR Run(CConfigPropertySheet& sheet) override
    {
        CWnd* parent = sheet.Parent() ? CWnd::FromHandle(sheet.Parent()) : nullptr;
        INT_PTR result = -1;
        {
            CConfigSheetWnd window(sheet, parent);
            windows_[&sheet] = &window;
            result = window.DoModal();
            windows_.erase(&sheet);
        }
        sheet.SetHandle(nullptr);
        return result;
    }

    // A page chosen while the sheet is up is shown by its window, which tells the page.
    bool Select(CConfigPropertySheet& sheet, int index) override
    {
        auto it = windows_.find(&sheet);
        if (it == windows_.end() || !it->second->m_hWnd)
            return false;
        it->second->SetActivePage(index);
        return true;
    }

private:
    std::map<CConfigPropertySheet*, CConfigSheetWnd*> windows_;
};

}  // namespace

SheetPresenter& WindowPresenter()
{
    static SheetWindowPresenter presenter;
    return presenter;
}

}  // namespace boardset
