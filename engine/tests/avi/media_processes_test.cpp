// The busy word between programs: a capture job in one program sets the shared state block's
// busy word for its whole run, and another program sees it set and then cleared.
#include "peerprocess.h"

#include <kvtxkrnl/testboard.h>

#include <gtest/gtest.h>
#include <testroot.h>

namespace {

using drivertest::PeerProcess;

class MediaProcesses : public win32test::MachineRootTest {
protected:
    MediaProcesses() { root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n"); }
    ~MediaProcesses() override { kvtxkrnl::KillDaemon(); }
};

TEST_F(MediaProcesses, AnotherProgramSeesTheBusyWordOfACaptureJob)
{
    PeerProcess capturing("engine_media_peer");
    PeerProcess other("engine_media_peer");
    EXPECT_EQ(PeerProcess::Field(other.Ask("busy"), "busy"), 0);
    ASSERT_EQ(PeerProcess::Field(capturing.Ask("start"), "started"), 1);
    // The job sets the word on its own thread; the other program waits to see it.
    long long seen = 0;
    for (int i = 0; i < 2000 && seen != 1; ++i)
        seen = PeerProcess::Field(other.Ask("busy"), "busy");
    EXPECT_EQ(seen, 1);
    ASSERT_EQ(PeerProcess::Field(capturing.Ask("release"), "done"), 1);
    EXPECT_EQ(PeerProcess::Field(other.Ask("busy"), "busy"), 0);
    EXPECT_EQ(PeerProcess::Field(capturing.Ask("busy"), "busy"), 0);
    capturing.Exit();
    other.Exit();
}

}  // namespace
