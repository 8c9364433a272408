// The load fuzz target's corpus: real files of every readable format load, damaged and hostile
// ones are refused, and nothing crashes or leaks (the asan preset runs this too).
#include "load_fuzz.h"
#include "tools.h"

#include <pixlo.h>

#include "testroot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixlo::test {
namespace {

class Corpus : public win32test::MachineRootTest {};

TEST_F(Corpus, RealFilesLoadAndDamagedOnesAreRefused) {
    ASSERT_TRUE(IMG_Initialize());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PIXLO_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadLinuxFile(entry.path().string());
        const int loaded = PixloLoadOne(bytes.data(), bytes.size());
        if (name.rfind("ok-tga", 0) == 0)
            EXPECT_EQ(loaded, 2);  // Targa has no mark: only the Targa name loads it
        else if (name.rfind("ok-", 0) == 0)
            EXPECT_EQ(loaded, 4);
        else
            EXPECT_EQ(loaded, 0);
        ++files;
    }
    EXPECT_GE(files, 30);
}

}  // namespace
}  // namespace pixlo::test
