#include "render_board.h"

#include "media_board_stub.h"

#include <kvtx32.h>
#include <qmcmzdv.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
rendertest::CompressorLog g_log;
// Each picture inside the compressor, with the output calls it still needs before its frame is
// done (the board works on it meanwhile).
struct Held {
    std::vector<BYTE> picture;
    int polls;
};
std::deque<Held> g_held;
bool g_compressing = false;
std::vector<std::vector<BYTE>> g_shown;
std::vector<BYTE> g_ring(size_t(8) * 144000);
LPVOID g_lastSlot = nullptr;

int Lines()
{
    return KvtGetAdjustment(1) == 1 ? 576 : 480;
}

}  // namespace

rendertest::CompressorLog& rendertest::Compressor()
{
    return g_log;
}

std::vector<std::vector<BYTE>>& rendertest::ShownFrames()
{
    return g_shown;
}

void rendertest::ResetBoard()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_log = {};
    g_held.clear();
    g_compressing = false;
    g_shown.clear();
    g_lastSlot = nullptr;
    enginetest::OnBoardCall(nullptr);
}

void rendertest::WatchPlayback()
{
    enginetest::OnBoardCall([](const std::string& call) {
        if (call.rfind("KvtSetPlaybackFrame(", 0) != 0)
            return;
        // The board keeps up: it has shown every frame given to it.
        const DWORD next = DWORD(std::stoul(call.substr(20)));
        enginetest::SetPlaybackFrame(next ? next - 1 : 0);
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_lastSlot) {
            const BYTE* p = static_cast<const BYTE*>(g_lastSlot);
            g_shown.emplace_back(p, p + (Lines() == 576 ? 144000 : 120000));
        }
    });
}

extern "C" {

BOOL WINAPI KvtBeginPlayback(void)
{
    return TRUE;
}

BOOL WINAPI KvtBeginPlayback120x80(void)
{
    return TRUE;
}

BOOL WINAPI KvtStartPlayback(void)
{
    return TRUE;
}

// A frame period passes between any two looks.
DWORD WINAPI KvtGetInterruptCounter(void)
{
    static std::atomic<DWORD> counter{0};
    return ++counter;
}

LPVOID WINAPI KvtGetPlaybackFrameAddr(DWORD frame)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lastSlot = g_ring.data() + size_t(frame % 8) * 144000;
    return g_lastSlot;
}

BOOL WINAPI KvtCompressBegin(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_log.refuseBegin)
        return FALSE;
    ++g_log.begins;
    g_compressing = true;
    g_held.clear();
    return TRUE;
}

BOOL WINAPI KvtCompressEnd(void)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_log.ends;
    g_compressing = false;
    g_held.clear();
    return TRUE;
}

BOOL WINAPI KvtCompressFrameYUVpIn(const void* picture)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_compressing || !picture)
        return FALSE;
    if (g_held.size() >= 2) {
        ++g_log.refused;
        return FALSE;
    }
    const BYTE* p = static_cast<const BYTE*>(picture);
    g_held.push_back({std::vector<BYTE>(p, p + size_t(Lines()) * 1440), 2});
    ++g_log.pictures;
    g_log.maxHeld = std::max(g_log.maxHeld, int(g_held.size()));
    return TRUE;
}

BOOL WINAPI KvtCompressFrameYUVpOut(void* dvFrame)
{
    std::vector<BYTE> picture;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_compressing || g_held.empty() || !dvFrame)
            return FALSE;
        if (--g_held.front().polls > 0)
            return FALSE;
        picture = std::move(g_held.front().picture);
        g_held.pop_front();
        ++g_log.frames;
    }
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 720;
    h.biHeight = Lines();
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = 0x32595559;
    h.biSizeImage = DWORD(Lines()) * 1440;
    return SoftCodecEncodeDV(&h, picture.data(), dvFrame);
}

}  // extern "C"
