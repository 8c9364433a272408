// The library's string table and set-up dialogs. The descriptions come from the library's own
// string table. The set-up dialogs edit the border width of a soft wipe's or soft slide's
// settings record with an edit and its up-down control (1 to 256), and the soft slide's
// "border inside" flag with a check box.
#include "effects.h"
#include "resource.h"

#include <fxbroker.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>

namespace sfx {

namespace {

constexpr int kMinWidth = 1;
constexpr int kMaxWidth = 256;
// The edit's first line is read up to this many characters.
constexpr WORD kLineChars = 255;

struct SetupState {
    int templateId;
    void* record;           // SoftWipeSettings or SoftSlideSettings, or null
    bool ready = false;     // commands are taken once initialisation is done
    bool settingPos = false;
};

// The low 16 bits of the decimal number at the start of text: blanks, an optional sign, then
// digits up to the first other character; no digits read as 0. Only the low 16 bits are kept,
// so a number of any length comes out the same as its full value would.
WORD DecimalLow16(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = uint16_t(value * 10u + uint16_t(*p - '0'));
    return negative ? WORD(-value) : WORD(value);
}

SetupState* StateOf(HWND dialog)
{
    return reinterpret_cast<SetupState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void SetSpinPos(HWND dialog, WORD pos)
{
    SendDlgItemMessageA(dialog, IDC_BORDER_SPIN, UDM_SETPOS, 0, MAKELONG(pos, 0));
}

// The edit's first line as the up-down's position, which holds it within its range.
void TakeEditedWidth(HWND dialog, SetupState& state)
{
    if (state.settingPos)
        return;
    state.settingPos = true;
    char line[kLineChars + 1] = {};
    const WORD room = kLineChars;
    std::memcpy(line, &room, sizeof room);
    const LRESULT n = SendDlgItemMessageA(dialog, IDC_BORDER_WIDTH, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line));
    line[n >= 0 && n <= kLineChars ? n : 0] = '\0';
    SetSpinPos(dialog, DecimalLow16(line));
    state.settingPos = false;
}

void Initialise(HWND dialog, SetupState& state)
{
    SendDlgItemMessageA(dialog, IDC_BORDER_SPIN, UDM_SETRANGE, 0, MAKELONG(kMaxWidth, kMinWidth));
    if (state.record) {
        // Width and flags sit at the same places in both records.
        const auto* record = static_cast<const SoftSlideSettings*>(state.record);
        SetSpinPos(dialog, WORD(record->borderWidth));
        if (state.templateId != IDD_SOFTWIPE)
            CheckDlgButton(dialog, IDC_BORDER_INSIDE, (record->flags & 1) ? BST_CHECKED : BST_UNCHECKED);
    }
    state.ready = true;
}

void Confirm(HWND dialog, SetupState& state)
{
    const WORD pos = LOWORD(SendDlgItemMessageA(dialog, IDC_BORDER_SPIN, UDM_GETPOS, 0, 0));
    if (state.templateId == IDD_SOFTWIPE) {
        if (pos == 0) {
            EndDialog(dialog, 0);
            return;
        }
        if (state.record)
            static_cast<SoftWipeSettings*>(state.record)->borderWidth = pos;
        EndDialog(dialog, 1);
        return;
    }
    if (!state.record) {
        EndDialog(dialog, 0);
        return;
    }
    auto* record = static_cast<SoftSlideSettings*>(state.record);
    if (pos != 0)
        record->borderWidth = pos;
    record->flags = IsDlgButtonChecked(dialog, IDC_BORDER_INSIDE) == BST_CHECKED ? 1 : 0;
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK SetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* state = reinterpret_cast<SetupState*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (state)
            Initialise(dialog, *state);
        return TRUE;
    }
    SetupState* state = StateOf(dialog);
    if (message != WM_COMMAND || !state || !state->ready)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_BORDER_WIDTH:
        if (HIWORD(wParam) != EN_KILLFOCUS)
            return FALSE;
        TakeEditedWidth(dialog, *state);
        return TRUE;
    case IDOK:
        Confirm(dialog, *state);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void LoadDescription(HINSTANCE module, int id, char* buffer, size_t size)
{
    if (!size)
        return;
    // A missing string leaves the buffer empty, as LoadString does.
    if (LoadStringA(module, UINT(id), buffer, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size)) <= 0)
        buffer[0] = '\0';
}

int RunSetupDialog(HINSTANCE module, int templateId, uint32_t ownerWindow, void* record)
{
    SetupState state{templateId, record};
    const HWND owner = reinterpret_cast<HWND>(uintptr_t(ownerWindow));
    return int(DialogBoxParamA(module, MAKEINTRESOURCEA(templateId), owner, SetupProc,
                               reinterpret_cast<LPARAM>(&state)));
}

}  // namespace sfx
