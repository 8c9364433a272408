// Renders of the timeline engine for the tests: clips of software-codec pictures in either
// standard, an engine whose frame reports go to the test's window, the segment file's records and
// the pictures FFmpeg decodes from them.
#pragma once

#include "RenderPipeline.h"

#include "DvAudio.h"
#include "avi_fixture.h"
#include "board_stub.h"
#include "dvoracle.h"
#include "testroot.h"

#include <qmcmzdv.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace rendertest {

using Bytes = std::vector<uint8_t>;
using avitest::Yuy2Header;

inline Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The picture of a source frame: a smooth slope across and down whose level tells the file and
// the frame (it survives the codec's rounding well).
inline std::vector<uint8_t> SourcePicture(int lines, int file, int frame)
{
    std::vector<uint8_t> p(size_t(lines) * 1440);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < 720; ++x) {
            uint8_t* q = &p[(size_t(y) * 720 + size_t(x)) * 2];
            q[0] = uint8_t(30 + 60 * file + frame % 20 + x * 40 / 720 + y * 20 / lines);
            q[1] = uint8_t(x % 2 ? 120 + 10 * file : 136 - 10 * file);
        }
    return p;
}

inline Bytes EncodePicture(int lines, const std::vector<uint8_t>& picture)
{
    const BITMAPINFOHEADER h = Yuy2Header(lines);
    Bytes frame(lines == 576 ? 144000 : 120000);
    if (!SoftCodecEncodeDV(&h, picture.data(), frame.data()))
        frame.clear();
    return frame;
}

inline double LumaPsnr(const dvaudiotest::Luma& a, const std::vector<int>& b, int x0 = 0, int x1 = 720)
{
    double sum = 0;
    size_t n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = x0; x < x1; ++x) {
            const double d = a.At(x, y) - b[size_t(y) * 720 + size_t(x)];
            sum += d * d;
            ++n;
        }
    if (n == 0 || a.width != 720)
        return 0;
    const double mse = sum / double(n);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// WM_COMMAND identifiers and values a window got, in order, with a hook after each.
class ReportWindow {
public:
    ReportWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "RenderTestReports";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "RenderTestReports", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ReportWindow() { DestroyWindow(hwnd); }
    std::vector<LPARAM> reports;  // values of the frame reports
    std::function<void(LPARAM)> onReport;
    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_COMMAND && LOWORD(wp) == ID_MEDIA_FRAME_SHOWN)
            if (auto* self = reinterpret_cast<ReportWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA))) {
                self->reports.push_back(lp);
                if (self->onReport)
                    self->onReport(lp);
                return 0;
            }
        return DefWindowProcA(h, msg, wp, lp);
    }
};

// The engine with its reports sent to the test's window and its processor count chosen.
class RenderEngine : public CMltAvi {
public:
    HWND MainWindow() const override { return window ? window->hwnd : nullptr; }
    void SetDual(BOOL b) { m_bDual = b; }
    ReportWindow* window = nullptr;
};

// A segment file as records: the frames, after checking every header and the padding.
inline std::vector<Bytes> SegmentFrames(const Bytes& file, DWORD frameBytes, size_t frames)
{
    std::vector<Bytes> out;
    EXPECT_EQ(file.size() % 65536, 0u);
    EXPECT_GE(file.size(), frames * (frameBytes + 8));
    EXPECT_LT(file.size(), frames * (frameBytes + 8) + 65536);
    for (size_t k = 0; k < frames && (k + 1) * (frameBytes + 8) <= file.size(); ++k) {
        const uint8_t* r = file.data() + k * (frameBytes + 8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 4), "00db") << k;
        EXPECT_EQ(uint32_t(r[4] | r[5] << 8 | r[6] << 16 | uint32_t(r[7]) << 24), frameBytes) << k;
        out.emplace_back(r + 8, r + 8 + frameBytes);
    }
    return out;
}

class RenderTest : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.driveC() + "/Windows/Temp");
        std::filesystem::create_directories(root.driveC() + "/clips");
        CAVIThread::s_pTempDrives = nullptr;
        InitializeCriticalSection(&MediaStopLock);
        UseStandard(true);
    }
    void TearDown() override
    {
        engine.reset();
        CMltAvi::SetWideEditMode(FALSE);
        CMltAvi::SetStillFieldMode(0);
        CAVIThread::s_pTempDrives = nullptr;
        ResetDvAudioData();
        DeleteCriticalSection(&MediaStopLock);
    }

    // A fresh engine for the standard (the standard is read as an engine is made).
    void UseStandard(bool pal)
    {
        engine.reset();
        enginetest::SetBoardAdjustments(pal ? 1 : 0, 0);
        enginetest::SetBoardAdjustment(5, 1);  // the software codec
        ResetDvAudioData();
        ReadDvAudioAdjustments();
        CAVIThread::SetAudioRateCode(48000);
        engine = std::make_unique<RenderEngine>();
        engine->window = &window;
        engine->SetDual(FALSE);
        engine->GetEffectDriver().LoadPlugins();
        lines = pal ? 576 : 480;
        frameBytes = pal ? 144000 : 120000;
    }

    std::string linux(const std::string& winPath) const { return root.onDriveC(winPath); }

    // "C:\clips\<name>" of that many frames of SourcePicture(file, frame).
    std::string WriteClip(const std::string& name, int file, int frames)
    {
        avitest::AviSpec spec;
        spec.pal = lines == 576;
        spec.height = uint32_t(lines);
        for (int i = 0; i < frames; ++i)
            spec.chunks.push_back({"00dc", EncodePicture(lines, SourcePicture(lines, file, i))});
        const std::string path = "C:\\clips\\" + name;
        avitest::SaveFile(linux(path), avitest::BuildAvi(spec));
        return path;
    }
    Bytes SourceFrame(int file, int frame) const { return EncodePicture(lines, SourcePicture(lines, file, frame)); }

    CEffectParam* Effect(const char* name, DWORD value = 9) const
    {
        auto* p = new CEffectParam;
        p->Init(name, lines == 576, 10, 720, lines, 0, 0, 720, lines);
        BYTE* block = new BYTE[4];
        std::memcpy(block, &value, 4);
        p->SetData(block, 4);
        return p;
    }

    // The plug-in's command log since the last look.
    static std::string WipeCalls()
    {
        using Proc = const char*(WINAPI*)(BOOL);
        HMODULE h = GetModuleHandle("FxWipe.dll");
        FARPROC address = h ? GetProcAddress(h, "WipeCalls") : nullptr;
        Proc proc = nullptr;
        static_assert(sizeof proc == sizeof address);
        std::memcpy(&proc, &address, sizeof proc);
        return proc ? proc(TRUE) : "";
    }

    std::string SegmentPath(const CString* name) const { return name ? linux(std::string(*name)) : ""; }

    ReportWindow window;
    std::unique_ptr<RenderEngine> engine;
    int lines = 576;
    DWORD frameBytes = 144000;
};

}  // namespace rendertest
