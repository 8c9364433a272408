// Detailed Settings 1 and 2: the board's video standard and output, pause field, DV format,
// display adapter, I/O box and on-board DV connector.
#include <boardset/pages.h>

#include "library.h"

#include "driverlink.h"
#include "resource.h"

namespace boardset {

namespace {

enum DetailSetting : size_t { kStandard, kDropFrame, kOutput, kPauseField, kDvFormat, kAdapter };

constexpr DWORD kOutputYuv = 0x01;
constexpr DWORD kOutputSetup = 0x10;  // 7.5 IRE, NTSC only

bool BoardIsPal()
{
    return KvtGetAdjustment(1) == 1;
}

DWORD Adjustment(DWORD id)
{
    return KvtGetAdjustment(id);
}

}  // namespace

CDetailConfigPropertyPage::CDetailConfigPropertyPage(CConfigPropertySheet& sheet)
    : ConfigPage(sheet, IDD_DETAIL, kIdentityDetail, "Detailed Settings 1")
{
    AddControl(ControlKind::List, IDC_STANDARD);
    AddControl(ControlKind::Check, IDC_DROP_FRAME);
    AddControl(ControlKind::List, IDC_OUTPUT);
    AddControl(ControlKind::List, IDC_PAUSE_FIELD);
    AddControl(ControlKind::List, IDC_DV_FORMAT);
    AddControl(ControlKind::List, IDC_ADAPTER);
    AddSetting([] { return static_cast<int>(Adjustment(1)); },
               [](int v) { return KvtSetAdjustment(1, v) != 0; },
               [] { return static_cast<int>(Adjustment(129)); });
    AddSetting([] { return static_cast<int>(Adjustment(4)); },
               [](int v) { return KvtSetAdjustment(4, v) != 0; }, [] { return 1; });
    // The 7.5 IRE bit exists only with NTSC; the board's own standard decides, since a cancel
    // writes the standard back before the output.
    AddSetting([] { return static_cast<int>(Adjustment(11)); },
               [](int v) {
                   DWORD value = static_cast<DWORD>(v);
                   if (BoardIsPal())
                       value &= ~kOutputSetup;
                   return KvtSetAdjustment(11, value) != 0;
               },
               [] { return static_cast<int>(Adjustment(139)); });
    AddSetting([] { return static_cast<int>(Adjustment(7)); },
               [](int v) { return KvtSetAdjustment(7, v) != 0; },
               [] { return static_cast<int>(Adjustment(135)); });
    // A new DV audio mode reprograms the audio path: the page's rate goes back to the board, but
    // DVCAM has no 44.1 kHz.
    AddSetting([] { return static_cast<int>(Adjustment(8)); },
               [this](int v) {
                   const bool ok = KvtSetAdjustment(8, v) != 0;
                   if (ok)
                       KvtSetSamplingRate(v == 0 && initialRate_ == 44100 ? 48000 : initialRate_);
                   return ok;
               },
               [] { return Adjustment(136) != 0 ? 192 : 0; });
    AddSetting([] { return static_cast<int>(Adjustment(2)); },
               [](int v) { return KvtSetAdjustment(2, v) != 0; }, [this] { return initialAdapter_; });
}

void CDetailConfigPropertyPage::FillOutputList(int standard)
{
    if (standard == 1)
        FillList(IDC_OUTPUT, {{"S-VIDEO", 0}, {"YUV", 1}});
    else
        FillList(IDC_OUTPUT, {{"S-VIDEO ( 0 IRE )", 0},
                               {"S-VIDEO ( 7.5 IRE )", 16},
                               {"YUV ( 0 IRE )", 1},
                               {"YUV ( 7.5 IRE )", 17}});
}

void CDetailConfigPropertyPage::OnInitDialog()
{
    FillList(IDC_STANDARD, {{"NTSC", 0}, {"PAL", 1}});
    FillList(IDC_PAUSE_FIELD, {{"FRAME", 0}, {"ODD", 1}, {"EVEN", 2}});
    FillList(IDC_DV_FORMAT, {{"DV", 192}, {"DVCAM", 0}});
    FillList(IDC_ADAPTER, {{"S3", 0}, {"RIVA128", 1}});
    FillOutputList(static_cast<int>(Adjustment(1)));
    initialRate_ = KvtGetSamplingRate();
    ConfigPage::OnInitDialog();
    initialStandard_ = Value(kStandard).start;
    initialAdapter_ = Value(kAdapter).start;
}

void CDetailConfigPropertyPage::ShowValues()
{
    ShowListData(IDC_STANDARD, static_cast<DWORD>(Value(kStandard).current));
    ShowListData(IDC_OUTPUT, static_cast<DWORD>(Value(kOutput).current));
    ShowListData(IDC_PAUSE_FIELD, static_cast<DWORD>(Value(kPauseField).current));
    ShowListData(IDC_DV_FORMAT, static_cast<DWORD>(Value(kDvFormat).current));
    ShowListData(IDC_ADAPTER, static_cast<DWORD>(Value(kAdapter).current));
    Ctl(IDC_DROP_FRAME).enabled = Value(kStandard).current != 1;
    Ctl(IDC_DROP_FRAME).checked = Value(kDropFrame).current != 0;
}

// A new standard: the output list and its value follow it, the drop-frame display exists only
// with NTSC, and the computer must restart while the choice differs from the one the page began
// with.
void CDetailConfigPropertyPage::ShowStandardDependents()
{
    const int standard = Value(kStandard).current;
    FillOutputList(standard);
    Value(kOutput).current = static_cast<int>(Adjustment(11));
    if (standard != 1)
        Value(kDropFrame).current = static_cast<int>(Adjustment(4));
    sheet_.SetRestartNeeded(standard != initialStandard_);
    ShowValues();
}

void CDetailConfigPropertyPage::OnSelChange(int id)
{
    const Control& list = Item(id);
    const int value = static_cast<int>(list.items[list.selection].data);
    switch (id) {
    case IDC_STANDARD:
        if (Change(kStandard, value))
            ShowStandardDependents();
        break;
    case IDC_OUTPUT: Change(kOutput, value); break;
    case IDC_PAUSE_FIELD: Change(kPauseField, value); break;
    case IDC_DV_FORMAT: Change(kDvFormat, value); break;
    case IDC_ADAPTER: Change(kAdapter, value); break;
    default: break;
    }
}

void CDetailConfigPropertyPage::OnClicked(int id)
{
    if (id == IDC_DROP_FRAME)
        Change(kDropFrame, Item(id).checked ? 1 : 0);
}

void CDetailConfigPropertyPage::AfterApply(const std::vector<bool>& changed)
{
    if (changed[kOutput]) {
        const bool yuv = (static_cast<DWORD>(Value(kOutput).current) & 0x0F) == kOutputYuv;
        LibraryMessageBox(yuv ? IDS_OUTPUT_YUV : IDS_OUTPUT_SVIDEO, MB_ICONEXCLAMATION);
    }
    if (sheet_.RestartNeeded()) {
        sheet_.SetRestartNeeded(false);
        LibraryMessageBox(IDS_RESTART, MB_OK);
        sheet_.SaveStartPage();
        sheet_.RestartNow();
    }
}

void CDetailConfigPropertyPage::OnDefault()
{
    ReturnToDefault();
    ShowStandardDependents();
}

// Cancel writes the standard the page began with back to the board; that takes back the
// restart the changed choice had asked for, else closing the sheet would restart the computer
// for a change that no longer exists.
void CDetailConfigPropertyPage::OnCancel()
{
    const bool standardChanged = Value(kStandard).current != Value(kStandard).start;
    ConfigPage::OnCancel();
    if (standardChanged && static_cast<int>(Adjustment(1)) == Value(kStandard).start)
        sheet_.SetRestartNeeded(false);
}

// Detailed Settings 2.

namespace {
enum Detail2Setting : size_t { kBox, kConnector };
const std::vector<int> kBoxRadios = {IDC_BOX_INTERNAL, IDC_BOX_EXTERNAL};
const std::vector<int> kConnectorRadios = {IDC_CONNECTOR_NONE, IDC_CONNECTOR_DV1, IDC_CONNECTOR_DV2};
}  // namespace

CDetail2ConfigPropertyPage::CDetail2ConfigPropertyPage(CConfigPropertySheet& sheet)
    : ConfigPage(sheet, IDD_DETAIL2, kIdentityDetail2, "Detailed Settings 2")
{
    AddRadioGroup(kBoxRadios);
    AddRadioGroup(kConnectorRadios);
    AddSetting([] { return static_cast<int>(Adjustment(0)); },
               [](int v) { return KvtSetAdjustment(0, v) != 0; },
               [] { return static_cast<int>(Adjustment(128)); });
    AddSetting([] { return static_cast<int>(Adjustment(13)); },
               [](int v) { return KvtSetAdjustment(13, v) != 0; },
               [] { return static_cast<int>(Adjustment(141)); });
}

void CDetail2ConfigPropertyPage::ShowValues()
{
    ShowRadio(kBoxRadios, Value(kBox).current);
    ShowRadio(kConnectorRadios, Value(kConnector).current);
}

void CDetail2ConfigPropertyPage::OnClicked(int id)
{
    if (int i = RadioIndex(kBoxRadios, id); i >= 0)
        Change(kBox, i);
    else if (int j = RadioIndex(kConnectorRadios, id); j >= 0)
        Change(kConnector, j);
}

}  // namespace boardset
