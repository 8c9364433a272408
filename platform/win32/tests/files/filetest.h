// Shared by the file tests: a machine root with a data folder on C:, and small helpers.
#pragma once

#include <windows.h>
#include <win32x/paths.h>

#include "testroot.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace filetest {

// Closes a handle at the end of a scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    // Two copies would both close the same handle, so ownership stays with one object.
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    operator HANDLE() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE)
    {
        // Both failure values are skipped, so reset on an empty object only stores h. The old
        // handle is closed first, so h must not be the one already held.
        if (valid())
            CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_;
};

class FilesTest : public win32test::MachineRootTest {
protected:
    // A subclass with its own SetUp must call this one before it puts files in C:\Data.
    void SetUp() override { std::filesystem::create_directories(root.driveC() + "/Data"); }

    // Linux path of a Windows path.
    static std::string linuxOf(const std::string& windowsPath)
    {
        std::string out;
        DWORD error;
        win32::detail::ToLinuxPath(windowsPath, out, error);
        return out;
    }
    static void put(const std::string& windowsPath, const std::string& content)
    {
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the next Win32 call looks at the file.
        std::ofstream(linuxOf(windowsPath), std::ios::binary) << content;
    }
    static std::string contents(const std::string& windowsPath)
    {
        std::ifstream in(linuxOf(windowsPath), std::ios::binary);
        std::stringstream s;
        // A missing file and an empty one both give an empty string; exists() tells them apart.
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& windowsPath)
    {
        return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static HANDLE open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0)
    {
        return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    }
};

}  // namespace filetest
