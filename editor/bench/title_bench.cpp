// The title editor's drawing against its parts: the edit area of a five-object title against the
// five objects' own sketches, and the full-quality title blended into a decoded frame against the
// decode and encode alone. A timing program: it prints its figures and asserts none.
#include "TextSetting.h"

#include <qmcmzdv.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point from, int n)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count() / n;
}

}  // namespace

int main()
{
    // The title lives on main's stack and is passed by address, so it has to outlast the sheet
    // declared after it.
    CTitleObj title;
    const char* texts[5] = {"Title", "Second line", "Third", "Credits 2027", "End"};
    for (int i = 0; i < 5; ++i) {
        CTextObj* o = title.AddTextObj();
        o->m_strText = texts[i];
        // The objects step down and to the right: the first lies at 72, 50 and the fifth at 72 +
        // 160 = 232, 50 + 360 = 410, so all start inside the 720 x 576 picture.
        o->m_nLeft = 72 + 40 * i;
        o->m_nTop = 50 + 90 * i;
    }
    TitleTiming timing;
    timing.strInEffect = timing.strOutEffect = "Dissolve";
    // No window is created for the sheet. The members a drawing call depends on are therefore set
    // by hand below, before MapEditArea and the first paint.
    CTextSetting sheet(&title, timing, "Title", nullptr, 0);
    sheet.m_bPal = TRUE;
    sheet.m_nTitleHeight = 576;
    sheet.m_rcVideo = CRect(0, 0, 720, 576);
    sheet.m_bTextEdit = FALSE;

    HDC hdc = ::CreateCompatibleDC(NULL);
    HBITMAP bitmap = ::CreateCompatibleBitmap(hdc, 720, 576);
    HGDIOBJ old = ::SelectObject(hdc, bitmap);
    CDC dc;
    dc.Attach(hdc);
    sheet.MapEditArea(&dc);

    const int n = 200;
    // One paint ahead of the clock keeps whatever only a first paint costs out of the mean.
    sheet.PaintEditArea(&dc, CRect(0, 0, 720, 576));
    Clock::time_point t = Clock::now();
    for (int i = 0; i < n; ++i)
        sheet.PaintEditArea(&dc, CRect(0, 0, 720, 576));
    const double area = Millis(t, n);
    // One pass is a Draw of every object, so the mean compares with one whole PaintEditArea, not
    // with a single Draw.
    t = Clock::now();
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < sheet.m_pWorkingTitle->GetCount(); ++k)
            sheet.m_pWorkingTitle->GetAt(k)->Draw(&dc, FALSE, FALSE, 0);
    const double draws = Millis(t, n);
    std::printf("edit area of 5 objects: %.3f ms; the 5 Draw calls alone: %.3f ms\n", area, draws);
    // The CDC would delete an attached handle in its destructor, and DeleteDC below does that
    // already. The bitmap has to leave the DC before it can be deleted.
    dc.Detach();
    ::SelectObject(hdc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(hdc);

    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = 720;
    h.biHeight = 576;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    h.biSizeImage = 720 * 576 * 2;
    std::vector<BYTE> yuy2(720 * 576 * 2), dv(144000);
    // Each 1440-byte row gets one luma value over neutral chroma: row 0 has 16, row 199 has 215
    // and row 200 starts again at 16.
    for (size_t i = 0; i < yuy2.size(); i += 2)
        yuy2[i] = static_cast<BYTE>(16 + (i / 1440) % 200), yuy2[i + 1] = 128;
    ::SoftCodecEncodeDV(&h, yuy2.data(), dv.data());

    const int m = 20;
    // Each pass decodes what the pass before it encoded, so the title is blended over its own
    // earlier copies.
    t = Clock::now();
    for (int i = 0; i < m; ++i) {
        ::SoftCodecDecodeDV(dv.data(), &h, yuy2.data());
        CTextSetting::BlendTitle(sheet.m_pWorkingTitle, 576, FALSE, yuy2.data());
        ::SoftCodecEncodeDV(&h, yuy2.data(), dv.data());
    }
    const double preview = Millis(t, m);
    t = Clock::now();
    for (int i = 0; i < m; ++i) {
        ::SoftCodecDecodeDV(dv.data(), &h, yuy2.data());
        ::SoftCodecEncodeDV(&h, yuy2.data(), dv.data());
    }
    const double codec = Millis(t, m);
    std::printf("preview frame (decode, 5-object title, encode): %.2f ms; decode and encode alone: %.2f ms\n",
                preview, codec);
    return 0;
}
