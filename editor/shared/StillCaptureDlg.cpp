/*
 * Grabs two frames through the owner, turns them into one 24-bit picture and writes it under the
 * name in the dialog. OnSave checks the name and folder and calls ProcessAndSave, which starts
 * with GrabAndConvert. With a single field and a filter chosen, BuildFieldPlanes,
 * InterpolateField, SmoothField and PlanesToRgb then run in that order, each working on what the
 * one before left in the member buffers. In the other cases Yuy2ToRgb converts the first frame
 * directly. Both ways end in m_pRgb, which SaveStill scales and writes. AllocateBuffers must have
 * succeeded before a grab.
 */
#include "StillCaptureDlg.h"

#include "StillDlgRes.h"

#include <MediaUtil.h>
#include <kvtx32.h>
#include <pixlo.h>
#include <qmcmzdv.h>
#include <softcodec/dvframe.h>

#include <afxdlgs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// The ranges need consecutive ids in button order: OnFieldButton takes the mode from the distance
// to IDC_STILL_FRAME.
BEGIN_MESSAGE_MAP(CStillCaptureDialog, CDialog)
    ON_COMMAND_RANGE(IDC_STILL_FRAME, IDC_STILL_EVEN, OnFieldButton)
    ON_COMMAND_RANGE(IDC_STILL_NO_FILTER, IDC_STILL_MOTION, OnFilterButton)
    ON_COMMAND_RANGE(IDC_STILL_SIZE_FULL, IDC_STILL_SIZE_REDUCED, OnSizeButton)
    ON_BN_CLICKED(IDC_STILL_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDCANCEL, OnClose)
END_MESSAGE_MAP()

namespace {

constexpr int kWidth = 720;
constexpr int kRowBytes = 1440;
// 720 x 3 bytes. It is a multiple of 4 already, so a bitmap row of this width needs no padding.
constexpr int kRgbRowBytes = 2160;
constexpr size_t kPlaneBytes = 414720;  // 1440 x 288, the PAL field, used on NTSC as well

constexpr char kSection[] = "Config";

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A sample of a row of 720, the index kept inside the row: a rebuilt line's first and last
// samples take their missing neighbours from the row's end.
int At(const WORD* row, int x) { return row[std::clamp(x, 0, kWidth - 1)]; }
// The chroma sample of the same kind (U at even places, V at odd ones) d places away, kept
// inside the row among the samples of its kind.
int SameKind(const WORD* row, int x, int d)
{
    // The clamp keeps U with U and V with V: at x = 0 two places left stays at 0, and at x = 719
    // two places right stays at 719, not at 718.
    const int kind = x & 1;
    return row[std::clamp(x + d, kind, kWidth - 2 + kind)];
}

// The move of a chroma sample c towards target t, limited to the smallest distance to one of
// the references (so it never passes one of them), halved where their spread exceeds 8192 and
// quartered where it exceeds 16384.
int LimitedMove(int c, int t, const int* refs, int n)
{
    // The starting limit lies above any distance between two 16-bit samples, so the first
    // reference replaces it. A reference equal to c makes the limit 0 and c stays as it is.
    int limit = 65536, lo = c, hi = c;
    for (int i = 0; i < n; ++i) {
        limit = std::min(limit, std::abs(c - refs[i]));
        lo = std::min(lo, refs[i]);
        hi = std::max(hi, refs[i]);
    }
    // Example: c = 1000, t = 4000, references 2000 and 10000. The nearest reference limits the
    // move to 1000, the spread of 9000 halves it, and the result is 1500.
    int d = std::clamp(t - c, -limit, limit);
    if (hi - lo > 16384)
        d /= 4;
    else if (hi - lo > 8192)
        d /= 2;
    return c + d;
}

// The extension of a name with its dot ("" when it has none).
CString ExtensionOf(const CString& name)
{
    // A dot left of the last backslash belongs to a folder: "C:\a.b\clip" has no extension.
    // Without dot and backslash both are -1, which gives "" as well.
    const int slash = name.ReverseFind('\\');
    const int dot = name.ReverseFind('.');
    return dot > slash ? name.Mid(dot) : CString();
}

// Replaces the extension or, where the name has none, appends one; a dot in a folder name is left
// alone.
CString WithBmpExtension(const CString& name)
{
    const int slash = name.ReverseFind('\\');
    const int dot = name.ReverseFind('.');
    return (dot > slash ? name.Left(dot) : name) + ".bmp";
}

// nType is the profile's StillCapFileType, the zero-based filter pair OnBrowse stores. Its -1 for
// no match ends in the default like every other number not listed.
LPCTSTR AutomaticName(int nType)
{
    switch (nType) {
    case 3: return "Clip0000.jpg";
    case 4: return "Clip0000.tif";
    case 5: return "Clip0000.psd";
    case 6: return "Clip0000.tga";
    default: return "Clip0000.bmp";
    }
}

}  // namespace

// Sets only the sizes; the buffers come from AllocateBuffers.
CStillCaptureDialog::CStillCaptureDialog(CWnd* pParent) : CDialog(IDD_STILL_CAPTURE, pParent)
{
    m_bPal = ::KvtGetAdjustment(1) == 1;
    m_nLines = m_bPal ? 576 : 480;
    m_nFrameBytes = m_bPal ? 144000 : 120000;
    m_nRowsPerField = m_nLines / 2;
}

CStillCaptureDialog::~CStillCaptureDialog()
{
    FreeBuffers();
}

// All or nothing: when one allocation fails, those that worked are freed too and every pointer is
// null again. Freeing first lets it be called repeatedly without a leak.
BOOL CStillCaptureDialog::AllocateBuffers()
{
    FreeBuffers();
    // Worked out again from m_bPal, so a standard changed after construction reaches the sizes and
    // the buffers together.
    m_nLines = m_bPal ? 576 : 480;
    m_nFrameBytes = m_bPal ? 144000 : 120000;
    m_nRowsPerField = m_nLines / 2;
    BOOL ok = TRUE;
    auto get = [&ok](size_t n) {
        void* p = std::calloc(1, n);
        ok = ok && p != NULL;
        return static_cast<BYTE*>(p);
    };
    for (BYTE*& f : m_pFrame)
        f = get(size_t(kRowBytes) * m_nLines);
    m_pRgb = get(size_t(kRgbRowBytes) * m_nLines);
    // The size of a PAL frame on either standard; an NTSC frame fills only the first 120000 bytes.
    for (BYTE*& d : m_pDv)
        d = get(144000);
    for (BYTE*& p : m_pPlane)
        p = get(kPlaneBytes);
    // 414720 bytes hold 207360 words, one for each of 720 samples in 288 rows.
    for (WORD*& w : m_pWork)
        w = reinterpret_cast<WORD*>(get(kPlaneBytes));
    if (!ok)
        FreeBuffers();
    return ok;
}

// The pointers are set to null as well, so a second call does nothing and GrabAndConvert can tell
// from m_pFrame[0] that there are no buffers.
void CStillCaptureDialog::FreeBuffers()
{
    for (BYTE*& f : m_pFrame)
        std::free(f), f = NULL;
    std::free(m_pRgb);
    m_pRgb = NULL;
    for (BYTE*& d : m_pDv)
        std::free(d), d = NULL;
    for (BYTE*& p : m_pPlane)
        std::free(p), p = NULL;
    for (WORD*& w : m_pWork)
        std::free(w), w = NULL;
}

BYTE CStillCaptureDialog::StillFieldByte(int nFieldMode, int nFilterMode)
{
    // The field choice shows in the byte only without a filter. With one, the byte is that of the
    // whole frame, and the plane steps rebuild the other field here.
    if (nFilterMode == 0 && nFieldMode == 1)
        return 0x5C;
    if (nFilterMode == 0 && nFieldMode == 2)
        return 0x1C;
    return 0xFC;
}

// The wide sizes ignore nSizeChoice. The reduced ones are both 4:3 in square pixels: PAL keeps its
// 720 columns and loses lines, NTSC keeps its 480 lines and loses columns.
CSize CStillCaptureDialog::OutputSize(BOOL bPal, BOOL bWide, int nSizeChoice)
{
    if (bWide)
        return bPal ? CSize(1024, 576) : CSize(856, 480);
    if (nSizeChoice == 0)
        return CSize(720, bPal ? 576 : 480);
    return bPal ? CSize(720, 540) : CSize(640, 480);
}

// Each DIF sequence has its own copy of the pack, so all 12 or 10 are marked. A place that holds
// some other pack is left as it is. The frame is changed in place, before GrabAndConvert decodes
// it.
void CStillCaptureDialog::MarkFieldByte(BYTE* pDvFrame, BOOL bPal, BYTE nFieldByte)
{
    const int sequences = bPal ? 12 : 10;
    for (int s = 0; s < sequences; ++s) {
        BYTE* pack = pDvFrame + softcodec::dv::VideoControlPackOffset(s);
        if (pack[0] == softcodec::dv::kPackVideoControl)
            pack[3] = nFieldByte;
    }
}

BOOL CStillCaptureDialog::DecodeFrame(const BYTE* pDvFrame, int nLines, BYTE* pPicture)
{
    // Asks for YUY2, two bytes a sample, so a row takes kRowBytes. The readers of the picture take
    // its first row as the top line.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kWidth;
    header.biHeight = nLines;
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    return ::SoftCodecDecodeDV(pDvFrame, &header, pPicture);
}

namespace {

// Waits until done() holds or the time is up (the board fills its ring on its own). TRUE when
// it holds.
BOOL WaitFor(DWORD nMilliseconds, const std::function<bool()>& done)
{
    const DWORD start = ::timeGetTime();
    while (!done()) {
        // The unsigned difference stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32. The condition is tested before the time, so one that already holds succeeds
        // even with a wait of 0.
        if (::timeGetTime() - start >= nMilliseconds)
            return FALSE;
        ::Sleep(1);
    }
    return TRUE;
}

// Captured frames 0 and, with a second buffer, 1, once nFrames have arrived.
BOOL CaptureFrames(BYTE* pFirst, BYTE* pSecond, DWORD nFrames, size_t nFrameBytes)
{
    if (!::KvtBeginCapture())
        return FALSE;
    // From here on there is no early return: once KvtBeginCapture has succeeded, the stop and end
    // calls below run even when the start or the wait fails.
    BOOL ok = ::KvtStartCapture() && WaitFor(1000, [nFrames] { return ::KvtGetCapturedFrame() >= nFrames; });
    BYTE* out[2] = {pFirst, pSecond};
    for (DWORD i = 0; ok && i < 2 && out[i] != NULL; ++i) {
        // The frames are copied out while the capture is still open. A null second buffer ends the
        // loop after frame 0.
        const void* frame = ::KvtGetCapturedFrameAddr(i);
        ok = frame != NULL;
        if (ok)
            std::memcpy(out[i], frame, nFrameBytes);
    }
    ::KvtStopCapture();
    ::KvtEndCapture();
    return ok;
}

}  // namespace

BOOL CStillCaptureDialog::GrabInputFrames(BYTE* pFirst, BYTE* pSecond, size_t nFrameBytes, BYTE nDeckState,
                                          const std::function<BOOL()>& step, const std::function<LONG()>& tapeFrame)
{
    // Outside states 10 and 14 both pictures come from one capture run, as its frames 0 and 1. In
    // those two states the second comes from a capture of its own after step() has moved the tape.
    if (nDeckState != 10 && nDeckState != 14)
        return CaptureFrames(pFirst, pSecond, 3, nFrameBytes);
    if (!CaptureFrames(pFirst, NULL, 1, nFrameBytes))
        return FALSE;
    // Must be read before the step: taken afterwards it could already be the new position, and the
    // wait would run its full 10 seconds. On failure pFirst may already be filled.
    const LONG before = tapeFrame();
    if (!step() || !WaitFor(10000, [&] { return tapeFrame() != before; }))
        return FALSE;
    return CaptureFrames(pSecond, NULL, 1, nFrameBytes);
}

void CStillCaptureDialog::Yuy2ToRgb(const BYTE* pYuy2, BYTE* pRgb, int nLines)
{
    for (int row = 0; row < nLines; ++row) {
        const BYTE* in = pYuy2 + size_t(row) * kRowBytes;
        // The input has its top line first, a bitmap its bottom line: input row 0 goes to output
        // row nLines - 1.
        BYTE* out = pRgb + size_t(nLines - 1 - row) * kRgbRowBytes;
        for (int x = 0; x < kWidth; x += 2, in += 4) {
            const int u = in[1], v = in[3];
            // The factors are in 64ths and equal those in PlanesToRgb (111 / 64 = 1.734375), so
            // both paths give matching colours. Example: y = 100, u = 160, v = 128 gives b = 155,
            // g = 89, r = 100. Luma is not stretched.
            const int b = ((u - 128) * 111) / 64;
            const int g = ((128 - u) * 22 + (128 - v) * 45) / 64;
            const int r = ((v - 128) * 88) / 64;
            // Two neighbouring luma samples share one U and V pair; the bytes go out in the order
            // blue, green, red.
            for (int y : {int(in[0]), int(in[2])}) {
                *out++ = BYTE(Clamp255(y + b));
                *out++ = BYTE(Clamp255(y + g));
                *out++ = BYTE(Clamp255(y + r));
            }
        }
    }
}

// TRUE means both frames are in m_pFrame and the headers are set. m_pRgb is filled only when the
// plane steps are not going to run.
BOOL CStillCaptureDialog::GrabAndConvert()
{
    if (m_pOwner == NULL || m_pFrame[0] == NULL)
        return FALSE;
    const BYTE fieldByte = StillFieldByte(m_nFieldMode, m_nFilterMode);
    if (m_pOwner->GivesDvFrames()) {
        if (!m_pOwner->GrabDvFrames(m_pDv[0], m_pDv[1]))
            return FALSE;
        // Marking comes before decoding, and both frames must decode: the second serves the motion
        // test.
        for (int i = 0; i < 2; ++i) {
            MarkFieldByte(m_pDv[i], m_bPal, fieldByte);
            if (!DecodeFrame(m_pDv[i], m_nLines, m_pFrame[i]))
                return FALSE;
        }
    } else if (!m_pOwner->GrabStillFrames(m_pFrame[0], m_pFrame[1], fieldByte)) {
        return FALSE;
    }
    m_FileHeader = BITMAPFILEHEADER{};
    m_FileHeader.bfType = 0x4D42;  // "BM"
    m_FileHeader.bfSize = 54;
    // The 14 bytes of the file header and the 40 of the info header.
    m_FileHeader.bfOffBits = 54;
    m_InfoHeader = BITMAPINFOHEADER{};
    m_InfoHeader.biSize = sizeof m_InfoHeader;
    m_InfoHeader.biWidth = kWidth;
    m_InfoHeader.biHeight = m_nLines;
    m_InfoHeader.biPlanes = 1;
    m_InfoHeader.biBitCount = 24;
    m_InfoHeader.biCompression = BI_RGB;
    m_InfoHeader.biSizeImage = DWORD(m_nLines) * kRgbRowBytes;
    // PlanesToRgb will fill m_pRgb in this case, so converting here would be wasted. A filter left
    // set with the whole frame chosen does not count.
    if (m_nFieldMode != 0 && m_nFilterMode != 0)
        return TRUE;
    Yuy2ToRgb(m_pFrame[0], m_pRgb, m_nLines);
    return TRUE;
}

// Packs the first frame into 16-bit samples, the 8-bit value in the high byte to leave room for
// fractions. The second frame gives only the motion level and never a picture value.
void CStillCaptureDialog::BuildFieldPlanes()
{
    const BOOL motion = m_nFilterMode == 2;
    for (int field = 0; field < 2; ++field)
        for (int row = 0; row < m_nRowsPerField; ++row) {
            const BYTE* first = FieldRow(0, field, row);
            const BYTE* second = FieldRow(1, field, row);
            WORD* luma = Luma(field, row);
            WORD* chroma = Chroma(field, row);
            for (int x = 0; x < kWidth; ++x) {
                const int y1 = first[2 * x], y2 = second[2 * x];
                // Differences up to 28 count as still and 35 or more give the full level 7.
                // Without the motion filter every sample gets 7.
                const int level = motion ? std::clamp(std::abs(y1 - y2) - 28, 0, 7) : 7;
                // The level sits in bits 1 to 3 and bit 0 stays clear. Example: y1 = 100, y2 = 132
                // gives level 4 and the word 25600 + 8 = 25608.
                luma[x] = WORD((y1 << 8) | (level << 1));
                // The odd bytes of YUY2 alternate, so U lands at even x and V at odd x, as
                // SameKind expects.
                chroma[x] = WORD(first[2 * x + 1] << 8);
            }
        }
}

// Rebuilds the lines of the field that was not chosen from the chosen field's lines above (a)
// and below (b). The line at the top or bottom edge without both neighbours keeps its woven
// content.
//
// Motion only, beyond the motion test:
// - Comb test: a sample of the rebuilt line that moved itself (its own motion level is not 0)
//   although its kept neighbours did not, and that lies above both a[x] and b[x] or below both
//   by more than 512 + |a[x] - b[x]|^2 / 2048, becomes (a[x] + b[x]) / 2 with weight 256.
// - The difference test of the stretches: the candidate differs from the woven sample by more
//   than 512 + |a[x] - b[x]|.
void CStillCaptureDialog::InterpolateField()
{
    // Mode 1 keeps field 0, the even lines counted from 0, and mode 2 keeps field 1. Mode 0 must
    // not get here, as it would be treated like 2.
    const int kept = m_nFieldMode == 1 ? 0 : 1;
    const int rebuilt = 1 - kept;
    const BOOL motionOnly = m_nFilterMode == 2;
    // Marks the samples replaced below. SmoothField works on these only, so the marks of an
    // earlier still must be cleared.
    m_Rebuilt.assign(size_t(m_nRowsPerField) * kWidth, 0);
    int candidate[kWidth], old[kWidth], result[kWidth], weight[kWidth];
    for (int row = 0; row < m_nRowsPerField; ++row) {
        const int y = 2 * row + rebuilt;
        // With field 0 kept this skips the last line, with field 1 kept the first.
        if (y - 1 < 0 || y + 1 >= m_nLines)
            continue;
        const WORD* a = Luma(kept, (y - 1) >> 1);
        const WORD* b = Luma(kept, (y + 1) >> 1);
        const WORD* keptChroma = Chroma(kept, (y - 1) >> 1);
        WORD* line = Luma(rebuilt, row);
        WORD* lineChroma = Chroma(rebuilt, row);
        for (int x = 0; x < kWidth; ++x) {
            const int ax = At(a, x), bx = At(b, x), al = At(a, x - 1), ar = At(a, x + 1), bl = At(b, x - 1),
                      br = At(b, x + 1);
            // The 256 added to all three leaves their comparison unchanged. It matters in dv / 8
            // below, where it keeps the margin at 32 or more.
            const int dv = std::abs(ax - bx) + 256;
            const int dr = std::abs(ar - bl) + 256;
            const int df = std::abs(al - br) + 256;
            const int vertical = (ax + bx) / 2;
            int p;
            // A diagonal wins only when it differs least and the other diagonal most. Example: ax
            // = 40000, bx = 20000, ar = bl = 36000, al = 41000, br = 19000 gives 20256, 256 and
            // 22256, so p = 36000 instead of 30000.
            if (dr <= dv && dv <= df)
                p = (ar + bl) / 2;
            else if (df <= dv && dv <= dr)
                p = (al + br) / 2;
            else
                p = vertical;
            // Only a diagonal mean can lie outside the range of ax and bx. It is dropped when the
            // columns agree better than the rows (v < h), or when it lies beyond both side means
            // by more than the margin.
            if (p < std::min(ax, bx) || p > std::max(ax, bx)) {
                const int v = std::abs(ar - br) + std::abs(al - bl) + std::abs(ax - bx);
                const int h = std::abs(ax - ar) + std::abs(ax - al) + std::abs(bx - br) + std::abs(bx - bl);
                if (v < h) {
                    p = vertical;
                } else {
                    const int m = dv / 8, s1 = (al + bl) / 2, s2 = (ar + br) / 2;
                    if ((p < s1 - m && p < s2 - m) || (p > s1 + m && p > s2 + m))
                        p = 2 * h < v ? (s1 + s2) / 2 : vertical;
                }
            }
            // Kept because line[x] is overwritten in place and the blend at the end still needs
            // the woven sample.
            old[x] = line[x];
            candidate[x] = p;
            result[x] = p & ~1;
            weight[x] = 0;
            // The full-screen filter replaces every sample of the line and takes the chroma of the
            // kept line above.
            if (!motionOnly) {
                line[x] = WORD(p & ~1);
                lineChroma[x] = keptChroma[x];
                m_Rebuilt[size_t(row) * kWidth + x] = 1;
                continue;
            }
            // The highest level among ten samples, five on each kept line from x - 2 to x + 2. A
            // single one above 0 is enough to replace the sample in full.
            int level = 0;
            for (int k = -2; k <= 2; ++k)
                level = std::max({level, (At(a, x + k) >> 1) & 7, (At(b, x + k) >> 1) & 7});
            if (level != 0) {
                weight[x] = 256;
                continue;
            }
            // 64 bits, since the square of a 16-bit spread can exceed an int. Example: a spread of
            // 2048 allows 512 + 2048 = 2560 beyond the kept samples.
            const long long spread = std::abs(ax - bx);
            const long long allowed = 512 + spread * spread / 2048;
            if (((old[x] >> 1) & 7) != 0
                && (old[x] > std::max(ax, bx) + allowed || old[x] < std::min(ax, bx) - allowed)) {
                result[x] = vertical & ~1;
                weight[x] = 256;
            }
        }
        if (!motionOnly)
            continue;
        auto differs = [&](int x) {
            return std::abs(candidate[x] - old[x]) > 512 + std::abs(At(a, x) - At(b, x));
        };
        // Stretches grow to the right.
        for (int x = 1; x < kWidth; ++x)
            if (weight[x] == 0 && weight[x - 1] == 256 && differs(x))
                weight[x] = 256;
        // Gaps of one or two samples between marked ones are closed.
        for (int x = 1; x < kWidth - 1; ++x) {
            if (weight[x] != 0 || weight[x - 1] == 0)
                continue;
            int end = x;
            while (end < kWidth && weight[end] == 0 && end - x < 3)
                ++end;
            // The weights are still only 0 or 256 here, so closed gaps get 256. A run of three
            // zeros, or one that reaches the end of the row, stays open.
            if (end < kWidth && end - x <= 2 && weight[end] != 0) {
                const int w = std::min(weight[x - 1], weight[end]);
                for (int g = x; g < end; ++g)
                    weight[g] = w;
            }
        }
        // Falling weights to the left of each stretch.
        for (int x = 1; x < kWidth; ++x) {
            if (weight[x] != 256 || weight[x - 1] != 0)
                continue;
            // Up to seven samples get 224, 192 and so on down to 32; the ramp ends early at a
            // marked sample or one that passes no difference test. It must come after the gap
            // closing, which would take these weights for marked samples.
            int w = 224;
            for (int l = x - 1; l >= 0 && w > 0 && weight[l] == 0 && differs(l); --l, w -= 32)
                weight[l] = w;
        }
        for (int x = 0; x < kWidth; ++x) {
            if (weight[x] == 0)
                continue;
            // Example: result 30000, old 20000 and weight 64 give 22500. Chroma is not blended:
            // even at weight 32 it comes whole from the kept line above.
            line[x] = WORD(((result[x] * weight[x] + old[x] * (256 - weight[x])) / 256) & ~1);
            lineChroma[x] = keptChroma[x];
            m_Rebuilt[size_t(row) * kWidth + x] = 1;
        }
    }
}

// The chroma of the rebuilt samples (the kept field and the samples left woven keep their own):
// - along the line, each chroma sample moves towards the mean of itself and its two nearest
//   samples of the same kind, limited by LimitedMove with those two as references;
// - then towards the mean of the four surrounding values of the kept lines: the samples right
//   above and below, and the means of each kept line's two nearest samples of the same kind,
//   under the same limits.
void CStillCaptureDialog::SmoothField()
{
    const int kept = m_nFieldMode == 1 ? 0 : 1;
    const int rebuilt = 1 - kept;
    WORD before[kWidth];
    for (int row = 0; row < m_nRowsPerField; ++row) {
        const int y = 2 * row + rebuilt;
        if (y - 1 < 0 || y + 1 >= m_nLines)
            continue;
        WORD* c = Chroma(rebuilt, row);
        const BYTE* rebuiltHere = m_Rebuilt.data() + size_t(row) * kWidth;
        // The first pass reads from this copy, so a sample already moved does not pull its right
        // neighbour along.
        std::memcpy(before, c, sizeof before);
        for (int x = 0; x < kWidth; ++x) {
            if (!rebuiltHere[x])
                continue;
            const int refs[2] = {SameKind(before, x, -2), SameKind(before, x, 2)};
            c[x] = WORD(LimitedMove(before[x], (refs[0] + before[x] + refs[1]) / 3, refs, 2));
        }
        const WORD* a = Chroma(kept, (y - 1) >> 1);
        const WORD* b = Chroma(kept, (y + 1) >> 1);
        for (int x = 0; x < kWidth; ++x) {
            if (!rebuiltHere[x])
                continue;
            // A rebuilt sample started as a copy of a[x]. Where the first pass did not move it,
            // its distance to that reference is 0 and it stays unchanged here too.
            const int refs[4] = {a[x], b[x], (SameKind(a, x, -2) + SameKind(a, x, 2)) / 2,
                                 (SameKind(b, x, -2) + SameKind(b, x, 2)) / 2};
            c[x] = WORD(LimitedMove(c[x], (refs[0] + refs[1] + refs[2] + refs[3]) / 4, refs, 4));
        }
    }
}

void CStillCaptureDialog::PlanesToRgb()
{
    // Adding 0.5 before the cut to a byte rounds to the nearest value.
    auto byte = [](double v) { return BYTE(std::clamp(v + 0.5, 0.0, 255.0)); };
    for (int y = 0; y < m_nLines; ++y) {
        // Weaves the fields together again: even lines come from field 0, odd ones from field 1.
        const WORD* luma = Luma(y & 1, y >> 1);
        const WORD* chroma = Chroma(y & 1, y >> 1);
        BYTE* out = m_pRgb + size_t(m_nLines - 1 - y) * kRgbRowBytes;
        for (int x = 0; x < kWidth; ++x) {
            // Motion bits still in the low byte add at most 14 / 256 of a step, so they need no
            // masking.
            const double l = luma[x];
            // 32768 is the neutral 128 in the high byte. x & ~1 and x | 1 find the U and V that
            // the pair of samples shares.
            const double u = double(chroma[x & ~1]) - 32768.0;
            const double v = double(chroma[x | 1]) - 32768.0;
            *out++ = byte((l + 1.734375 * u + 0.001 * v) / 256.0);
            *out++ = byte((l - 0.34375 * u - 0.703125 * v) / 256.0);
            *out++ = byte((l + 1.375 * v - 0.001 * u) / 256.0);
        }
    }
}

void CStillCaptureDialog::SaveStill(LPCTSTR lpszName)
{
    const CSize size = OutputSize(m_bPal, IsWide(), m_nSizeChoice);
    // Rounds a row up to a multiple of 4 bytes. The sizes from OutputSize all fit already, for
    // example 856 x 3 = 2568.
    const LONG rowBytes = (size.cx * 3 + 3) & ~3;
    BYTE* block = static_cast<BYTE*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + size_t(rowBytes) * size.cy));
    if (block == NULL)
        return;
    // A copy, so that the scaled size does not get into m_InfoHeader, which describes m_pRgb.
    BITMAPINFOHEADER header = m_InfoHeader;
    BYTE* pixels = block + sizeof header;
    if (size.cx == kWidth && size.cy == m_nLines) {
        std::memcpy(pixels, m_pRgb, size_t(kRgbRowBytes) * m_nLines);
    } else {
        const RECT dst = {0, 0, size.cx, size.cy};
        const RECT src = {0, 0, kWidth, m_nLines};
        ResizeBilinear(pixels, m_pRgb, dst, src, rowBytes, 3);
        header.biWidth = size.cx;
        header.biHeight = size.cy;
        header.biSizeImage = DWORD(rowBytes) * size.cy;
    }
    std::memcpy(block, &header, sizeof header);
    const BOOL written = ::IMG_Save_RGB(lpszName, pixels, size.cx, size.cy, 24, size.cx, size.cy);
    std::free(block);
    // The list takes only files that were really written.
    if (written)
        m_SavedFiles.Add(lpszName);
}

void CStillCaptureDialog::ProcessAndSave(LPCTSTR lpszName)
{
    if (!GrabAndConvert())
        return;
    if (m_nFieldMode != 0 && m_nFilterMode != 0) {
        for (int frame = 0; frame < 2; ++frame)
            for (int y = 0; y < m_nLines; ++y)
                std::memcpy(FieldRow(frame, y & 1, y >> 1), m_pFrame[frame] + size_t(y) * kRowBytes, kRowBytes);
        BuildFieldPlanes();
        InterpolateField();
        SmoothField();
        PlanesToRgb();
    }
    SaveStill(lpszName);
}

// ---- the dialog ----

BOOL CStillCaptureDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const BOOL wide = IsWide();
    const CSize full = OutputSize(m_bPal, wide, 0);
    // Asked for as not wide, because the wide size ignores the choice and both buttons would show
    // the same numbers.
    const CSize reduced = OutputSize(m_bPal, FALSE, 1);
    CString text;
    text.Format("%d x %d(&L)", int(full.cx), int(full.cy));
    SetDlgItemText(IDC_STILL_SIZE_FULL, text);
    text.Format("%d x %d(&Q)", int(reduced.cx), int(reduced.cy));
    SetDlgItemText(IDC_STILL_SIZE_REDUCED, text);
    if (CWnd* reducedButton = GetDlgItem(IDC_STILL_SIZE_REDUCED))
        reducedButton->EnableWindow(!wide);
    CheckRadioButton(IDC_STILL_SIZE_FULL, IDC_STILL_SIZE_REDUCED,
                     wide || m_nSizeChoice == 0 ? IDC_STILL_SIZE_FULL : IDC_STILL_SIZE_REDUCED);

    // The clamp keeps an odd setting from checking a button outside the group.
    m_nFieldMode = std::clamp(int(::KvtGetAdjustment(7)), 0, 2);
    CheckRadioButton(IDC_STILL_FRAME, IDC_STILL_EVEN, IDC_STILL_FRAME + m_nFieldMode);
    CWinApp* app = AfxGetApp();
    // The clamp also guards the index into filterButton below.
    m_nFilterMode = std::clamp(int(app->GetProfileInt(kSection, "StillCapMode", 0)), 0, 2);
    static const int filterButton[3] = {IDC_STILL_NO_FILTER, IDC_STILL_FULL_SCREEN, IDC_STILL_MOTION};
    CheckRadioButton(IDC_STILL_NO_FILTER, IDC_STILL_MOTION, filterButton[m_nFilterMode]);
    // Has to follow the setting of m_nFieldMode, on which it depends.
    EnableFilterButtons();

    CString folder = app->GetProfileString(kSection, "StillCapOpenDir", "");
    if (folder.IsEmpty()) {
        char current[MAX_PATH] = {0};
        ::GetCurrentDirectory(MAX_PATH, current);
        folder = current;
    }
    // A drive root such as "C:\" already ends in a backslash and must not get a second one.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    CString name = folder + AutomaticName(int(app->GetProfileInt(kSection, "StillCapFileType", 1)));
    AdvanceName(name);
    SetDlgItemText(IDC_STILL_NAME, name);
    return TRUE;
}

void CStillCaptureDialog::EnableFilterButtons()
{
    // Filters apply to a single field only. m_nFilterMode keeps its value while the buttons are
    // disabled, which is why the processing tests both modes.
    for (int id = IDC_STILL_NO_FILTER; id <= IDC_STILL_MOTION; ++id)
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(m_nFieldMode != 0);
}

void CStillCaptureDialog::AdvanceName(CString& strName)
{
    FindFreeFileName(strName);
}

void CStillCaptureDialog::OnFieldButton(UINT nID)
{
    m_nFieldMode = int(nID - IDC_STILL_FRAME);
    EnableFilterButtons();
    if (m_pOwner != NULL)
        m_pOwner->SetStillField(m_nFieldMode);
}

void CStillCaptureDialog::OnFilterButton(UINT nID)
{
    m_nFilterMode = nID == IDC_STILL_NO_FILTER ? 0 : (nID == IDC_STILL_FULL_SCREEN ? 1 : 2);
}

void CStillCaptureDialog::OnSizeButton(UINT nID)
{
    const int choice = nID == IDC_STILL_SIZE_FULL ? 0 : 1;
    // A click on the button already chosen must not reach the owner as a change.
    if (choice == m_nSizeChoice)
        return;
    m_nSizeChoice = choice;
    // In wide mode the choice is stored, but it does not affect the output size, so the owner is
    // not told.
    if (!IsWide() && m_pOwner != NULL)
        m_pOwner->OnSizeChoiceChanged(choice);
}

void CStillCaptureDialog::OnBrowse()
{
    char text[MAX_PATH] = {0};
    GetDlgItemText(IDC_STILL_NAME, text, MAX_PATH - 1);
    const CString name = text;
    const CString ext = ExtensionOf(name);

    // The pairs of description and patterns, each ended by a bar.
    const std::string list = ::IMG_GetExtensionList(IMG_LIST_WRITE_STILLS);
    // The zero-based pair whose patterns include the name's extension, or -1. In a list such as
    // "A|*.bmp|B|*.jpg;*.jpeg", ".jpeg" gives 1.
    int found = -1;
    size_t at = 0;
    for (int pair = 0; at < list.size() && found < 0; ++pair) {
        const size_t descEnd = list.find('|', at);
        if (descEnd == std::string::npos)
            break;
        size_t patEnd = list.find('|', descEnd + 1);
        if (patEnd == std::string::npos)
            patEnd = list.size();
        const std::string patterns = list.substr(descEnd + 1, patEnd - descEnd - 1);
        // An empty extension would match the end of any pattern, so it skips the search.
        for (size_t p = 0; p <= patterns.size() && !ext.IsEmpty();) {
            size_t q = patterns.find(';', p);
            if (q == std::string::npos)
                q = patterns.size();
            const CString pattern = patterns.substr(p, q - p).c_str();
            if (pattern.GetLength() >= ext.GetLength() && pattern.Right(ext.GetLength()).CompareNoCase(ext) == 0) {
                found = pair;
                break;
            }
            p = q + 1;
        }
        at = patEnd + 1;
    }

    CWinApp* app = AfxGetApp();
    const CString openDir = app->GetProfileString(kSection, "StillCapOpenDir", "");
    // MFC wants the filter string to end in two bars; the one added here completes the bar that
    // ends the last pair.
    CFileDialog dlg(FALSE, NULL, name, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLESIZING,
                    (list + "|").c_str(), this);
    // The dialog counts filters from 1, so pair 0 becomes 1 and no match becomes 0.
    dlg.m_ofn.nFilterIndex = DWORD(found + 1);
    if (!openDir.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = openDir;
    if (dlg.DoModal() == IDOK) {
        CString chosen = dlg.GetPathName();
        if (::IMG_GetQTFileType(chosen, 0) == 0)
            chosen = WithBmpExtension(chosen);
        SetDlgItemText(IDC_STILL_NAME, chosen);
    }
    // The file dialog moves the current directory to the folder browsed to, so this is read after
    // it closes. It is stored after a cancel as well.
    char current[MAX_PATH] = {0};
    ::GetCurrentDirectory(MAX_PATH, current);
    app->WriteProfileString(kSection, "StillCapOpenDir", current);
    app->WriteProfileInt(kSection, "StillCapFileType", found);
}

void CStillCaptureDialog::OnSave()
{
    char text[MAX_PATH] = {0};
    GetDlgItemText(IDC_STILL_NAME, text, MAX_PATH);
    CString name = text;
    // A name whose type is not recognised is only corrected in the edit box. Nothing is saved
    // until the user saves again.
    if (::IMG_GetQTFileType(name, 0) == 0) {
        SetDlgItemText(IDC_STILL_NAME, WithBmpExtension(name));
        if (CWnd* edit = GetDlgItem(IDC_STILL_NAME))
            GotoDlgCtrl(edit);
        ::MessageBeep(MB_OK);
        return;
    }
    char drive[_MAX_DRIVE] = {0}, dir[_MAX_DIR] = {0}, fname[_MAX_FNAME] = {0}, fext[_MAX_EXT] = {0};
    _splitpath(name, drive, dir, fname, fext);
    const CString root = CString(drive) + "\\";
    // Without a drive letter, NULL asks about the root of the current directory.
    const UINT type = ::GetDriveType(drive[0] != 0 ? static_cast<LPCTSTR>(root) : NULL);
    CString folder = CString(drive) + dir;
    // A bare file name has neither drive nor folder; "." makes the test below look at the current
    // directory.
    if (folder.IsEmpty())
        folder = ".";
    const DWORD attributes = ::GetFileAttributes(folder);
    // Checked before the grab, so a missing folder or a CD drive is reported without capturing
    // anything.
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR || type == DRIVE_CDROM
        || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CString message;
        message.LoadString(IDS_STILL_WRITE_FAILED);
        AfxMessageBox(message, MB_OK | MB_ICONSTOP);
        return;
    }
    {
        CWaitCursor wait;
        ProcessAndSave(name);
    }
    // Moves on to a free name so that the next save does not meet the file just written.
    AdvanceName(name);
    SetDlgItemText(IDC_STILL_NAME, name);
}

void CStillCaptureDialog::OnClose()
{
    // The filter choice goes to the profile only here, on closing; OnInitDialog reads it back.
    AfxGetApp()->WriteProfileInt(kSection, "StillCapMode", m_nFilterMode);
    EndDialog(IDCANCEL);
}
