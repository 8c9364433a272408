// The host's clip lists: a path may hold blanks, the two numbers close the line.
#include "uphost/host.h"

#include <gtest/gtest.h>
#include <testroot.h>

#include <fstream>

namespace {

class ClipList : public win32test::MachineRootTest {
protected:
    std::string Write(const std::string& text)
    {
        const std::string file = root.path() + "/list.txt";
        std::ofstream(file) << text;
        return file;
    }
};

TEST_F(ClipList, LinesGiveTypePathInAndOut)
{
    std::vector<uphost::Clip> clips;
    std::string error;
    ASSERT_TRUE(uphost::ReadClipList(Write("# a comment\n1 C:\\clips\\a.avi 0 100\n\n2  C:\\my clips\\b c.wav  5 50\r\n"),
                                     clips, error))
        << error;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].type, 1u);
    EXPECT_EQ(clips[0].path, "C:\\clips\\a.avi");
    EXPECT_EQ(clips[0].in, 0);
    EXPECT_EQ(clips[0].out, 100);
    EXPECT_EQ(clips[1].path, "C:\\my clips\\b c.wav");
    EXPECT_EQ(clips[1].in, 5);
    EXPECT_EQ(clips[1].out, 50);
}

TEST_F(ClipList, AMalformedLineIsNamed)
{
    for (const char* text : {"1 a.avi 0\n", "x a.avi 0 1\n", "1 0 1\n", "1 a.avi -1 5\n", "1 a.avi 0 5x\n"}) {
        std::vector<uphost::Clip> clips;
        std::string error;
        EXPECT_FALSE(uphost::ReadClipList(Write(std::string("3 ok.avi 0 1\n") + text), clips, error)) << text;
        EXPECT_EQ(error.rfind("line 2", 0), 0u) << error;
    }
    std::vector<uphost::Clip> clips;
    std::string error;
    EXPECT_FALSE(uphost::ReadClipList(root.path() + "/none.txt", clips, error));
}

}  // namespace
