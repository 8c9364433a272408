// A second process for the profile and registry tests. It runs on the machine root of $TAVIK_ROOT.
//   ini-keys <file> <section> <prefix> <count>   writes <prefix>0..: value i, one call each
//   reg-set <key> <name> <dword>                 sets a DWORD under HKEY_LOCAL_MACHINE
//   reg-get <key> <name>                         prints the DWORD; exit 2 when it cannot be read
//   reg-values <key> <prefix> <count>            sets DWORD values <prefix>0..: i, one call each
#include <win32/profile.h>
#include <win32/winerror.h>
#include <win32/winreg.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "ini-keys" && argc == 6) {
        for (int i = 0, n = std::atoi(argv[5]); i < n; ++i) {
            std::string key = std::string(argv[4]) + std::to_string(i);
            if (!WritePrivateProfileStringA(argv[3], key.c_str(), std::to_string(i).c_str(), argv[2]))
                return 1;
        }
        return 0;
    }
    if (cmd == "reg-set" && argc == 5) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, argv[2], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
            return 1;
        DWORD v = DWORD(std::strtoul(argv[4], nullptr, 0));
        LONG r = RegSetValueExA(key, argv[3], 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
        RegCloseKey(key);
        return r == ERROR_SUCCESS ? 0 : 1;
    }
    if (cmd == "reg-get" && argc == 4) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, argv[2], 0, KEY_READ, &key))
            return 2;
        DWORD v = 0, size = sizeof v, type = 0;
        LONG r = RegQueryValueExA(key, argv[3], nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS || type != REG_DWORD)
            return 2;
        std::printf("%lu\n", (unsigned long)v);
        return 0;
    }
    if (cmd == "reg-values" && argc == 5) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, argv[2], 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
            return 1;
        for (DWORD i = 0, n = DWORD(std::atoi(argv[4])); i < n; ++i) {
            std::string name = std::string(argv[3]) + std::to_string(i);
            if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), sizeof i))
                return 1;
        }
        RegCloseKey(key);
        return 0;
    }
    std::fprintf(stderr, "win32_store_helper: unknown command\n");
    return 64;
}
