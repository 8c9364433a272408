// The registry as several processes of one machine see it.
#include <win32/winerror.h>
#include <win32/winreg.h>

#include "store_spawn.h"
#include "testroot.h"

#include <string>

namespace {

const char kParameters[] = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";

class RegistryProcesses : public win32test::MachineRootTest {
protected:
    static DWORD Read(HKEY key, const std::string& name)
    {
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
    ASSERT_EQ(storetest::RunHelper({"reg-get", "system\\currentcontrolset\\services\\kvtxkrnl\\parameters", "STATUS"}, &out), 0);
    EXPECT_EQ(out, "32\n");

    // Writes of the other process, one right after the other, each reach this process's open key.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(storetest::RunHelper({"reg-set", kParameters, "Status", std::to_string(i * 0x10000)}), 0);
        ASSERT_EQ(Read(key, "Status"), DWORD(i * 0x10000)) << i;
    }
    RegCloseKey(key);
    EXPECT_EQ(storetest::RunHelper({"reg-get", kParameters, "Missing"}), 2);
}

TEST_F(RegistryProcesses, TwoWritersOfOneKeyLoseNoValue)
{
    pid_t a = storetest::StartHelper({"reg-values", "SOFTWARE\\Sarvico\\Race", "A", "200"});
    pid_t b = storetest::StartHelper({"reg-values", "SOFTWARE\\SARVICO\\RACE", "B", "200"});
    ASSERT_EQ(storetest::WaitHelper(a), 0);
    ASSERT_EQ(storetest::WaitHelper(b), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 400u);
    for (DWORD i = 0; i < 200; ++i) {
        ASSERT_EQ(Read(key, "A" + std::to_string(i)), i);
        ASSERT_EQ(Read(key, "B" + std::to_string(i)), i);
    }
    RegCloseKey(key);
}

}  // namespace
