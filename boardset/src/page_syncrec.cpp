// Sync Rec: the offsets of synchronised recording, each with a description in the colour of its
// sign.
#include <boardset/pages.h>

#include "library.h"

#include "driverlink.h"
#include "resource.h"

#include <cstdlib>

namespace boardset {

namespace {

// Drives three signed offsets, each with a slider row and a sentence that describes it. The
// constructor registers controls and settings from one table, and its row number also serves as
// setting number and as index into descriptions_. Whenever a value is shown or moved, Describe
// picks the sentence and colour by sign and fills in the size of the offset.
struct SyncRow {
    int slider, edit, spin, text;
    DWORD adjustment, defaultAdjustment;
    UINT negative, zero, positive;
};
constexpr SyncRow kRows[] = {
    {IDC_START_SLIDER, IDC_START_EDIT, IDC_START_SPIN, IDC_START_TEXT, 16, 144,
     IDS_START_EARLY, IDS_START_NONE, IDS_START_LATE},
    {IDC_STOP_SLIDER, IDC_STOP_EDIT, IDC_STOP_SPIN, IDC_STOP_TEXT, 17, 145,
     IDS_STOP_EARLY, IDS_STOP_NONE, IDS_STOP_LATE},
    {IDC_POSITION_SLIDER, IDC_POSITION_EDIT, IDC_POSITION_SPIN, IDC_POSITION_TEXT, 18, 146,
     IDS_POSITION_BEFORE, IDS_POSITION_NONE, IDS_POSITION_AFTER},
};

constexpr COLORREF kNegative = RGB(0x80, 0, 0);  // dark red
constexpr COLORREF kZero = RGB(0, 0, 0x80);      // dark blue
constexpr COLORREF kPositive = RGB(0, 0x80, 0);  // dark green

// Only the first %1 is replaced, and the sign is dropped because the chosen sentence already tells
// it: -15 puts in "15". Text without %1 comes back unchanged.
std::string Substitute(std::string text, int value)
{
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(std::abs(value)));
    return text;
}

}  // namespace

CSyncRecConfigPropertyPage::CSyncRecConfigPropertyPage(CConfigPropertySheet& sheet)
    : ConfigPage(sheet, IDD_SYNCREC, kIdentitySyncRec, "Sync Rec")
{
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const SyncRow& r = kRows[i];
        // Passing i as the setting number holds only while each pass adds exactly one setting.
        AddSliderRow({r.slider, r.edit, r.spin, i, -300, 300});
        AddControl(ControlKind::Text, r.text);
        // The board keeps adjustments as DWORD, so -5 is written as 4294967291 and
        // SignedAdjustment is applied on reading.
        AddSetting([r] { return SignedAdjustment(KvtGetAdjustment(r.adjustment)); },
                   [r](int v) { return KvtSetAdjustment(r.adjustment, static_cast<DWORD>(v)) != 0; },
                   [r] { return SignedAdjustment(KvtGetAdjustment(r.defaultAdjustment)); });
    }
}

void CSyncRecConfigPropertyPage::Describe(size_t row)
{
    const SyncRow& r = kRows[row];
    const int value = Value(row).current;
    Control& text = Ctl(r.text);
    text.text = Substitute(LoadLibraryString(value < 0 ? r.negative : value == 0 ? r.zero : r.positive), value);
    // The colour is stored in the row's ColouredStatic, which Description hands out, and copied to
    // the control so that both agree.
    ColouredStatic& colour = descriptions_[row];
    colour.SetTextColour(value < 0 ? kNegative : value == 0 ? kZero : kPositive);
    text.textColour = colour.TextColour();
}

void CSyncRecConfigPropertyPage::ShowValues()
{
    ShowRows();
    for (size_t i = 0; i < std::size(kRows); ++i)
        Describe(i);
}

void CSyncRecConfigPropertyPage::OnSlider(int id)
{
    // A null row means there is nothing to describe; otherwise its setting number is also the
    // table row.
    if (const SliderRow* row = SliderMoved(id))
        Describe(row->setting);
}

void CSyncRecConfigPropertyPage::OnEditChange(int id)
{
    if (const SliderRow* row = EditChanged(id))
        Describe(row->setting);
}

const ColouredStatic& CSyncRecConfigPropertyPage::Description(size_t row) const
{
    return descriptions_[row];
}

}  // namespace boardset
