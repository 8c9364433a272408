// Share modes between processes: another process holds a file open while this one opens,
// deletes and moves it; when the holder dies its claim goes with it.
#include "filetest.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using filetest::FilesTest;
using filetest::Handle;

namespace {

// win32_share_holder running in a child process, holding a file until it is told to let go.
class Holder {
public:
    Holder(const std::string& path, const char* access, const char* share)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            std::string program = win32test::TestProgramFolder() + "/win32_share_holder";
            ::execl(program.c_str(), program.c_str(), path.c_str(), access, share, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        stdin_ = toChild[1];
        char buf[64] = {};
        size_t got = 0;
        while (got < sizeof buf - 1) {
            ssize_t n = ::read(fromChild[0], buf + got, 1);
            if (n <= 0 || buf[got] == '\n')
                break;
            got += static_cast<size_t>(n);
        }
        ::close(fromChild[0]);
        answer_ = std::string(buf, got);
    }
    ~Holder() { release(); }

    // "held", or "error <code>" when the holder could not open the file.
    const std::string& answer() const { return answer_; }

    // Lets the holder close the file and end, and waits for it.
    void release()
    {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
        reap();
    }
    // Ends the holder without letting it close anything.
    void kill()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        release();
    }

private:
    void reap()
    {
        if (pid_ > 0) {
            int status;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    int stdin_ = -1;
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
