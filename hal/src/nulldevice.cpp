// The null device: what CreateDeviceObject hands out when no usable board is there. It tells the
// user once per Initialize, shows a flat gray picture (with "SafeMode" when asked) and answers
// every playback request with "nothing done".
#include "devices.h"
#include "resource.h"
#include "volx.h"

#include <cstring>
#include <new>

namespace hal {
namespace {

constexpr int kWidth = 720, kLines = 480;
// Two bytes per YUY2 pixel: 720 * 480 * 2 = 691200.
constexpr size_t kPictureBytes = size_t(kWidth) * kLines * 2;

// Class-wide: one set for every null device of the process.
struct NullClass {
    int resources = 0;
    HFONT font = nullptr;
    // Allocated by PaintYuy2 at the first painting and shared by the null devices; the last
    // ReleaseClass deletes it.
    uint8_t* rgb = nullptr;
    // The first valid window given to Initialize. It owns the message box, and Update leaves it
    // unpainted.
    HWND messageOwner = nullptr;
    HWND enabledWindow = nullptr;
    int enabledCount = 0;
    int32_t safeMode = 0;
};
NullClass g_null;

void AcquireClass()
{
    if (g_null.resources++ == 0)
        g_null.font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, nullptr);
}

void ReleaseClass()
{
    // The first test keeps the count from going below 0; the second lets just the last holder
    // through to the freeing.
    if (g_null.resources <= 0 || --g_null.resources > 0)
        return;
    delete[] g_null.rgb;
    g_null.rgb = nullptr;
    if (g_null.font)
        DeleteObject(g_null.font);
    g_null.font = nullptr;
}

class NullDevice final : public IHal, public IHalAudio
{
public:
    NullDevice() { AcquireClass(); }
    ~NullDevice() override
    {
        delete[] gray_;
        ReleaseClass();
    }

    // The two bases lie at different addresses in the object, so each id needs its own cast before
    // the type is lost in void*. The caller must cast back to exactly that interface.
    void* GetInterface(int32_t id) override
    {
        // The play module asks for the audio interface with id 3, as of every device.
        switch (id) {
        case kHalInterfaceHal:
        case kHalInterfaceHalAlias: return static_cast<IHal*>(this);
        case kHalInterfaceAudio:
        case kHalInterfaceAudioAlias: return static_cast<IHalAudio*>(this);
        default: return nullptr;
        }
    }

    int32_t Initialize(HWND window, int32_t, uint32_t) override
    {
        if (!Ready())
            return 0;
        if (!g_null.messageOwner && IsWindow(window))
            g_null.messageOwner = window;
        // Comes after the owner is chosen, so that the box belongs to that window; the call
        // returns when the user has closed the box.
        ShowMessage();
        return 1;
    }

    int32_t Enable(HWND window, int32_t on) override
    {
        if (!Ready())
            return 0;
        // Brought to 0 or 1 so that any nonzero request compares equal to an enabled_ of 1.
        const int32_t want = on ? 1 : 0;
        // Without a change the answer tells whether some null device is on, not this one: with A
        // on, switching off B, which is already off, gives 1.
        if (want == enabled_)
            return g_null.enabledCount > 0 ? 1 : 0;
        if (want) {
            window_ = window;
            // Made now because PaintGray paints nothing until the buffer exists.
            Gray();
            enabled_ = 1;
            g_null.enabledWindow = window;
            ++g_null.enabledCount;
            return 1;
        }
        PaintGray(window_, true);
        enabled_ = 0;
        g_null.enabledWindow = nullptr;
        --g_null.enabledCount;
        return 0;
    }

    int32_t Update(int32_t) override
    {
        if (!Ready())
            return 0;
        PaintGray(window_, true);
        // The text is drawn after the picture so that it lies on top, and under the same window
        // conditions as the painting before it.
        if (g_null.safeMode && gray_ && IsWindow(window_) && window_ != g_null.messageOwner) {
            if (HDC dc = GetDC(window_)) {
                IntersectClipRect(dc, rect_.left, rect_.top, rect_.right, rect_.bottom);
                HGDIOBJ old = g_null.font ? SelectObject(dc, g_null.font) : nullptr;
                TextOutA(dc, rect_.left, rect_.top, "SafeMode", 8);
                // The shared font must not stay selected in a device context, as ReleaseClass
                // deletes it later.
                if (old)
                    SelectObject(dc, old);
                ReleaseDC(window_, dc);
            }
        }
        return 1;
    }

    int32_t Release() override
    {
        if (!Ready())
            return 0;
        // Needs an object made with new, as CreateNullDevice does; the caller must not touch the
        // pointer afterwards.
        delete this;
        return 1;
    }

    int32_t Delete() override
    {
        if (Ready())
            delete this;
        return 0;
    }

    int32_t SetWindow(HWND window, const RECT* rect) override
    {
        if (!Ready())
            return 0;
        window_ = window;
        // A null rectangle keeps the one set before, which starts out empty.
        if (rect)
            rect_ = *rect;
        return 1;
    }

    int32_t Paint() override
    {
        if (!Ready())
            return 0;
        Gray();
        // Without the window check the message owner's window is painted too, unlike in Update.
        return PaintGray(window_, false) ? 1 : 0;
    }

    int32_t Play(int32_t, int32_t, int32_t) override { return 0; }
    int32_t Stop() override { return 0; }
    int32_t Resume() override { return 0; }
    int32_t Mute(int32_t) override { return Ready() ? 1 : 0; }
    int32_t GetBufferLevel() override { return 0; }
    int32_t IsPrintToTape() override { return 0; }
    int32_t GetPlayedFrames() override { return 0; }
    // Next, current and blank are one and the same buffer. Whatever the client writes into it is
    // what the following paintings show, and it is not filled gray again.
    void* GetNextFrameBuffer() override { return Ready() ? Gray() : nullptr; }
    void* GetCurrentFrameBuffer() override { return Ready() ? Gray() : nullptr; }
    void* GetBlankFrameBuffer() override { return Gray(); }
    int32_t WriteAudio(const int16_t*, int32_t, int32_t, int32_t) override { return 0; }
    int32_t ShowStatus(int32_t on) override
    {
        // Class-wide, so one device's call switches the text for every null device in the process.
        g_null.safeMode = on;
        return 1;
    }
    int32_t GetVideoStandard() override { return 0; }
    int32_t IsVideoOutputOn() override { return 0; }
    int32_t GetOutputPosition() override { return 0; }
    int32_t GetPauseField() override { return 0; }
    const HalBoardInfo* GetBoardInfo() override { return BoardInfoOf(g_boardKind); }
    int32_t SetLeadFrames(int32_t) override { return 0; }
    int32_t GetBuffers(void** picture, void** second) override
    {
        if (picture)
            *picture = GetNextFrameBuffer();
        if (second)
            *second = nullptr;
        // The answer is 0 even when the picture pointer was filled in.
        return 0;
    }
    int32_t GetAudioMode() override { return 0; }

    // IHalAudio: nothing is played.
    int32_t FeedAudio(HalAudioReader) override { return 1; }
    int32_t PrimeAudio(void*, int32_t, int32_t) override { return 1; }
    int32_t StartAudio(void*, int32_t, HalAudioReader) override { return 1; }
    int32_t CueAudio(void*, int32_t, HalAudioReader) override { return 1; }
    // The forms with HalAudioReader2 answer 0 where those with HalAudioReader answer 1; none of
    // them calls its reader.
    int32_t FeedAudio2(HalAudioReader2, int32_t) override { return 0; }
    int32_t StartAudio2(void*, int32_t, HalAudioReader2, int32_t) override { return 0; }
    int32_t CueAudio2(void*, int32_t, HalAudioReader2, int32_t) override { return 0; }
    int32_t SetVolume(int32_t) override { return 0; }
    int32_t SetAudioRange(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }

private:
    // Looks at the class-wide count, not at this object; each living device holds one resource
    // through its constructor.
    static bool Ready() { return g_null.resources > 0; }

    uint8_t* Gray()
    {
        if (!gray_) {
            gray_ = new uint8_t[kPictureBytes];
            // With 0x80 in luma and chroma alike, ConvertYuy2ToRgb subtracts 128 from U and V,
            // gets 0 for all color terms and yields 128, 128, 128: mid-gray.
            std::memset(gray_, 0x80, kPictureBytes);
        }
        return gray_;
    }

    // The gray picture stretched into the rectangle; with checkWindow, not into the message
    // owner's window nor into what is no window.
    bool PaintGray(HWND window, bool checkWindow)
    {
        if (!gray_)
            return false;
        if (checkWindow && (window == g_null.messageOwner || !IsWindow(window)))
            return false;
        return PaintYuy2(window, rect_, gray_, kWidth, kLines, g_null.rgb);
    }

    static void ShowMessage()
    {
        char format[2048] = {}, text[2304] = {};
        if (g_boardKind < 0) {
            LoadStringA(g_module, IDS_NOT_INSTALLED, text, sizeof text);
        } else {
            LoadStringA(g_module, IDS_MAY_NOT_WORK, format, sizeof format);
            // The loaded string serves as the format and must take exactly one string argument.
            // The text buffer is 256 bytes longer than the format's, and a longer result is cut
            // off.
            std::snprintf(text, sizeof text, format, BoardInfoOf(g_boardKind)->displayName);
        }
        MessageBoxA(g_null.messageOwner, text, "Sarvico DV Hardware", MB_ICONERROR | MB_SYSTEMMODAL);
    }

    uint8_t* gray_ = nullptr;
    HWND window_ = nullptr;
    RECT rect_{};
    int32_t enabled_ = 0;
};

}  // namespace

IHal* CreateNullDevice()
{
    // Gives null when the object cannot be allocated, so the caller has to test for it.
    return new (std::nothrow) NullDevice();
}

}  // namespace hal
