// Every file of the hive reader's fuzz corpus passes the reader's checks (under the sanitizers in
// their build), and so do cases made here that are too large to keep as files.
#include "hive_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(HiveReader, EveryFileOfTheCorpusReadsAndWritesBackTheSame)
{
    int files = 0;
    for (const auto& entry : fs::directory_iterator(HIVE_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(hivecheck::CheckHiveText(text.str()), "") << entry.path().filename();
        ++files;
    }
    EXPECT_GE(files, 10);
}

TEST(HiveReader, DeepAndLongInputPasses)
{
    std::string deep = "[k";
    for (int i = 0; i < 50000; ++i)
        deep += "\\k";
    std::string limit = "[k";
    for (int i = 1; i < 512; ++i)
        limit += "\\k";
    for (const std::string& text : {deep + "]\n\"v\"=dword:00000001\n", limit + "]\n@=\"x\"\n",
                                    "[" + std::string(100000, 'n') + "]\n", "\"" + std::string(1 << 20, 'v') + "\"=\"x\"",
                                    std::string(100000, '[')})
        EXPECT_EQ(hivecheck::CheckHiveText(text), "");
}
