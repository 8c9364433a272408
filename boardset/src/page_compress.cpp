// Compression Settings: which engine compresses and decompresses DV, and the RGB range.
#include <boardset/pages.h>

#include "library.h"

#include "driverlink.h"
#include "resource.h"
#include <vfw.h>

namespace boardset {

namespace {

enum CompressSetting : size_t { kCompress, kDecompress, kRange };
const std::vector<int> kCompressRadios = {IDC_COMPRESS_HARDWARE, IDC_COMPRESS_SOFTWARE};
const std::vector<int> kDecompressRadios = {IDC_DECOMPRESS_HARDWARE, IDC_DECOMPRESS_SOFTWARE};

// The software DV codec keeps its own copy of the RGB range; message 9 to its driver entry makes
// it read the setting again. A codec that is not installed, or has no such entry, is left alone.
// The bare name resolves in the program folder, then System32.
void TellSoftwareCodec()
{
    HMODULE codec = LoadLibraryA("qmcmzdv");
    if (!codec)
        return;
    if (auto entry = EntryPoint<DRIVERPROC>(GetProcAddress(codec, "DriverProc")))
        entry(0, nullptr, 9, 0, 0);
    FreeLibrary(codec);
}

}  // namespace

CCompressConfigPropertyPage::CCompressConfigPropertyPage(CConfigPropertySheet& sheet)
    : ConfigPage(sheet, IDD_COMPRESS, kIdentityCompress, "Compression Settings")
{
    AddRadioGroup(kCompressRadios);
    AddRadioGroup(kDecompressRadios);
    AddControl(ControlKind::Check, IDC_RGB_RANGE);
    AddSetting([] { return static_cast<int>(KvtGetAdjustment(5)); },
               [](int v) { return KvtSetAdjustment(5, v) != 0; }, [] { return 0; });
    AddSetting([] { return static_cast<int>(KvtGetAdjustment(6)); },
               [](int v) { return KvtSetAdjustment(6, v) != 0; }, [] { return 1; });
    AddSetting([] { return static_cast<int>(KvtGetAdjustment(14)); },
               [](int v) {
                   const bool ok = KvtSetAdjustment(14, v) != 0;
                   if (ok)
                       TellSoftwareCodec();
                   return ok;
               },
               [] { return static_cast<int>(KvtGetAdjustment(142)); });
}

void CCompressConfigPropertyPage::ShowValues()
{
    ShowRadio(kCompressRadios, Value(kCompress).current);
    ShowRadio(kDecompressRadios, Value(kDecompress).current);
    Ctl(IDC_RGB_RANGE).checked = Value(kRange).current != 0;
}

void CCompressConfigPropertyPage::OnClicked(int id)
{
    if (int i = RadioIndex(kCompressRadios, id); i >= 0)
        Change(kCompress, i);
    else if (int j = RadioIndex(kDecompressRadios, id); j >= 0)
        Change(kDecompress, j);
    else if (id == IDC_RGB_RANGE)
        Change(kRange, Item(id).checked ? 1 : 0);
}

}  // namespace boardset
