// FormatMessage: the system's texts for error codes, and message strings with inserts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace {

// Compares the texts FormatMessageA makes with the expected ones, mostly through two helpers that
// return a std::string. On failure the helpers return "(failed N)" with the last error, so a
// mismatch shows its cause in the test output. SystemText looks up a code and leaves inserts
// alone; FromString formats a given string with its own variable arguments. Tests of return
// values, allocated buffers or argument arrays call the function directly.
std::string SystemText(DWORD code, DWORD flags = 0)
{
    char buf[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | flags, nullptr, code,
                             MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), buf, sizeof buf, nullptr);
    return n ? std::string(buf, n) : "(failed " + std::to_string(GetLastError()) + ")";
}

// The inserts in the format decide how the arguments are read, so their types must agree, as 255u
// does with %3!04X!. The list is passed by address, as FormatMessageA expects.
std::string FromString(DWORD flags, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char buf[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | flags, format, 0, 0, buf, sizeof buf, &args);
    va_end(args);
    return n ? std::string(buf, n) : "(failed " + std::to_string(GetLastError()) + ")";
}

TEST(FormatMessage, SystemTextsAreTheUsualEnglishOnes)
{
    struct Case {
        DWORD code;
        const char* text;
    };
    const Case cases[] = {
        {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.\r\n"},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
        {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
        {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application.\r\n"},  // inserts left as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemText(c.code), c.text) << c.code;
    // One line: the line break of the text becomes a blank.
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_MAX_WIDTH_MASK), "Access is denied. ");
}

TEST(FormatMessage, UnknownCodesAndSmallBuffersFail)
{
    char buf[8];
    // Clears the last error so that an old value cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x2BADBAD, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);
    // The text has 19 characters with its line break, too many for 8 bytes; the call fails instead
    // of cutting it.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // A text with inserts and no arguments is refused rather than read from nowhere.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_BAD_EXE_FORMAT, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(FormatMessage, AllocatedBuffersHoldTheWholeText)
{
    char* text = nullptr;
    // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast,
    // and the size of 0 is only a minimum. The caller owns the result and frees it with LocalFree,
    // which returns null on success.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, ERROR_SHARING_VIOLATION, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(n, std::string(text).size());
    EXPECT_EQ(std::string(text), "The process cannot access the file because it is being used by another process.\r\n");
    EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(FormatMessage, InsertsEscapesAndFormats)
{
    // A bare %1 is taken as a string, 04X turns 255 into 00FF, and %n becomes a carriage return
    // and line feed.
    EXPECT_EQ(FromString(0, "%1 of %2!d! (%3!04X!)%n", "clip.avi", 7, 255u), "clip.avi of 7 (00FF)\r\n");
    EXPECT_EQ(FromString(0, "%2 before %1", "one", "two"), "two before one");
    // Both inserts name argument 1, so it must be readable twice and not used up by the first.
    EXPECT_EQ(FromString(0, "%1!s! and %1", "same"), "same and same");
    // %0 ends the message at once, without a line break.
    EXPECT_EQ(FromString(0, "100%% done%0 and not this"), "100% done");
    EXPECT_EQ(FromString(0, "a%tb%rc%.%!"), "a\tb\rc.!");
    // The number is above 32 bits; a read cut to 32 would print 705032704.
    EXPECT_EQ(FromString(0, "%1!I64u! frames", 5000000000ull), "5000000000 frames");
    // Ignoring inserts spares only the numbered ones; %n is still turned into a line break.
    EXPECT_EQ(FromString(FORMAT_MESSAGE_IGNORE_INSERTS, "keep %1 and %2!d!%n"), "keep %1 and %2!d!\r\n");
    EXPECT_EQ(FromString(0, "line one\r\nline two"), "line one\r\nline two");

    // With ARGUMENT_ARRAY each insert takes one pointer-sized element, so the string's address and
    // the number sit side by side, and the array is passed in place of a va_list.
    DWORD_PTR array[] = {reinterpret_cast<DWORD_PTR>("D:"), 42};
    char buf[64];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "drive %1, %2!u! MB", 0, 0, buf,
                             sizeof buf, reinterpret_cast<va_list*>(array));
    EXPECT_EQ(std::string(buf, n), "drive D:, 42 MB");
}

}  // namespace
