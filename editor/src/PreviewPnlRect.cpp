// The preview's video rectangle, which the overlay, the title editor and the timeline place
// their pictures in.
#include "PreviewPnl.h"

CRect CPreviewPnl::VideoRectFor(int w, int h, BOOL bPal, BOOL bWide, BOOL bSquarePixel)
{
    double a = 720, b = bPal ? 576 : 480;
    if (bWide) {
        a = bPal ? 1024 : 856;
        b = bPal ? 576 : 480;
    } else if (bSquarePixel) {
        a = bPal ? 720 : 640;
        b = bPal ? 540 : 480;
    }
    const double W = w, H = h;
    int width, height;
    if (H / b > W / a) {
        width = w;
        height = static_cast<int>(b * W / a);
    } else {
        height = h;
        width = static_cast<int>(a * H / b);
    }
    const int left = (w - width) / 2, top = (h - height) / 2;
    return CRect(left, top, left + width, top + height);
}
