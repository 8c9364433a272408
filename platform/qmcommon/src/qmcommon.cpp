#include <qmcommon.h>
#include <win32x/exports.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// Larger bitmaps than this are refused: rows stay addressable with 32-bit strides.
constexpr uint64_t kMaxBytes = uint64_t{1} << 31;

// Each block starts with its size, then the record, then the pixels.
struct alignas(16) BlockHead
{
    size_t bytes;
};

// The blocks of freed frame-sized bitmaps, kept for the next ones: a title's layers and elements
// are made and freed in the same few sizes again and again, and memory fresh from the system
// costs more to touch than the drawing does. Small blocks go straight back to the heap, and the
// kept ones are bounded in number and in bytes (the oldest are let go first).
class Spares {
public:
    static constexpr size_t kMinBytes = size_t{256} << 10;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kMaxBlocks = 0;  // so that a bitmap used after its free is caught
#else
    static constexpr size_t kMaxBlocks = 8;
#endif
    static constexpr size_t kMaxKept = size_t{48} << 20;

    // A kept block of at least bytes and not much more, or null.
    void* Take(size_t bytes)
    {
        if (bytes < kMinBytes)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        size_t best = blocks_.size();
        for (size_t i = 0; i < blocks_.size(); ++i) {
            const size_t have = Head(blocks_[i])->bytes;
            if (have >= bytes && have <= bytes + bytes / 2 &&
                (best == blocks_.size() || have < Head(blocks_[best])->bytes))
                best = i;
        }
        if (best == blocks_.size())
            return nullptr;
        void* block = blocks_[best];
        kept_ -= Head(block)->bytes;
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(best));
        return block;
    }

    void Give(void* block)
    {
        const size_t bytes = Head(block)->bytes;
        if (bytes < kMinBytes || bytes > kMaxKept) {
            std::free(block);
            return;
        }
        if (kMaxBlocks == 0) {
            std::free(block);
            return;
        }
        std::vector<void*> released;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            blocks_.push_back(block);
            kept_ += bytes;
            while (blocks_.size() > kMaxBlocks || kept_ > kMaxKept) {
                kept_ -= Head(blocks_.front())->bytes;
                released.push_back(blocks_.front());
                blocks_.erase(blocks_.begin());
            }
        }
        for (void* b : released)
            std::free(b);
    }

    static BlockHead* Head(void* block) { return static_cast<BlockHead*>(block); }

private:
    std::mutex mutex_;
    std::vector<void*> blocks_;  // oldest first
    size_t kept_ = 0;
};

Spares& TheSpares()
{
    static Spares* spares = new Spares;  // never destroyed: bitmaps may be freed during exit
    return *spares;
}

}  // namespace

extern "C" MYBMP* WINAPI MyBmpAlloc(LONG width, LONG height, LONG bitsPerPixel, DWORD code, DWORD reserved)
{
    if (reserved != 0 || width < 1 || height < 1)
        return nullptr;
    if (!((code == MYBMP_RGBQ && bitsPerPixel == 32) || (code == MYBMP_PWRW && bitsPerPixel == 16)))
        return nullptr;
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(bitsPerPixel) / 8 + 3) & ~uint64_t{3};
    const uint64_t bytes = rowBytes * uint64_t(height);
    if (rowBytes > uint64_t(std::numeric_limits<LONG>::max()) || bytes > kMaxBytes)
        return nullptr;
    const size_t blockBytes = sizeof(BlockHead) + sizeof(MYBMP) + size_t(bytes);
    void* block = TheSpares().Take(blockBytes);
    if (block != nullptr)
        std::memset(static_cast<char*>(block) + sizeof(BlockHead), 0, sizeof(MYBMP) + size_t(bytes));
    else if ((block = std::calloc(1, blockBytes)) == nullptr)
        return nullptr;
    else
        Spares::Head(block)->bytes = blockBytes;
    auto* bitmap = reinterpret_cast<MYBMP*>(static_cast<char*>(block) + sizeof(BlockHead));
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bytesPerRow = LONG(rowBytes);
    bitmap->pixels = reinterpret_cast<LPBYTE>(bitmap) + sizeof(MYBMP);
    return bitmap;
}

extern "C" void WINAPI MyBmpFree(MYBMP* bitmap)
{
    if (bitmap != nullptr)
        TheSpares().Give(reinterpret_cast<char*>(bitmap) - sizeof(BlockHead));
}

TAVIK_MODULE("qmcommon.dll");
TAVIK_EXPORT(MyBmpAlloc);
TAVIK_EXPORT(MyBmpFree);
