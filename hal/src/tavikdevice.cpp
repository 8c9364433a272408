// The device of the Tavik family: the board plays DV frames from the driver's ring of 32; the
// device keeps a ring of 32 pictures beside it, packs each frame's audio into its DV frame, and
// paints the still picture into the client's window while the output is off.
#include "devices.h"
#include "realtime.h"
#include "volx.h"

#include <hal/audiofeed.h>
#include <hal/deck.h>
#include <hal/dvaudio.h>
#include <hal/picture.h>

#include <SharedStateBlock.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace hal {
namespace {

// Everything here hangs on frame numbers: the board's counter tells which frame is on output,
// writePos is the next frame to hand out, and the number modulo 32 picks the picture slot.
// GetNextFrameBuffer or GetBuffers gives the client a frame to fill, the audio calls pack sound
// into DV frames by the same numbering, and Update passes writePos on to the board. A preview
// thread copies the current picture into the overlay. Devices share one TavikClass, counted by its
// resources. Locks are taken in the order output, state, overlay, and must be re-entrant, since
// locked methods call one another.
constexpr int kRing = 32;
constexpr int kWidth = kPictureWidth;

// Class-wide: one set for every device of the process.
struct TavikClass : RealtimeClass {
    // DV frame size in bytes, 120000 for NTSC and 144000 for PAL; SetUp sets it together with the
    // line count.
    size_t frameBytes = 120000;
    // The 32 pictures in one block, two bytes per pixel. The preview thread reads it without a
    // lock, so it may be deleted only after StopPreview.
    uint8_t* ring = nullptr;
    int32_t appliedRate = 48000, appliedAspect = 0;
    COLORREF key = 0x001000;
    HBRUSH keyBrush = nullptr;
    // The overlay: on while the surface address is non-null.
    void* surface = nullptr;
    LONG surfacePitch = 0;
    int32_t overlayType = -1;
    // The destination is in screen coordinates and doubles as the record of where the overlay was
    // last put; SetWindow and PictureMoved compare against it.
    RECT source{}, destination{};
    HWND overlayWindow = nullptr;
    // Index 0 to 3 into the bands of PlaceOverlay, passed to CopyPicture by the preview thread. It
    // keeps its old value when the window is narrower than the smallest band.
    int scaleCode = 0;
    // The preview thread; it takes no lock, the words below are its only contact.
    HANDLE preview = nullptr;
    // 1 while a preview thread works; the thread swaps it in on entry, so that a second thread
    // finds it set and leaves.
    LONG running = 0;
    // quit asks the thread to end, kick asks for one copy even though the counter has not moved.
    // The thread clears both when it starts or gives up, which lets a starter wait on either of
    // them as a sign of life.
    LONG quit = 0, kick = 0;
    uint8_t* dvmill = nullptr;
    std::unique_ptr<DeckControl> deck;
    // Sized for the larger PAL frame; copies take only frameBytes of it.
    uint8_t blankDv[144000] = {};
};
TavikClass* g_tavik = nullptr;

// Creates the shared state on first use. The device constructor makes the first call with the
// output and state locks held, so two devices cannot both create it.
TavikClass& C()
{
    if (!g_tavik)
        g_tavik = new TavikClass();
    return *g_tavik;
}


// Nonzero while a print to tape is armed. The word lies in the common block and decides which ring
// the client fills: DV frames when it is set, pictures when it is not.
int32_t PrintToTapeArmed()
{
    return Word(C().common->block.realtimePlaying).load(std::memory_order_relaxed);
}

// The code here relies on four answers: 18 is running, 17 is where a stop leads, 0 is where ending
// the playback leads, and 19 is stopped in the same way as 18.
uint32_t State()
{
    return g_kvt.KvtGetDriverState();
}

// The number of the frame on output. It keeps growing past 32, so frame numbers are compared
// directly and reduced to a slot only when memory is addressed.
uint32_t Counter()
{
    return g_kvt.KvtGetPlaybackFrame();
}

uint8_t* DvFrame(int32_t n)
{
    return static_cast<uint8_t*>(g_kvt.KvtGetPlaybackFrameAddr(DWORD(n)));
}

// The unsigned cast keeps the slot in range for a negative number as well: 70 gives slot 6, and -1
// becomes 4294967295, which gives slot 31, the one before slot 0.
uint8_t* Picture(int32_t n)
{
    return C().ring + size_t(uint32_t(n) % kRing) * C().pictureBytes;
}

void CALLBACK ReleaseTimer(HWND, UINT, UINT_PTR, DWORD);
DWORD WINAPI PreviewThread(LPVOID);

// The words are plain LONG fields, so each access shared with the preview thread has to go through
// atomic_ref, here and in SetFlag.
LONG Flag(LONG& w)
{
    return std::atomic_ref<LONG>(w).load();
}
void SetFlag(LONG& w, LONG v)
{
    std::atomic_ref<LONG>(w).store(v);
}

bool OverlayOn()
{
    return C().surface != nullptr;
}

// While the busy word is set, overlays are neither made nor switched off, and Enable does not
// start the output.
bool BoardBusy()
{
    return Word(C().common->block.busy).load(std::memory_order_relaxed) != 0;
}

// The picture rectangle of a window in screen coordinates.
RECT ScreenRect(HWND window, const RECT& rect)
{
    POINT a{rect.left, rect.top}, b{rect.right, rect.bottom};
    ClientToScreen(window, &a);
    ClientToScreen(window, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Paints the overlay's colour key, which is what makes the overlay visible in that rectangle. Does
// nothing without a brush or with a window that is gone.
void FillKey(HWND window, const RECT& rect)
{
    TavikClass& c = C();
    if (!c.keyBrush || !IsWindow(window))
        return;
    if (HDC dc = GetDC(window)) {
        FillRect(dc, &rect, c.keyBrush);
        ReleaseDC(window, dc);
    }
}

// The first blue the screen shows as it is asked, read back from a bitmap like the screen; the
// overlay shows through it.
COLORREF ProbeKey()
{
    // Kept as the answer when no device context or bitmap can be had, or when each blue tried
    // reads back as black.
    COLORREF key = 0x001000;
    HDC screen = GetDC(nullptr);
    HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP bitmap = screen ? CreateCompatibleBitmap(screen, 10, 10) : nullptr;
    if (dc && bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT r{0, 0, 8, 8};
        // A COLORREF holds blue in its third byte, so the loop goes through blue 1 to 255 with red
        // and green at zero. Blues that the display rounds down to black are passed over, as black
        // would let the overlay through wherever the screen is dark.
        for (COLORREF v = 0x010000; v <= 0xFF0000; v += 0x010000) {
            HBRUSH brush = CreateSolidBrush(v);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            const COLORREF got = GetPixel(dc, 0, 0) & 0xFFFFFF;
            if (got != 0 && got != CLR_INVALID) {
                key = got == 0x100000 ? 0x0F0000 : got;
                break;
            }
        }
        // The bitmap has to leave the device context before it is deleted; GDI does not delete a
        // selected bitmap.
        SelectObject(dc, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
    if (screen)
        ReleaseDC(nullptr, screen);
    return key;
}

// The key in the display's format; false where the display cannot show it.
bool KeyForDisplay(const DDINFORMATION& info, COLORREF key, DWORD& value)
{
    // A COLORREF has red in the low byte while the display formats below have blue there, so the
    // channels are taken apart and put together again. Key 0x080000 is blue 8: at 32 bits it
    // becomes 0x000008, at 16 bits 8 >> 3 = 1.
    const DWORD r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
    switch (info.dwBitsPerPixel) {
    case 0: return false;
    // On a palette display the key is an index, so an entry of exactly the key's colour must
    // exist; otherwise no overlay can be keyed and the caller gives it up.
    case 8: {
        PALETTEENTRY entries[256]{};
        HDC screen = GetDC(nullptr);
        const UINT n = GetSystemPaletteEntries(screen, 0, 256, entries);
        if (screen)
            ReleaseDC(nullptr, screen);
        for (UINT i = 0; i < n; ++i)
            if (entries[i].peRed == r && entries[i].peGreen == g && entries[i].peBlue == b) {
                value = i;
                return true;
            }
        return false;
    }
    case 15:
    case 16:
        // The masks tell 5-5-5 from 5-6-5, since a display may report 16 bits for both. Other
        // masks leave the switch and end at the library's own key.
        if (info.dwRedMask == 0x7C00 && info.dwGreenMask == 0x03E0 && info.dwBlueMask == 0x001F) {
            value = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
            return true;
        }
        if (info.dwRedMask == 0xF800 && info.dwGreenMask == 0x07E0 && info.dwBlueMask == 0x001F) {
            value = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
            return true;
        }
        break;
    case 24:
    case 32: value = r << 16 | g << 8 | b; return true;
    default: break;
    }
    // Other formats: the key the overlay library names for them.
    value = info.dwKeyColor;
    return true;
}

// The overlay of the window, in the first type the library makes (state lock held).
bool CreateOverlay(HWND window)
{
    TavikClass& c = C();
    if (!c.ringBegun || BoardBusy() || !IsWindow(window) || !g_kvt.DDOpen)
        return false;
    Locked overlay(g_overlayLock);
    if (!g_kvt.DDOpen(0))
        return false;
    // From here on each failure has to undo what was opened before it: close alone before an
    // overlay exists, destroy and then close afterwards.
    DWORD able = 0;
    if (!g_kvt.DDCanOverlay(&able, 0) || !able) {
        g_kvt.DDClose(0);
        return false;
    }
    int32_t type = -1;
    // Types are tried in the order 0, 2, 1, and the first that succeeds is kept. Adjustment 2 has
    // to follow the choice, being 1 for type 2 and 0 for type 1; type 0 leaves it as it is.
    for (int32_t t : {0, 2, 1})
        if (g_kvt.DDCreateOverlay(window, kWidth, DWORD(c.lines), DWORD(t))) {
            if (t == 2)
                g_kvt.KvtSetAdjustment(2, 1);
            else if (t == 1)
                g_kvt.KvtSetAdjustment(2, 0);
            type = t;
            break;
        }
    if (type < 0) {
        g_kvt.DDClose(0);
        return false;
    }
    DDINFORMATION info{};
    DWORD key = 0;
    if (!g_kvt.DDGetInformation(&info, 0) || !KeyForDisplay(info, c.key, key) || !g_kvt.DDSetColorKey(key, key, 0) ||
        !info.lpSurface) {
        g_kvt.DDDestroyOverlay(0);
        g_kvt.DDClose(0);
        return false;
    }
    c.overlayType = type;
    // From this moment OverlayOn answers true and a running preview thread starts to copy, so it
    // is set only once the overlay has its colour key.
    c.surface = info.lpSurface;
    c.surfacePitch = info.lPitch;
    // Asks for a copy at once; with the output standing still the counter would not step and the
    // new surface would stay unfilled.
    SetFlag(c.kick, 1);
    c.overlayWindow = window;
    return true;
}

// Switches the overlay off (state lock held).
void SwitchOverlayOff()
{
    TavikClass& c = C();
    Locked overlay(g_overlayLock);
    // Needs ringBegun still set, so callers that also end the playback must call this before they
    // clear it, as TearDown and ReleaseTimer do.
    if (!c.ringBegun || BoardBusy() || !c.surface)
        return;
    g_kvt.DDDisableOverlay(&c.source, &c.destination, 0);
    g_kvt.DDDestroyOverlay(0);
    g_kvt.DDClose(0);
    c.surface = nullptr;
    c.overlayWindow = nullptr;
}

// Ends the preview thread and waits for it (it takes no lock).
void StopPreview()
{
    // May be called with any of the locks held, because the thread needs none of them to finish.
    // The handle is the mark of a started thread: while it is set, PlaceOverlay and WriteAudio
    // start no other, even if the thread has already returned.
    TavikClass& c = C();
    if (c.preview) {
        SetFlag(c.quit, 1);
        WaitForSingleObject(c.preview, INFINITE);
        CloseHandle(c.preview);
        c.preview = nullptr;
    }
    SetFlag(c.running, 0);
}

// Places the overlay of the window at the picture rectangle, its source reduced to the band of
// the picture's width (state lock held).
bool PlaceOverlay(HWND window, const RECT& rect, bool outputOn, bool packer)
{
    TavikClass& c = C();
    if (!c.ringBegun)
        return false;
    Locked overlay(g_overlayLock);
    // Stored before the surface is checked, so the destination changes even when the answer is
    // false.
    c.destination = ScreenRect(window, rect);
    const int w = std::min<int>(rect.right - rect.left, kWidth);
    const int h = std::min<int>(rect.bottom - rect.top, c.lines);
    c.source = RECT{0, 0, w, h};
    struct Band {
        int from, width, palLines, ntscLines;
    };
    // The widest band that fits is taken, and its height replaces the window's. A window 400 wide
    // gives w = 400, so code 0 and a source of 360 by 288 for PAL or 360 by 240 for NTSC; 200 wide
    // gives code 1 with 180 by 144 or 120. Below 45 the source stays w by h.
    static constexpr Band kBands[] = {{360, 360, 288, 240}, {180, 180, 144, 120}, {90, 90, 72, 60}, {45, 45, 36, 30}};
    for (int code = 0; code < 4; ++code)
        if (w >= kBands[code].from) {
            c.source = RECT{0, 0, kBands[code].width, c.pal ? kBands[code].palLines : kBands[code].ntscLines};
            c.scaleCode = code;
            break;
        }
    // Flag 4 halves the source's width and flag 2 its height, but not for a print to tape, where
    // the preview thread uses a scale of its own. With both flags a source of 360 by 288 becomes
    // 180 by 144.
    if (!PrintToTapeArmed()) {
        if (c.sizeFlags & 4)
            c.source.right -= (c.source.right - c.source.left) / 2;
        if (c.sizeFlags & 2)
            c.source.bottom -= (c.source.bottom - c.source.top) / 2;
    }
    if (!c.surface)
        return false;
    // The other types are first enabled one line lower, so the enable further down always changes
    // their destination.
    if (c.overlayType != 0) {
        RECT lower = c.destination;
        ++lower.top;
        ++lower.bottom;
        g_kvt.DDEnableOverlay(&c.source, &lower, 0);
    }
    if (outputOn)
        SetFlag(c.kick, 1);
    // The thread clears kick after its first pass, or at once if it has nothing to do, so the wait
    // below ends either way. With a working thread the overlay is thus switched on only after that
    // pass. Should CreateThread fail, the null handle ends the wait.
    if (!c.preview) {
        SetFlag(c.quit, 0);
        SetFlag(c.kick, 1);
        c.preview = CreateThread(nullptr, 0, PreviewThread, reinterpret_cast<LPVOID>(intptr_t(outputOn && packer)), 0,
                                 nullptr);
        while (c.preview && Flag(c.kick))
            Sleep(1);
    }
    if (!g_kvt.DDEnableOverlay(&c.source, &c.destination, 0))
        return false;
    // The key goes in after the overlay is enabled, so the window shows the overlay rather than a
    // bare patch of key colour.
    FillKey(window, rect);
    return true;
}

// Edges may touch the client area's edges; an empty or inverted rectangle does not count as
// inside.
bool WhollyInClient(HWND window, const RECT& rect)
{
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return false;
    return rect.left >= client.left && rect.top >= client.top && rect.right <= client.right &&
           rect.bottom <= client.bottom && rect.left < rect.right && rect.top < rect.bottom;
}

// Converts the picture the board outputs into the overlay surface, once per counter step. The
// argument tells whether the output is on with its audio packer.
DWORD WINAPI PreviewThread(LPVOID argument)
{
    TavikClass& c = *g_tavik;
    // The exchange tests and claims in one step, so two threads started close together cannot both
    // pass. The one that leaves still clears kick and quit, because its starter may be waiting on
    // them.
    if (std::atomic_ref<LONG>(c.running).exchange(1) != 0) {
        SetFlag(c.kick, 0);
        SetFlag(c.quit, 0);
        return 0;
    }
    // Without the output and its packer there is nothing to preview; the thread only reports
    // itself and ends.
    if (!argument) {
        SetFlag(c.kick, 0);
        SetFlag(c.quit, 0);
        SetFlag(c.running, 0);
        return 0;
    }
    SetFlag(c.quit, 0);
    // Below any counter value, so the first pass copies at once.
    int32_t last = -1;
    for (;;) {
        int32_t b = 0;
        for (;;) {
            if (Flag(c.quit)) {
                SetFlag(c.running, 0);
                return 0;
            }
            b = int32_t(Counter());
            // If the counter starts again below last, as it may after the playback is begun anew,
            // only kick gets a copy through; that copy also brings last down to the new count.
            if (b > last || Flag(c.kick))
                break;
            Sleep(1);
        }
        b = std::max(b, 0);
        // The stored pointer serves only as the sign that the overlay is on; the address to write
        // to is asked for afresh each time.
        void* surface = std::atomic_ref<void*>(c.surface).load();
        uint8_t* target = surface && g_kvt.DDGetSurfaceAddress ? static_cast<uint8_t*>(g_kvt.DDGetSurfaceAddress()) : nullptr;
        if (target)
            CopyPicture(target, int(c.surfacePitch), Picture(b), kWidth, c.lines,
                        PrintToTapeArmed() ? kScaleTopHalfLines : c.scaleCode, c.overlayType);
        else
            Sleep(1);
        // Cleared even when there was no surface to fill, so that PlaceOverlay does not wait
        // forever.
        SetFlag(c.kick, 0);
        last = b;
        if (Flag(c.quit))
            break;
    }
    SetFlag(c.running, 0);
    return 0;
}

class TavikDevice final : public RealtimeDevice
{
public:
    TavikDevice()
    {
        // Both locks are held over the whole set-up, as it creates and counts the shared state. If
        // it fails, the exception keeps the destructor from running, so the class is freed here.
        Locked output(g_outputLock), state(g_stateLock);
        if (!SetUp()) {
            FreeClassIfUnused(g_tavik);
            throw std::runtime_error("the board cannot be opened");
        }
        feed_.rate = 48000;
    }

    ~TavikDevice() override
    {
        Locked output(g_outputLock), state(g_stateLock);
        // The thread is stopped here for a device whose output is on; otherwise TearDown stops it
        // when the last device goes.
        if (Ready() && outputOn_)
            StopPreview();
        delete[] stillPicture_;
        delete[] stillDvFrame_;
        packer_.reset();
        TearDown();
        FreeClassIfUnused(g_tavik);
    }

    int32_t Enable(HWND window, int32_t on) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready())
            return 0;
        TavikClass& c = C();
        // Asking for the state the device is already in changes nothing and answers whether the
        // ring is begun.
        if ((on ? 1 : 0) == outputOn_)
            return c.ringBegun;
        if (on) {
            if (c.common->block.busy) {
                KillReleaseTimer(C());
                return c.ringBegun;
            }
            // A timer left by an earlier switch-off would otherwise take the board away while the
            // output is being switched on.
            KillReleaseTimer(C());
            // With another user on the board, waits up to 50 times 100 ms, 5 s in all, for the
            // released word to be set; after that it goes on regardless.
            if (c.common->useCount > 1)
                for (int i = 0; i < 50 && Word(c.common->boardReleased).load() == 0 && !c.ringBegun; ++i)
                    Sleep(100);
            Word(c.common->boardReleased).store(1);
            clientWindow_ = window;
            c.appliedRate = feed_.rate;
            c.appliedAspect = aspect_;
            bool output = true;
            if (!c.ringBegun) {
                const uint32_t s = State();
                // The board is already in a playback that this class did not begin, so it is left
                // alone and the output stays off.
                if (s == 17 || s == 18 || s == 19) {
                    output = false;
                } else {
                    Sleep(100);
                    c.ringBegun = g_kvt.KvtBeginPlayback() != 0;
                    if (c.ringBegun) {
                        StillBuffers();
                        // A playback just begun counts from 0, so the three positions start there
                        // as well.
                        c.writePos = c.runStart = c.audioPos = 0;
                    } else {
                        output = false;
                    }
                }
            }
            if (output) {
                // 0 marks the board as held by this process; ReleaseTimer gives it back only while
                // the word is 0.
                Word(c.common->boardReleased).store(0);
                feed_.cacheBlock = -1;
                feed_.speed = 1;
                feed_.volume = 4096;
                feed_.audioFrame = 0;
                feed_.source = nullptr;
                const bool m1 = (g_kvt.KvtGetAdjustment(8) & 0xFFFF) == 0;
                packer_ = std::make_unique<DvAudioPacker>(feed_.rate, c.pal, aspect_ != 0, m1, false);
                outputOn_ = 1;
                // The overlay is not placed here. The flag makes the next Update do it through
                // SetWindow, when a picture has been handed to the board.
                windowSetupPending_ = 1;
                // A count above zero makes ReleaseTimer drop its work, so one device going off
                // does not take the board from another.
                ++c.enabledCount;
                c.mode = kHalModeStill;
                int32_t p = 1;
                if (!PrintToTapeArmed()) {
                    // Both rings are filled with the still, except the DV slot of the frame on
                    // output, which must not change while it plays. With the counter at 70, slot 6
                    // is spared and writing goes on at frame 72.
                    const int32_t e = int32_t(Counter());
                    StillBuffers();
                    for (int32_t f = 0; f < kRing; ++f) {
                        std::memcpy(Picture(f), stillPicture_, c.pictureBytes);
                        if (f != e % kRing)
                            std::memcpy(DvFrame(f), stillDvFrame_, c.frameBytes);
                    }
                    if (State() != 18)
                        g_kvt.KvtStartPlayback();
                    p = e + 2;
                }
                c.writePos = p;
                g_kvt.KvtSetPlaybackFrame(DWORD(p));
                c.runStart = c.audioPos = p;
            }
            StopPreview();
            c.enabledWindow = window;
            return c.ringBegun;
        }
        // The still has to be taken before the packer is reset, since TakeStill uses the packer to
        // silence the frame it keeps.
        if (!PrintToTapeArmed() && c.ringBegun && (OverlayOn() || clientWindow_ == reinterpret_cast<HWND>(-1)))
            TakeStill(int32_t(Counter()));
        // Painted before the overlay goes, so the still picture is already in the window when the
        // overlay no longer covers it.
        StillPaint(clientWindow_);
        SwitchOverlayOff();
        StopPreview();
        outputOn_ = 0;
        --c.enabledCount;
        c.mode = kHalModeStill;
        c.enabledWindow = nullptr;
        packer_.reset();
        // The board is not given back at once: the timer fires after 50 ms, and an Enable in the
        // meantime kills it and keeps the playback going.
        if (c.timerWindow)
            SetTimer(c.timerWindow, kReleaseTimer, 50, ReleaseTimer);
        return c.ringBegun;
    }

    // Called once the client has filled its frame: hands the write position to the board, starts
    // the playback if needed and finishes a pending window set-up. With the output off it only
    // repaints the still picture where that is needed.
    int32_t Update(int32_t showStill) override
    {
        Locked state(g_stateLock);
        if (!Ready())
            return 0;
        TavikClass& c = C();
        if (!outputOn_) {
            if (feed_.cacheBlock == -1 ||
                (PictureMoved() && WhollyInClient(clientWindow_, pictureRect_) && clientWindow_ != c.enabledWindow))
                StillPaint(clientWindow_);
            return 1;
        }
        if (!c.ringBegun)
            return 1;
        if (showStill) {
            StillBuffers();
            if (PictureMoved() && clientWindow_ == c.enabledWindow)
                StillPaint(clientWindow_);
            if (State() != 18)
                g_kvt.KvtStartPlayback();
            if (PrintToTapeArmed()) {
                // The still DV frame into the ring, the still picture into the picture place
                // of the same frame.
                auto* dv = static_cast<uint8_t*>(GetNextFrameBuffer());
                std::memcpy(dv, stillDvFrame_, c.frameBytes);
                std::memcpy(Picture(c.writePos - 1), stillPicture_, c.pictureBytes);
            } else {
                // The order matters: GetNextFrameBuffer moves writePos on, so the other half of
                // the same frame is then at writePos - 1.
                std::memcpy(GetNextFrameBuffer(), stillPicture_, c.pictureBytes);
                std::memcpy(DvFrame(c.writePos - 1), stillDvFrame_, c.frameBytes);
            }
        }
        // Comes after the frame's contents are in place, since from here on the board may play up
        // to this position.
        g_kvt.KvtSetPlaybackFrame(DWORD(c.writePos));
        if (State() != 18 && !PrintToTapeArmed())
            g_kvt.KvtStartPlayback();
        if (windowSetupPending_) {
            if (!PrintToTapeArmed()) {
                SetWindow(clientWindow_, &pictureRect_);
            } else if (c.mode == kHalModePlaying) {
                SetWindow(clientWindow_, &pictureRect_);
                // The length runs from the start frame to the end of the range. The flag is
                // cleared below in this branch because SetWindow leaves it set while a print to
                // tape is armed.
                if (g_kvt.KvtSyncRecStart(DWORD(rangeOut_ - startFrame_))) {
                    // The board holds its frame until the deck records; a deck that never does
                    // (pulled out, no tape) has the recording called off, so that the output
                    // and the client go on.
                    const uint32_t d = Counter();
                    g_kvt.KvtSetPlaybackFrame(DWORD(c.writePos));
                    const DWORD begun = timeGetTime();
                    while (Counter() == d && int32_t(d) < c.writePos) {
                        // Unsigned subtraction keeps the elapsed time right when timeGetTime
                        // wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
                        if (timeGetTime() - begun >= DeckControl::kWaitMs) {
                            g_kvt.KvtSyncRecAbort();
                            break;
                        }
                        Sleep(10);
                    }
                }
                windowSetupPending_ = 0;
            }
        }
        if (c.statusOn)
            DrawStatus("%03d/%03d,x%-3d", kRing);
        return 1;
    }

    int32_t Release() override
    {
        {
            Locked output(g_outputLock), state(g_stateLock);
            if (!Ready())
                return 0;
            SwitchOverlayOff();
            C().mode = kHalModeStill;
        }
        // The inner block has ended and let its locks go; the destructor takes them itself. No
        // member may be touched after this.
        delete this;
        return 1;
    }

    int32_t SetWindow(HWND window, const RECT* rect) override
    {
        Locked state(g_stateLock);
        // The class's own timer window is refused as a place for the picture. A null rectangle
        // below means that the last one stays.
        if (!Ready() || (window && window == C().timerWindow))
            return 0;
        TavikClass& c = C();
        const RECT r = rect ? *rect : pictureRect_;
        // With the output off the place is only remembered, for the next paint or switch-on.
        if (!outputOn_) {
            pictureRect_ = r;
            clientWindow_ = window;
            return 1;
        }
        if (!OverlayOn()) {
            CreateOverlay(window);
            // An empty destination differs from a real picture rectangle in size and place, so a
            // newly made overlay always takes the placing branch below.
            c.destination = RECT{};
        }
        if (OverlayOn()) {
            auto take = [&] {
                clientWindow_ = window;
                pictureRect_ = r;
                c.overlayWindow = window;
            };
            const RECT screen = ScreenRect(window, r);
            const bool sameSize = screen.right - screen.left == c.destination.right - c.destination.left &&
                                  screen.bottom - screen.top == c.destination.bottom - c.destination.top;
            // A pure move keeps the overlay and places it again. A change of size, or the first
            // placing after a switch-on, takes the other branch and makes the overlay anew. If
            // neither size nor place has changed, the overlay is not touched.
            if (sameSize && !SameRect(screen, c.destination) && !windowSetupPending_) {
                PlaceOverlay(window, r, true, packer_ != nullptr);
                FillKey(clientWindow_, pictureRect_);
                take();
            } else if (!SameRect(screen, c.destination)) {
                SwitchOverlayOff();
                if (CreateOverlay(window) && PlaceOverlay(window, r, true, packer_ != nullptr))
                    take();
                else
                    SwitchOverlayOff();
            }
        }
        if (!OverlayOn()) {
            // Without an overlay the still picture is painted there.
            clientWindow_ = window;
            pictureRect_ = r;
        }
        if (!windowSetupPending_ && OverlayOn() && WhollyInClient(clientWindow_, pictureRect_))
            FillKey(clientWindow_, pictureRect_);
        if (!PrintToTapeArmed())
            windowSetupPending_ = 0;
        return 1;
    }

    int32_t Paint() override
    {
        Locked state(g_stateLock);
        if (!Ready() || !IsWindow(clientWindow_))
            return 0;
        StillBuffers();
        // Paints the stored still and not the frame on output; before a still was taken that is
        // the black one from StillBuffers.
        return PaintYuy2(clientWindow_, pictureRect_, stillPicture_, kWidth, C().lines, C().rgb) ? 1 : 0;
    }

    int32_t Play(int32_t a, int32_t b, int32_t start) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        TavikClass& c = C();
        if (c.preview)
            FillKey(clientWindow_, pictureRect_);
        // The frame on output cannot be changed any more, so a run starts one past the counter.
        c.writePos = c.runStart = c.audioPos = int32_t(Counter()) + 1;
        // Gives the board up to 1 s to leave state 0. A state that is neither 0 nor 17 to 19 gets
        // one fresh begin; if that does not help, the call fails before the range is touched.
        for (int i = 0; i < 10 && State() == 0; ++i)
            Sleep(100);
        uint32_t s = State();
        if (s != 0 && (s < 17 || s > 19)) {
            g_kvt.KvtEndPlayback();
            g_kvt.KvtBeginPlayback();
        }
        s = State();
        if (s < 17 || s > 19)
            return 0;
        if (PrintToTapeArmed()) {
            if (s == 18 || s == 19)
                g_kvt.KvtStopPlayback();
            c.deck->Prepare();
            // The synchronised recording takes the frame the board holds as its first: the run
            // begins there, so that the tape gets the run's frames and no frame before them.
            c.writePos = c.runStart = c.audioPos = int32_t(Counter());
        } else {
            g_kvt.KvtStopPlayback();
            g_kvt.KvtStartPlayback();
            bool running = false;
            // Waits at most 10 s for the board to run. The positions are read again only then, as
            // the counter may have moved during the stop and start.
            for (int i = 0; i < 100 && !(running = State() == 18); ++i)
                Sleep(100);
            if (running) {
                // The stop holds the output on its frame; the start alone does not let it go.
                g_kvt.KvtPausePlayback(0);
                c.writePos = c.runStart = c.audioPos = int32_t(Counter()) + 1;
            }
        }
        g_kvt.KvtSetPlaybackFrame(DWORD(c.writePos));
        // The range may come in either order; playing backwards with a = 200 and b = 100 still
        // gives in 100 and out 200.
        rangeIn_ = std::min(a, b);
        rangeOut_ = std::max(a, b);
        feed_.rangeIn = rangeIn_;
        feed_.rangeOut = rangeOut_;
        c.mode = kHalModePlaying;
        startFrame_ = start;
        c.playedCache = 0;
        // The overlay may have been lost or never made. SetWindow takes the state lock a second
        // time here.
        if (!PrintToTapeArmed() && !OverlayOn())
            SetWindow(clientWindow_, &pictureRect_);
        audioStartState_ = 0;
        return 1;
    }

    int32_t Stop() override
    {
        Locked state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        TavikClass& c = C();
        // Comes first, because it clears the armed word and restarts the playback; the position
        // and pause work below then run as for an ordinary stop.
        if (PrintToTapeArmed())
            FinishPrintToTape();
        int32_t p = c.writePos;
        if (c.mode == kHalModePlaying || clientWindow_ == reinterpret_cast<HWND>(-1)) {
            g_kvt.KvtPausePlayback(1);
            // Lets the pause take hold, about one PAL frame, before the counter is read as the
            // place where the output stopped.
            Sleep(40);
            p = int32_t(Counter()) + 1;
            g_kvt.KvtSetPlaybackFrame(DWORD(p));
            g_kvt.KvtPausePlayback(0);
            // The frame on output is included: a run from 101 stopped at counter 150 gives p = 151
            // and 50 frames, 101 to 150.
            c.playedCache = p - c.runStart;
        }
        EndRun(p);
        return 1;
    }

    // Takes a playing run back to still mode and speed 1, and starts the board if it is stopped.
    // Answers 0 when no run is playing.
    int32_t Resume() override
    {
        Locked state(g_stateLock);
        TavikClass& c = C();
        if (!Ready() || !c.ringBegun || c.mode != kHalModePlaying)
            return 0;
        c.mode = kHalModeStill;
        if (outputOn_ && c.preview)
            FillKey(clientWindow_, pictureRect_);
        feed_.speed = 1;
        if (State() == 17)
            g_kvt.KvtStartPlayback();
        return 1;
    }

    int32_t GetBufferLevel() override
    {
        Locked state(g_stateLock);
        TavikClass& c = C();
        if (!Ready() || !c.ringBegun)
            return 0;
        const int32_t counter = int32_t(Counter());
        // Outside a run the answer is at least 2, so an idle ring does not look empty.
        if (c.mode != kHalModePlaying)
            return std::max(2, c.writePos - counter);
        // Frames still ahead of the output, less a reserve of two: writePos 120 at counter 100
        // gives 18. The value goes negative when the client falls behind, as 101 at counter 100
        // gives -1.
        const int32_t level = c.writePos - counter - 2;
        // In a print to tape an empty ring is normal while the deck still records the tail, so
        // that gets an answer of its own.
        if (PrintToTapeArmed() && level <= 0)
            return g_kvt.KvtIsSyncRec() ? kHalLevelRecording : 0;
        return level;
    }

    int32_t IsPrintToTape() override
    {
        Locked state(g_stateLock);
        return Ready() ? PrintToTapeArmed() : 0;
    }

    void* GetNextFrameBuffer() override
    {
        Locked state(g_stateLock);
        if (!Ready())
            return nullptr;
        TavikClass& c = C();
        if (!outputOn_) {
            StillBuffers();
            return stillPicture_;
        }
        // Keeps the client from lapping the output. At counter 100 the last frame handed out is
        // 130, in slot 2; frame 132 would fall into slot 4, where frame 100 is playing. The wait
        // applies only while the board runs, since a standing counter would never end it. The
        // state lock is held meanwhile.
        while (State() == 18 && c.writePos > int32_t(Counter()) + 30)
            Sleep(1);
        // Moves on for each call, so the frame just handed out is always writePos - 1 for the code
        // that calls this.
        const int32_t n = c.writePos++;
        return PrintToTapeArmed() ? static_cast<void*>(DvFrame(n)) : static_cast<void*>(Picture(n));
    }

    void* GetCurrentFrameBuffer() override
    {
        Locked state(g_stateLock);
        if (!Ready())
            return nullptr;
        if (!outputOn_)
            return stillPicture_;
        TavikClass& c = C();
        // Drops the lead built up so far: the next frame is the one right after the output, and
        // the run and the audio start over there too.
        c.writePos = c.runStart = c.audioPos = int32_t(Counter()) + 1;
        return GetNextFrameBuffer();
    }

    void* GetBlankFrameBuffer() override
    {
        // The buffer is the still picture itself and not a copy, so what a client writes into it
        // is what the next still paint shows.
        StillBuffers();
        return stillPicture_;
    }

    // Packs count sample pairs into successive DV frames and answers how many pairs it used. The
    // rest stays with the caller when the audio position reaches writePos first.
    int32_t WriteAudio(const int16_t* samples, int32_t count, int32_t frameNumber, int32_t useBuffers) override
    {
        Locked output(g_outputLock), state(g_stateLock), overlay(g_overlayLock);
        if (!Ready() || !samples)
            return 0;
        TavikClass& c = C();
        if (!c.preview) {
            // A handshake: quit is raised, and the new thread clears it on each way through its
            // start, so the wait ends once the thread is up or has declined to run.
            SetFlag(c.quit, 1);
            c.preview = CreateThread(nullptr, 0, PreviewThread,
                                     reinterpret_cast<LPVOID>(intptr_t(outputOn_ && packer_ != nullptr)), 0, nullptr);
            while (c.preview && Flag(c.quit))
                Sleep(1);
        }
        int32_t used = 0;
        while (c.audioPos < c.writePos && count > 0) {
            uint8_t* target = nullptr;
            if (useBuffers) {
                void* picture = nullptr;
                void* dv = nullptr;
                // Each pass takes a new frame, so writePos moves along with audioPos and the loop
                // ends on count alone.
                GetBuffers(&picture, &dv);
                target = static_cast<uint8_t*>(dv);
            } else {
                target = DvFrame(c.audioPos + 1);
            }
            // The number of samples depends on the frame number, as NTSC frames do not all hold
            // the same amount. At 48000 in PAL, 4800 pairs are split into 1920, 1920 and 960.
            const int32_t n = std::min(count, SamplesPerFrame(uint32_t(frameNumber), feed_.rate, c.pal));
            if (packer_ && target) {
                // The blank frame's size is the standard's: an NTSC frame is not overrun.
                std::memcpy(target, c.blankDv, c.frameBytes);
                packer_->MarkAspect(target);
                packer_->PackAudio(target, uint32_t(c.audioPos), samples, n);
            }
            ++c.audioPos;
            // Counts are in stereo pairs but the pointer moves over single samples, so 1920 pairs
            // advance it by 3840.
            samples += 2 * n;
            ++frameNumber;
            count -= n;
            used += n;
        }
        return used;
    }

    // The low half of adjustment 1; SetUp reads the same value and takes 1 as PAL.
    int32_t GetVideoStandard() override { return Ready() ? int32_t(g_kvt.KvtGetAdjustment(1) & 0xFFFF) : 0; }
    int32_t IsVideoOutputOn() override { return 0; }
    int32_t GetOutputPosition() override
    {
        Locked state(g_stateLock);
        TavikClass& c = C();
        if (!Ready() || !c.ringBegun)
            return 0;
        // The room left for the client: at counter 100 and writePos 120 it is 10. It reaches 0 at
        // a lead of 30, the point beyond which GetNextFrameBuffer waits.
        return int32_t(Counter()) + kRing - c.writePos - 2;
    }
    int32_t GetPauseField() override
    {
        Locked state(g_stateLock);
        return Ready() ? int32_t(g_kvt.KvtGetAdjustment(7) & 0xFFFF) : 0;
    }
    const HalBoardInfo* GetBoardInfo() override { return BoardInfoOf(g_boardKind); }
    int32_t SetLeadFrames(int32_t n) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        TavikClass& c = C();
        const int32_t p = int32_t(Counter());
        // Cuts the lead to at most n frames past the output. With the counter at 100, writePos 120
        // and n = 5, the larger of 119 and 101 is 119, cut to 105.
        const int32_t w = std::min(std::max(c.writePos - 1, p + 1), p + n);
        c.writePos = w;
        g_kvt.KvtSetPlaybackFrame(DWORD(w));
        // The frames of the run before the cut, taken before runStart moves: a run from 90 cut at
        // 105 answers 15.
        const int32_t answer = w - c.runStart;
        c.runStart = c.audioPos = w;
        return answer;
    }
    int32_t GetBuffers(void** picture, void** dvFrame) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        void* p = nullptr;
        void* d = nullptr;
        if (Ready()) {
            if (PrintToTapeArmed()) {
                // GetNextFrameBuffer chooses by the same armed word which kind it returns, so the
                // branches must match it; the partner is then found at writePos - 1. With the
                // output off there is no partner and it stays null.
                d = GetNextFrameBuffer();
                p = outputOn_ ? Picture(C().writePos - 1) : nullptr;
            } else {
                p = GetNextFrameBuffer();
                d = outputOn_ ? DvFrame(C().writePos - 1) : nullptr;
            }
        }
        if (picture)
            *picture = p;
        if (dvFrame)
            *dvFrame = d;
        return 0;
    }
    int32_t GetAudioMode() override
    {
        if (!Ready())
            return 0;
        const uint32_t mode = g_kvt.KvtGetAdjustment(8);
        // Here the whole word is compared, so any value other than 0 and 64 gives 0, the same
        // answer as a device that is not ready.
        return mode == 0 ? 1 : mode == 64 ? 2 : 0;
    }

    // IHalAudio.
    int32_t FeedAudio(HalAudioReader reader) override
    {
        Locked output(g_outputLock);
        if (!Ready() || !outputOn_)
            return 0;
        TavikClass& c = C();
        if (packer_) {
            // Audio more than 30 frames behind would be packed into slots already used again, so
            // it skips ahead. With audioPos 100 and writePos 140 the jump is 9 and frames 109 to
            // 138 follow. audioFrame skips by the same amount, which keeps sound and picture
            // together.
            if (c.audioPos + 30 < c.writePos - 1) {
                const int32_t jump = (c.writePos - 31) - c.audioPos;
                c.audioPos += jump;
                feed_.audioFrame += jump;
            }
            // Stops one short of writePos: the last frame handed out may still be in the client's
            // hands.
            while (c.audioPos < c.writePos - 1) {
                feed_.audioFrame =
                    AudioFeed::Wrap(feed_, c.feed.Fill(feed_, c.audioPos, feed_.audioFrame, reader,
                                                             c.mute != 0, c.pal, *this));
                ++c.audioPos;
            }
        }
        Sleep(1);
        return 1;
    }
    int32_t CueAudio(void* source, int32_t frame, HalAudioReader reader) override
    {
        Locked output(g_outputLock);
        if (!Ready() || !outputOn_)
            return 0;
        TavikClass& c = C();
        BeginCue(source, frame);
        // Fills the DV frame at the current audio position but moves neither that nor audioFrame
        // on, so the feeding that follows begins with the same frame.
        if (packer_)
            c.feed.Fill(feed_, c.audioPos, frame, reader, c.mute != 0, c.pal, *this);
        return 1;
    }
    int32_t FeedAudio2(HalAudioReader2 reader, int32_t step) override
    {
        Locked output(g_outputLock);
        if (!Ready() || !outputOn_)
            return 0;
        TavikClass& c = C();
        int32_t target = c.writePos - 1;
        // Until the start state is 1, audio is packed no more than 5 frames ahead of the output:
        // at counter 100 and writePos 120 the target is 105 instead of 119.
        if (audioStartState_ != 1)
            target = std::min(target, int32_t(Counter()) + 5);
        if (packer_)
            while (c.audioPos < target) {
                feed_.audioFrame = AudioFeed::Wrap(
                    feed_, c.feed.Fill2(feed_, c.audioPos, feed_.audioFrame, step, reader, c.mute != 0,
                                             c.pal, *this));
                ++c.audioPos;
            }
        Sleep(1);
        return 1;
    }
    int32_t CueAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) override
    {
        Locked output(g_outputLock);
        if (!Ready() || !outputOn_)
            return 0;
        TavikClass& c = C();
        BeginCue(source, frame);
        if (packer_)
            c.feed.Fill2(feed_, c.audioPos, frame, step, reader, c.mute != 0, c.pal, *this);
        return 1;
    }

    int32_t volume() const { return feed_.volume; }

private:
    // Guards the public methods: C() would create an empty class where none exists, so the pointer
    // is tested directly.
    static bool Ready() { return g_tavik && g_tavik->resources > 0; }
    RealtimeClass* Shared() const override { return g_tavik; }
    int32_t OutputCounter() const override { return int32_t(Counter()); }
    // The frame on output counts as played.
    int32_t PlayedBeyond() const override { return 1; }

    // The DV packer as the audio feed's target: the frame's aspect, then its samples.
    void Write(int32_t r, const int16_t* pairs, int32_t count, bool) override
    {
        if (!packer_)
            return;
        uint8_t* frame = DvFrame(r);
        if (!frame)
            return;
        packer_->MarkAspect(frame);
        packer_->PackAudio(frame, uint32_t(r), pairs, count);
    }

    // Whether the overlay's destination is not where the picture is on screen.
    bool PictureMoved() const
    {
        // A window that no longer exists counts as moved.
        return !IsWindow(clientWindow_) || !SameRect(C().destination, ScreenRect(clientWindow_, pictureRect_));
    }

    void StillBuffers()
    {
        TavikClass& c = C();
        // Allocated on first need and kept for the device's life. In YUY2 the even bytes are
        // brightness and the odd ones colour, so 0x00 and 0x80 make black; zeros throughout would
        // show green.
        if (!stillPicture_) {
            stillPicture_ = new uint8_t[c.pictureBytes];
            for (size_t i = 0; i < c.pictureBytes; i += 2)
                stillPicture_[i] = 0x00, stillPicture_[i + 1] = 0x80;
        }
        if (!stillDvFrame_)
            stillDvFrame_ = new uint8_t[c.frameBytes]();
    }

    void TakeStill(int32_t f)
    {
        TavikClass& c = C();
        // A window other than the one the output was enabled with keeps the still it had.
        if (!c.ringBegun || clientWindow_ != c.enabledWindow)
            return;
        StillBuffers();
        std::memcpy(stillPicture_, Picture(f), c.pictureBytes);
        std::memcpy(stillDvFrame_, DvFrame(f), c.frameBytes);
        if (packer_) {
            packer_->MarkAspect(stillDvFrame_);
            // The copied frame still carries the sound of its moment, which would repeat for as
            // long as the still is shown; silence of the frame's own length replaces it. The
            // vector holds two samples per pair.
            std::vector<int16_t> silence(size_t(SamplesPerFrame(uint32_t(f), feed_.rate, c.pal)) * 2, 0);
            packer_->PackAudio(stillDvFrame_, uint32_t(f), silence.data(), int32_t(silence.size() / 2));
        }
    }

    void StillPaint(HWND window) { PaintStill(window, stillPicture_); }

    // The end of a print to tape: the deck stops recording (every wait bounded), the board's
    // playback starts again on the still picture.
    void FinishPrintToTape()
    {
        TavikClass& c = C();
        StopPreview();
        Word(c.common->block.realtimePlaying).store(0);
        const int32_t wanted = rangeOut_ - startFrame_;
        // Fewer frames were written than the recording was to have, so it cannot complete and is
        // called off, with a stop for the deck. Otherwise the recording is left to run out.
        if (c.writePos - c.runStart < wanted) {
            g_kvt.KvtSyncRecAbort();
            c.deck->CommandAndWait((g_kvt.KvtGetAdjustment(10) & 0xFFFF) ? 130 : 2, kDeckModeStop, true);
        } else {
            // The rest of the recording, and 20 s for a deck that stopped answering.
            const DWORD limit = DWORD(std::max(0, wanted)) * (c.pal ? 40 : 34) + 20000;
            const DWORD begun = timeGetTime();
            // Bounded by the limit above: 250 PAL frames allow 250 * 40 + 20000 = 30000 ms. The 34
            // ms for NTSC is the frame time rounded up.
            while (g_kvt.KvtIsSyncRec() && timeGetTime() - begun < limit)
                Sleep(100);
        }
        Sleep(340);
        // The playback is ended and begun anew, and the still is put into slot 0 of both rings
        // before the start, so that the output does not open with old contents.
        g_kvt.KvtStopPlayback();
        g_kvt.KvtEndPlayback();
        Word(c.common->block.realtimePlaying).store(0);
        g_kvt.KvtBeginPlayback();
        StillBuffers();
        std::memcpy(Picture(0), stillPicture_, c.pictureBytes);
        std::memcpy(DvFrame(0), stillDvFrame_, c.frameBytes);
        g_kvt.KvtStartPlayback();
        // Waits up to 6 s for the board to run; Stop carries on even if it does not.
        for (int i = 0; i < 100 && State() != 18; ++i)
            Sleep(60);
    }


    static bool SetUp()
    {
        TavikClass& c = C();
        // Later devices only add to the count. The board, ring and deck belong to the class and
        // are set up by the first one.
        if (c.resources >= 1) {
            ++c.resources;
            return true;
        }
        if (!g_kvt.VPOpen || !g_kvt.VPOpen(0))
            return false;
        if (!AttachCommon(c))
            return false;
        // The standard must be known before anything is sized: line count, DV frame size, picture
        // size and the ring all follow from it.
        c.pal = (g_kvt.KvtGetAdjustment(1) & 0xFFFF) == 1;
        c.lines = c.pal ? 576 : 480;
        c.frameBytes = c.pal ? 144000 : 120000;
        c.pictureBytes = size_t(kWidth) * size_t(c.lines) * 2;
        if (!c.ring) {
            c.ring = new uint8_t[c.pictureBytes * kRing];
            // Black in YUY2, so slots that nobody has written yet show black in the preview.
            for (size_t i = 0; i < c.pictureBytes * kRing; i += 2)
                c.ring[i] = 0x00, c.ring[i + 1] = 0x80;
        }
        c.key = ProbeKey();
        c.keyBrush = CreateSolidBrush(c.key);
        c.dvmill = static_cast<uint8_t*>(g_kvt.GetDvmillAddress());
        DeckCore core;
        core.deckControl = g_kvt.KvtDeckControl;
        core.getTimecode = g_kvt.KvtGetTimecode;
        core.getAdjustment = g_kvt.KvtGetAdjustment;
        // Preparing as form A, waits by the rules of form B; the deck is not asked first.
        c.deck = std::make_unique<DeckControl>(core, DeckAdjustments{4, 9, 10, 18}, c.dvmill, c.pal,
                                               DeckOptions{DeckForm::A, DeckForm::B, false});
        TakeBoard(c);
        return true;
    }

    static void TearDown()
    {
        TavikClass& c = C();
        // Only the last device takes the class down; a count of 0, from a set-up that never
        // succeeded, leaves nothing to do.
        if (c.resources > 1) {
            --c.resources;
            return;
        }
        if (c.resources != 1)
            return;
        KillReleaseTimer(C());
        // Has to run while ringBegun is still true, or it would return without closing the
        // overlay.
        SwitchOverlayOff();
        // Must come before the ring is deleted below, because the thread reads its pictures from
        // there.
        StopPreview();
        if (c.ringBegun) {
            // The flag is cleared only when the stop and the end both succeed, while the released
            // word is set in either case.
            if (State() != 0 && g_kvt.KvtStopPlayback() && g_kvt.KvtEndPlayback())
                c.ringBegun = false;
            Word(c.common->boardReleased).store(1);
        }
        if (c.keyBrush)
            DeleteObject(c.keyBrush);
        c.keyBrush = nullptr;
        delete[] c.ring;
        c.ring = nullptr;
        c.deck.reset();
        LetBoardGo(c);
    }

    uint8_t* stillPicture_ = nullptr;
    uint8_t* stillDvFrame_ = nullptr;
    std::unique_ptr<DvAudioPacker> packer_;
};

// Gives the board back some time after the last output went off. It first checks whether a device
// has been enabled since, or the class is gone, and in that case only removes itself.
void CALLBACK ReleaseTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    Locked state(g_stateLock);
    if (!g_tavik || g_tavik->resources <= 0 || g_tavik->enabledCount > 0) {
        KillTimer(window, id);
        return;
    }
    TavikClass& c = *g_tavik;
    if (c.ringBegun && Word(c.common->boardReleased).load() == 0) {
        KillTimer(window, id);
        uint32_t s = State();
        // Two stages, each of at most 10 tries 100 ms apart: a running board is first stopped
        // until it answers 17, then the playback is ended until it answers 0.
        if (s == 18 || s == 19)
            for (int i = 0; i < 10 && State() != 17; ++i) {
                g_kvt.KvtStopPlayback();
                Sleep(100);
            }
        for (int i = 0; i < 10 && State() != 0; ++i) {
            g_kvt.KvtEndPlayback();
            Sleep(100);
        }
        // Before ringBegun is cleared, for the same reason as in TearDown.
        SwitchOverlayOff();
        c.ringBegun = false;
        // Set last, so that another user waiting in Enable for this word goes ahead only when the
        // board has been through the stop and the end.
        Word(c.common->boardReleased).store(1);
    }
}

}  // namespace

// Throws std::runtime_error when the board cannot be opened. The caller ends the device through
// Release, which deletes it.
IHal* CreateTavikDevice(void*)
{
    return new TavikDevice();
}

}  // namespace hal
