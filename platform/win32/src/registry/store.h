// The registry store: one text file per hive under <root>/registry/, held in memory by each
// process and re-read when another process has replaced it. Writers take the lock of the
// registry folder, re-read, change, and replace the file in one step.
//
// The file: comment lines begin with ';'. A key is a line "[path\of\key]" (names relative to the
// hive, '%', '\\' and control characters as %XX), followed by its values, one a line:
//   "Name"="text"            REG_SZ              @=... is the key's default (unnamed) value
//   "Name"=expand:"text"     REG_EXPAND_SZ
//   "Name"=multi:"a","b"     REG_MULTI_SZ
//   "Name"=dword:0000001f    REG_DWORD
//   "Name"=hex:01,02         REG_BINARY
//   "Name"=hex(N):01,02      any type N (hexadecimal), also a text that is not NUL-terminated
// Texts are quoted with \\ \" \n \r \t and \xHH escapes. Keys with neither values nor subkeys are
// written too; other keys follow from the paths of their subkeys.
//
// A line the store cannot read (an unknown escape, a value cut short, a name past the limits) is
// never taken for something else and never lost: it is kept as it was and written back in its
// key's section. The lines under a key line that cannot be read are kept together with it at the
// end of the file, and a last value line without its line end (a file cut short) stays the last
// line, still without one.
#pragma once

#include <win32/types.h>
#include <win32/winerror.h>
#include <win32/winreg.h>
#include <win32x/inifile.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace win32::detail::registry {

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;  // the bytes
};

// The limits of names and depth, as Windows has them.
constexpr size_t kMaxKeyNameLength = 255;     // characters of one key name
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxKeyDepth = 512;          // keys below the hive's own

struct Key {
    Key() = default;
    Key(Key&&) = default;
    Key& operator=(Key&&) = default;
    // Takes the tree below apart without recursion, however deep it is.
    ~Key();

    std::string name;
    std::vector<Value> values;                 // in the order they were made
    std::vector<std::unique_ptr<Key>> subkeys;  // ordered by name without regard to case
    std::vector<std::string> kept;             // lines of the key's section that could not be read
    // The hive's own key only: blocks under key lines that could not be read (the key line
    // first), and a last line that had no line end.
    std::vector<std::string> keptBlocks;
    std::string keptTail;

    Key* FindSubkey(std::string_view name) const;
    // The subkey of that name, made when missing (created tells which).
    Key* AddSubkey(std::string_view name, bool& created);
    bool RemoveSubkey(std::string_view name);
    Value* FindValue(std::string_view name);
    const Value* FindValue(std::string_view name) const;
};

enum class Hive { LocalMachine, CurrentUser };
constexpr int kHiveCount = 2;

const char* HiveName(Hive hive);

// The key at path below root, or null.
Key* FindKey(Key& root, const std::vector<std::string>& path);

std::string FormatHive(const Key& root, Hive hive);

// What reading a hive found that it could not read.
struct HiveReport {
    int badLines = 0;
    int firstBadLine = 0;   // 1-based
    std::string firstBad;   // that line
    uint64_t hash = 0;      // of every line that could not be read, to tell a new damage from one seen
};
// Reads a hive file; lines that cannot be read are kept in the tree (see above) and reported.
void ParseHive(std::string_view text, Key& root, HiveReport& report);

class Store {
public:
    static Store& Get();

    // Runs f(const Key& root) on the hive as it is now.
    template <class F>
    auto Read(Hive hive, F&& f)
    {
        std::lock_guard<std::mutex> guard(lock_);
        HiveState& h = Refresh(hive);
        return f(static_cast<const Key&>(h.root));
    }

    // Runs f(Key& root, bool& changed) -> LONG under the cross-process lock on the newest state
    // of the hive, and writes the hive when f succeeded and changed it.
    template <class F>
    LONG Write(Hive hive, F&& f)
    {
        std::lock_guard<std::mutex> guard(lock_);
        FolderLock folderLock(MakeFolder());
        if (!folderLock.locked())
            return ERROR_CANTWRITE;
        HiveState& h = Refresh(hive);
        if (h.unreadable)
            return ERROR_CANTREAD;
        bool changed = false;
        LONG result = f(h.root, changed);
        if (result == ERROR_SUCCESS && changed && !Save(hive))
            return ERROR_CANTWRITE;
        return result;
    }

    // The time the hive was last written, as a FILETIME.
    FILETIME WriteTime(Hive hive);
    // Makes the hive's file durable.
    LONG Flush(Hive hive);
    // Forgets everything held (the machine root changed).
    void Reset();

private:
    struct HiveState {
        Key root;
        bool loaded = false;
        bool unreadable = false;  // the file is there but could not be read
        std::string path;
        int fd = -1;  // the file that was read: kept open so that its inode cannot be reused
        struct stat st {};
        uint64_t loggedDamage = 0;  // the unreadable lines last logged (their hash)
    };

    HiveState& Refresh(Hive hive);
    // The Linux path of <root>/registry, made when missing.
    std::string MakeFolder();
    bool Save(Hive hive);

    std::mutex lock_;
    HiveState hives_[kHiveCount];
};

}  // namespace win32::detail::registry
