// LoadLibrary, GetProcAddress, GetModuleHandle, GetModuleFileName and FreeLibrary over the test
// modules, which this program does not link: each test loads them itself.
#include "journal.h"

#include <windows.h>
#include <win32x/modules.h>
#include <win32x/paths.h>
#include <win32x/shared.h>

#include "testroot.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Windows form of the program's folder. Tests add a backslash and a name to it and compare the
// result with GetModuleFileNameA's answer as exact text, so letter case counts.
std::string BinFolder()
{
    return win32::detail::ToWindowsPath(win32test::TestProgramFolder());
}

// Fixture for tests that share one process: the journal, the load counts and the environment
// outlive a test, so they are put back around each one. A test that watches detach calls uses
// LoadLibraryA and frees by itself, because a module given to Load stays until TearDown.
class Modules : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        ::unsetenv("TAVIK_MODTEST_FAIL");
        // Drops what earlier tests left. TearDown frees modules after a test's last take, so their
        // detach lines would otherwise open the next test's journal.
        JournalTake();
    }
    void TearDown() override
    {
        ::unsetenv("TAVIK_MODTEST_FAIL");
        for (HMODULE m : loaded_)
            FreeLibrary(m);
    }
    // Loads and frees at the end of the test.
    HMODULE Load(const char* name)
    {
        HMODULE m = LoadLibraryA(name);
        // A failed load has nothing to free. A module loaded several times is listed once per
        // load, so TearDown's frees match its load count.
        if (m)
            loaded_.push_back(m);
        return m;
    }
    void Install(const std::string& file, const std::string& folder)
    {
        // The source is relative to the program folder, and its own folder part is dropped at the
        // target: "modtest-sys/ModSys.so" arrives as "ModSys.so". The target is a host path, not a
        // Windows one.
        fs::copy_file(win32test::TestProgramFolder() + "/" + file, folder + "/" + fs::path(file).filename().string(),
                      fs::copy_options::overwrite_existing);
    }
    std::string System32() const { return root.driveC() + "/Windows/System32"; }

private:
    std::vector<HMODULE> loaded_;
};

// A failed query returns length 0 and so gives an empty string; the buffer is then never read. A
// null module gives the program's own path.
std::string FileNameOf(HMODULE module)
{
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, buffer, sizeof buffer);
    return std::string(buffer, n);
}

TEST_F(Modules, NameFormsFindTheLibraryCaseInsensitively)
{
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    // One folder below the modules, so that "..\ModTest.dll" leads back to BinFolder. The
    // directory belongs to the whole process, hence the saved copy that is restored after the
    // loop.
    SetCurrentDirectoryA((BinFolder() + "\\modtest-sys").c_str());
    struct Case {
        std::string name;
        const char* file;  // null: not found
    } cases[] = {
        {"MODTEST.DLL", "ModTest.dll"},
        {"modtest", "ModTest.dll"},
        {"ModTest.so", "ModTest.dll"},
        {"moddep.DRV", "ModDep.drv"},
        {BinFolder() + "\\modtest.dll", "ModTest.dll"},
        {"..\\ModTest.dll", "ModTest.dll"},  // against the current directory
        {"NoSuchModule.dll", nullptr},
        {BinFolder() + "\\NoSuchFolder\\ModTest.dll", nullptr},
        {"Q:\\ModTest.dll", nullptr},  // an unmapped drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each round so that an error code left by the case before cannot pass for this
        // one's.
        SetLastError(0);
        HMODULE m = Load(c.name.c_str());
        if (!c.file) {
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
        } else {
            ASSERT_NE(m, nullptr);
            // The expected name has the spelling the module declares, not the one asked for:
            // "modtest" and "ModTest.so" both answer as ModTest.dll.
            EXPECT_EQ(FileNameOf(m), BinFolder() + "\\" + c.file);
        }
    }
    SetCurrentDirectoryA(saved);
}

TEST_F(Modules, ProgramFolderComesBeforeSystem32)
{
    // ModSys is then found through System32, while ModTest exists in both places and must come
    // from the program folder. The first shows that System32 is searched at all, the second that
    // it comes later.
    Install("modtest-sys/ModSys.so", System32());
    Install("ModTest.so", System32());

    HMODULE sys = Load("modsys.dll");
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(FileNameOf(sys), "C:\\Windows\\System32\\ModSys.dll");
    auto value = reinterpret_cast<int (*)()>(GetProcAddress(sys, "ModSysValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 32);

    HMODULE test = Load("ModTest.dll");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(FileNameOf(test), BinFolder() + "\\ModTest.dll");
}

TEST_F(Modules, LoadAttachesDependenciesFirstAndFreeDetachesInReverse)
{
    HMODULE m = LoadLibraryA("ModTest.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(JournalTake(), (Lines{"ModDep attach", "ModTest attach"}));
    auto instance = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(m, "ModTestInstance"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance(), m);
    EXPECT_EQ(GetModuleHandleA("modtest"), m);

    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(JournalTake(), (Lines{"ModTest detach", "ModDep detach"}));
    EXPECT_EQ(GetModuleHandleA("ModTest.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("ModDep.drv"), nullptr);
}

TEST_F(Modules, LoadCountsKeepALibraryUntilItsLastFree)
{
    HMODULE first = LoadLibraryA("ModTest.dll");
    // Another spelling of the same module must raise its count, not make a second copy: the handle
    // is the same and the journal shows a single attach.
    HMODULE second = LoadLibraryA("MODTEST");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(JournalTake(), (Lines{"ModDep attach", "ModTest attach"}));

    EXPECT_TRUE(FreeLibrary(first));
    // The count went from 2 to 1, so no entry point ran and the export looked up next still works.
    EXPECT_EQ(JournalTake(), Lines{});
    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(second, "ModTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(JournalTake(), (Lines{"ModTest detach", "ModDep detach"}));
    SetLastError(0);
    // The count is already zero, so the handle no longer names a module and the free is refused.
    EXPECT_FALSE(FreeLibrary(second));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST_F(Modules, ALinkedLibraryStaysWhileAnyLibraryThatLinksItIsLoaded)
{
    HMODULE test = LoadLibraryA("ModTest.dll");
    HMODULE peer = LoadLibraryA("ModPeer.dll");
    ASSERT_NE(test, nullptr);
    ASSERT_NE(peer, nullptr);
    // ModDep appears once, although both libraries link it: ModPeer finds it attached already.
    EXPECT_EQ(JournalTake(), (Lines{"ModDep attach", "ModTest attach", "ModPeer attach"}));

    EXPECT_TRUE(FreeLibrary(test));
    EXPECT_EQ(JournalTake(), Lines{"ModTest detach"});
    // ModPeer lists DepAttached in its own table, but the function lives in ModDep. Calling it
    // through the peer tells whether ModDep is still attached after ModTest has gone.
    auto depAttached = reinterpret_cast<BOOL (*)()>(GetProcAddress(peer, "DepAttached"));
    ASSERT_NE(depAttached, nullptr);
    EXPECT_TRUE(depAttached());

    // A library loaded by name as well as linked is held by both.
    HMODULE dep = LoadLibraryA("ModDep.drv");
    EXPECT_TRUE(FreeLibrary(peer));
    // ModDep's line is absent because the load by name still holds it. The other two lines fix the
    // order within ModPeer: its entry point is told of the detach first, then its static objects
    // are destroyed.
    EXPECT_EQ(JournalTake(), (Lines{"ModPeer detach", "ModPeer statics end"}));
    EXPECT_TRUE(FreeLibrary(dep));
    EXPECT_EQ(JournalTake(), Lines{"ModDep detach"});
}

TEST_F(Modules, RefusedAttachFailsTheLoadAndUnloadsTheLibrary)
{
    // The entry point records its call before it decides to refuse, so the refused attach is in
    // the journal too, and a detach call follows it. In the first case ModDep had attached
    // successfully and must be undone as well.
    struct Case {
        const char* failing;
        Lines journal;
    } cases[] = {
        {"ModTest", {"ModDep attach", "ModTest attach", "ModTest detach", "ModDep detach"}},
        // A library whose dependency refuses is never attached itself.
        {"ModDep", {"ModDep attach", "ModDep detach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        ::setenv("TAVIK_MODTEST_FAIL", c.failing, 1);
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA("ModTest.dll"), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
        EXPECT_EQ(JournalTake(), c.journal);
        EXPECT_EQ(GetModuleHandleA("ModTest.dll"), nullptr);
        EXPECT_EQ(GetModuleHandleA("ModDep.drv"), nullptr);
    }
    ::unsetenv("TAVIK_MODTEST_FAIL");
    // With the variable gone the same load works and attaches both modules anew, so the refusals
    // left no half-loaded module behind.
    HMODULE m = Load("ModTest.dll");
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(JournalTake(), (Lines{"ModDep attach", "ModTest attach"}));
}

// A library's shared sections are attached before its entry point runs, under the module's name
// and the variable's, and go with the last holder: a later load makes them fresh from the image.
TEST_F(Modules, SharedSectionsAreThereAtAttachAndFreshAfterTheLastFree)
{
    // The second round must repeat the first one's numbers. The image starts value at 40, so the
    // two bumps give 41 and 42; a section that survived the free would give 43 and 44.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HMODULE m = LoadLibraryA("ModShared.dll");
        ASSERT_NE(m, nullptr);
        auto attached = reinterpret_cast<BOOL (*)()>(GetProcAddress(m, "SectionsAtAttach"));
        auto bump = reinterpret_cast<int32_t (*)()>(GetProcAddress(m, "BumpCounter"));
        auto flag = reinterpret_cast<uint32_t (*)()>(GetProcAddress(m, "FlagWord"));
        ASSERT_TRUE(attached && bump && flag);
        EXPECT_TRUE(attached());
        EXPECT_EQ(flag(), 7u) << "a section without an image starts as a default-made record";
        EXPECT_EQ(bump(), 41);
        EXPECT_EQ(bump(), 42);

        // Must keep the layout of the record in the library, two 32-bit integers in this order,
        // since the section is read through it as raw memory.
        struct Counters {
            int32_t value, seenAtAttach;
        };
        // Starts as true so that the false checked below must have been written by the call.
        bool created = true;
        auto* seen = static_cast<Counters*>(
            win32::detail::AttachSharedSection("modshared.dll/g_counters", nullptr, sizeof(Counters), &created));
        ASSERT_NE(seen, nullptr);
        EXPECT_FALSE(created) << "the library's section is the one of that name";
        EXPECT_EQ(seen->value, 42);
        EXPECT_EQ(seen->seenAtAttach, 1);
        // The test is a holder of the section too. Unless it lets go before the free, the section
        // would outlive the library and the next round would not start at 40.
        win32::detail::DetachSharedSection("modshared.dll/g_counters", seen);
        ASSERT_TRUE(FreeLibrary(m));
    }
}

TEST_F(Modules, GetProcAddressReadsTheExportTable)
{
    HMODULE m = Load("ModTest.dll");
    ASSERT_NE(m, nullptr);

    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(m, "ModTestAdd"));
    // Exported under its decorated name, in which 12 is the size in bytes of three int arguments.
    // The result 123 is 1 * 100 + 2 * 10 + 3, so swapped arguments would show.
    auto call = reinterpret_cast<int (*)(int, int, int)>(GetProcAddress(m, "_ModTestCall@12"));
    auto seven = reinterpret_cast<int (*)()>(GetProcAddress(m, "ModTestSeven"));
    auto bySeven = reinterpret_cast<int (*)()>(GetProcAddress(m, MAKEINTRESOURCE(7)));
    auto byNine = reinterpret_cast<int (*)()>(GetProcAddress(m, MAKEINTRESOURCE(9)));
    // A data export: the answer is the address of the array itself, to be read and not called.
    auto procs = reinterpret_cast<const void* const*>(GetProcAddress(m, "ModTestProcs"));
    ASSERT_TRUE(add && call && seven && bySeven && byNine && procs);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(call(1, 2, 3), 123);
    EXPECT_EQ(bySeven, seven);
    EXPECT_EQ(byNine(), 9);
    EXPECT_EQ(procs[0], reinterpret_cast<const void*>(add));
    EXPECT_EQ(procs[1], reinterpret_cast<const void*>(seven));

    // Only the table counts: not the undecorated name, another case, an export's function name
    // when it is exported by ordinal only, the entry point, or a visible function left out.
    const char* missing[] = {"ModTestCall", "modtestadd", "ModTestNine", "DllMain", "ModTestUnlisted",
                             MAKEINTRESOURCE(8), MAKEINTRESOURCE(0)};
    for (const char* name : missing) {
        // An ordinal is a small number in a pointer's place, so it must be printed as a number;
        // reading it as text would access an invalid address.
        SCOPED_TRACE(IS_INTRESOURCE(name) ? "#" + std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name))) : name);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(m, name), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    }
}

TEST_F(Modules, GetModuleFileNameGivesWindowsPathsWithTheDeclaredNames)
{
    HMODULE dep = Load("moddep");
    ASSERT_NE(dep, nullptr);
    EXPECT_EQ(FileNameOf(dep), BinFolder() + "\\ModDep.drv");
    EXPECT_EQ(FileNameOf(nullptr), BinFolder() + "\\win32_modules_tests.exe");
    EXPECT_EQ(FileNameOf(GetModuleHandleA(nullptr)), FileNameOf(nullptr));
    EXPECT_EQ(GetModuleHandleA("WIN32_MODULES_TESTS.EXE"), GetModuleHandleA(nullptr));

    // A short buffer is filled and terminated; the result says it was too short.
    std::string full = FileNameOf(dep);
    char small[8];
    SetLastError(0);
    // Eight bytes hold seven characters and the terminator. The result is the buffer's size, 8,
    // not the seven characters written, and that is how a caller recognises a cut path.
    EXPECT_EQ(GetModuleFileNameA(dep, small, sizeof small), (DWORD)sizeof small);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), full.substr(0, sizeof small - 1));

    SetLastError(0);
    char buffer[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST_F(Modules, SystemLibraryNamesGiveTheLayersOwnFunctions)
{
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    // The layer answers these system library names with one handle, so a function is found through
    // it whichever of the names the program loaded.
    EXPECT_EQ(LoadLibraryA("USER32.DLL"), kernel);
    EXPECT_EQ(GetModuleHandleA("advapi32"), kernel);
    EXPECT_EQ(GetProcAddress(kernel, "GetLastError"), reinterpret_cast<void*>(&GetLastError));
    EXPECT_EQ(GetProcAddress(kernel, "GetDiskFreeSpaceExA"), reinterpret_cast<void*>(&GetDiskFreeSpaceExA));
    // A function named without its A or W form is its A form.
    EXPECT_EQ(GetProcAddress(kernel, "GetDiskFreeSpaceEx"), reinterpret_cast<void*>(&GetDiskFreeSpaceExA));
    // What the layer links is not the layer's.
    EXPECT_EQ(GetProcAddress(kernel, "malloc"), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(kernel));
    EXPECT_EQ(GetModuleHandleA("kernel32.dll"), kernel);
}

// machine.ini [Modules] installs a file under a module's Windows name: a bare-name load of that
// name, while no module of the name is loaded, loads the listed file; a module loaded already,
// a load by path and a listed entry with a folder in it keep the usual search.
TEST_F(Modules, AnInstalledModuleStandsForItsNameUntilOneOfThatNameIsLoaded)
{
    // The sum tells which build was loaded: 1 + 2 gives 3 from ModTest and 1003 from ModAlt, which
    // adds 1000. A module without the export, such as ModDep, gives -1.
    auto add = [](HMODULE m) {
        auto f = reinterpret_cast<int (*)(int, int)>(GetProcAddress(m, "ModTestAdd"));
        return f ? f(1, 2) : -1;
    };
    HMODULE plain = LoadLibraryA("ModTest.dll");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(add(plain), 3) << "no [Modules]: the module of the name";
    // Must go before the entry is tried, because a loaded module of that name would answer the
    // bare name.
    FreeLibrary(plain);
    root.appendMachineIni("[Modules]\nmodtest.dll=ModAlt.dll\n");
    struct Case {
        const char* name;
        int sum;
    } cases[] = {{"ModTest.dll", 1003}, {"MODTEST", 1003}, {"ModDep.drv", -1}};
    for (const Case& c : cases) {
        HMODULE m = LoadLibraryA(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(add(m), c.sum) << c.name;
        // ModAlt is known by its declared name, ModTest.dll, so that name finds it. In the ModDep
        // case nothing of that name is loaded, and both sides are false.
        EXPECT_EQ(GetModuleHandleA("ModTest.dll") == m, c.sum == 1003) << c.name;
        FreeLibrary(m);
    }
    {
        // By path: the file named.
        HMODULE m = LoadLibraryA((BinFolder() + "\\ModTest.dll").c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(add(m), 3);
        // Loaded: the bare name answers it.
        HMODULE bare = LoadLibraryA("ModTest.dll");
        // The entry for ModAlt is still in force here, yet the loaded module wins; the bare load
        // just adds to its count, hence the two frees.
        EXPECT_EQ(bare, m);
        FreeLibrary(bare);
        FreeLibrary(m);
    }
    // An entry that names a folder is not taken; the last entry of a name counts.
    root.appendMachineIni("[Modules]\nModTest.dll=..\\ModAlt.dll\n");
    HMODULE m = LoadLibraryA("ModTest.dll");
    ASSERT_NE(m, nullptr);
    // 3 rather than 1003 shows two things: the entry with a folder was not followed, and the
    // earlier ModAlt entry no longer applies.
    EXPECT_EQ(add(m), 3);
    FreeLibrary(m);
}

TEST_F(Modules, LibraryWithoutATableLoadsButExportsNothing)
{
    HMODULE journal = Load("modjournal");
    ASSERT_NE(journal, nullptr);
    // This library declares no name of its own, so the expected one is the name asked for with
    // ".dll" added.
    EXPECT_EQ(FileNameOf(journal), BinFolder() + "\\modjournal.dll");
}

TEST_F(Modules, LookupsRaceSafelyWithLoadAndFree)
{
    std::atomic<bool> done{false};
    // The reader's answers are not checked, as the module may come or go between any two calls: m
    // can be null, or stale by the time it is used. The lookups merely have to survive that.
    std::thread reader([&] {
        while (!done) {
            HMODULE m = GetModuleHandleA("ModTest.dll");
            GetProcAddress(m, "ModTestAdd");
            FileNameOf(m);
        }
    });
    for (int i = 0; i < 200; ++i) {
        HMODULE m = LoadLibraryA("ModTest.dll");
        ASSERT_NE(m, nullptr);
        // Here the loop's own load still holds the module, so the lookup must succeed whatever the
        // reader does.
        EXPECT_NE(GetProcAddress(m, "ModTestAdd"), nullptr);
        FreeLibrary(m);
    }
    // Set before the join, since the reader loops until it sees it.
    done = true;
    reader.join();
}

DWORD WINAPI ThreadBody(LPVOID)
{
    // Marks the body's place in the journal, between the thread attach and thread detach lines.
    JournalAdd("thread body");
    return 0;
}

void RunLayerThread()
{
    HANDLE thread = CreateThread(nullptr, 0, ThreadBody, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The caller takes the journal right after this returns, so the wait has to cover the detach
    // lines as well as the thread's body.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST_F(Modules, LayerThreadsAttachAndDetachUnlessTheLibraryTurnedThatOff)
{
    HMODULE m = Load("ModTest.dll");
    ASSERT_NE(m, nullptr);
    JournalTake();
    RunLayerThread();
    EXPECT_EQ(JournalTake(), (Lines{"ModDep thread attach", "ModTest thread attach", "thread body",
                                    "ModTest thread detach", "ModDep thread detach"}));
    // Applies to this one module: ModDep, though loaded through it, still gets its thread calls.
    EXPECT_TRUE(DisableThreadLibraryCalls(m));
    RunLayerThread();
    EXPECT_EQ(JournalTake(), (Lines{"ModDep thread attach", "thread body", "ModDep thread detach"}));
}

TEST(ProgramCommandLine, WinMainGetsWhatFollowsTheProgramName)
{
    // Blanks between the name and the arguments are skipped, tabs included, while those at the end
    // stay: a name followed by two tabs and "/x  " gives "/x  " with both spaces.
    struct Case {
        const char* commandLine;
        const char* tail;
    } cases[] = {
        {"zunvideo.exe /335 1200", "/335 1200"},
        {"\"C:\\Program Files\\Zun Edit\\zunedit.exe\"   \"clip one.avi\"", "\"clip one.avi\""},
        {"zunedit.exe\t\t/x  ", "/x  "},
        {"\"quoted\"rest of it", "rest of it"},  // the name ends at its closing quote
        {"\"unterminated name", ""},
        {"zunaudio.exe", ""},
        {"", ""},
    };
    // EXPECT_STREQ tells null from an empty string, so a line without arguments must give "" and
    // not null.
    for (const Case& c : cases)
        EXPECT_STREQ(win32::detail::SkipProgramName(c.commandLine), c.tail) << c.commandLine;
}

}  // namespace
