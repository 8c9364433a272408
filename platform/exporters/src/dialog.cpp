// The export libraries' dialog on the layer's dialog functions.
#include "dialog.h"

#include "avwriter.h"
#include "exportres.h"

#include <cstdlib>

namespace exporters {
namespace {

// Shows the modal export dialog and carries its values both ways. RunExportDialog publishes the
// caller's DialogValues through g_values, DialogProc fills the controls from them on WM_INITDIALOG
// and writes them back on OK, so Cancel leaves them unchanged. The position in the rate list is
// also the index into this array, so the list must keep this order.
const int kRates[] = {48000, 44100, 32000};

// The values of the dialog being shown (one at a time, on the caller's thread).
DialogValues* g_values = nullptr;

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogValues* values = g_values;
    if (!values)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        ::SetDlgItemTextA(dialog, IDC_EXPORT_FILE, values->file.c_str());
        HWND rates = ::GetDlgItem(dialog, IDC_EXPORT_RATE);
        for (int i = 0; i < 3; ++i) {
            ::SendMessageA(rates, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(kRates[i]).c_str()));
            if (kRates[i] == values->rate)
                ::SendMessageA(rates, CB_SETCURSEL, i, 0);
        }
        // A rate that is not in the list, such as 22050, selects the first entry, 48000.
        if (::SendMessageA(rates, CB_GETCURSEL, 0, 0) < 0)
            ::SendMessageA(rates, CB_SETCURSEL, 0, 0);
        if (values->kbits)
            ::SetDlgItemInt(dialog, IDC_EXPORT_BITRATE, static_cast<UINT>(values->kbits), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            char file[MAX_PATH] = {};
            ::GetDlgItemTextA(dialog, IDC_EXPORT_FILE, file, sizeof file);
            LRESULT sel = ::SendMessageA(::GetDlgItem(dialog, IDC_EXPORT_RATE), CB_GETCURSEL, 0, 0);
            // An empty name or no selected rate beeps and keeps the dialog open, with nothing
            // stored yet.
            if (!*file || sel < 0 || sel > 2) {
                ::MessageBeep(0);
                return TRUE;
            }
            values->file = file;
            values->rate = kRates[sel];
            if (values->kbits) {
                BOOL ok = FALSE;
                UINT kbits = ::GetDlgItemInt(dialog, IDC_EXPORT_BITRATE, &ok, FALSE);
                // A number outside 500 to 15000 is ignored and the dialog still closes: with 6000
                // given, typing 20000 leaves 6000.
                if (ok && kbits >= 500 && kbits <= 15000)
                    values->kbits = static_cast<int>(kbits);
            }
            ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

BOOL RunExportDialog(LPCSTR module, HWND owner, DialogValues& values)
{
    HINSTANCE self = ::GetModuleHandleA(module);
    // A handle that names no window gives a dialog without an owner.
    if (owner && !::IsWindow(owner))
        owner = nullptr;
    // Saved and restored so that a dialog started while another is up gives the outer one its
    // values back.
    DialogValues* outer = g_values;
    g_values = &values;
    INT_PTR r = ::DialogBoxParamA(self, MAKEINTRESOURCE(IDD_EXPORT), owner, DialogProc, 0);
    g_values = outer;
    // DialogBoxParamA returns -1 when the dialog could not be created; the caller sees the same
    // FALSE as for Cancel.
    if (r == -1)
        Log(std::string(module) + " dialog cannot be shown, error " + std::to_string(::GetLastError()));
    return r == IDOK;
}

}  // namespace exporters
