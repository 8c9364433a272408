// INPUT 1 and INPUT 2: the picture of an analog input, its audio source and its setup level.
#include <boardset/pages.h>

#include "library.h"

#include "driverlink.h"
#include "resource.h"

namespace boardset {

namespace {

// The setup level comes first: writing it makes the board adapt the picture, so on cancel and
// default the picture values are written after it.
enum InputSetting : size_t { kSetup, kBrightness, kContrast, kSaturation, kHue, kSharpness, kMapping };

// One picture slider: its three controls, the quality item it reads and writes, the item that
// holds its default, and the top of a range that starts at 0.
struct PictureRow {
    int slider, edit, spin;
    DWORD item, defaultItem;
    int high;
};
// Row i belongs to setting kBrightness + i, so the rows must follow the order of InputSetting.
// Sharpness therefore stands last although its item number is the lowest.
constexpr PictureRow kPicture[] = {
    {IDC_BRIGHTNESS_SLIDER, IDC_BRIGHTNESS_EDIT, IDC_BRIGHTNESS_SPIN, 3, 131, 255},
    {IDC_CONTRAST_SLIDER, IDC_CONTRAST_EDIT, IDC_CONTRAST_SPIN, 4, 132, 255},
    {IDC_SATURATION_SLIDER, IDC_SATURATION_EDIT, IDC_SATURATION_SPIN, 5, 133, 255},
    {IDC_HUE_SLIDER, IDC_HUE_EDIT, IDC_HUE_SPIN, 6, 134, 255},
    {IDC_SHARPNESS_SLIDER, IDC_SHARPNESS_EDIT, IDC_SHARPNESS_SPIN, 2, 130, 3},
};

const std::vector<int> kSetupRadios = {IDC_SETUP_0IRE, IDC_SETUP_75IRE};

// The two analog sources must stay first, because the default source is looked up here by input
// number. The digital ones are appended only for board version 0x201.
std::vector<ListItem> MappingItems()
{
    std::vector<ListItem> items = {{"AUDIO IN1", 0x80}, {"AUDIO IN2", 0x81}};
    if (KvtGetVersion() == 0x201) {
        items.push_back({"DIGITAL AUDIO IN1", 0x90});
        items.push_back({"DIGITAL AUDIO IN2", 0xA0});
    }
    return items;
}

}  // namespace

CInputConfigPropertyPage::CInputConfigPropertyPage(CConfigPropertySheet& sheet, int input)
    : ConfigPage(sheet, IDD_INPUT, input == 0 ? kIdentityInput1 : kIdentityInput2,
                 LoadLibraryString(input == 0 ? IDS_INPUT1 : IDS_INPUT2)),
      input_(input)
{
    AddRadioGroup(kSetupRadios);
    AddControl(ControlKind::Text, IDC_SETUP_GROUP);
    AddSetting([this] { return static_cast<int>(KvtGetInputQuality(input_, 7)); },
               [this](int v) { return WriteSetupLevel(v); },
               [this] { return static_cast<int>(KvtGetInputQuality(input_, 135)); });
    for (size_t i = 0; i < std::size(kPicture); ++i) {
        const PictureRow& r = kPicture[i];
        AddSliderRow({r.slider, r.edit, r.spin, kBrightness + i, 0, r.high});
        // Each function keeps its own copy of the row, since r ends with the loop pass while the
        // functions are called later.
        AddSetting([this, r] { return static_cast<int>(KvtGetInputQuality(input_, r.item)); },
                   [this, r](int v) { return KvtSetInputQuality(input_, r.item, v) != 0; },
                   [this, r] { return static_cast<int>(KvtGetInputQuality(input_, r.defaultItem)); });
    }
    AddControl(ControlKind::List, IDC_AUDIO_SOURCE);
    // The default source is the list's item at the input's own number: AUDIO IN1 for input 0,
    // AUDIO IN2 for input 1.
    AddSetting([this] { return static_cast<int>(KvtGetAudioMapping(input_)); },
               [this](int v) { return KvtSetAudioMapping(input_, v) != 0; },
               [this] { return static_cast<int>(MappingItems()[input_].data); });
}

// The board adapts the picture to a new setup level, so the picture values are read again.
bool CInputConfigPropertyPage::WriteSetupLevel(int level)
{
    // A level the board already has is not written again, so the picture is neither adapted nor
    // read back.
    if (static_cast<int>(KvtGetInputQuality(input_, 7)) == level)
        return true;
    const bool ok = KvtSetInputQuality(input_, 7, level) != 0;
    // Runs after a failed write too, so the page holds what the board reports and not what was
    // asked for.
    ReadPicture();
    return ok;
}

// Replaces only the current values; the start values are left as they were.
void CInputConfigPropertyPage::ReadPicture()
{
    for (size_t i = 0; i < std::size(kPicture); ++i)
        Value(kBrightness + i).current = static_cast<int>(KvtGetInputQuality(input_, kPicture[i].item));
}

void CInputConfigPropertyPage::OnInitDialog()
{
    FillList(IDC_AUDIO_SOURCE, MappingItems());
    ConfigPage::OnInitDialog();
}

// The standard can change on another page, so each activation checks it again: the setup buttons
// are enabled unless adjustment 1 is 1, which is PAL. The board is switched to this page's input,
// and the values are read afresh before they are shown.
void CInputConfigPropertyPage::OnSetActive()
{
    const bool ntsc = KvtGetAdjustment(1) != 1;
    for (int id : kSetupRadios)
        Ctl(id).enabled = ntsc;
    KvtSetInputChannel(input_);
    ReadValues();
    ShowValues();
    sheet_.SetSelectedInput(static_cast<WORD>(input_));
}

void CInputConfigPropertyPage::ShowValues()
{
    ShowRows();
    ShowListData(IDC_AUDIO_SOURCE, static_cast<DWORD>(Value(kMapping).current));
    const int setup = Value(kSetup).current;
    // A level other than 0 or 1 has no button, so -1 is passed in place of an index.
    ShowRadio(kSetupRadios, setup == 0 || setup == 1 ? setup : -1);
}

void CInputConfigPropertyPage::OnSlider(int id)
{
    SliderMoved(id);
}

void CInputConfigPropertyPage::OnEditChange(int id)
{
    EditChanged(id);
}

void CInputConfigPropertyPage::OnSelChange(int id)
{
    if (id != IDC_AUDIO_SOURCE)
        return;
    const Control& list = Item(id);
    // The item's data is the value, not its position: the third entry, DIGITAL AUDIO IN1, gives
    // 0x90 and not 2.
    Change(kMapping, static_cast<int>(list.items[list.selection].data));
}

void CInputConfigPropertyPage::OnClicked(int id)
{
    const int level = RadioIndex(kSetupRadios, id);
    if (level < 0)
        return;
    // A new level also brings new picture values through WriteSetupLevel, so the whole page is
    // shown again and not just the radio buttons.
    if (Change(kSetup, level))
        ShowValues();
}

}  // namespace boardset
