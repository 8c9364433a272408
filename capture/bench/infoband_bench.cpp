// The information band's cost a tick on the window thread: thread CPU of an incremental tick
// (levels moving, the source timecode and the output position counting on) against a full
// redraw of the four panels, and against the frame period. Run by hand: zunvideo_infoband_bench.
#include "InfoBand.h"
#include "resource.h"

#include <time.h>

#include <cstdio>

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main()
{
    CDC window;
    window.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(CInfoBand::kWidth, 400, 1, 32, nullptr);
    HGDIOBJ old = ::SelectObject(window.m_hDC, bitmap.m_hObject);
    HBITMAP digits = ::LoadBitmapA(nullptr, MAKEINTRESOURCE(IDB_INFO_PANEL));
    CInfoBand band;
    if (!band.Create(&window, digits)) {
        std::printf("no band\n");
        return 1;
    }
    CBandState st;
    st.bPal = FALSE;
    st.bDropFrame = TRUE;
    st.nConnectedDV = 16;
    st.nDeckState = 7;
    st.nDvStatus = 0x40;
    st.nInputChannel = 16;
    st.bDocument = TRUE;
    st.strName = "take0001.avi";
    st.nFrameCount = 1800;
    st.nIn = 30;
    st.nOut = 900;
    const int kTicks = 3000;
    auto run = [&](BOOL full) {
        const double start = ThreadSeconds();
        for (int i = 0; i < kTicks; ++i) {
            st.dwNow = DWORD(i) * 33;
            st.nLeftPeak = (i * 7919) % 32768;
            st.nRightPeak = (i * 104729) % 32768;
            st.nSourceFrame = 1000 + i;
            st.nPosition = i;
            band.Draw(&window, 100, st, full);
        }
        return (ThreadSeconds() - start) / kTicks;
    };
    run(TRUE);
    const double full = run(TRUE);
    const double tick = run(FALSE);
    std::printf("band: full redraw %.1f us, incremental tick %.1f us (%.1f%% of the full redraw, %.2f%% of the "
                "NTSC frame period of 33.4 ms) thread CPU\n",
                full * 1e6, tick * 1e6, 100.0 * tick / full, 100.0 * tick / (1001.0 / 30000.0));
    band.Destroy();
    ::SelectObject(window.m_hDC, old);
    ::DeleteObject(digits);
    return 0;
}
