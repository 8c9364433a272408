// The overlay surface in shared memory of the machine root: a small header that tells the
// surface's geometry, followed by the pixels. The header is read by other processes while its
// owner changes it, so its words are accessed atomically and the pitch is published last.
#include <kvtxdd.h>

#include <win32/handleapi.h>
#include <win32/memoryapi.h>
#include <win32x/exports.h>
#include <win32x/machine.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace {

constexpr const char* kSurfaceName = "KVTXDD.OverlaySurface";
constexpr uint32_t kMaxWidth = 720;
constexpr uint32_t kMaxLines = 576;
constexpr uint32_t kBytesPerPixel = 2;
constexpr uint32_t kHeaderBytes = 4096;
constexpr uint32_t kSectionBytes = kHeaderBytes + kMaxWidth * kMaxLines * kBytesPerPixel;

struct SurfaceHeader
{
    uint32_t width;
    uint32_t lines;
    uint32_t type;
    uint32_t window;  // the view that shows the surface
    int32_t pitch;    // 0 while no surface exists
};
static_assert(sizeof(SurfaceHeader) == 20);
static_assert(offsetof(SurfaceHeader, pitch) == 16);

struct Process
{
    std::mutex mutex;
    HANDLE mapping = nullptr;
    SurfaceHeader* header = nullptr;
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
    static Process* process = [] {
        auto* made = new Process;
        // The section belongs to a machine root: a new root has a surface of its own.
        win32::detail::OnMachineRootChanged([made] {
            std::lock_guard lock(made->mutex);
            Forget(*made);
        });
        return made;
    }();
    return *process;
}

// Maps the shared section on first need; it stays mapped for the life of the process (or of its
// machine root), so that a pitch query from another thread never reads memory that DDClose
// unmapped.
SurfaceHeader* Header(Process& p)
{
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
    return p.header;
}

template <class T>
std::atomic_ref<T> Field(T& word)
{
    return std::atomic_ref<T>(word);
}

}  // namespace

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
    if (!p.open || width == 0 || width > kMaxWidth || lines == 0 || lines > kMaxLines || type > 2)
        return FALSE;
    SurfaceHeader& h = *p.header;
    Field(h.pitch).store(0, std::memory_order_release);
    Field(h.width).store(width, std::memory_order_relaxed);
    Field(h.lines).store(lines, std::memory_order_relaxed);
    Field(h.type).store(type, std::memory_order_relaxed);
    Field(h.window).store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), std::memory_order_relaxed);
    const int32_t pitch = static_cast<int32_t>(width * kBytesPerPixel);
    Field(h.pitch).store(type == 2 ? -pitch : pitch, std::memory_order_release);
    return TRUE;
}

BOOL WINAPI DDDestroyOverlay(DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!p.open)
        return FALSE;
    return Field(p.header->pitch).exchange(0, std::memory_order_acq_rel) != 0;
}

BOOL WINAPI DDClose(DWORD)
{
    Process& p = State();
    std::lock_guard lock(p.mutex);
    if (!p.open)
        return FALSE;
    p.open = false;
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

TAVIK_MODULE("KVTXDD.dll");
TAVIK_EXPORT(DDOpen);
TAVIK_EXPORT(DDCreateOverlay);
TAVIK_EXPORT(DDDestroyOverlay);
TAVIK_EXPORT(DDClose);
TAVIK_EXPORT(DDGetOverlayPitch);
