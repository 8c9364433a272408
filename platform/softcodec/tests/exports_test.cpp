// Programs bind the codec by name: both libraries load under their Windows names and export the
// two entries from their export tables.
#include "pictures.h"

#include <qmcmzdv.h>
#include <win32/libloaderapi.h>

#include "testroot.h"

#include <gtest/gtest.h>

namespace softcodec::test {
namespace {

class Exports : public win32test::MachineRootTest {};

TEST_F(Exports, BothLibrariesExportTheEntriesByName) {
  const PictureSpec spec{Kind::Yuy2, true, 720, 576};
  const BITMAPINFOHEADER header = HeaderOf(spec);
  const std::vector<uint8_t> picture = Picture(ColourBars(spec.kind, 720, 576), spec);
  std::vector<uint8_t> expected(kPalFrameBytes);
  // The directly linked encoder supplies the reference frame, so the comparison inside the loop
  // shows that each library loaded by name writes the same bytes, not merely a frame that decodes.
  ASSERT_EQ(SoftCodecEncodeDV(&header, picture.data(), expected.data()), TRUE);

  for (const char* name : {"QMCMZDVX.DLL", "qmcmzdv.dll"}) {
    SCOPED_TRACE(name);
    HMODULE module = LoadLibraryA(name);
    ASSERT_NE(module, nullptr);
    auto encode = reinterpret_cast<SOFTCODECENCODEDVPROC>(GetProcAddress(module, "SoftCodecEncodeDV"));
    auto decode = reinterpret_cast<SOFTCODECDECODEDVPROC>(GetProcAddress(module, "SoftCodecDecodeDV"));
    ASSERT_NE(encode, nullptr);
    ASSERT_NE(decode, nullptr);
    std::vector<uint8_t> frame(kPalFrameBytes), decoded(spec.BufferBytes());
    EXPECT_EQ(encode(&header, picture.data(), frame.data()), TRUE);
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(decode(frame.data(), &header, decoded.data()), TRUE);
    // 40 dB corresponds to a mean squared error of about 6.5 (255 * 255 / 10000), which leaves
    // room for compression loss but not for swapped rows or channels.
    EXPECT_GT(Psnr(Load(spec, decoded.data()), ColourBars(spec.kind, 720, 576)), 40.0);
    // Has to stay the last step of the pass, because encode and decode point into the module and
    // may not be called once it is released.
    EXPECT_TRUE(FreeLibrary(module));
  }
}

}  // namespace
}  // namespace softcodec::test
