// The overlay surface in shared memory of the machine root: a small header that tells the
// surface's geometry, followed by the pixels. The header is read by other processes while its
// owner changes it, so its words are accessed atomically and the pitch is published last.
#include <kvtxdd.h>
#include <kvtxdd_section.h>

#include <win32/handleapi.h>
#include <win32/memoryapi.h>
#include <win32/wingdi.h>
#include <win32x/exports.h>
#include <win32x/machine.h>
#include <win32x/surface.h>
#include <win32x/windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <algorithm>
#include <cstdlib>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using kvtxdd::kBytesPerPixel;
using kvtxdd::kHeaderBytes;
using kvtxdd::kMaxLines;
using kvtxdd::kMaxWidth;
using kvtxdd::kSectionBytes;
using kvtxdd::SurfaceHeader;
constexpr const char* kSurfaceName = kvtxdd::kSectionName;

struct Process
{
    std::mutex mutex;
    HANDLE mapping = nullptr;
    SurfaceHeader* header = nullptr;
    std::string root;  // the machine root the section belongs to
    bool open = false;
};

void Forget(Process& p)
{
    if (p.header)
        UnmapViewOfFile(p.header);
    if (p.mapping)
        CloseHandle(p.mapping);
    p.header = nullptr;
    p.mapping = nullptr;
    p.open = false;
}

Process& State()
{
    static Process process;
    return process;
}

// Maps the shared section on first need; it stays mapped for the life of the process (or of its
// machine root), so that a pitch query from another thread never reads memory that DDClose
// unmapped. The section belongs to a machine root: under a new root the library starts again
// with the surface of that root. The root is looked at here rather than through a subscription
// of the layer, which would outlive the library when a program unloads it.
SurfaceHeader* Header(Process& p)
{
    if (p.header && p.root != win32::detail::MachineRoot())
        Forget(p);
    if (p.header)
        return p.header;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionBytes, kSurfaceName);
    if (!mapping)
        return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kSectionBytes);
    if (!view) {
        CloseHandle(mapping);
        return nullptr;
    }
    p.mapping = mapping;
    p.header = static_cast<SurfaceHeader*>(view);
    p.root = win32::detail::MachineRoot();
    return p.header;
}

// Whether this process opened the library under the current machine root.
bool Opened(Process& p)
{
    if (p.header && p.root != win32::detail::MachineRoot())
        Forget(p);
    return p.open;
}

template <class T>
std::atomic_ref<T> Field(T& word)
{
    return std::atomic_ref<T>(word);
}

}  // namespace

void StopShowing();

BOOL WINAPI DDOpen(DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!Header(p))
        return FALSE;
    p.open = true;
    return TRUE;
}

BOOL WINAPI DDCreateOverlay(HWND window, DWORD width, DWORD lines, DWORD type)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!Opened(p) || width == 0 || width > kMaxWidth || lines == 0 || lines > kMaxLines || type > 2)
        return FALSE;
    SurfaceHeader& h = *p.header;
    Field(h.pitch).store(0, std::memory_order_release);
    Field(h.width).store(width, std::memory_order_relaxed);
    Field(h.lines).store(lines, std::memory_order_relaxed);
    Field(h.type).store(type, std::memory_order_relaxed);
    Field(h.window).store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), std::memory_order_relaxed);
    Field(h.pixelsAddress)
        .store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p.header) + kHeaderBytes), std::memory_order_relaxed);
    const int32_t pitch = static_cast<int32_t>(width * kBytesPerPixel);
    Field(h.pitch).store(type == 2 ? -pitch : pitch, std::memory_order_release);
    return TRUE;
}

BOOL WINAPI DDDestroyOverlay(DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!Opened(p))
        return FALSE;
    Field(p.header->shown).store(0, std::memory_order_release);
    StopShowing();
    return Field(p.header->pitch).exchange(0, std::memory_order_acq_rel) != 0;
}

BOOL WINAPI DDClose(DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!Opened(p))
        return FALSE;
    p.open = false;
    Field(p.header->shown).store(0, std::memory_order_release);
    StopShowing();
    return TRUE;
}

LONG WINAPI DDGetOverlayPitch(void)
{
    Process& p = State();
    SurfaceHeader* h;
    {
        std::lock_guard lock(p.mutex);
        h = Header(p);
    }
    return h ? Field(h->pitch).load(std::memory_order_acquire) : 0;
}


// ---- showing the surface in its window ----

namespace {

constexpr DWORD kDefaultKey = 0x00FF00FF;

// The display the overlay is shown on, as the machine's display settings give it ([Display]
// BitsPerPixel of the machine, 32 unless set): its bit count and colour masks. The windows'
// surfaces hold 8-8-8 RGB whatever the display's format.
struct DisplayFormat {
    DWORD bits, red, green, blue;
};

DisplayFormat Display()
{
    const std::string text = win32::detail::MachineSetting("Display", "BitsPerPixel", "32");
    switch (std::atoi(text.c_str())) {
    case 8: return {8, 0, 0, 0};
    case 15: return {15, 0x7C00, 0x3E0, 0x1F};
    case 16: return {16, 0xF800, 0x7E0, 0x1F};
    case 24: return {24, 0xFF0000, 0xFF00, 0xFF};
    default: return {32, 0xFF0000, 0xFF00, 0xFF};
    }
}

// A key value of the display's format as the 8-8-8 colour of the windows' pixels.
uint32_t KeyAsRgb(uint32_t key, DWORD bits)
{
    auto widen = [](uint32_t v, int width) { return width == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4); };
    if (bits == 15)
        return widen(key >> 10 & 31, 5) << 16 | widen(key >> 5 & 31, 5) << 8 | widen(key & 31, 5);
    if (bits == 16)
        return widen(key >> 11 & 31, 5) << 16 | widen(key >> 5 & 63, 6) << 8 | widen(key & 31, 5);
    if (bits == 8) {
        PALETTEENTRY e{};
        if (GetSystemPaletteEntries(nullptr, key & 0xFF, 1, &e) != 1)
            return 0xFFFFFFFF;  // matches no pixel
        return uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
    }
    return key & 0xFFFFFF;
}
// The overlay is shown again at the video's frame rate.
constexpr auto kFramePeriod = std::chrono::milliseconds(40);

unsigned char* SurfaceBits(SurfaceHeader* h)
{
    return reinterpret_cast<unsigned char*>(h) + kHeaderBytes;
}

// The top line of the surface: the last line in memory for a bottom-up surface.
unsigned char* TopLine(SurfaceHeader* h, int32_t pitch, uint32_t lines)
{
    unsigned char* base = SurfaceBits(h);
    return pitch < 0 ? base + size_t(lines - 1) * size_t(-pitch) : base;
}

uint32_t Clamp8(int v)
{
    return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One pixel of the surface as 0x00RRGGBB.
uint32_t SurfacePixel(const unsigned char* line, uint32_t x, uint32_t type)
{
    if (type == 0) {
        // YUV 4:2:2, Y0 U Y1 V: two pixels share their colour.
        const unsigned char* pair = line + (x & ~1u) * 2;
        int y = (x & 1) ? pair[2] : pair[0];
        int u = pair[1] - 128, v = pair[3] - 128;
        int c = (y - 16) * 298;
        return Clamp8((c + 409 * v + 128) >> 8) << 16 | Clamp8((c - 100 * u - 208 * v + 128) >> 8) << 8 |
               Clamp8((c + 516 * u + 128) >> 8);
    }
    uint16_t p = static_cast<uint16_t>(line[x * 2] | (line[x * 2 + 1] << 8));
    uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Every 5-6-5 pixel as 0xffRRGGBB, made once.
const uint32_t* Rgb565Table()
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(65536);
        for (uint32_t p = 0; p < 65536; ++p) {
            uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            t[p] = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
        }
        return t;
    }();
    return table.data();
}

#if defined(__x86_64__)
bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Eight window pixels at a time: where they have the key and their surface columns follow each
// other (the picture is not stretched there), the 5-6-5 surface pixels take their place, expanded
// as Rgb565Table does. Groups of eight that are not so are left for the caller, which answers
// how many pixels were done (from the start of the row, a multiple of eight).
__attribute__((target("avx2"))) size_t ComposeRgb565Avx2(uint32_t* row, const uint16_t* rgb, const int32_t* columns,
                                                         size_t n, uint32_t keyed)
{
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i key = _mm256_set1_epi32(int(keyed));
    const __m256i five = _mm256_set1_epi32(31), six = _mm256_set1_epi32(63);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        const __m256i hit = _mm256_cmpeq_epi32(_mm256_or_si256(window, opaque), key);
        if (_mm256_testz_si256(hit, hit))
            continue;
        const int32_t first = columns[i];
        if (first < 0 || columns[i + 7] != first + 7)
            return i;
        const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + first)));
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 11), five);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), six);
        const __m256i b = _mm256_and_si256(p, five);
        const __m256i r8 = _mm256_or_si256(_mm256_slli_epi32(r, 3), _mm256_srli_epi32(r, 2));
        const __m256i g8 = _mm256_or_si256(_mm256_slli_epi32(g, 2), _mm256_srli_epi32(g, 4));
        const __m256i b8 = _mm256_or_si256(_mm256_slli_epi32(b, 3), _mm256_srli_epi32(b, 2));
        const __m256i shown = _mm256_or_si256(
            opaque, _mm256_or_si256(_mm256_slli_epi32(r8, 16), _mm256_or_si256(_mm256_slli_epi32(g8, 8), b8)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_blendv_epi8(window, shown, hit));
    }
    return i;
}
#endif

SurfaceHeader* ShownHeader()
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    Opened(p);  // a header of an earlier machine root is let go
    SurfaceHeader* h = p.header;
    if (!h || !Field(h->shown).load(std::memory_order_acquire) || !Field(h->keySet).load() || !Field(h->pitch).load())
        return nullptr;
    return h;
}

bool ActiveFor(HWND top)
{
    SurfaceHeader* h = ShownHeader();
    if (!h)
        return false;
    HWND view = reinterpret_cast<HWND>(static_cast<uintptr_t>(Field(h->window).load()));
    return view && win32::detail::TopLevelWindowOf(view) == top;
}

// Where the window's pixels have the key, the surface's picture scaled from the source into the
// destination takes their place.
void Compose(HWND, POINT origin, uint32_t* pixels, int stride, const RECT& area)
{
    SurfaceHeader* h = ShownHeader();
    if (!h)
        return;
    const uint32_t key = Field(h->keyRgb).load();
    const uint32_t width = Field(h->width).load(), lines = Field(h->lines).load(), type = Field(h->type).load();
    const int32_t pitch = Field(h->pitch).load(std::memory_order_acquire);
    int32_t src[4], dst[4];
    for (int i = 0; i < 4; ++i) {
        src[i] = Field(h->source[i]).load();
        dst[i] = Field(h->destination[i]).load();
    }
    const int64_t dw = dst[2] - dst[0], dh = dst[3] - dst[1], sw = src[2] - src[0], sh = src[3] - src[1];
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !width || !lines)
        return;
    const unsigned char* top = TopLine(h, pitch, lines);
    // The surface column of each window column, worked out once (-1: outside the destination).
    std::vector<int32_t> columns(static_cast<size_t>(std::max<LONG>(0, area.right - area.left)), -1);
    for (int x = area.left; x < area.right; ++x) {
        int64_t sx = origin.x + x;
        if (sx < dst[0] || sx >= dst[2])
            continue;
        int64_t u = src[0] + (sx - dst[0]) * sw / dw;
        if (u >= 0 && u < int64_t(width))
            columns[size_t(x - area.left)] = static_cast<int32_t>(u);
    }
    for (int y = area.top; y < area.bottom; ++y) {
        int64_t sy = origin.y + y;
        if (sy < dst[1] || sy >= dst[3])
            continue;
        int64_t v = src[1] + (sy - dst[1]) * sh / dh;
        if (v < 0 || v >= int64_t(lines))
            continue;
        const unsigned char* line = top + v * pitch;
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(pixels) + size_t(y - area.top) * stride);
        const size_t n = columns.size();
        if (type == 0) {
            for (size_t i = 0; i < n; ++i)
                if (columns[i] >= 0 && (row[i] & 0xFFFFFF) == key)
                    row[i] = 0xFF000000u | SurfacePixel(line, static_cast<uint32_t>(columns[i]), 0);
        } else {
            const uint32_t* expand = Rgb565Table();
            const uint32_t keyed = 0xFF000000u | key;
            auto* rgb = reinterpret_cast<const uint16_t*>(line);
            size_t i = 0;
            while (i < n) {
#if defined(__x86_64__)
                if (HasAvx2()) {
                    i += ComposeRgb565Avx2(row + i, rgb, columns.data() + i, n - i, keyed);
                    if (i + 8 > n) {
                        for (; i < n; ++i)
                            if ((row[i] | 0xFF000000u) == keyed && columns[i] >= 0)
                                row[i] = expand[rgb[columns[i]]];
                        break;
                    }
                }
#endif
                // A group of eight the vector step left: stretched, or at the destination's edge.
                for (const size_t end = std::min(n, i + 8); i < end; ++i)
                    if ((row[i] | 0xFF000000u) == keyed && columns[i] >= 0)
                        row[i] = expand[rgb[columns[i]]];
            }
        }
    }
}

// The frame clock of a shown overlay: each period the destination in its window is marked drawn,
// so that the window shows the surface's newest picture.
struct Refresh {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    std::atomic<bool> done{false};
    HWND top = nullptr;
    RECT dirty{};
    std::thread thread;
};
std::mutex g_refreshLock;
std::shared_ptr<Refresh> g_refresh;
// Stopped refreshes whose threads are joined once they have ended, and all of them when the
// library is unloaded: no thread runs the library's code after that.
std::vector<std::shared_ptr<Refresh>> g_retired;

void JoinEnded(bool all)
{
    std::vector<std::shared_ptr<Refresh>> ended;
    {
        std::lock_guard guard(g_refreshLock);
        auto keep = std::stable_partition(g_retired.begin(), g_retired.end(),
                                          [all](const std::shared_ptr<Refresh>& r) { return !all && !r->done; });
        ended.assign(keep, g_retired.end());
        g_retired.erase(keep, g_retired.end());
    }
    for (auto& r : ended)
        if (r->thread.joinable())
            r->thread.join();
}

void StopRefresh()
{
    std::lock_guard guard(g_refreshLock);
    if (!g_refresh)
        return;
    {
        std::lock_guard lock(g_refresh->mutex);
        g_refresh->stop = true;
    }
    g_refresh->cv.notify_all();
    g_retired.push_back(std::move(g_refresh));
}

void PlaceRefresh(HWND view, const RECT& destination)
{
    HWND top = win32::detail::TopLevelWindowOf(view);
    RECT client{};
    if (!top || !win32::detail::ClientScreenRect(top, client))
        return;
    RECT dirty{destination.left - client.left, destination.top - client.top, destination.right - client.left,
               destination.bottom - client.top};
    JoinEnded(false);
    std::lock_guard guard(g_refreshLock);
    if (!g_refresh) {
        g_refresh = std::make_shared<Refresh>();
        g_refresh->thread = std::thread([r = g_refresh.get()] {
            std::unique_lock lock(r->mutex);
            while (!r->stop) {
                HWND t = r->top;
                RECT d = r->dirty;
                lock.unlock();
                win32::detail::MarkSurfaceDirty(t, d);
                lock.lock();
                r->cv.wait_for(lock, kFramePeriod, [&] { return r->stop; });
            }
            r->done = true;
        });
    }
    std::lock_guard lock(g_refresh->mutex);
    g_refresh->top = top;
    g_refresh->dirty = dirty;
}

bool ActiveFor(HWND top);

// When the library is unloaded, nothing of it stays behind in the layer: the composer is taken
// back and the refresh threads are ended.
struct Unload {
    ~Unload()
    {
        StopRefresh();
        JoinEnded(true);
        if (win32::detail::GetOverlayComposer().activeFor == &ActiveFor)
            win32::detail::SetOverlayComposer({});
    }
} g_unload;

void InstallComposer()
{
    win32::detail::OverlayComposer c;
    c.activeFor = &ActiveFor;
    c.compose = &Compose;
    win32::detail::SetOverlayComposer(c);
}

void* SurfaceAddress()
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    SurfaceHeader* h = Header(p);
    if (!h)
        return nullptr;
    int32_t pitch = Field(h->pitch).load(std::memory_order_acquire);
    return pitch ? TopLine(h, pitch, Field(h->lines).load()) : nullptr;
}

}  // namespace

void StopShowing()
{
    StopRefresh();
}

BOOL WINAPI DDCanOverlay(DWORD* pSupport, DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!Opened(p) || !pSupport)
        return FALSE;
    *pSupport = 1;
    InstallComposer();
    return TRUE;
}

BOOL WINAPI DDGetInformation(LPDDINFORMATION pInfo, DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!Opened(p) || !pInfo || !Field(p.header->pitch).load(std::memory_order_acquire))
        return FALSE;
    SurfaceHeader& h = *p.header;
    *pInfo = DDINFORMATION{};
    pInfo->dwKeyColor = Field(h.keySet).load() ? Field(h.key).load() : kDefaultKey;
    pInfo->dwWidth = Field(h.width).load();
    pInfo->dwLines = Field(h.lines).load();
    pInfo->dwType = Field(h.type).load();
    pInfo->lPitch = Field(h.pitch).load();
    const DisplayFormat display = Display();
    pInfo->dwBitsPerPixel = display.bits;
    pInfo->dwRedMask = display.red;
    pInfo->dwGreenMask = display.green;
    pInfo->dwBlueMask = display.blue;
    pInfo->lpSurface = TopLine(&h, pInfo->lPitch, pInfo->dwLines);
    return TRUE;
}

BOOL WINAPI DDSetColorKey(DWORD low, DWORD, DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!Opened(p))
        return FALSE;
    Field(p.header->key).store(low & 0xFFFFFF);
    Field(p.header->keyRgb).store(KeyAsRgb(low, Display().bits));
    Field(p.header->keySet).store(1, std::memory_order_release);
    return TRUE;
}

BOOL WINAPI DDEnableOverlay(const RECT* pSource, const RECT* pDestination, DWORD)
{
    Process& p = State();
    HWND view;
    {
        std::lock_guard lock(p.mutex);
        if (!Opened(p) || !pSource || !pDestination || !Field(p.header->pitch).load(std::memory_order_acquire))
            return FALSE;
        SurfaceHeader& h = *p.header;
        const LONG s[4] = {pSource->left, pSource->top, pSource->right, pSource->bottom};
        const LONG d[4] = {pDestination->left, pDestination->top, pDestination->right, pDestination->bottom};
        for (int i = 0; i < 4; ++i) {
            Field(h.source[i]).store(static_cast<int32_t>(s[i]));
            Field(h.destination[i]).store(static_cast<int32_t>(d[i]));
        }
        Field(h.shown).store(1, std::memory_order_release);
        view = reinterpret_cast<HWND>(static_cast<uintptr_t>(Field(h.window).load()));
    }
    InstallComposer();
    PlaceRefresh(view, *pDestination);
    return TRUE;
}

BOOL WINAPI DDDisableOverlay(const RECT*, const RECT*, DWORD)
{
    Process& p = State();
    {
        std::lock_guard lock(p.mutex);
        if (!Opened(p))
            return FALSE;
        Field(p.header->shown).store(0, std::memory_order_release);
    }
    StopRefresh();
    return TRUE;
}

void* WINAPI DDGetSurfaceLinearAddress(void)
{
    return SurfaceAddress();
}

void* WINAPI DDGetSurfaceLineraddress(void)
{
    return SurfaceAddress();
}

DWORD WINAPI DDGetOepnStatus(void)
{
    return 0;
}

TAVIK_MODULE("KVTXDD.dll");
TAVIK_EXPORT(DDOpen);
TAVIK_EXPORT(DDCreateOverlay);
TAVIK_EXPORT(DDDestroyOverlay);
TAVIK_EXPORT(DDClose);
TAVIK_EXPORT(DDGetOverlayPitch);
TAVIK_EXPORT(DDCanOverlay);
TAVIK_EXPORT(DDGetInformation);
TAVIK_EXPORT(DDSetColorKey);
TAVIK_EXPORT(DDEnableOverlay);
TAVIK_EXPORT(DDDisableOverlay);
TAVIK_EXPORT(DDGetSurfaceLinearAddress);
TAVIK_EXPORT(DDGetSurfaceLineraddress);
TAVIK_EXPORT(DDGetOepnStatus);
