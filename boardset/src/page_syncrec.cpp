// Sync Rec: the offsets of synchronised recording, each with a description in the colour of its
// sign.
#include <boardset/pages.h>

#include "library.h"

#include "driverlink.h"

#include <cstdlib>

namespace boardset {

namespace {

struct SyncRow {
    int slider, edit, spin, text;
    DWORD adjustment, defaultAdjustment;
    UINT negative, zero, positive;
};
// The third row's description is control 2231, which is also the number of a string of the
// second row: controls and strings are numbered apart.
constexpr SyncRow kRows[] = {
    {2100, 2110, 2120, 2130, 16, 144, 2131, 2133, 2132},
    {2200, 2210, 2220, 2230, 17, 145, 2231, 2233, 2232},
    {1005, 1006, 1007, 2231, 18, 146, 2331, 2333, 2332},
};

constexpr COLORREF kNegative = RGB(0x80, 0, 0);  // dark red
constexpr COLORREF kZero = RGB(0, 0, 0x80);      // dark blue
constexpr COLORREF kPositive = RGB(0, 0x80, 0);  // dark green

std::string Substitute(std::string text, int value)
{
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(std::abs(value)));
    return text;
}

}  // namespace

CSyncRecConfigPropertyPage::CSyncRecConfigPropertyPage(CConfigPropertySheet& sheet)
    : ConfigPage(sheet, 2000, kIdentitySyncRec, "Sync Rec")
{
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const SyncRow& r = kRows[i];
        AddSliderRow({r.slider, r.edit, r.spin, i, -300, 300});
        AddControl(ControlKind::Text, r.text);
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
