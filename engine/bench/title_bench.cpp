// Timing of text and image objects' raster elements against one DV frame of the software codec,
// which is what rendering a title frame costs besides them, and of drawing an image object on
// the canvas with and without its cached bitmap; run by hand (out/release/bin/title_bench).
#include "TitleObj.h"

#include <qmcmzdv.h>

#include "testroot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The median of the runs, in microseconds.
double Median(int runs, const std::function<void()>& work)
{
    // The work must be run at least once, because the result is read by index from the sorted
    // times. An odd count gives a true middle: with 31 runs it is index 15, with 15 times on
    // either side, so a few slow outliers do not shift it.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main()
{
    win32test::ScopedMachineRoot root;
    // The final 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    root.appendMachineIni("[Display]\nBitsPerPixel=32\nWidth=800\nHeight=600\n");
    IMG_Initialize();

    // A PAL frame-sized picture with an alpha ramp and a soft round shape.
    const int w = 720, h = 576;
    std::vector<unsigned char> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
            const int dx = x - w / 2, dy = y - h / 2;
            // Alpha is 255 at the centre and falls with the squared distance: 200 pixels out it is
            // 255 - 40000 / 400 = 155. The cap at 255 stops it going below 0 further out, as at
            // the middle of the left edge, where 129600 / 400 = 324.
            const int d = 255 - std::min(255, (dx * dx + dy * dy) / 400);
            // The colour ramps wrap at 256, so x = 300 gives 44.
            p[0] = BYTE(x);
            p[1] = BYTE(y);
            p[2] = 90;
            p[3] = BYTE(d);
        }
    const std::string raw = root.driveC() + "/bench.rgba";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before gm reads it.
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(rgba.data()), rgba.size());
    for (const char* kind : {"png", "bmp"}) {
        // Raw RGBA has no header, so the size and depth are spelled out here and must agree with w
        // and h.
        const std::string command =
            "gm convert -size 720x576 -depth 8 rgba:" + raw + " " + kind + ":" + root.driveC() + "/bench." + kind;
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not write the picture\n");
            return 1;
        }
    }

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Rows need no padding: 720 * 3 = 2160 bytes is already a multiple of 4.
    std::vector<BYTE> picture(size_t(w) * 3 * h);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = BYTE(i * 7 / 3);
    std::vector<BYTE> frame(144000);
    const int runs = 31;
    const double encode = Median(runs, [&] { SoftCodecEncodeDV(&header, picture.data(), frame.data()); });

    const std::string path = root.driveC() + "/bench.png";
    const double load = Median(runs, [&] {
        // Creating and destroying the image are inside the timing, as each run starts from a new
        // one.
        IMGIMAGE* image = IMG_Create();
        IMG_Load(path.c_str(), image);
        IMG_Destroy(image);
    });

    // Freeing the element counts towards the time. The object outlives the runs, so whatever it
    // keeps from one Render is there for the next.
    const auto renderTime = [&](CAlphaBitmapObj& obj) {
        return Median(runs, [&] { ElementFree(obj.Render(720, 576, FALSE)); });
    };
    CAlphaBitmapObj plain;
    plain.m_strText = "C:\\bench.png";
    const double loaded = renderTime(plain);
    CAlphaBitmapObj fromBmp;
    fromBmp.m_strText = "C:\\bench.bmp";
    const double loadedBmp = renderTime(fromBmp);
    CAlphaBitmapObj styled;
    styled.m_strText = "C:\\bench.png";
    styled.m_bCache = 1;
    styled.m_bEdge = TRUE;
    styled.m_edgePart.params[0] = 4;
    styled.m_bShadow = TRUE;
    const double cachedStyled = renderTime(styled);
    CAlphaBitmapObj cached;
    cached.m_strText = "C:\\bench.png";
    // Only the first of the 31 runs starts with nothing kept, and the median leaves its cost out.
    cached.m_bCache = 1;
    const double cachedPlain = renderTime(cached);

    CTextObj text;
    text.m_strText = "Three lines\r\nof a title\r\nat size 40";
    text.m_bEdge = TRUE;
    text.m_edgePart.params[0] = 4;
    text.m_bShadow = TRUE;
    const double textElement = Median(runs, [&] { ElementFree(text.Render(720, 576, FALSE)); });

    // The canvas: a bitmap of the display's format in a memory DC.
    HDC screen = GetDC(nullptr);
    CDC canvas;
    canvas.CreateCompatibleDC(CDC::FromHandle(screen));
    CBitmap canvasBitmap;
    // The canvas has the size given in the machine's display settings above. Attach hands the
    // bitmap to canvasBitmap, which deletes it when destroyed.
    canvasBitmap.Attach(CreateCompatibleBitmap(screen, 800, 600));
    ReleaseDC(nullptr, screen);
    CBitmap* oldCanvas = canvas.SelectObject(&canvasBitmap);
    // Each first draw needs a new object with no bitmap yet. Keeping them all here leaves their
    // destruction out of the timing and provides an already drawn one for the second figure.
    std::vector<std::unique_ptr<CAlphaBitmapObj>> drawn;
    const double firstDraw = Median(runs, [&] {
        drawn.push_back(std::make_unique<CAlphaBitmapObj>());
        drawn.back()->m_strText = "C:\\bench.png";
        drawn.back()->m_bCache = 1;
        drawn.back()->Draw(&canvas, FALSE, FALSE, RGB(40, 40, 40));
    });
    const double secondDraw = Median(runs, [&] { drawn.front()->Draw(&canvas, FALSE, FALSE, RGB(40, 40, 40)); });
    // canvasBitmap is destroyed before canvas, being declared later, and GDI does not delete a
    // bitmap that is still selected into a DC.
    canvas.SelectObject(oldCanvas);

    std::printf("SoftCodecEncodeDV, PAL frame:                       %9.0f us\n", encode);
    std::printf("text element, 3 lines, size 40, edge and shadow:    %9.0f us\n", textElement);
    std::printf("image element 720 x 576, loaded from PNG each time: %9.0f us\n", loaded);
    std::printf("  of which the file's load (IMG_Load) alone:        %9.0f us\n", load);
    std::printf("image element 720 x 576, loaded from a 32-bit BMP:  %9.0f us\n", loadedBmp);
    std::printf("image element 720 x 576, cached:                    %9.0f us\n", cachedPlain);
    std::printf("image element 720 x 576, cached, edge and shadow:   %9.0f us\n", cachedStyled);
    std::printf("image drawn on the canvas, first (load, blend):     %9.0f us\n", firstDraw);
    std::printf("image drawn on the canvas, again from its bitmap:   %9.0f us (%.0f x faster)\n", secondDraw,
                firstDraw / secondDraw);
    return 0;
}
