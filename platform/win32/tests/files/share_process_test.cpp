// Share modes between processes: another process holds a file open while this one opens,
// deletes and moves it; when the holder dies its claim goes with it.
#include "child.h"
#include "filetest.h"

#include <string>

using filetest::FilesTest;
using filetest::Handle;

namespace {

// win32_share_holder running in a child process, holding a file until it is told to let go.
class Holder {
public:
    Holder(const std::string& path, const char* access, const char* share)
        : child_("win32_share_holder", {path, access, share},
                 win32test::ChildProgram::kPipeInput | win32test::ChildProgram::kPipeOutput),
          answer_(child_.readLine())
    {
    }

    ~Holder() { release(); }

    // "held", or "error <code>" when the holder could not open the file.
    const std::string& answer() const { return answer_; }

    // Lets the holder close the file and end, and waits for it.
    void release()
    {
        child_.closeInput();
        child_.wait();
    }
    // Ends the holder without letting it close anything.
    void kill()
    {
        child_.kill();
        child_.wait();
    }

private:
    win32test::ChildProgram child_;
    std::string answer_;
};

const char kFile[] = "C:\\Data\\capture.avi";

class ShareAcrossProcesses : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        put(kFile, "frames");
    }
};

TEST_F(ShareAcrossProcesses, ConflictingOpensFailWithSharingViolation)
{
    struct Case {
        const char *holderAccess, *holderShare;
        DWORD access, share;
        bool opens;
    };
    const Case cases[] = {
        {"w", "-", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},  // an exclusive writer
        {"r", "r", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},  // a reader that denies writing
        {"r", "r", GENERIC_READ, FILE_SHARE_READ, true},                       // readers together
        {"w", "rw", GENERIC_READ, FILE_SHARE_READ, false},                     // this open would deny the writer
        {"rw", "rw", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "holder " << c.holderAccess << "/" << c.holderShare);
        Holder holder(kFile, c.holderAccess, c.holderShare);
        ASSERT_EQ(holder.answer(), "held");
        SetLastError(0);
        Handle h(open(kFile, c.access, c.share, OPEN_EXISTING));
        EXPECT_EQ(h.valid(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        }
    }
}

TEST_F(ShareAcrossProcesses, TheHolderSeesThisProcessesClaimToo)
{
    Handle mine(open(kFile, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(mine.valid());
    Holder writer(kFile, "w", "rw");
    EXPECT_EQ(writer.answer(), "error 32");
    Holder reader(kFile, "r", "rw");
    EXPECT_EQ(reader.answer(), "held");
}

TEST_F(ShareAcrossProcesses, DeleteAndMoveFailWhileAnotherProcessHoldsTheFile)
{
    {
        Holder holder(kFile, "r", "rw");
        ASSERT_EQ(holder.answer(), "held");
        SetLastError(0);
        EXPECT_FALSE(DeleteFileA(kFile));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(MoveFileA(kFile, "C:\\Data\\capture.dvf"));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(exists(kFile));
    }
    {
        Holder holder(kFile, "r", "rwd");
        ASSERT_EQ(holder.answer(), "held");
        EXPECT_TRUE(MoveFileA(kFile, "C:\\Data\\capture.dvf"));
        EXPECT_TRUE(DeleteFileA("C:\\Data\\capture.dvf"));
    }
}

TEST_F(ShareAcrossProcesses, TheClaimEndsWithTheHolderEvenWhenItDies)
{
    Holder holder(kFile, "rw", "-");
    ASSERT_EQ(holder.answer(), "held");
    EXPECT_FALSE(DeleteFileA(kFile));
    holder.kill();
    Handle h(open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING));
    EXPECT_TRUE(h.valid());
    h.reset();
    EXPECT_TRUE(DeleteFileA(kFile));
}

}  // namespace
