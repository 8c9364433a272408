// Digital Audio: the copy status of the DV output and how captured and played audio is rated.
#include <boardset/pages.h>

#include "driverlink.h"
#include "resource.h"

#include <algorithm>

namespace boardset {

namespace {

// Ties three radio groups to three board settings. The constructor registers the groups, then for
// each setting a function to read it, one to write it and one for its default. ShowValues turns
// current values into buttons, and OnClicked turns a button back into a value for Change. The
// enumerators number the settings, so the AddSetting calls must keep this order.
enum AudioSetting : size_t { kCopy, kCapture, kPlayback };
// Radio groups count in tab order, which is not the order of the ids.
const std::vector<int> kCopyRadios = {IDC_COPY_NOT_RECORDABLE, IDC_COPY_PROHIBITED, IDC_COPY_ONCE, IDC_COPY_FREE};
// Entry i is the value of button i in kCopyRadios, so both tables must change together.
constexpr int kCopyValues[] = {255, 0, 1, 2};
const std::vector<int> kCaptureRadios = {IDC_CAPTURE_ORIGINAL, IDC_CAPTURE_CONVERT};
const std::vector<int> kPlaybackRadios = {IDC_PLAYBACK_ORIGINAL, IDC_PLAYBACK_48K, IDC_PLAYBACK_44K, IDC_PLAYBACK_32K};

// Value 1 is found at index 2, IDC_COPY_ONCE; a value outside the table, such as 7, gives -1.
int CopyIndex(int value)
{
    const int* end = std::end(kCopyValues);
    const int* at = std::find(std::begin(kCopyValues), end, value);
    return at == end ? -1 : static_cast<int>(at - std::begin(kCopyValues));
}

}  // namespace

CAudioConfigPropertyPage::CAudioConfigPropertyPage(CConfigPropertySheet& sheet)
    : ConfigPage(sheet, IDD_AUDIO, kIdentityAudio, "Digital Audio")
{
    AddRadioGroup(kCopyRadios);
    AddRadioGroup(kCaptureRadios);
    AddRadioGroup(kPlaybackRadios);
    AddSetting([] { return static_cast<int>(KvtGetAdjustment(12)); },
               [](int v) { return KvtSetAdjustment(12, v) != 0; },
               [] { return static_cast<int>(KvtGetAdjustment(140)); });
    // Capture and playback need no value table: the button's index is itself the mode, and default
    // 0 is the first button.
    AddSetting([] { return static_cast<int>(KvtGetDACaptureMode()); },
               [](int v) { return KvtSetDACaptureMode(v) != 0; }, [] { return 0; });
    AddSetting([] { return static_cast<int>(KvtGetDAPlaybackMode()); },
               [](int v) { return KvtSetDAPlaybackMode(v) != 0; }, [] { return 0; });
}

void CAudioConfigPropertyPage::ShowValues()
{
    ShowRadio(kCopyRadios, CopyIndex(Value(kCopy).current));
    ShowRadio(kCaptureRadios, Value(kCapture).current);
    ShowRadio(kPlaybackRadios, Value(kPlayback).current);
}

void CAudioConfigPropertyPage::OnClicked(int id)
{
    if (int i = RadioIndex(kCopyRadios, id); i >= 0)
        Change(kCopy, kCopyValues[i]);
    else if (int j = RadioIndex(kCaptureRadios, id); j >= 0)
        Change(kCapture, j);
    else if (int k = RadioIndex(kPlaybackRadios, id); k >= 0)
        Change(kPlayback, k);
}

}  // namespace boardset
