#include <qmraster.h>
#include <win32x/exports.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr LONG kMaxScale = 64;
constexpr LONG kMaxSpread = 64;    // edge width and softening
constexpr LONG kMaxOffset = 4096;  // shadow offset
constexpr uint64_t kMaxPixels = uint64_t{1} << 24;

// A working alpha plane placed at (x, y) from the object's origin.
struct Plane
{
    LONG x = 0, y = 0, width = 0, height = 0;
    std::vector<float> alpha;  // 0 to 4096

    float At(LONG px, LONG py) const { return alpha[size_t(py) * width + px]; }
    float& At(LONG px, LONG py) { return alpha[size_t(py) * width + px]; }
};

struct Rgb
{
    float b, g, r;
};

Rgb RgbOf(DWORD colour)
{
    return {float((colour >> 16) & 0xFF), float((colour >> 8) & 0xFF), float(colour & 0xFF)};
}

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
        lo_ = hi_ = xs[0] * vx_ + ys[0] * vy_;
        for (float x : xs)
            for (float y : ys) {
                lo_ = std::min(lo_, x * vx_ + y * vy_);
                hi_ = std::max(hi_, x * vx_ + y * vy_);
            }
        if (hi_ <= lo_)
            count_ = 1;
    }

    Rgb At(LONG px, LONG py) const
    {
        if (count_ == 1)
            return colours_[0];
        const float t = ((px + 0.5f) * vx_ + (py + 0.5f) * vy_ - lo_) / (hi_ - lo_) * float(count_ - 1);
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

uint8_t Byte(float v)
{
    return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

void FillBitmap(MYBMP* bitmap, const LONG* fill)
{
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

bool SizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= kMaxPixels;
}

// The mask reduced by its scale: each pixel the mean of its block, outside the mask counting 0.
Plane Reduce(const QMR_MASK& mask)
{
    Plane plane;
    const LONG s = mask.scale;
    plane.width = (mask.width + s - 1) / s;
    plane.height = (mask.height + s - 1) / s;
    plane.alpha.assign(size_t(plane.width) * plane.height, 0.0f);
    const auto* bytes = static_cast<const uint8_t*>(mask.bits);
    std::vector<float> sums(plane.width);
    for (LONG oy = 0; oy < plane.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (LONG y = oy * s; y < std::min(mask.height, (oy + 1) * s); ++y) {
            const uint8_t* row = bytes + size_t(y) * mask.bytesPerRow;
            if (mask.kind == QMR_MASK_BITS) {
                for (LONG x = 0; x < mask.width; ++x)
                    if (row[x >> 3] & (0x80 >> (x & 7)))
                        sums[x / s] += QMR_OPAQUE;
            } else {
                const auto* values = reinterpret_cast<const uint16_t*>(row);
                for (LONG x = 0; x < mask.width; ++x)
                    sums[x / s] += std::min<uint16_t>(values[x], QMR_OPAQUE);
            }
        }
        for (LONG ox = 0; ox < plane.width; ++ox)
            plane.At(ox, oy) = sums[ox] / float(s * s);
    }
    return plane;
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
            const float cover = std::clamp(radius + 0.5f - std::sqrt(float(dx * dx + dy * dy)), 0.0f, 1.0f);
            if (cover > 0)
                reach.push_back({dx, dy, cover});
        }
    Plane grown;
    grown.x = source.x - radius;
    grown.y = source.y - radius;
    grown.width = source.width + 2 * radius;
    grown.height = source.height + 2 * radius;
    grown.alpha.assign(size_t(grown.width) * grown.height, 0.0f);
    for (LONG y = 0; y < source.height; ++y)
        for (LONG x = 0; x < source.width; ++x) {
            const float a = source.At(x, y);
            if (a <= 0)
                continue;
            for (const Reach& r : reach) {
                float& out = grown.At(x + radius + r.dx, y + radius + r.dy);
                out = std::max(out, a * r.cover);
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
    out.width = source.width + 2 * radius;
    out.height = source.height + 2 * radius;
    out.alpha.assign(size_t(out.width) * out.height, 0.0f);
    const float span = float(2 * radius + 1);
    std::vector<float> across(size_t(out.width) * source.height, 0.0f);
    for (LONG y = 0; y < source.height; ++y)
        for (LONG x = 0; x < source.width; ++x) {
            const float share = source.At(x, y) / span;
            for (LONG k = 0; k <= 2 * radius; ++k)
                across[size_t(y) * out.width + x + k] += share;
        }
    for (LONG y = 0; y < source.height; ++y)
        for (LONG x = 0; x < out.width; ++x) {
            const float share = across[size_t(y) * out.width + x] / span;
            for (LONG k = 0; k <= 2 * radius; ++k)
                out.At(x, y + k) += share;
        }
    return out;
}

// Shades the face colours as a relief of the face's alpha (see the header).
void Emboss(const Plane& face, const LONG* block, MYBMP* colour)
{
    const float sign = block[0] == 1 ? 1.0f : block[0] == 2 ? -1.0f : 0.0f;
    const float depth = float(std::max<LONG>(block[1], 0));
    const LONG bevel = std::clamp<LONG>(block[2], 1, kMaxSpread);
    const float lx = float(block[4]), ly = float(block[5]);
    const float length = std::sqrt(lx * lx + ly * ly);
    if (sign == 0 || depth == 0 || length == 0)
        return;
    // The height field: the alpha softened over the bevel, sampled back at the face's pixels.
    const Plane height = Soften(face, (bevel + 1) / 2);
    const LONG o = (bevel + 1) / 2;
    auto h = [&](LONG x, LONG y) {
        return height.At(std::clamp<LONG>(x + o, 0, height.width - 1), std::clamp<LONG>(y + o, 0, height.height - 1));
    };
    const float unit = float(bevel) / QMR_OPAQUE;  // a full slope gives a slant of about 1
    for (LONG y = 0; y < face.height; ++y) {
        uint8_t* row = colour->pixels + size_t(y) * colour->bytesPerRow;
        for (LONG x = 0; x < face.width; ++x) {
            const float gx = (h(x + 1, y) - h(x - 1, y)) * 0.5f, gy = (h(x, y + 1) - h(x, y - 1)) * 0.5f;
            // Raised: the slopes facing the light are those that fall towards it.
            const float shade = std::clamp(-sign * depth * unit * (gx * lx + gy * ly) / length, -1.0f, 1.0f);
            for (int c = 0; c < 3; ++c) {
                const float v = row[4 * x + c];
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
        for (LONG x = 0; x < plane.width; ++x)
            row[x] = uint16_t(std::clamp(plane.At(x, y) + 0.5f, 0.0f, float(QMR_OPAQUE)));
    }
    return bitmap;
}

void FreeLayer(QMR_LAYER* layer)
{
    if (!layer)
        return;
    MyBmpFree(layer->alpha);
    MyBmpFree(layer->color);
    delete layer;
}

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
    int64_t rowNeeds;
    if (mask->kind == QMR_MASK_BITS)
        rowNeeds = (int64_t(mask->width) + 7) / 8;
    else if (mask->kind == QMR_MASK_ALPHA)
        rowNeeds = int64_t(mask->width) * 2;
    else
        return false;
    return mask->bytesPerRow >= rowNeeds &&
           SizeAllowed((mask->width + mask->scale - 1) / mask->scale, (mask->height + mask->scale - 1) / mask->scale);
}

bool StyleValid(const QMR_STYLE* style)
{
    if (!style || !style->face || !FillKnown(style->face->fill))
        return false;
    if (style->edge && (!FillKnown(style->edge->fill) || style->edge->params[0] < 0 || style->edge->params[0] > kMaxSpread))
        return false;
    if (style->shadow) {
        const LONG* p = style->shadow->params;
        if (!FillKnown(style->shadow->fill) || p[0] < 0 || p[0] > kMaxSpread || std::abs(p[7]) > kMaxOffset ||
            std::abs(p[8]) > kMaxOffset)
            return false;
    }
    return true;
}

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
    auto* element = new (std::nothrow) QMR_ELEMENT{LONG(box.left), LONG(box.top), LONG(width), LONG(height), nullptr, nullptr};
    if (!element)
        return nullptr;
    element->alpha = MyBmpAlloc(element->width, element->height, 16, MYBMP_PWRW, 0);
    element->color = MyBmpAlloc(element->width, element->height, 32, MYBMP_RGBQ, 0);
    if (!element->alpha || !element->color) {
        ElementFree(element);
        return nullptr;
    }
    return element;
}

// Lays alpha and colour bitmaps placed at (x, y) of the element's space over the element, the
// alpha scaled by opacity (4096 unchanged).
void LayOver(QMR_ELEMENT* element, LONG x, LONG y, const MYBMP* alpha, const MYBMP* colour, LONG opacity)
{
    const float k = float(std::clamp<LONG>(opacity, 0, QMR_OPAQUE)) / QMR_OPAQUE;
    for (LONG row = 0; row < alpha->height; ++row) {
        const auto* a = reinterpret_cast<const uint16_t*>(alpha->pixels + size_t(row) * alpha->bytesPerRow);
        const uint8_t* c = colour->pixels + size_t(row) * colour->bytesPerRow;
        auto* outA = reinterpret_cast<uint16_t*>(element->alpha->pixels + size_t(row + y - element->y) * element->alpha->bytesPerRow);
        uint8_t* outC = element->color->pixels + size_t(row + y - element->y) * element->color->bytesPerRow;
        for (LONG col = 0; col < alpha->width; ++col) {
            const float top = std::min<float>(a[col], QMR_OPAQUE) * k;
            if (top <= 0)
                continue;
            const LONG at = col + x - element->x;
            const float below = outA[at] * (QMR_OPAQUE - top) / QMR_OPAQUE;
            const float total = top + below;
            for (int ch = 0; ch < 3; ++ch)
                outC[4 * at + ch] = Byte((c[4 * col + ch] * top + outC[4 * at + ch] * below) / total);
            outC[4 * at + 3] = 0;
            outA[at] = uint16_t(std::min(total + 0.5f, float(QMR_OPAQUE)));
        }
    }
}

}  // namespace

extern "C" {

QMR_RASTER* WINAPI CreateRaster(const QMR_MASK* mask, const QMR_STYLE* style)
{
    if (!MaskValid(mask) || !StyleValid(style))
        return nullptr;
    try {
        const Plane face = Reduce(*mask);
        auto* raster = new QMR_RASTER{nullptr, nullptr, nullptr};
        raster->face = MakeLayer(face, style->face->fill);
        bool ok = raster->face != nullptr;
        if (ok && style->face->emboss)
            Emboss(face, style->face->emboss, raster->face->color);
        if (ok && style->edge)
            ok = (raster->edge = MakeLayer(Grow(face, style->edge->params[0]), style->edge->fill)) != nullptr;
        if (ok && style->shadow) {
            const LONG* p = style->shadow->params;
            Plane moved = face;
            moved.x = p[7];
            moved.y = p[8];
            ok = (raster->shadow = MakeLayer(p[0] > 0 ? Soften(moved, p[0]) : moved, style->shadow->fill)) != nullptr;
        }
        if (!ok) {
            DestroyRaster(raster);
            return nullptr;
        }
        return raster;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

QMR_ELEMENT* WINAPI MixRaster(const QMR_RASTER* raster)
{
    if (!raster || !raster->face)
        return nullptr;
    const QMR_LAYER* order[] = {raster->shadow, raster->edge, raster->face};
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

QMR_ELEMENT* WINAPI OverlayElement(const QMR_ELEMENT* base, LONG x, LONG y, const QMR_ELEMENT* top)
{
    if (!base || !top || std::abs(x) > (1 << 20) || std::abs(y) > (1 << 20))
        return nullptr;
    Box box{base->x, base->y, int64_t(base->x) + base->width, int64_t(base->y) + base->height};
    box.Add(int64_t(x) + top->x, int64_t(y) + top->y, top->width, top->height);
    QMR_ELEMENT* element = NewElement(box);
    if (!element)
        return nullptr;
    LayOver(element, base->x, base->y, base->alpha, base->color, QMR_OPAQUE);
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
    const LONG fill[2] = {QMR_FILL_SOLID, LONG(colour)};
    return SetGradationColor(bitmap, fill, 1);
}

BOOL WINAPI SetGradationColor(MYBMP* bitmap, const LONG* fill, LONG flag)
{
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
