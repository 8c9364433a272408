// The registry functions: keys, values, enumeration, deletion by platform, and the hive file.
#include <win32/handleapi.h>
#include <win32/winerror.h>
#include <win32/winreg.h>
#include <win32test/machine.h>
#include <win32test/registry.h>
#include <win32x/handles.h>

#include "testroot.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char kParameters[] = "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters";

// The bytes of a literal without the terminator the compiler adds.
template <size_t N>
std::string B(const char (&s)[N])
{
    // N counts the terminator, so B("\0") is one byte and B("") is none. Building the string from
    // the pointer alone would stop at the first zero byte.
    return std::string(s, N - 1);
}

// Helpers over the registry calls for the tests below. Handles obtained through Create and Open
// are closed by TearDown; a handle a test gets by calling the API itself is the test's own to
// close.
class Registry : public win32test::MachineRootTest {
protected:
    // Runs even after a failed ASSERT, so a test may return early without closing its keys.
    void TearDown() override
    {
        for (HKEY k : opened_)
            RegCloseKey(k);
    }

    HKEY Create(HKEY parent, const char* path)
    {
        HKEY key = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS)
            << path;
        opened_.push_back(key);
        return key;
    }

    // Returns the code instead of checking it, so a test can also expect a failure. Only a key
    // that did open is kept for closing.
    LONG Open(HKEY parent, const char* path, HKEY& key, REGSAM sam = KEY_ALL_ACCESS)
    {
        LONG r = RegOpenKeyExA(parent, path, 0, sam, &key);
        if (r == ERROR_SUCCESS)
            opened_.push_back(key);
        return r;
    }

    static LONG SetDword(HKEY key, const char* name, DWORD v)
    {
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }

    // Asks for the size with a null buffer first and then reads exactly that many bytes, so
    // embedded zeros and a missing terminator show up in the result. Any failure of the first call
    // gives "<missing>", not only an absent value.
    static std::string Query(HKEY key, const char* name, DWORD* type = nullptr)
    {
        DWORD size = 0;
        if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return "<missing>";
        std::string data(size, '\0');
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size), ERROR_SUCCESS);
        return data;
    }

    // What another process would see: the layer forgets its hives and reads the files again.
    void ForgetHives() const { win32test::SetMachineRoot(root.path()); }

    // Reads in binary, so line endings compare as they are in the file. A file that cannot be
    // opened gives an empty string.
    std::string HiveText(const char* hive) const
    {
        std::ifstream in(root.path() + "/registry/" + hive + ".reg", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // May hold handles of keys a test has deleted since; TearDown ignores what closing them
    // returns.
    std::vector<HKEY> opened_;
};

TEST_F(Registry, CreateReportsWhetherTheKeyIsNew)
{
    HKEY a = nullptr, b = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SARVICO\\mzdvcodc\\codec", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &a, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
    // The same path in another case and with a trailing backslash must lead to the key just
    // created.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\sarvico\\MZDVCODC\\Codec\\", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &b, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
    // Each call gives a handle of its own, so closing the first leaves the second usable.
    EXPECT_NE(a, b);
    EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(b), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(b), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, OpenAndArgumentErrors)
{
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico");
    // Starts as a junk value, so that the null seen after the failed open proves the call cleared
    // it.
    HKEY key = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // A leading backslash and an empty name in the middle are both bad paths, unlike the single
    // trailing backslash that RegCreateKeyExA accepts above.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\SOFTWARE", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\\\Sarvico", 0, KEY_READ, &key), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x7777), "SOFTWARE", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(0x7777), "x", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);

    // RegOpenKey without a subkey hands back the same handle.
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, nullptr, &same), ERROR_SUCCESS);
    EXPECT_EQ(same, HKEY_CURRENT_USER);
    // A predefined key may be passed to RegCloseKey, which reports success.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

    // A handle of another kind of object is not a key, and closing it as one leaves it alone.
    struct Other : win32::detail::KernelObject {
        const char* typeName() const override { return "other"; }
    };
    // This handle is live, so the refusals below come from the object's type and not from an
    // unknown number, as with 0x7777 above.
    HANDLE other = win32::detail::AllocHandle(std::make_shared<Other>());
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(other)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(other), "x", 0, REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(other));
}

TEST_F(Registry, ValuesOfEveryTypeSurviveTheHiveFile)
{
    // The data is the raw bytes of the value, so texts carry their own terminator here. Several
    // rows do not have the usual shape of their type, such as the text without a terminator or the
    // DWORD of two bytes, and must still come back byte for byte with the same type.
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {
        {"Status", REG_DWORD, B("\x20\x00\x02\x00")},
        {"Text", REG_SZ, B("SARVICO \"quoted\" back\\slash\n\ttab\0")},
        {"Japanese", REG_SZ, B("ディゾルブ\0")},
        {"Empty", REG_SZ, B("\0")},
        {"Unterminated", REG_SZ, B("abc")},
        {"Embedded", REG_SZ, B("a\0b\0")},
        {"Path", REG_EXPAND_SZ, B("%SystemRoot%\\system32\0")},
        {"List", REG_MULTI_SZ, B("one\0two,\"2\"\0\0")},
        {"EmptyList", REG_MULTI_SZ, B("\0")},
        {"Binary", REG_BINARY, B("\x00\x01\xFE\xFF")},
        {"NoBytes", REG_BINARY, B("")},
        {"ShortDword", REG_DWORD, B("\x01\x02")},
        {"Odd", 0x1234, B("xy")},
        {"", REG_SZ, B("default\0")},
        {"name with \"quotes\" and = sign", REG_SZ, B("v\0")},
    };
    HKEY key = Create(HKEY_LOCAL_MACHINE, kParameters);
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size())),
                  ERROR_SUCCESS)
            << c.name;
    // Without this the queries could be answered from memory and would say nothing about the file.
    ForgetHives();
    for (const Case& c : cases) {
        DWORD type = 0;
        EXPECT_EQ(Query(key, c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // The common types read as a person would write them.
    std::string text = HiveText("HKEY_LOCAL_MACHINE");
    // The bytes 20 00 02 00 are little-endian for 0x00020020. Status was set first, so its line
    // comes directly after the key line.
    EXPECT_NE(text.find("[SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters]\n\"Status\"=dword:00020020\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Japanese\"=\"ディゾルブ\"\n"), std::string::npos);
    // A comma inside an item stays within its quotes, and the item's own quotes are escaped. The
    // terminators of the items and of the list are not written.
    EXPECT_NE(text.find("\"List\"=multi:\"one\",\"two,\\\"2\\\"\"\n"), std::string::npos);
    // The value with the empty name is the key's default value and is written as @.
    EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos);
}

TEST_F(Registry, QueryGivesSizesAndMoreData)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0");
    // Three bytes: R, T and the terminator.
    ASSERT_EQ(RegSetValueExA(key, "CLASS", 0, REG_SZ, reinterpret_cast<const BYTE*>("RT"), 3), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With a null buffer the call only reports type and size, and that counts as success.
    EXPECT_EQ(RegQueryValueExA(key, "class", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    char buf[8] = "XXXXXXX";
    // One byte short: the call fails, and size changes from 2 to the 3 bytes needed, so a caller
    // can retry with that.
    size = 2;
    EXPECT_EQ(RegQueryValueExA(key, "CLASS", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    size = 3;
    EXPECT_EQ(RegQueryValueExA(key, "CLASS", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "RT");
    // A buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExA(key, "CLASS", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // Null data with a length of 4 is refused as unreadable memory.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST_F(Registry, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico\\mzdvcodc\\codec");
    ASSERT_EQ(SetDword(key, "CodecRange", 0), ERROR_SUCCESS);
    // Finds the value made by the line before and replaces its data, but not its name: the data
    // read below is 1, and the spelling is still the first one.
    ASSERT_EQ(SetDword(key, "CODECRANGE", 1), ERROR_SUCCESS);
    HKEY again = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "software\\SARVICO\\MzDvCodc\\CODEC", again), ERROR_SUCCESS);
    EXPECT_EQ(Query(again, "codecrange"), B("\x01\0\0\0"));
    char name[32];
    DWORD chars = sizeof name;
    ASSERT_EQ(RegEnumValueA(again, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "CodecRange");
    // No second item, so the two spellings did not make two values.
    EXPECT_EQ(RegEnumValueA(again, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    HKEY software = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE", software), ERROR_SUCCESS);
    // The key was also reopened as SARVICO; opening a key does not change its spelling.
    EXPECT_EQ(RegEnumKeyA(software, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Sarvico");
}

TEST_F(Registry, EnumeratesKeysInNameOrderAndValuesInTheirOrder)
{
    HKEY root = Create(HKEY_LOCAL_MACHINE, "Enum\\PCI");
    for (const char* sub : {"VEN_8086", "ven_1131&DEV_7146", "Zeta", "alpha"})
        Create(root, sub);
    std::vector<std::string> keys;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // Goes in as the room and comes back as the length, so it has to be set again for each
        // item.
        DWORD chars = sizeof name;
        FILETIME ft{};
        LONG r = RegEnumKeyExA(root, i, name, &chars, nullptr, nullptr, nullptr, &ft);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        EXPECT_EQ(chars, strlen(name));
        // ft starts at zero, so a high part other than zero shows that the call filled in a time.
        EXPECT_NE(ft.dwHighDateTime, 0u);
        keys.push_back(name);
    }
    // The order ignores case. Sorted by bytes, the capitals VEN_8086 and Zeta would come before
    // alpha.
    EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "ven_1131&DEV_7146", "VEN_8086", "Zeta"}));
    DWORD chars = 6;  // "alpha" and its terminator
    EXPECT_EQ(RegEnumKeyExA(root, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(chars, 5u);
    // The call before left chars at 5, which has no room for the terminator of "alpha".
    EXPECT_EQ(RegEnumKeyExA(root, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // The names are added in an order that is not alphabetical, so sorting the values would show.
    // Each holds ten digits and a terminator, 11 bytes.
    for (const char* v : {"zz", "Aa", "mm"})
        ASSERT_EQ(RegSetValueExA(root, v, 0, REG_SZ, reinterpret_cast<const BYTE*>("0123456789"), 11), ERROR_SUCCESS);
    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        char data[16];
        DWORD nameChars = sizeof name, size = sizeof data, type = 0;
        LONG r = RegEnumValueA(root, i, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        EXPECT_EQ(size, 11u);
        values.push_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"zz", "Aa", "mm"}));
    char small[4];
    // Four bytes of room for 11: as with a query, the call fails and size comes back as the size
    // needed.
    DWORD nameChars = sizeof name, size = sizeof small;
    EXPECT_EQ(RegEnumValueA(root, 0, name, &nameChars, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    // "zz" fits in two characters, but its terminator does not.
    nameChars = 2;
    EXPECT_EQ(RegEnumValueA(root, 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    DWORD subkeys = 0, maxSub = 0, valueCount = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(root, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &valueCount, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 4u);
    // The longest name is ven_1131&DEV_7146 with 17 characters. The name lengths leave out the
    // terminator, while the data size of 11 includes the one stored with the text.
    EXPECT_EQ(maxSub, 17u);
    EXPECT_EQ(valueCount, 3u);
    EXPECT_EQ(maxName, 2u);
    EXPECT_EQ(maxData, 11u);
}

TEST_F(Registry, DeleteValue)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, kParameters);
    ASSERT_EQ(SetDword(key, "Status", 1), ERROR_SUCCESS);
    // Deleting ignores case like every lookup; the second delete below finds nothing left.
    EXPECT_EQ(RegDeleteValueA(key, "STATUS"), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "Status"), "<missing>");
    EXPECT_EQ(RegDeleteValueA(key, "Status"), ERROR_FILE_NOT_FOUND);
}

// What one platform does when asked to delete a key that still has subkeys: refuse and keep the
// tree, or delete the whole of it.
struct DeleteCase {
    const char* platform;
    LONG withSubkeys;     // RegDeleteKey of a key that has a subkey
    // Whether the deepest key can still be opened afterwards.
    bool treeRemains;
};

// gtest finds this through the type's namespace and shows the platform name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.platform;
}

// Runs the same test once for each platform row below.
class RegistryDelete : public Registry, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(RegistryDelete, DeletesAKeyWithSubkeysOnlyOn9x)
{
    // The platform is written to the machine's ini before the test makes its first registry call.
    root.appendMachineIni(std::string("[System]\nPlatform=") + GetParam().platform + "\n");
    // The handle is to the deepest key, 1, and not to Tavik itself. On 9x it is therefore a key
    // that disappears along with its ancestor, which the write through it checks later.
    HKEY tavik = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico\\Tavik\\Settings\\1");
    ASSERT_EQ(SetDword(tavik, "ALLOCATE", 0x500000), ERROR_SUCCESS);
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico\\Leaf");
    HKEY sarvico = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico", sarvico), ERROR_SUCCESS);

    // Tavik has the subkey Settings, so this is the call on which the platforms differ.
    EXPECT_EQ(RegDeleteKeyA(sarvico, "tavik"), GetParam().withSubkeys);
    HKEY probe = nullptr;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico\\Tavik\\Settings\\1", probe),
              GetParam().treeRemains ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (!GetParam().treeRemains) {
        EXPECT_EQ(SetDword(tavik, "ALLOCATE", 1), ERROR_KEY_DELETED);  // an open handle of a deleted key
    }

    // A key without subkeys goes on both platforms; a missing one is not found.
    EXPECT_EQ(RegDeleteKeyA(sarvico, "LEAF"), ERROR_SUCCESS);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sarvico\\Leaf", probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(sarvico, "Leaf"), ERROR_FILE_NOT_FOUND);
    // An empty name stands for the parent itself, here a predefined root, and the delete is
    // refused on both platforms.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
}

// The suffix depends on the first letter only: "NT" gives NT and anything else gives Win9x.
// Another platform would need a suffix of its own, because gtest does not accept two equal names.
INSTANTIATE_TEST_SUITE_P(Platforms, RegistryDelete,
                         ::testing::Values(DeleteCase{"NT", ERROR_ACCESS_DENIED, true},
                                           DeleteCase{"9x", ERROR_SUCCESS, false}),
                         [](const auto& info) { return info.param.platform[0] == 'N' ? "NT" : "Win9x"; });

TEST_F(Registry, AccessRightsOfAHandleAreKept)
{
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0");
    HKEY readOnly = nullptr;
    // Two handles to one key with different rights: the checks below show that the rights belong
    // to the handle and not to the key.
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0", readOnly, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, "x", 1), ERROR_ACCESS_DENIED);
    // There is no value x yet, but the answer is still access denied: the rights are checked
    // before the name is looked up.
    EXPECT_EQ(RegDeleteValueA(readOnly, "x"), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    // Creating a subkey needs a right on the parent handle that KEY_READ does not include; the
    // full access asked for the new key does not help.
    EXPECT_EQ(RegCreateKeyExA(readOnly, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    HKEY writeOnly = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\ADOBE\\Premiere\\5.0", writeOnly, KEY_SET_VALUE), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(writeOnly, "x", 1), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(writeOnly, "x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    // The same value can be read through the other handle, so the refusal above was due to the
    // rights alone.
    EXPECT_EQ(RegQueryValueExA(readOnly, "x", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
}

TEST_F(Registry, DefaultValuesThroughTheOldFunctions)
{
    // The length argument is 0, yet the whole text is stored: the size read below is 8, seven
    // letters and the terminator.
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_SZ, "AVIFile", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
    char buf[32];
    LONG size = sizeof buf;
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".AVI", buf, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "AVIFile");
    EXPECT_EQ(size, 8);
    size = 3;
    // Three bytes are too few for the eight, and size is again set to what is needed.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".avi", buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8);
    // A key without a default value gives the empty text; a missing key is not found.
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "AVIFile\\shell", &created), ERROR_SUCCESS);
    RegCloseKey(created);
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "AVIFile\\shell", buf, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "");
    // The empty text still has its terminator, so the size is 1 and not 0.
    EXPECT_EQ(size, 1);
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "nothing", buf, &size), ERROR_FILE_NOT_FOUND);

    // The classes root is the local machine's SOFTWARE\Classes.
    HKEY classes = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.avi", classes, KEY_READ), ERROR_SUCCESS);
    // A null name means the default value, the same one that RegSetValueA wrote through the
    // classes root.
    EXPECT_EQ(Query(classes, nullptr), B("AVIFile\0"));
}

TEST_F(Registry, TestHookSetsWhatTheProgramsRead)
{
    // The values are set through the test interface and read back through the ordinary calls, with
    // no reload of the hives in between.
    ASSERT_TRUE(win32test::SetRegistryDword(HKEY_LOCAL_MACHINE, kParameters, "Status", 0x20000));
    ASSERT_TRUE(win32test::SetRegistryString(HKEY_CURRENT_USER, "Software\\Test", "Name", "値"));
    ASSERT_TRUE(win32test::SetRegistryValue(HKEY_LOCAL_MACHINE, kParameters, "Blob", REG_BINARY, "\x01\x02", 2));
    HKEY key = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, kParameters, key, KEY_READ), ERROR_SUCCESS);
    DWORD status = 0, size = sizeof status, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Status", nullptr, &type, reinterpret_cast<BYTE*>(&status), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(status, 0x20000u);
    EXPECT_EQ(Query(key, "Blob"), "\x01\x02");
    HKEY user = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Test", user, KEY_READ), ERROR_SUCCESS);
    // SetRegistryString stores the terminator along with the text, as a program would.
    EXPECT_EQ(Query(user, "Name"), std::string("値") + '\0');
    EXPECT_EQ(HiveText("HKEY_CURRENT_USER").find("Status"), std::string::npos);  // hives are apart
}

TEST_F(Registry, AHandEditedHiveIsRead)
{
    // The hive is written here without the registry calls, so its folder has to be there first; an
    // existing folder is no error.
    std::filesystem::create_directories(root.path() + "/registry");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // hives are read.
    std::ofstream(root.path() + "/registry/HKEY_LOCAL_MACHINE.reg")
        << "; edited by hand\n"
           "[SOFTWARE\\Sarvico\\Tavik]\n"
           "\"Count\"=dword:A\n"
           "\"broken line\n"
           "@=\"x\"\n";
    ForgetHives();
    HKEY key = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\SARVICO\\TAVIK", key, KEY_READ), ERROR_SUCCESS);
    // A single hex digit is enough on a complete line: A is 10, stored as 0a 00 00 00.
    EXPECT_EQ(Query(key, "Count"), B("\x0a\0\0\0"));
    // The broken line costs only itself; the value after it still belongs to the same key.
    EXPECT_EQ(Query(key, ""), B("x\0"));
}

// A key of a hundred thousand values, some named again in another case and in a second section
// of the same key: each later line takes the earlier value's place, in its place.
TEST_F(Registry, AKeyOfManyValuesIsReadWithEachNameOnce)
{
    constexpr int kValues = 100000;
    std::string file = "[Software\\Many]\n";
    // Odd numbers get 1 and even ones 0, so Value3 is expected to be 1 below.
    for (int i = 0; i < kValues; ++i)
        file += "\"Value" + std::to_string(i) + "\"=dword:" + (i % 2 ? "00000001" : "00000000") + "\n";
    // Value7 comes again within its own section, Value99999 in a later section whose key is
    // spelled in another case. Both replace a value and add none, so the count stays at 100000.
    file += "\"VALUE7\"=\"seven\"\n[Software\\Other]\n@=\"x\"\n[software\\many]\n\"value99999\"=\"last\"\n";
    std::filesystem::create_directories(root.path() + "/registry");
    std::ofstream(root.path() + "/registry/HKEY_LOCAL_MACHINE.reg") << file;
    ForgetHives();
    HKEY key = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Many", key, KEY_READ), ERROR_SUCCESS);
    DWORD count = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(count, DWORD(kValues));
    EXPECT_EQ(Query(key, "Value3"), B("\x01\0\0\0"));
    EXPECT_EQ(Query(key, "value7"), B("seven\0"));
    EXPECT_EQ(Query(key, "Value99999"), B("last\0"));
    // The values keep the order of their first lines; the later line's spelling is the name's.
    char name[32];
    DWORD chars = sizeof name;
    // Value0 is at index 0, so the replaced value 7 is still at index 7 and did not move to the
    // end.
    ASSERT_EQ(RegEnumValueA(key, 7, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "VALUE7");
    chars = sizeof name;
    ASSERT_EQ(RegEnumValueA(key, kValues - 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "value99999");
}

// The limits of names and depth, as Windows has them.
TEST_F(Registry, NamesAndDepthStopAtTheWindowsLimits)
{
    // Gives a path of that many nested keys: deep(3) is k\k\k.
    auto deep = [](size_t levels) {
        std::string path;
        for (size_t i = 0; i < levels; ++i)
            path += i ? "\\k" : "k";
        return path;
    };
    // Pairs on both sides of each limit: 255 characters pass and 256 do not, 512 levels pass and
    // 513 do not. The limit on a name also holds for one in the middle of a path, and 50000 levels
    // must give the same plain error.
    struct Case {
        std::string subkey;
        LONG expected;
    } const cases[] = {
        {std::string(255, 'n'), ERROR_SUCCESS},
        {std::string(256, 'n'), ERROR_INVALID_PARAMETER},
        {"Software\\" + std::string(256, 'n') + "\\x", ERROR_INVALID_PARAMETER},
        {deep(512), ERROR_SUCCESS},
        {deep(513), ERROR_INVALID_PARAMETER},
        {deep(50000), ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, c.subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  c.expected)
            << c.subkey.size() << " characters";
        // Still null when the create was refused, so there is nothing to close.
        if (key)
            RegCloseKey(key);
    }
    // The deepest key takes no subkey, also when it is reached through a handle.
    HKEY bottom = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, deep(512).c_str(), bottom), ERROR_SUCCESS);
    HKEY below = nullptr;
    // Depth counts from the root and not from the handle: one key below level 512 would be level
    // 513.
    EXPECT_EQ(RegCreateKeyA(bottom, "one", &below), ERROR_INVALID_PARAMETER);

    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Names");
    // Value names have a longer limit than key names: 16383 characters pass, one more does not.
    EXPECT_EQ(SetDword(key, std::string(16383, 'v').c_str(), 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, std::string(16384, 'v').c_str(), 1), ERROR_INVALID_PARAMETER);

    // Everything that was accepted is in the file and reads back.
    ForgetHives();
    HKEY again = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, deep(512).c_str(), again, KEY_READ), ERROR_SUCCESS);
    // The variable can be used again because Open has already kept the first handle for closing.
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Names", again, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(Query(again, std::string(16383, 'v').c_str()), B("\x01\0\0\0"));
}

// A hive file damaged into a key 50,000 levels deep is read and written back without harm.
TEST_F(Registry, ADeepKeyInADamagedHiveIsKeptAndHarmsNoWrite)
{
    std::string header = "[k";
    // One k and 49999 more make 50000 levels, far beyond the 512 that a create allows.
    for (int i = 1; i < 50000; ++i)
        header += "\\k";
    header += "]";
    std::filesystem::create_directories(root.path() + "/registry");
    std::ofstream(root.path() + "/registry/HKEY_CURRENT_USER.reg") << header << "\n\"Deep\"=dword:00000001\n"
                                                                   << "[Software\\Shallow]\n\"Here\"=dword:00000002\n";
    ForgetHives();
    HKEY shallow = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Shallow", shallow), ERROR_SUCCESS);
    EXPECT_EQ(Query(shallow, "Here"), B("\x02\0\0\0"));
    // This write makes the layer rewrite the whole file, including the part it could not take in.
    EXPECT_EQ(SetDword(shallow, "Written", 3), ERROR_SUCCESS);
    HKEY top = nullptr;
    // The deep line is refused as a whole and not cut to the depth allowed, so not even its first
    // key exists.
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "k", top, KEY_READ), ERROR_FILE_NOT_FOUND);
    std::string text = HiveText("HKEY_CURRENT_USER");
    // The key line and the value under it must still stand together, or the value would end up
    // under another key.
    EXPECT_NE(text.find(header + "\n\"Deep\"=dword:00000001\n"), std::string::npos);
    EXPECT_NE(text.find("\"Written\"=dword:00000003"), std::string::npos);
}

// Lines the store cannot read are refused rather than taken for another value, survive every
// rewrite as they were, and are logged once.
TEST_F(Registry, LinesThatCannotBeReadAreRefusedKeptAndLoggedOnce)
{
    // Each line is refused for a reason of its own; the name in the last has 16384 characters, one
    // more than is allowed.
    const std::string kept[] = {
        "\"Path\"=\"C:\\Program Files\\Tavik\"",  // \P, \T: escapes of no meaning
        "\"Blob\"=hex:01,02,",                    // cut after a comma
        "\"List\"=multi:\"a\",",
        "\"" + std::string(16384, 'v') + "\"=dword:00000001",
    };
    // The key line itself cannot be read, so the value under it has no key and is kept together
    // with that line.
    const std::string block = "[Software\\Broken%zz]\n\"Lost\"=dword:00000005";
    // A short number on a complete line is read, like dword:A in the test above. Here more digits
    // could have followed, so the value is refused.
    const std::string tail = "\"Count\"=dword:0000001";  // the file ends inside the line
    std::string file = "[Software\\Tavik]\n\"Name\"=\"ok\"\n";
    // These lines end in \r\n but are looked for with \n alone below: a rewrite keeps their text,
    // not the carriage return.
    for (const std::string& line : kept)
        file += line + "\r\n";
    file += block + "\n[Software\\Other]\n\"Fine\"=dword:00000007\n" + tail;
    std::filesystem::create_directories(root.path() + "/registry");
    std::ofstream(root.path() + "/registry/HKEY_CURRENT_USER.reg", std::ios::binary) << file;
    ForgetHives();

    // Checks one state of the store and the file: good values read, damaged ones missing, and the
    // damaged text still in place. A fatal failure leaves only this lambda, and the trace says
    // which stage it was.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        HKEY key = nullptr;
        ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Tavik", key, KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(Query(key, "Name"), B("ok\0"));
        // "Lost" is under the key line that cannot be read: it is no value of the key before it.
        for (const char* refused : {"Path", "Blob", "List", "Count", "Lost"})
            EXPECT_EQ(Query(key, refused), "<missing>") << refused;
        HKEY other = nullptr;
        ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Other", other, KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(Query(other, "Fine"), B("\x07\0\0\0"));
        std::string text = HiveText("HKEY_CURRENT_USER");
        // The search for the kept lines starts at their key line, so a line moved ahead of it
        // would be missed and fail the test.
        size_t tavik = text.find("[Software\\Tavik]\n");
        ASSERT_NE(tavik, std::string::npos);
        for (const std::string& line : kept)
            EXPECT_NE(text.find(line + "\n", tavik), std::string::npos) << line.substr(0, 40);
        EXPECT_NE(text.find(block + "\n"), std::string::npos);
        // The cut line must stay last and without a newline. With one added, it would look
        // complete on the next read and be taken for a value.
        EXPECT_EQ(text.substr(text.size() - tail.size() - 1), "\n" + tail);
    };
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tavik");
    // The key exists already, so it is this write that rewrites the file with its damaged lines.
    EXPECT_EQ(SetDword(key, "New", 1), ERROR_SUCCESS);
    check("after a write");
    // Another writer adds a key: this process reads the file again and meets the same damage.
    std::string text = HiveText("HKEY_CURRENT_USER");
    // The new key goes in front because the cut line has to remain at the end. This moves the
    // damage down by two lines, which must not count as new damage for the log.
    std::ofstream(root.path() + "/registry/HKEY_CURRENT_USER.reg", std::ios::binary)
        << "[Software\\Third]\n@=\"x\"\n" << text;
    HKEY third = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "Software\\Third", third, KEY_READ), ERROR_SUCCESS);
    // Written through the handle opened before the file was changed from outside.
    EXPECT_EQ(SetDword(key, "Newer", 2), ERROR_SUCCESS);
    check("after a re-read and a second write");
    ForgetHives();
    check("read afresh");

    std::ifstream in(root.path() + "/debug.log");
    std::string log((std::istreambuf_iterator<char>(in)), {});
    size_t first = log.find("cannot be read and are kept as they are; the first, line 3: \"Path\"");
    EXPECT_NE(first, std::string::npos) << log;
    // Logged when this process first met it, and again only once the layer forgot all it held.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](char c) { return c == '\n'; }), 2) << log;
}

}  // namespace
