// Ratios asked of the imaging libraries, in one run:
// - CreateRaster + MixRaster of a 600 x 120 text mask at scale 4 with edge and shadow, against
//   one SoftCodecEncodeDV of a PAL frame (the raster may take at most as long);
// - IMG_StretchARGB of 1920 x 1080 to 720 x 576 against GraphicsMagick's own resize of the
//   same picture (the stretch may take at most twice as long).
#include <pixlo.h>
#include <qmcmzdv.h>
#include <qmraster.h>

#include <Magick++.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Returns the middle of the sorted times, so a few slow runs, such as a first one with cold
// caches, do not move the result. runs must be at least 1; with 21 runs the value is the one at
// index 10.
double MedianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A 2400 x 480 one-bit mask of bold text, rows padded to 16 bits.
std::vector<uint8_t> TextMask(LONG width, LONG height, LONG row)
{
    // White on black makes the grey value the coverage of the text, which the threshold of 128
    // below turns into single bits.
    Magick::Image text(Magick::Geometry(width, height), Magick::Color("black"));
    text.font("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    text.fontPointsize(300);
    text.fillColor("white");
    text.draw(Magick::DrawableText(40, 360, "Title 24"));
    std::vector<uint8_t> grey(size_t(width) * height);
    text.write(0, 0, width, height, "I", Magick::CharPixel, grey.data());
    // Starts cleared because only set pixels are written. The leftmost pixel is the high bit: x =
    // 10 sets 0x20 in byte 1.
    std::vector<uint8_t> bits(size_t(row) * height, 0);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            if (grey[size_t(y) * width + x] >= 128)
                bits[size_t(y) * row + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

// Writes the element as it looks over a plain grey of 96, to be judged by eye. Rows go in bottom
// first and are padded to 4 bytes. A colour value of 255 at alpha 2048 gives (255 * 2048 + 96 *
// 2048) / 4096 = 175.
void SaveOverGrey(const QMR_ELEMENT* e, const char* path)
{
    const LONG row = (e->width * 3 + 3) & ~3;
    std::vector<uint8_t> rgb(size_t(row) * e->height);
    for (LONG y = 0; y < e->height; ++y)
        for (LONG x = 0; x < e->width; ++x) {
            const uint16_t a = reinterpret_cast<const uint16_t*>(e->alpha->pixels + size_t(y) * e->alpha->bytesPerRow)[x];
            const uint8_t* c = e->color->pixels + size_t(y) * e->color->bytesPerRow + 4 * x;
            uint8_t* out = &rgb[size_t(e->height - 1 - y) * row + 3 * x];
            for (int ch = 0; ch < 3; ++ch)
                out[ch] = uint8_t((c[ch] * a + 96 * (4096 - a)) / 4096);
        }
    if (!IMG_Save_RGB(path, rgb.data(), e->width, e->height, 24, e->width, e->height))
        std::fprintf(stderr, "could not write %s\n", path);
}

}  // namespace

int main(int argc, char** argv)
{
    IMG_Initialize();
    Magick::InitializeMagick(nullptr);

    // The title raster.
    const LONG maskWidth = 2400, maskHeight = 480, maskRow = (maskWidth + 15) / 16 * 2;
    const std::vector<uint8_t> bits = TextMask(maskWidth, maskHeight, maskRow);
    // The scale of 4 brings the mask down to 600 x 120 frame pixels.
    const QMR_MASK mask{QMR_MASK_BITS, bits.data(), maskRow, maskWidth, maskHeight, 4};
    // Two colours, given as 0x00BBGGRR: 0x40E0FF is red 255, green 224, blue 64. The values not
    // listed are 0.
    LONG gradient[QMR_GRADIENT_VALUES] = {2, 0, 1, 0, 2, 0x40E0FF, 0x0060FF};
    // Makes the vector (0, 10), so the colours run from top to bottom.
    gradient[QMR_GRADIENT_VECTOR + 1] = 10;
    const LONG emboss[6] = {1, 1, 3, 1, 2, -3};
    const LONG edgeFill[2] = {0, 0x301000}, shadowFill[2] = {0, 0};
    const QMR_FACEPART face{gradient, emboss};
    const QMR_EDGEPART edge{edgeFill, {3, 0}};
    const QMR_SHADOWPART shadow{shadowFill, {2, 0, 0, 180, 100, 1024, 768, 6, 6}};
    const QMR_STYLE style{&face, &edge, &shadow};
    QMR_ELEMENT* shown = nullptr;
    // The time includes freeing the layers and the previous run's element; the last element
    // outlives the loop so that it can be saved.
    const double raster = MedianMs(21, [&] {
        QMR_RASTER* layers = CreateRaster(&mask, &style);
        // The opacity is changed between the two calls, as a caller may: 33 percent becomes 1351
        // of 4096.
        layers->shadow->opacity = 33 * 4096 / 100;
        QMR_ELEMENT* element = MixRaster(layers);
        // The element has bitmaps of its own, so the layers can go before it is used.
        DestroyRaster(layers);
        ElementFree(shown);
        shown = element;
    });
    if (argc > 1)
        SaveOverGrey(shown, argv[1]);
    ElementFree(shown);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 720;
    header.biHeight = 576;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // A row of 720 pixels takes 2160 bytes, already a multiple of 4, so the picture needs no
    // padding. 144000 bytes is the size of one PAL DV frame.
    std::vector<uint8_t> picture(720 * 576 * 3), frame(144000);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 7 / 5);
    const double encode = MedianMs(21, [&] { SoftCodecEncodeDV(&header, picture.data(), frame.data()); });

    // The resampler.
    IMGIMAGE* source = IMG_Create();
    IMGIMAGE* target = IMG_Create();
    IMG_SetSize(source, 1920, 1080);
    IMG_SetSize(target, 720, 576);
    for (size_t i = 0; i < size_t(1920) * 1080 * 4; ++i)
        source->pixels[i] = uint8_t((i * 31) >> 3);
    const double stretch = MedianMs(11, [&] { IMG_StretchARGB(target, source); });
    // Built outside the timing from the same pixels that the stretch reads, so both sides work on
    // one picture.
    Magick::Image original(1920, 1080, "BGRA", Magick::CharPixel, source->pixels);
    const double resize = MedianMs(11, [&] {
        // Each run needs the full-size picture again, because resize changes the image in place.
        Magick::Image copy = original;
        // The exclamation mark forces exactly 720 x 576; without it the resize would keep the 16:9
        // proportions and do different work.
        copy.resize(Magick::Geometry("720x576!"));
    });
    IMG_Destroy(source);
    IMG_Destroy(target);

    std::printf("CreateRaster+MixRaster 600x120 scale 4: %.2f ms\n", raster);
    std::printf("SoftCodecEncodeDV PAL frame:            %.2f ms\n", encode);
    // The ratios are only printed; the exit code does not depend on them.
    std::printf("  ratio raster / encode:                %.2f (at most 1)\n", raster / encode);
    std::printf("IMG_StretchARGB 1920x1080 -> 720x576:   %.2f ms\n", stretch);
    std::printf("GraphicsMagick resize, same:            %.2f ms\n", resize);
    std::printf("  ratio stretch / resize:               %.2f (at most 2)\n", stretch / resize);
    IMG_Terminate();
    return 0;
}
