// What the export tests share: the driver's callback window and synchronised recording as the
// test answers them (callback_stub.cpp), and a timeline of clips with 48 kHz DV audio whose
// pictures carry marks, with the audio the export should hand out.
#pragma once

#include "ExportHost.h"

#include "DvAudio.h"
#include "media_board_stub.h"
#include "mltavi_fixture.h"

#include <string>
#include <vector>

namespace exporttest {

// What GetCallbackWindowHandle and KvtIsSyncRec answer; SetCallbackWindowHandle sets the first.
extern HWND g_callbackWindow;
extern BOOL g_syncRec;

const HWND kMainWindow = reinterpret_cast<HWND>(uintptr_t(0x4321));

class ExportTimelineTest : public mltavitest::MltAviTest {
protected:
    // clips clips of `frames` frames each, PAL, the main window registered.
    void MakeTimeline(int clips, int frames)
    {
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        CAVIThread::SetAudioRateCode(48000);
        enginetest::ResetBoardCalls();
        enginetest::SetDriverState(0);
        g_syncRec = FALSE;
        g_callbackWindow = kMainWindow;
        ::SetCurrentDirectoryA("C:\\clips");
        for (int f = 0; f < clips; ++f) {
            const std::string path = WriteDvAudioAvi("c" + std::to_string(f) + ".avi", f, frames);
            ASSERT_TRUE(engine.AddClip(path.c_str(), 0, frames - 1, FALSE));
        }
        source.pEngine = &engine;
        source.hMainWnd = kMainWindow;
        source.bPal = TRUE;
    }
    void TearDown() override
    {
        engine.SetState(0);
        engine.SetMediaMode(0);
        CMltAvi::SetStillFieldMode(0);
        ResetDvAudioData();
        MltAviTest::TearDown();
    }
    // What the timeline plays, frame by frame, as the export asks for it.
    std::vector<int16_t> TimelineAudio()
    {
        engine.PrepareOutput(2);
        std::vector<int16_t> all, pairs(4000 * 2);
        for (LONG f = 0; f < engine.GetFrameCount(); ++f) {
            int n = engine.GetAudioAtFrame(f, reinterpret_cast<BYTE*>(pairs.data()));
            all.insert(all.end(), pairs.begin(), pairs.begin() + size_t(n) * 2);
        }
        engine.PrepareOutput(0);
        return all;
    }

    CMltAvi engine;
    ExportSource source;
};

}  // namespace exporttest
