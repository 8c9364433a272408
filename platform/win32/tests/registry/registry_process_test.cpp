// The registry as several processes of one machine see it.
#include <win32/winerror.h>
#include <win32/winreg.h>

#include "child.h"
#include "testroot.h"

#include <string>
#include <vector>

namespace {

const char kParameters[] = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";

// Runs the store helper to its end: its exit code, and what it printed.
int RunHelper(const std::vector<std::string>& args, std::string* output = nullptr)
{
    // The output is read to its end before the wait, so a helper with much to print is not left
    // blocked on a full pipe.
    win32test::ChildProgram helper("win32_store_helper", args, win32test::ChildProgram::kPipeOutput);
    std::string text = helper.readAll();
    if (output)
        *output = text;
    return helper.wait();
}

class RegistryProcesses : public win32test::MachineRootTest {
protected:
    static DWORD Read(HKEY key, const std::string& name)
    {
        // A value no test writes, so a failed query is not mistaken for a stored 0.
        DWORD v = 0xDEADBEEF, size = sizeof v;
        EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                  ERROR_SUCCESS)
            << name;
        return v;
    }
};

TEST_F(RegistryProcesses, EachSeesWhatTheOtherWrote)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD status = 0x20;
    ASSERT_EQ(RegSetValueExA(key, "Status", 0, REG_DWORD, reinterpret_cast<BYTE*>(&status), sizeof status),
              ERROR_SUCCESS);
    std::string out;
    // Key and value name are given in another case on purpose: the lookup ignores case in the
    // other process too. The helper prints decimal, so 0x20 comes back as 32.
    ASSERT_EQ(RunHelper({"reg-get", "system\\currentcontrolset\\services\\kvtxkrnl\\parameters", "STATUS"}, &out), 0);
    EXPECT_EQ(out, "32\n");

    // Writes of the other process, one right after the other, each reach this process's open key.
    for (int i = 1; i <= 20; ++i) {
        // The values run from 65536 to 1310720, a new one each round, so a stale read cannot pass.
        // The key stays open throughout.
        ASSERT_EQ(RunHelper({"reg-set", kParameters, "Status", std::to_string(i * 0x10000)}), 0);
        ASSERT_EQ(Read(key, "Status"), DWORD(i * 0x10000)) << i;
    }
    RegCloseKey(key);
    // 2 is the helper's exit code for a value it cannot read.
    EXPECT_EQ(RunHelper({"reg-get", kParameters, "Missing"}), 2);
}

TEST_F(RegistryProcesses, TwoWritersOfOneKeyLoseNoValue)
{
    // Both helpers are started before either is waited for, so their writes can overlap. The two
    // paths differ only in case and name one key.
    win32test::ChildProgram a("win32_store_helper", {"reg-values", "SOFTWARE\\Sarvico\\Race", "A", "200"});
    win32test::ChildProgram b("win32_store_helper", {"reg-values", "SOFTWARE\\SARVICO\\RACE", "B", "200"});
    ASSERT_EQ(a.wait(), 0);
    ASSERT_EQ(b.wait(), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // 200 names from each writer. One that saved an outdated copy of the key would drop values of
    // the other and lower this count.
    EXPECT_EQ(values, 400u);
    for (DWORD i = 0; i < 200; ++i) {
        ASSERT_EQ(Read(key, "A" + std::to_string(i)), i);
        ASSERT_EQ(Read(key, "B" + std::to_string(i)), i);
    }
    RegCloseKey(key);
}

}  // namespace
