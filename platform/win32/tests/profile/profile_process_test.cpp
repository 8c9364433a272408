// Several writers of one INI file at once, in other processes and in other threads.
#include <win32/profile.h>

#include "child.h"
#include "testroot.h"

#include <filesystem>
#include <string>
#include <thread>

namespace {

class ProfileWriters : public win32test::MachineRootTest {
protected:
    static void ExpectKeys(const char* file, const char* section, const std::string& prefix, int count)
    {
        for (int i = 0; i < count; ++i) {
            std::string key = prefix + std::to_string(i);
            ASSERT_EQ(GetPrivateProfileIntA(section, key.c_str(), -1, file), UINT(i)) << key;
        }
    }
};

TEST_F(ProfileWriters, TwoProcessesWritingOneFileLoseNoKey)
{
    // Both make the file, under two spellings of its name: there must be one file in the end.
    win32test::ChildProgram a("win32_store_helper", {"ini-keys", "sarvico.ini", "Tavik", "A", "200"});
    win32test::ChildProgram b("win32_store_helper", {"ini-keys", "SARVICO.INI", "tavik", "B", "200"});
    ASSERT_EQ(a.wait(), 0);
    ASSERT_EQ(b.wait(), 0);
    ExpectKeys("sarvico.ini", "Tavik", "A", 200);
    ExpectKeys("sarvico.ini", "Tavik", "B", 200);
    char names[64];
    EXPECT_EQ(GetPrivateProfileSectionNamesA(names, sizeof names, "sarvico.ini"), 6u);  // one section
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(root.driveC() + "/Windows"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(ProfileWriters, ThreadsOfOneProcessLoseNoKey)
{
    auto writer = [](std::string prefix) {
        for (int i = 0; i < 100; ++i)
            WritePrivateProfileStringA("S", (prefix + std::to_string(i)).c_str(), std::to_string(i).c_str(), "threads.ini");
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    ExpectKeys("threads.ini", "S", "A", 100);
    ExpectKeys("threads.ini", "S", "B", 100);
}

}  // namespace
