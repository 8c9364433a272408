// A program that links ModTest (and through it ModDep) at build time and runs the layer's
// start-up before its own main.
#include "journal.h"

#include <windows.h>

#include <gtest/gtest.h>

extern "C" BOOL DepAttached();
extern "C" int ModTestUnlisted();

namespace {

using Lines = std::vector<std::string>;

TEST(LinkedModules, AreAttachedBeforeTheProgramDependenciesFirst)
{
    EXPECT_EQ(JournalTake(), (Lines{"ModDep attach", "ModTest attach"}));
    EXPECT_TRUE(DepAttached());
    EXPECT_EQ(ModTestUnlisted(), 0);
}

TEST(LinkedModules, StayAttachedThroughLoadAndFree)
{
    JournalTake();
    HMODULE m = LoadLibraryA("ModTest.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, GetModuleHandleA("modtest"));
    auto instance = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(m, "ModTestInstance"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance(), m);
    // A library the program links is never unloaded, however often it is freed.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(JournalTake(), Lines{});
    EXPECT_TRUE(DepAttached());
}

}  // namespace
