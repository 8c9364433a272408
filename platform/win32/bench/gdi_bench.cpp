// The drawing calls on a 720 x 576 picture against QPainter and QImage doing the same directly:
// fills, blits, the two stretch modes of a 24-bit bottom-up frame to 360 x 288, the pictures the
// previews draw every frame (24-bit and 32-bit top-down DIBs one to one, a 32-bit DIB section
// blitted; each beside QtDrawImage), and text.
// Run with a machine root of its own (TAVIK_ROOT) and QT_QPA_PLATFORM=offscreen.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 720, H = 576;

QImage Picture() {
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, (x * y) & 255));
    return img;
}

struct Gdi {
    HDC dc, src;
    HBITMAP bm, srcBm;
    Gdi() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        src = CreateCompatibleDC(screen);
        bm = CreateCompatibleBitmap(screen, W, H);
        srcBm = CreateCompatibleBitmap(screen, W, H);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bm);
        SelectObject(src, srcBm);
        PatBlt(src, 0, 0, W, H, WHITENESS);
    }
};

Gdi& G() {
    static Gdi* g = new Gdi;
    return *g;
}

// A 24-bit bottom-up frame and its header.
struct Frame {
    BITMAPINFO bi{};
    std::vector<unsigned char> bits;
    Frame() {
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, H, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        bits.resize(size_t(W * 3) * H);
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = (unsigned char)(i * 7);
    }
};

void QtFillRect(benchmark::State& st) {
    QImage img(W, H, QImage::Format_RGB32);
    for (auto _ : st) {
        QPainter p(&img);
        p.fillRect(0, 0, W, H, QColor(10, 20, 30));
    }
}
void GdiFillRect(benchmark::State& st) {
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    RECT r{0, 0, W, H};
    for (auto _ : st) FillRect(G().dc, &r, b);
    DeleteObject(b);
}
void QtDrawImage(benchmark::State& st) {
    QImage img(W, H, QImage::Format_RGB32), src = Picture();
    for (auto _ : st) {
        QPainter p(&img);
        p.drawImage(0, 0, src);
    }
}
void GdiBitBlt(benchmark::State& st) {
    for (auto _ : st) BitBlt(G().dc, 0, 0, W, H, G().src, 0, 0, SRCCOPY);
}
void QtScaledSmooth(benchmark::State& st) {
    QImage src = Picture();
    for (auto _ : st) benchmark::DoNotOptimize(src.scaled(W / 2, H / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
void QtScaledFast(benchmark::State& st) {
    QImage src = Picture();
    for (auto _ : st) benchmark::DoNotOptimize(src.scaled(W / 2, H / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
void StretchDIBitsMode(benchmark::State& st, int mode) {
    Frame f;
    SetStretchBltMode(G().dc, mode);
    for (auto _ : st)
        StretchDIBits(G().dc, 0, 0, W / 2, H / 2, 0, 0, W, H, f.bits.data(), &f.bi, DIB_RGB_COLORS, SRCCOPY);
}
// One to one: a 24-bit bottom-up frame, a 32-bit top-down one (the previews' pictures).
void StretchDIBitsOneToOne(benchmark::State& st, int bpp) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, bpp == 32 ? -H : H, 1, WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
    std::vector<unsigned char> bits(size_t(((W * bpp + 31) / 32) * 4) * H);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = (unsigned char)(i * 7);
    for (auto _ : st)
        StretchDIBits(G().dc, 0, 0, W, H, 0, 0, W, H, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
}
void GdiStretchDIBits24(benchmark::State& st) { StretchDIBitsOneToOne(st, 24); }
void GdiStretchDIBits32(benchmark::State& st) { StretchDIBitsOneToOne(st, 32); }
// BitBlt from a 32-bit top-down DIB section (GdiBitBlt: from a compatible bitmap).
void GdiBitBltDibSection32(benchmark::State& st) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(G().src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(G().src);
    HGDIOBJ old = SelectObject(mem, section);
    std::memset(bits, 0x5A, size_t(W) * H * 4);
    for (auto _ : st) BitBlt(G().dc, 0, 0, W, H, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(section);
}
void GdiStretchHalftone(benchmark::State& st) { StretchDIBitsMode(st, HALFTONE); }
void GdiStretchColorOnColor(benchmark::State& st) { StretchDIBitsMode(st, COLORONCOLOR); }

// What reading the frame once costs on this machine: the floor of any stretch of it.
void ReadFrame(benchmark::State& st) {
    Frame f;
    std::vector<unsigned char> copy(f.bits.size());
    for (auto _ : st) {
        std::memcpy(copy.data(), f.bits.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

const char kText[] = "The quick brown fox jumps over the lazy dog 0123456789";

void QtDrawText(benchmark::State& st) {
    QImage img(W, H, QImage::Format_RGB32);
    QFont f("Liberation Sans");
    f.setPixelSize(16);
    f.setStyleStrategy(QFont::NoAntialias);
    for (auto _ : st) {
        QPainter p(&img);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPoint(10, 100), QString::fromUtf8(kText));
    }
}
void GdiExtTextOut(benchmark::State& st) {
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(G().dc, font);
    SetBkMode(G().dc, TRANSPARENT);
    for (auto _ : st) ExtTextOutA(G().dc, 10, 84, 0, nullptr, kText, sizeof kText - 1, nullptr);
    SelectObject(G().dc, old);
    DeleteObject(font);
}

}  // namespace

BENCHMARK(QtFillRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiFillRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtDrawImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiBitBlt)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiStretchDIBits24)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiStretchDIBits32)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiBitBltDibSection32)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtScaledSmooth)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiStretchHalftone)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtScaledFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiStretchColorOnColor)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(QtDrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(GdiExtTextOut)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
