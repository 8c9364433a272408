// The media thread over the library and the test's board: a capture file begun with the board
// (begun only, or begun and started) is stopped by Stop, which leaves the driver idle, and the
// shared state block lies where the library's common memory puts it.
#include "AVIThread.h"
#include "SharedStateBlock.h"

#include "avtest.h"

#include <filesystem>

namespace {

class MediaOnBoard : public avtest::AvTest {
protected:
    MediaOnBoard() { ownedClock = true; }
    void SetUp() override { InitializeCriticalSection(&MediaStopLock); }
    void TearDown() override
    {
        AvTest::TearDown();
        DeleteCriticalSection(&MediaStopLock);
    }
};

// The writer begun as the capture jobs begin it.
class BoardWriter : public CAVIThread {
public:
    BOOL begin(int nStartMode)
    {
        m_strFileName = "C:\\board.avi";
        if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate))
            return FALSE;
        m_bAviOpen = TRUE;
        BuildAviHeader();
        return WriteAviHeader() && BeginCaptureFile(2048, nStartMode, nullptr);
    }
};

TEST_F(MediaOnBoard, StopEndsTheBoardsCaptureFromEitherState)
{
    Open({true});
    std::filesystem::create_directories(root.driveC());
    ASSERT_TRUE(KvtSetInputChannel(16));
    const struct {
        int startMode;
        DWORD running;
    } cases[] = {{0, KVT_STATE_CAPTURE_BEGUN}, {1, 2}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.startMode);
        BoardWriter writer;
        ASSERT_TRUE(writer.begin(c.startMode));
        EXPECT_EQ(writer.GetState(), CAVIThread::stateCapturing);
        EXPECT_EQ(KvtGetDriverState(), c.running);
        writer.Stop();
        EXPECT_EQ(writer.GetState(), CAVIThread::stateStopped);
        EXPECT_EQ(KvtGetDriverState(), static_cast<DWORD>(KVT_STATE_IDLE));
        writer.FinishCapture();
        EXPECT_FALSE(std::filesystem::exists(root.driveC() + "/board.avi"));  // nothing captured
    }
}

TEST_F(MediaOnBoard, TheSharedStateBlockStartsAtByteEightOfTheCommonMemory)
{
    Open({true});
    BYTE* common = static_cast<BYTE*>(KvtGetCommonMem());
    ASSERT_NE(common, nullptr);
    SharedStateBlock* block = CAVIThread::GetSharedState();
    EXPECT_EQ(reinterpret_cast<BYTE*>(block), common + 8);
    sharedstate::SetBusy(block, true);
    DWORD word;
    std::memcpy(&word, common + 5112, 4);
    EXPECT_EQ(word, 1u);
    sharedstate::SetBusy(block, false);
    std::memcpy(&word, common + 5112, 4);
    EXPECT_EQ(word, 0u);
}

}  // namespace
