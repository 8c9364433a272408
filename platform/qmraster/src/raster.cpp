/*
 * Turns an object's mask into styled layers and lays layers or elements over each other. The mask
 * is first reduced to a plane of float alphas; face, edge and shadow are all derived from that one
 * plane, and each becomes an alpha bitmap and a colour bitmap of equal size. Mixing finds the box
 * that covers the layers, makes a cleared element for it and lays them on from the bottom up.
 * Planes borrow their memory from a per-thread store and hand it back when destroyed. Masks and
 * styles are checked before any plane is made, because the later steps index without checks of
 * their own.
 */
#include <qmraster.h>
#include <win32x/exports.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <new>
#include <vector>

namespace {

constexpr LONG kMaxScale = 64;
constexpr LONG kMaxSpread = 64;    // edge width and softening
constexpr LONG kMaxOffset = 4096;  // shadow offset
// As much as 4096 x 4096 pixels; applied to the reduced mask and to new elements.
constexpr uint64_t kMaxPixels = uint64_t{1} << 24;

// Working planes of a thread, kept for its next raster: touching memory fresh from the system
// costs more than a layer's drawing, and a title's objects ask for the same sizes again and
// again. Only large planes are kept, a few and a bounded number of bytes per thread.
class SparePlanes {
public:
    // count zeros.
    std::vector<float> Take(size_t count)
    {
        // An index equal to the size means nothing fits. Among the planes that are large enough
        // the smallest wins, which leaves larger ones for larger requests.
        size_t best = spares_.size();
        for (size_t i = 0; i < spares_.size(); ++i)
            if (spares_[i].capacity() >= count && (best == spares_.size() || spares_[i].capacity() < spares_[best].capacity()))
                best = i;
        if (best == spares_.size())
            return std::vector<float>(count, 0.0f);
        std::vector<float> v = std::move(spares_[best]);
        spares_.erase(spares_.begin() + std::ptrdiff_t(best));
        kept_ -= v.capacity();
        // The capacity is at least count, so this clears in place without allocating.
        v.assign(count, 0.0f);
        return v;
    }

    void Give(std::vector<float>&& v)
    {
        // Read before the move below, which leaves v without its memory.
        const size_t capacity = v.capacity();
        // A plane turned away here stays with the caller's vector and is freed with it. Moved-from
        // planes arrive with capacity 0 and end here too.
        if (kMaxSpares == 0 || capacity < kMinFloats || capacity > kMaxFloats)
            return;
        // Lets the oldest go until both limits hold. The loop ends at the latest with an empty
        // store, since a single plane over kMaxFloats was already turned away.
        while (!spares_.empty() && (spares_.size() >= kMaxSpares || kept_ + capacity > kMaxFloats)) {
            kept_ -= spares_.front().capacity();
            spares_.erase(spares_.begin());
        }
        kept_ += capacity;
        spares_.push_back(std::move(v));
    }

private:
    // 65536 floats: a plane of 600 x 120 (72000) is kept, one of 400 x 120 (48000) is not.
    static constexpr size_t kMinFloats = size_t{64} << 10;
    static constexpr size_t kMaxFloats = size_t{8} << 20;  // 32 MB
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kMaxSpares = 0;  // so that a plane used after its end is caught
#else
    static constexpr size_t kMaxSpares = 4;
#endif
    std::vector<std::vector<float>> spares_;  // oldest first
    // Counts floats of capacity, not bytes and not the values in use.
    size_t kept_ = 0;
};

// One store per thread needs no lock; a plane's memory goes to the store of the thread that
// destroys it.
thread_local SparePlanes t_planes;

// A working alpha plane placed at (x, y) from the object's origin.
struct Plane
{
    LONG x = 0, y = 0, width = 0, height = 0;
    std::vector<float> alpha;  // 0 to 4096

    Plane() = default;
    // Planes can only be moved, so each buffer has one owner and is given back once.
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;
    Plane(Plane&&) = default;
    Plane& operator=(Plane&&) = default;
    ~Plane() { t_planes.Give(std::move(alpha)); }

    // The plane of that size, cleared.
    void Resize(LONG w, LONG h)
    {
        width = w;
        height = h;
        alpha = t_planes.Take(size_t(w) * size_t(h));
    }

    // No range check: px and py must lie inside the plane.
    float At(LONG px, LONG py) const { return alpha[size_t(py) * width + px]; }
    float& At(LONG px, LONG py) { return alpha[size_t(py) * width + px]; }
};

struct Rgb
{
    float b, g, r;
};

Rgb RgbOf(DWORD colour)
{
    // 0x0060FF becomes blue 0, green 96, red 255.
    return {float((colour >> 16) & 0xFF), float((colour >> 8) & 0xFF), float(colour & 0xFF)};
}

// Looks at the kind alone. The array must be long enough for it: two values for a solid fill,
// QMR_GRADIENT_VALUES for a gradient.
bool FillKnown(const LONG* fill)
{
    return fill && (fill[0] == QMR_FILL_SOLID || fill[0] == QMR_FILL_GRADIENT);
}

// The colour of the fill at (px, py) of a box of width x height.
class FillColours {
public:
    FillColours(const LONG* fill, LONG width, LONG height)
    {
        if (fill[0] != QMR_FILL_GRADIENT) {
            // count_ stays 1, so At returns this colour everywhere.
            colours_[0] = RgbOf(DWORD(fill[1]));
            return;
        }
        count_ = std::clamp<LONG>(fill[QMR_GRADIENT_COUNT], 1, 4);
        for (int i = 0; i < count_; ++i)
            colours_[i] = RgbOf(DWORD(fill[QMR_GRADIENT_COLOURS + i]));
        vx_ = float(fill[QMR_GRADIENT_VECTOR]);
        vy_ = float(fill[QMR_GRADIENT_VECTOR + 1]);
        // Projections of the box's outer pixel centres on the vector.
        const float xs[2] = {0.5f, width - 0.5f}, ys[2] = {0.5f, height - 0.5f};
        // With the vector (0, 10) and a height of 120 the projections run from 5 to 1195, so the
        // first row gets exactly the first colour and the last row the last.
        lo_ = hi_ = xs[0] * vx_ + ys[0] * vy_;
        for (float x : xs)
            for (float y : ys) {
                lo_ = std::min(lo_, x * vx_ + y * vy_);
                hi_ = std::max(hi_, x * vx_ + y * vy_);
            }
        // A zero vector, or a box one pixel long in the vector's direction, leaves no range to
        // spread over. Falling back to one colour keeps At from dividing by zero.
        if (hi_ <= lo_)
            count_ = 1;
    }

    Rgb At(LONG px, LONG py) const
    {
        if (count_ == 1)
            return colours_[0];
        // Scales the position to the count_ - 1 stretches between colours: with three colours, t =
        // 1.25 is a quarter of the way from the second to the third.
        const float t = ((px + 0.5f) * vx_ + (py + 0.5f) * vy_ - lo_) / (hi_ - lo_) * float(count_ - 1);
        // At the far end t equals count_ - 1. The limit keeps i + 1 inside the colours, and f then
        // becomes 1: with four colours, t = 3 gives i = 2 and the last colour.
        const int i = std::clamp(int(t), 0, count_ - 2);
        const float f = std::clamp(t - i, 0.0f, 1.0f);
        const Rgb& a = colours_[i];
        const Rgb& b = colours_[i + 1];
        return {a.b + (b.b - a.b) * f, a.g + (b.g - a.g) * f, a.r + (b.r - a.r) * f};
    }

private:
    Rgb colours_[4]{};
    int count_ = 1;
    float vx_ = 0, vy_ = 0, lo_ = 0, hi_ = 0;
};

// Rounds to the nearest value and holds it to a byte: 177.5 gives 178, 254.7 gives 255, anything
// below 0 gives 0.
uint8_t Byte(float v)
{
    return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Expects a fill that FillKnown accepts and a 32-bit bitmap. A solid fill writes whole pixels at
// once; a gradient is worked out for each pixel over the bitmap's own box.
void FillBitmap(MYBMP* bitmap, const LONG* fill)
{
    if (fill[0] != QMR_FILL_GRADIENT) {
        const DWORD c = DWORD(fill[1]);
        // Swaps red and blue, because the colour has red in its low byte and the bitmap stores
        // blue first: 0x301000 becomes 0x001030.
        const uint32_t pixel = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);  // blue, green, red, 0
        for (LONG y = 0; y < bitmap->height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bitmap->pixels + size_t(y) * bitmap->bytesPerRow);
            std::fill(row, row + bitmap->width, pixel);
        }
        return;
    }
    const FillColours colours(fill, bitmap->width, bitmap->height);
    for (LONG y = 0; y < bitmap->height; ++y) {
        uint8_t* row = bitmap->pixels + size_t(y) * bitmap->bytesPerRow;
        for (LONG x = 0; x < bitmap->width; ++x) {
            const Rgb c = colours.At(x, y);
            row[4 * x + 0] = Byte(c.b);
            row[4 * x + 1] = Byte(c.g);
            row[4 * x + 2] = Byte(c.r);
            row[4 * x + 3] = 0;
        }
    }
}

// Takes 64-bit sizes so that a caller can check a box before narrowing it to LONG.
bool SizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= kMaxPixels;
}

// The mask reduced by its scale: each pixel the mean of its block, outside the mask counting 0.
Plane Reduce(const QMR_MASK& mask)
{
    Plane plane;
    const LONG s = mask.scale;
    // Rounds up, so a mask 10 wide at scale 4 gives 3 pixels. The last covers only 2 mask columns
    // but is still divided by the full 16, so at full alpha it comes out as 2048.
    plane.Resize((mask.width + s - 1) / s, (mask.height + s - 1) / s);
    const auto* bytes = static_cast<const uint8_t*>(mask.bits);
    if (s == 1) {
        for (LONG y = 0; y < plane.height; ++y) {
            const uint8_t* row = bytes + size_t(y) * mask.bytesPerRow;
            float* out = plane.alpha.data() + size_t(y) * plane.width;
            if (mask.kind == QMR_MASK_BITS) {
                for (LONG x = 0; x < mask.width; ++x)
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? float(QMR_OPAQUE) : 0.0f;
            } else {
                const auto* values = reinterpret_cast<const uint16_t*>(row);
                // Larger stored values count as opaque, which keeps the plane within 0 to 4096.
                for (LONG x = 0; x < mask.width; ++x)
                    out[x] = float(std::min<uint16_t>(values[x], QMR_OPAQUE));
            }
        }
        return plane;
    }
    // A block's area is mostly a power of two, whose reciprocal is exact.
    const float area = float(s * s);
    // For a scale of 4 the reciprocal 1/16 is exact and multiplying equals dividing. For 3, 1/9 is
    // not, so the sum is divided instead.
    const bool exact = (s & (s - 1)) == 0;
    const float perPixel = 1.0f / area;
    // One running sum per result pixel of the current row. The sums stay exact: at most 64 x 64 x
    // 4096 = 2^24, up to which a float holds every whole number.
    std::vector<float> sums(plane.width);
    for (LONG oy = 0; oy < plane.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (LONG y = oy * s; y < std::min(mask.height, (oy + 1) * s); ++y) {
            const uint8_t* row = bytes + size_t(y) * mask.bytesPerRow;
            // Block by block along the row, each block's pixels from the left.
            if (mask.kind == QMR_MASK_BITS) {
                // x runs on through the whole row; the inner loop stops at each block's end and ox
                // moves to the next sum. The last block ends at the mask's width.
                for (LONG ox = 0, x = 0; x < mask.width; ++ox)
                    for (LONG end = std::min(mask.width, x + s); x < end; ++x)
                        if (row[x >> 3] & (0x80 >> (x & 7)))
                            sums[ox] += QMR_OPAQUE;
            } else {
                const auto* values = reinterpret_cast<const uint16_t*>(row);
                for (LONG ox = 0, x = 0; x < mask.width; ++ox)
                    for (LONG end = std::min(mask.width, x + s); x < end; ++x)
                        sums[ox] += std::min<uint16_t>(values[x], QMR_OPAQUE);
            }
        }
        for (LONG ox = 0; ox < plane.width; ++ox)
            plane.At(ox, oy) = exact ? sums[ox] * perPixel : sums[ox] / area;
    }
    return plane;
}

// Each value of out becomes the larger of itself and the source's times the weight: the edge's
// whole cost, so eight at a time where the processor has AVX2, four otherwise.
__attribute__((target("avx2"))) void MaxScaledAvx2(float* out, const float* source, LONG count, float weight)
{
    const __m256 w = _mm256_set1_ps(weight);
    LONG i = 0;
    // Unaligned loads and stores, because out starts at a column shifted by the reach.
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(source + i), w), _mm256_loadu_ps(out + i)));
    // The up to seven values left over, by the same rule.
    for (; i < count; ++i) {
        const float v = source[i] * weight;
        out[i] = out[i] < v ? v : out[i];
    }
}

void MaxScaledSse(float* out, const float* source, LONG count, float weight)
{
    const __m128 w = _mm_set1_ps(weight);
    LONG i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(out + i, _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(source + i), w), _mm_loadu_ps(out + i)));
    for (; i < count; ++i) {
        const float v = source[i] * weight;
        out[i] = out[i] < v ? v : out[i];
    }
}

void MaxScaled(float* out, const float* source, LONG count, float weight)
{
    // Asked once and kept. The AVX2 version may only run where the processor has it, otherwise its
    // instructions fault.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? MaxScaledAvx2 : MaxScaledSse)(out, source, count, weight);
}

// The plane grown by radius: each pixel the largest alpha within reach, weighted by how much of
// the pixel the round outline covers.
Plane Grow(const Plane& source, LONG radius)
{
    struct Reach
    {
        LONG dx, dy;
        float cover;
    };
    std::vector<Reach> reach;
    for (LONG dy = -radius; dy <= radius; ++dy)
        for (LONG dx = -radius; dx <= radius; ++dx) {
            // The outline passes half a pixel beyond the radius. For radius 3, (3, 0) is covered
            // by 0.5, (2, 2) by about 0.67 and (3, 1) by about 0.34; (3, 2) is out of reach and is
            // left out of the list.
            const float cover = std::clamp(radius + 0.5f - std::sqrt(float(dx * dx + dy * dy)), 0.0f, 1.0f);
            if (cover > 0)
                reach.push_back({dx, dy, cover});
        }
    Plane grown;
    // The origin moves out by the radius, so the source keeps its place in the object's space.
    grown.x = source.x - radius;
    grown.y = source.y - radius;
    grown.Resize(source.width + 2 * radius, source.height + 2 * radius);
    // Row by row of the result, each reach a whole source row moved by it.
    for (LONG y = 0; y < grown.height; ++y) {
        float* out = &grown.At(0, y);
        for (const Reach& r : reach) {
            // Result row y matches source row y - radius, from which the reach is taken back.
            // Across, radius + dx lies between 0 and 2 * radius, so a whole source row always fits
            // into the wider result.
            const LONG sy = y - radius - r.dy;
            if (sy >= 0 && sy < source.height)
                MaxScaled(out + radius + r.dx, source.alpha.data() + size_t(sy) * source.width, source.width, r.cover);
        }
    }
    return grown;
}

// A box blur of the radius across and down; the plane grows by the radius on every side.
Plane Soften(const Plane& source, LONG radius)
{
    Plane out;
    out.x = source.x - radius;
    out.y = source.y - radius;
    out.Resize(source.width + 2 * radius, source.height + 2 * radius);
    // The number of pixels each value is spread over in one direction.
    const float span = float(2 * radius + 1);
    Plane across;  // the rows blurred across only
    across.Resize(out.width, source.height);
    for (LONG y = 0; y < source.height; ++y)
        for (LONG x = 0; x < source.width; ++x) {
            // Spreads the value over its neighbours instead of gathering them, so nothing is lost
            // at the borders. With radius 2 an alpha of 4096 adds 819.2 to each of five columns,
            // and after the second pass 163.84 to each of 25 pixels.
            const float share = source.At(x, y) / span;
            for (LONG k = 0; k <= 2 * radius; ++k)
                across.alpha[size_t(y) * out.width + x + k] += share;
        }
    // The second pass spreads the blurred rows downwards, including the columns added at the
    // sides.
    for (LONG y = 0; y < source.height; ++y)
        for (LONG x = 0; x < out.width; ++x) {
            const float share = across.alpha[size_t(y) * out.width + x] / span;
            for (LONG k = 0; k <= 2 * radius; ++k)
                out.At(x, y + k) += share;
        }
    return out;
}

// Shades the face colours as a relief of the face's alpha (see the header).
void Emboss(const Plane& face, const LONG* block, MYBMP* colour)
{
    const float sign = block[0] == 1 ? 1.0f : block[0] == 2 ? -1.0f : 0.0f;
    // A negative depth counts as 0, which gives no relief.
    const float depth = float(std::max<LONG>(block[1], 0));
    const LONG bevel = std::clamp<LONG>(block[2], 1, kMaxSpread);
    const float lx = float(block[4]), ly = float(block[5]);
    const float length = std::sqrt(lx * lx + ly * ly);
    // Leaves the colours as the fill made them; a light direction of (0, 0) would also divide by
    // zero below.
    if (sign == 0 || depth == 0 || length == 0)
        return;
    // The height field: the alpha softened over the bevel, sampled back at the face's pixels.
    const Plane height = Soften(face, (bevel + 1) / 2);
    // The softened plane grew by this much, so the face's pixel (x, y) sits at (x + o, y + o). It
    // is at least 1, which leaves room for the neighbours just outside the face.
    const LONG o = (bevel + 1) / 2;
    auto h = [&](LONG x, LONG y) {
        return height.At(std::clamp<LONG>(x + o, 0, height.width - 1), std::clamp<LONG>(y + o, 0, height.height - 1));
    };
    const float unit = float(bevel) / QMR_OPAQUE;  // a full slope gives a slant of about 1
    for (LONG y = 0; y < face.height; ++y) {
        uint8_t* row = colour->pixels + size_t(y) * colour->bytesPerRow;
        for (LONG x = 0; x < face.width; ++x) {
            // Slope across and down, from the neighbours on both sides. At a straight left edge
            // with a bevel of 3 the alpha rises by 819.2 a pixel, which the unit turns into 0.6.
            // With the light at (2, -3) and depth 1, a raised face is darkened there by about
            // 0.33, and a straight top edge is lightened by about 0.5.
            const float gx = (h(x + 1, y) - h(x - 1, y)) * 0.5f, gy = (h(x, y + 1) - h(x, y - 1)) * 0.5f;
            // Raised: the slopes facing the light are those that fall towards it.
            const float shade = std::clamp(-sign * depth * unit * (gx * lx + gy * ly) / length, -1.0f, 1.0f);
            for (int c = 0; c < 3; ++c) {
                const float v = row[4 * x + c];
                // A shade of 0.5 moves 100 halfway to white, 178; -0.5 halves it to 50.
                row[4 * x + c] = Byte(shade > 0 ? v + (255 - v) * shade : v * (1 + shade));
            }
        }
    }
}

MYBMP* AlphaBitmap(const Plane& plane)
{
    MYBMP* bitmap = MyBmpAlloc(plane.width, plane.height, 16, MYBMP_PWRW, 0);
    if (!bitmap)
        return nullptr;
    for (LONG y = 0; y < plane.height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(bitmap->pixels + size_t(y) * bitmap->bytesPerRow);
        // Rounds to the nearest step; the limit also takes off the small excess that summing
        // shares in the blur can leave above 4096.
        for (LONG x = 0; x < plane.width; ++x)
            row[x] = uint16_t(std::clamp(plane.At(x, y) + 0.5f, 0.0f, float(QMR_OPAQUE)));
    }
    return bitmap;
}

// Also takes a layer that was only half made, since a missing bitmap is null and MyBmpFree allows
// that.
void FreeLayer(QMR_LAYER* layer)
{
    if (!layer)
        return;
    MyBmpFree(layer->alpha);
    MyBmpFree(layer->color);
    delete layer;
}

// Takes position and size from the plane and starts opaque. The fill spreads over this layer's own
// box, so a gradient on a grown edge runs over the grown height. Returns null, with anything
// already made freed, when memory fails.
QMR_LAYER* MakeLayer(const Plane& plane, const LONG* fill)
{
    auto* layer = new (std::nothrow) QMR_LAYER{plane.x, plane.y, QMR_OPAQUE, nullptr, nullptr};
    if (!layer)
        return nullptr;
    layer->alpha = AlphaBitmap(plane);
    layer->color = MyBmpAlloc(plane.width, plane.height, 32, MYBMP_RGBQ, 0);
    if (!layer->alpha || !layer->color) {
        FreeLayer(layer);
        return nullptr;
    }
    FillBitmap(layer->color, fill);
    return layer;
}

bool MaskValid(const QMR_MASK* mask)
{
    if (!mask || !mask->bits || mask->width < 1 || mask->height < 1 || mask->scale < 1 || mask->scale > kMaxScale)
        return false;
    // 64 bits, because twice the width of a large alpha mask does not fit in a LONG.
    int64_t rowNeeds;
    if (mask->kind == QMR_MASK_BITS)
        rowNeeds = (int64_t(mask->width) + 7) / 8;
    else if (mask->kind == QMR_MASK_ALPHA)
        rowNeeds = int64_t(mask->width) * 2;
    else
        return false;
    // The pixel limit counts the reduced size: a 2400 x 480 mask at scale 4 counts as 72000
    // pixels.
    return mask->bytesPerRow >= rowNeeds &&
           SizeAllowed((mask->width + mask->scale - 1) / mask->scale, (mask->height + mask->scale - 1) / mask->scale);
}

// Holds the radii and offsets that Grow, Soften and the shadow placement use without checking. The
// emboss block is not looked at here, because Emboss limits its own values.
bool StyleValid(const QMR_STYLE* style)
{
    if (!style || !style->face || !FillKnown(style->face->fill))
        return false;
    if (style->edge && (!FillKnown(style->edge->fill) || style->edge->params[0] < 0 || style->edge->params[0] > kMaxSpread))
        return false;
    if (style->shadow) {
        const LONG* p = style->shadow->params;
        // Widened first: the offset of a stored style may be the one value whose magnitude has no int.
        if (!FillKnown(style->shadow->fill) || p[0] < 0 || p[0] > kMaxSpread ||
            std::abs(int64_t(p[7])) > kMaxOffset || std::abs(int64_t(p[8])) > kMaxOffset)
            return false;
    }
    return true;
}

// right and bottom lie one past the last pixel, so a width is right - left. The 64-bit fields hold
// the sum of two LONG values.
struct Box
{
    int64_t left, top, right, bottom;
    void Add(int64_t x, int64_t y, int64_t width, int64_t height)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + width);
        bottom = std::max(bottom, y + height);
    }
};

// A cleared element covering the box.
QMR_ELEMENT* NewElement(const Box& box)
{
    const int64_t width = box.right - box.left, height = box.bottom - box.top;
    if (!SizeAllowed(width, height))
        return nullptr;
    // The size was checked before this narrowing to LONG.
    auto* element = new (std::nothrow) QMR_ELEMENT{LONG(box.left), LONG(box.top), LONG(width), LONG(height), nullptr, nullptr};
    if (!element)
        return nullptr;
    element->alpha = MyBmpAlloc(element->width, element->height, 16, MYBMP_PWRW, 0);
    element->color = MyBmpAlloc(element->width, element->height, 32, MYBMP_RGBQ, 0);
    if (!element->alpha || !element->color) {
        // Frees whichever of the two bitmaps was made.
        ElementFree(element);
        return nullptr;
    }
    return element;
}

// One pixel laid over another with "over": the top's alpha (already times the opacity) over the
// alpha below, the colours weighted by their shares.
inline void LayPixel(uint16_t& outA, uint8_t* outC, const uint8_t* c, float top)
{
    // What still shows through: for 1024 laid over an opaque pixel, 4096 * 3072 / 4096 = 3072.
    const float below = outA * (QMR_OPAQUE - top) / QMR_OPAQUE;
    // Must not be 0, as the colours are divided by it; callers therefore skip pixels whose top is
    // 0. With 1024 over 3072, a colour of 200 over 100 gives 125. Over an empty pixel the top's
    // colour comes through unchanged.
    const float total = top + below;
    for (int ch = 0; ch < 3; ++ch)
        outC[ch] = Byte((c[ch] * top + outC[ch] * below) / total);
    outC[3] = 0;
    outA = uint16_t(std::min(total + 0.5f, float(QMR_OPAQUE)));
}

// LayPixel for a row of count pixels, eight at a time: the same operations in the same order,
// so the same results.
__attribute__((target("avx2"))) void LayRowAvx2(uint16_t* outA, uint8_t* outC, const uint16_t* a, const uint8_t* c,
                                                LONG count, float k)
{
    const __m256 opaque = _mm256_set1_ps(float(QMR_OPAQUE)), kv = _mm256_set1_ps(k), zero = _mm256_setzero_ps();
    const __m256 half = _mm256_set1_ps(0.5f), full = _mm256_set1_ps(255.0f);
    const __m256i low = _mm256_set1_epi32(0xFF);
    LONG i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 value = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i))));
        const __m256 top = _mm256_mul_ps(_mm256_min_ps(opaque, value), kv);
        // Marks the pixels that have something to lay. If none of the eight has, the block is
        // skipped; otherwise the others are computed as well and thrown away by the blends below,
        // even where total is 0.
        const __m256 on = _mm256_cmp_ps(top, zero, _CMP_GT_OQ);
        if (_mm256_movemask_ps(on) == 0)
            continue;
        const __m128i oldA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(outA + i));
        const __m256 below =
            _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(oldA)), _mm256_sub_ps(opaque, top)), opaque);
        const __m256 total = _mm256_add_ps(top, below);
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 4 * i));
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outC + 4 * i));
        // Built up from three channels, so the fourth byte stays 0 as in LayPixel.
        __m256i mixed = _mm256_setzero_si256();
        for (int ch = 0; ch < 3; ++ch) {
            const __m256 cs = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(src, 8 * ch), low));
            const __m256 cd = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dst, 8 * ch), low));
            const __m256 v = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(cs, top), _mm256_mul_ps(cd, below)), total);
            const __m256 clamped = _mm256_min_ps(full, _mm256_max_ps(_mm256_add_ps(v, half), zero));
            mixed = _mm256_or_si256(mixed, _mm256_slli_epi32(_mm256_cvttps_epi32(clamped), 8 * ch));
        }
        const __m256i onBits = _mm256_castps_si256(on);
        // Pixels that are not marked get their old bytes back.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outC + 4 * i), _mm256_blendv_epi8(dst, mixed, onBits));
        const __m256i newA = _mm256_cvttps_epi32(_mm256_min_ps(opaque, _mm256_add_ps(total, half)));
        const __m256i keptA = _mm256_blendv_epi8(_mm256_cvtepu16_epi32(oldA), newA, onBits);
        // The pack works on each 128-bit half separately and leaves the eight values in quarters 0
        // and 2. The permutation brings these two together in the lower half, which is then
        // stored.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(keptA, keptA), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + i), _mm256_castsi256_si128(packed));
    }
    // The up to seven pixels left at the end of the row go one by one.
    for (; i < count; ++i) {
        const float top = std::min<float>(a[i], QMR_OPAQUE) * k;
        if (top > 0)
            LayPixel(outA[i], outC + 4 * i, c + 4 * i, top);
    }
}

// Lays alpha and colour bitmaps placed at (x, y) of the element's space over the element, the
// alpha scaled by opacity (4096 unchanged).
void LayOver(QMR_ELEMENT* element, LONG x, LONG y, const MYBMP* alpha, const MYBMP* colour, LONG opacity)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // An opacity of 1351 gives about 0.33; values outside 0 to 4096 are held to the nearer end.
    const float k = float(std::clamp<LONG>(opacity, 0, QMR_OPAQUE)) / QMR_OPAQUE;
    // The bitmaps must lie wholly inside the element, since nothing is clipped. Callers ensure
    // this by building the element from a box that contains them. Subtracting the element's offset
    // gives the target: a layer at x = 0 in an element at x = -3 starts in column 3.
    for (LONG row = 0; row < alpha->height; ++row) {
        const auto* a = reinterpret_cast<const uint16_t*>(alpha->pixels + size_t(row) * alpha->bytesPerRow);
        const uint8_t* c = colour->pixels + size_t(row) * colour->bytesPerRow;
        auto* outA = reinterpret_cast<uint16_t*>(element->alpha->pixels + size_t(row + y - element->y) * element->alpha->bytesPerRow) +
                     (x - element->x);
        uint8_t* outC = element->color->pixels + size_t(row + y - element->y) * element->color->bytesPerRow + 4 * size_t(x - element->x);
        if (avx2) {
            LayRowAvx2(outA, outC, a, c, alpha->width, k);
            continue;
        }
        for (LONG col = 0; col < alpha->width; ++col) {
            const float top = std::min<float>(a[col], QMR_OPAQUE) * k;
            if (top > 0)
                LayPixel(outA[col], outC + 4 * col, c + 4 * col, top);
        }
    }
}

}  // namespace

extern "C" {

QMR_RASTER* WINAPI CreateRaster(const QMR_MASK* mask, const QMR_STYLE* style)
{
    // Everything below relies on these checks, from the mask's row lengths to the size of the
    // radii.
    if (!MaskValid(mask) || !StyleValid(style))
        return nullptr;
    QMR_RASTER* raster = nullptr;  // freed with its layers when a plane cannot be had
    // Planes allocate through vectors, which throw; the exception is turned into null here so that
    // it does not leave a C entry point.
    try {
        const Plane face = Reduce(*mask);
        // All three layers start null, so DestroyRaster can take the raster at any stage of the
        // work.
        raster = new QMR_RASTER{nullptr, nullptr, nullptr};
        raster->face = MakeLayer(face, style->face->fill);
        bool ok = raster->face != nullptr;
        if (ok && style->face->emboss)
            Emboss(face, style->face->emboss, raster->face->color);
        // Grown from the reduced face plane, not from the finished bitmap, so the alpha is not
        // rounded in between.
        if (ok && style->edge)
            ok = (raster->edge = MakeLayer(Grow(face, style->edge->params[0]), style->edge->fill)) != nullptr;
        if (ok && style->shadow) {
            // The face moved by the offset, softened or not.
            const LONG* p = style->shadow->params;
            if (p[0] > 0) {
                const Plane soft = Soften(face, p[0]);
                ok = (raster->shadow = MakeLayer(soft, style->shadow->fill)) != nullptr;
            } else {
                ok = (raster->shadow = MakeLayer(face, style->shadow->fill)) != nullptr;
            }
            if (ok) {
                // Added to the layer's own offset, so the widening by the blur is kept: softening
                // 2 and offset 6 place the shadow at 4.
                raster->shadow->x += p[7] - face.x;
                raster->shadow->y += p[8] - face.y;
            }
        }
        if (!ok) {
            DestroyRaster(raster);
            return nullptr;
        }
        return raster;
    } catch (const std::bad_alloc&) {
        DestroyRaster(raster);
        return nullptr;
    }
}

QMR_ELEMENT* WINAPI MixRaster(const QMR_RASTER* raster)
{
    // The face is required, so the box below always receives at least one layer.
    if (!raster || !raster->face)
        return nullptr;
    // Bottom to top; missing layers are null and are skipped.
    const QMR_LAYER* order[] = {raster->shadow, raster->edge, raster->face};
    // Starts inside out, so the first layer added sets all four sides. A 600 x 120 face with an
    // edge of 3 and a shadow softened by 2 at (6, 6) spans -3 to 608 across and -3 to 128 down,
    // which makes an element of 611 x 131.
    Box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const QMR_LAYER* layer : order)
        if (layer)
            box.Add(layer->x, layer->y, layer->alpha->width, layer->alpha->height);
    QMR_ELEMENT* element = NewElement(box);
    if (!element)
        return nullptr;
    for (const QMR_LAYER* layer : order)
        if (layer)
            LayOver(element, layer->x, layer->y, layer->alpha, layer->color, layer->opacity);
    return element;
}

void WINAPI DestroyRaster(QMR_RASTER* raster)
{
    if (!raster)
        return;
    FreeLayer(raster->face);
    FreeLayer(raster->edge);
    FreeLayer(raster->shadow);
    delete raster;
}

// Leaves both inputs as they are; the result has bitmaps of its own and is freed with ElementFree.
QMR_ELEMENT* WINAPI OverlayElement(const QMR_ELEMENT* base, LONG x, LONG y, const QMR_ELEMENT* top)
{
    // Shifts of more than 1048576 pixels either way also give null.
    if (!base || !top || std::abs(x) > (1 << 20) || std::abs(y) > (1 << 20))
        return nullptr;
    Box box{base->x, base->y, int64_t(base->x) + base->width, int64_t(base->y) + base->height};
    box.Add(int64_t(x) + top->x, int64_t(y) + top->y, top->width, top->height);
    QMR_ELEMENT* element = NewElement(box);
    if (!element)
        return nullptr;
    // Laid over cleared pixels, the base is in effect copied; where its alpha is 0 the result
    // keeps colour 0. It has to go first so that the top covers it.
    LayOver(element, base->x, base->y, base->alpha, base->color, QMR_OPAQUE);
    // The top's own offset counts from the given origin, as it does in the box.
    LayOver(element, x + top->x, y + top->y, top->alpha, top->color, QMR_OPAQUE);
    return element;
}

void WINAPI ElementFree(QMR_ELEMENT* element)
{
    if (!element)
        return;
    MyBmpFree(element->alpha);
    MyBmpFree(element->color);
    delete element;
}

BOOL WINAPI SetSolidColor(MYBMP* bitmap, DWORD colour)
{
    // Shaped as a two-value solid fill, so that one function does the checks and the filling for
    // both entries.
    const LONG fill[2] = {QMR_FILL_SOLID, LONG(colour)};
    return SetGradationColor(bitmap, fill, 1);
}

BOOL WINAPI SetGradationColor(MYBMP* bitmap, const LONG* fill, LONG flag)
{
    // The record does not hold its depth, so the row length is compared instead: a 720-pixel alpha
    // bitmap has rows of 1440 bytes, less than the 2880 needed, and is refused. The flag is not
    // read.
    if (!bitmap || !bitmap->pixels || bitmap->bytesPerRow < bitmap->width * 4 || !FillKnown(fill))
        return FALSE;
    FillBitmap(bitmap, fill);
    return TRUE;
}

}  // extern "C"

TAVIK_MODULE("qmraster.dll");
TAVIK_EXPORT(CreateRaster);
TAVIK_EXPORT(MixRaster);
TAVIK_EXPORT(DestroyRaster);
TAVIK_EXPORT(OverlayElement);
TAVIK_EXPORT(ElementFree);
TAVIK_EXPORT(SetSolidColor);
TAVIK_EXPORT(SetGradationColor);
