// The host's own parts: its memory functions count what a module holds, and its plug-in folder
// keeps only the modules that carry a property list.
#include "premiere/host.h"

#include <gtest/gtest.h>
#include <testroot.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(PremiereHost, MemoryFunctionsCountWhatIsOutstanding)
{
    premiere::Host host(2);
    EXPECT_EQ(host.Standard()->version, 2);
    premiere::MemoryFuncs* memory = host.Standard()->suite->memoryFuncs;
    long before = premiere::Host::Outstanding();
    auto* a = static_cast<unsigned char*>(memory->allocate(100));
    void* b = memory->allocate(0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a[99], 0);  // zero-filled
    EXPECT_EQ(premiere::Host::Outstanding(), before + 2);
    EXPECT_EQ(memory->allocate(-1), nullptr);
    memory->free(a);
    memory->free(nullptr);
    EXPECT_EQ(premiere::Host::Outstanding(), before + 1);
    memory->free(b);
    EXPECT_EQ(premiere::Host::Outstanding(), before);
}

class PremiereFolder : public win32test::MachineRootTest {};

TEST_F(PremiereFolder, FilesThatAreNoModulesAreLeftOut)
{
    std::string folder = root.path() + "/plugins";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/broken.so") << "not a library";
    std::ofstream(folder + "/readme.txt") << "text";
    EXPECT_TRUE(premiere::LoadPlugins(folder).empty());
    EXPECT_TRUE(premiere::LoadPlugins(root.path() + "/missing").empty());
    EXPECT_EQ(premiere::FourCC("RECM"), 0x5245434Du);
}

}  // namespace
