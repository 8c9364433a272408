// A source AVI for the copy timings, as the capture writer makes it: PAL frames with a 48 kHz
// tone in their audio blocks, one audio chunk a second.
#pragma once

#include "AVIThread.h"

#include <cstring>
#include <string>
#include <vector>

namespace benchsource {

constexpr DWORD kFrame = 144000;

class SourceWriter : public CAVIThread {
public:
    bool Write(const std::string& name, int frames)
    {
        m_strFileName = name.c_str();
        if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate))
            return false;
        m_bAviOpen = TRUE;
        BuildAviHeader();
        if (!WriteAviHeader() || !BeginCaptureFile(2048, -1, NULL))
            return false;
        std::vector<BYTE> frame(kFrame, 0);
        std::vector<int16_t> pcm(1920 * 2);
        for (int f = 0; f < frames; ++f) {
            for (int i = 0; i < 1920; ++i)
                pcm[2 * i] = pcm[2 * i + 1] = int16_t((f * 1920 + i) * 37);
            std::memset(frame.data(), 0x80 + (f & 0x3F), kFrame);
            EncodeDvAudio(f, frame.data(), pcm.data(), 1920, 48000);
            if (!WriteCaptureFrame(frame.data()) || !WriteCaptureAudio(frame.data()))
                return false;
        }
        if (!FlushPendingAudio() || !WriteAudioChunk())
            return false;
        m_nFrameCount = frames;
        FinishCapture();
        return true;
    }
};

}  // namespace benchsource
