// vfwcodec: a Video for Windows client of the installable compressors. It finds a codec by its
// four-character code as any application does, and moves pictures through it:
//
//   vfwcodec list
//   vfwcodec compress CODE WIDTH HEIGHT BITS PICTURES.raw OUT.avi [FPS]
//       PICTURES.raw holds bottom-up DIB pictures one after the other (rows padded to 4 bytes);
//       OUT.avi gets one video stream with the codec's frames as "00db" chunks and an index.
//   vfwcodec decompress IN.avi BITS OUT.raw
//       every video frame of IN.avi through the codec named by the stream, into bottom-up DIB
//       pictures of the stream's size.
//   vfwcodec draw IN.avi
//       every video frame of IN.avi drawn by the codec named by the stream into a window of half
//       the stream's size, as a player lets a codec draw.
//
// File names are the program's (Windows) paths. Exit code 0 on success, 1 on a failure, 2 on bad
// arguments; a failure names the step and the codec's answer.
#include <windows.h>
#include <vfw.h>
#include <win32x/exports.h>

#include <RiffWords.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

TAVIK_MODULE("vfwcodec.exe");

namespace {

// Returns 1, the exit code of a failure, so that a command can report and leave in one statement.
// 2 is kept for bad arguments, which make WinMain print the usage.
int Fail(const char* what, long long code = 0)
{
    std::fprintf(stderr, "vfwcodec: %s (%lld)\n", what, code);
    return 1;
}

// Characters outside ASCII become question marks, so the console's code page does not matter.
std::string Narrow(const WCHAR* w)
{
    std::string s;
    for (; *w; ++w)
        s += char(*w < 0x80 ? *w : '?');
    return s;
}

// The first character is the lowest byte, the order in which CodeOf packs them.
std::string CodeText(DWORD c)
{
    return std::string{char(c), char(c >> 8), char(c >> 16), char(c >> 24)};
}

// A text that is not exactly four characters gives 0, which Compress takes as a bad argument.
// Codes shorter than that must be given with their trailing blanks, in quotes.
DWORD CodeOf(const char* s)
{
    if (std::strlen(s) != 4)
        return 0;
    return mmioFOURCC(s[0], s[1], s[2], s[3]);
}

bool ReadAll(const char* path, std::vector<uint8_t>& bytes)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // ReadFile counts in 32 bits, so a file has to be smaller than 4 GiB to be read in one call.
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (1ll << 32);
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file is a success with no bytes. Otherwise a short read counts as a failure, so
        // callers never work on part of a file.
        ok = bytes.empty() || (ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
    }
    CloseHandle(h);
    return ok;
}

// Replaces a file that already exists. The commands call this once all their frames are done, so a
// codec failure leaves an earlier output untouched.
bool WriteAll(const char* path, const std::vector<uint8_t>& bytes)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    bool ok = bytes.empty() || (WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size());
    CloseHandle(h);
    return ok;
}

// ---- A minimal AVI: one video stream, its frames and the index ----

void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 4);
    riff::Set32(b.data() + b.size() - 4, v);
}
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.resize(b.size() + 2);
    riff::Set16(b.data() + b.size() - 2, v);
}
// Grown first, then written: GCC 12 at -O2 takes an insert into the still empty vector for a
// write past its end (a false stringop-overflow).
void PutId(std::vector<uint8_t>& b, const char* id)
{
    b.resize(b.size() + 4);
    riff::SetId(b.data() + b.size() - 4, id);
}
// Overwrites a field already in the buffer. BuildAvi uses it for sizes that are known only once
// the contents have been appended.
void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    riff::Set32(b.data() + at, v);
}

// One chunk of the video stream. The id is the whole chunk name, such as "00db", the flags are
// those of the index entry, and the data excludes the pad byte of an odd chunk.
struct Frame {
    std::string id;
    DWORD flags;
    std::vector<uint8_t> data;
};

// Builds the file front to back in memory. Each list starts with a zero size whose position is
// remembered, and is patched when the list is complete; the fields between must keep their order
// and width, as readers find them by position.
std::vector<uint8_t> BuildAvi(const BITMAPINFOHEADER& format, DWORD handler, const std::vector<Frame>& frames, int fps)
{
    // 30 is written as 30000/1001, about 29.97 frames a second, and 25 as 25/1. The time per frame
    // in the main header follows from the same pair: 33366 and 40000 microseconds.
    const DWORD rate = fps == 30 ? 30000 : DWORD(fps);
    const DWORD scale = fps == 30 ? 1001 : 1;
    DWORD largest = 0;
    for (const Frame& f : frames)
        largest = std::max<DWORD>(largest, DWORD(f.data.size()));
    std::vector<uint8_t> b;
    PutId(b, "RIFF");
    Put32(b, 0);
    PutId(b, "AVI ");
    PutId(b, "LIST");
    size_t hdrl = b.size();
    Put32(b, 0);
    PutId(b, "hdrl");
    PutId(b, "avih");
    // The fourteen 32-bit fields that follow make up these 56 bytes; adding or dropping one means
    // changing the number.
    Put32(b, 56);
    Put32(b, DWORD(1000000ull * scale / rate));
    // An upper bound for the data rate: every frame is counted as if it were the largest.
    Put32(b, largest * DWORD(fps));
    Put32(b, 0);
    Put32(b, 0x10);  // has an index
    Put32(b, DWORD(frames.size()));
    Put32(b, 0);
    Put32(b, 1);
    Put32(b, largest);
    Put32(b, DWORD(format.biWidth));
    Put32(b, DWORD(std::abs(format.biHeight)));
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    PutId(b, "LIST");
    size_t strl = b.size();
    Put32(b, 0);
    PutId(b, "strl");
    PutId(b, "strh");
    Put32(b, 56);
    PutId(b, "vids");
    Put32(b, handler);
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, scale);
    Put32(b, rate);
    Put32(b, 0);
    Put32(b, DWORD(frames.size()));
    Put32(b, largest);
    // All bits set is the stream header's way of asking for the driver's default quality.
    Put32(b, 0xFFFFFFFFu);
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, uint16_t(format.biWidth));
    Put16(b, uint16_t(std::abs(format.biHeight)));
    PutId(b, "strf");
    Put32(b, sizeof format);
    const uint8_t* f = reinterpret_cast<const uint8_t*>(&format);
    b.insert(b.end(), f, f + sizeof format);
    // A list's size counts what comes after the size field itself, hence the 4 taken off. The
    // inner list is closed first, but both end at the same byte.
    Patch32(b, strl, DWORD(b.size() - strl - 4));
    Patch32(b, hdrl, DWORD(b.size() - hdrl - 4));
    PutId(b, "LIST");
    size_t movi = b.size();
    Put32(b, 0);
    PutId(b, "movi");
    std::vector<DWORD> offsets;
    for (const Frame& fr : frames) {
        // Index offsets count from the "movi" word, not from the start of the file. The first
        // frame is therefore at 4, and if it holds 10 bytes the second is at 4 + 8 + 10 = 22.
        offsets.push_back(DWORD(b.size() - movi - 4));
        PutId(b, fr.id.c_str());
        Put32(b, DWORD(fr.data.size()));
        b.insert(b.end(), fr.data.begin(), fr.data.end());
        // RIFF chunks start on even positions. The pad byte is not part of the size written in the
        // chunk or in the index.
        if (fr.data.size() & 1)
            b.push_back(0);
    }
    Patch32(b, movi, DWORD(b.size() - movi - 4));
    PutId(b, "idx1");
    Put32(b, DWORD(16 * frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        PutId(b, frames[i].id.c_str());
        Put32(b, frames[i].flags);
        Put32(b, offsets[i]);
        Put32(b, DWORD(frames[i].data.size()));
    }
    // The outermost size leaves out the "RIFF" word and the size field, 8 bytes together.
    Patch32(b, 4, DWORD(b.size() - 8));
    return b;
}

// The video stream of an AVI: its format and its frames in file order.
bool ParseAvi(const std::vector<uint8_t>& b, BITMAPINFOHEADER& format, DWORD& handler, std::vector<Frame>& frames)
{
    // Both readers check the end of the buffer and give an empty text or 0 beyond it, so a file
    // too short for the header fails the test below instead of being read past its end.
    auto id = [&](size_t at) { return at + 4 <= b.size() ? std::string(b.begin() + at, b.begin() + at + 4) : ""; };
    auto u32 = [&](size_t at) {
        return at + 4 <= b.size() ? DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24
                                  : 0u;
    };
    if (id(0) != "RIFF" || id(8) != "AVI ")
        return false;
    bool haveFormat = false;
    // Walks the chunks between at and end, descending into lists.
    std::vector<std::pair<size_t, size_t>> stack = {{12, std::min<size_t>(b.size(), size_t(u32(4)) + 8)}};
    // The first range begins at 12, behind the RIFF head and the "AVI " word, and ends at the size
    // in the header or the end of the file, whichever comes first.
    while (!stack.empty()) {
        auto [at, end] = stack.back();
        stack.pop_back();
        while (at + 8 <= end) {
            std::string ck = id(at);
            size_t size = u32(at + 4);
            size_t data = at + 8;
            // A chunk that runs over the end of its list or of the file makes the whole parse
            // fail, so a file cut off in the middle of a frame is refused.
            if (data + size > end)
                return false;
            if (ck == "LIST" && size >= 4) {
                // The rest of the enclosing list is put aside and the walk goes on inside the new
                // one, past its 4-byte type. When the inner list runs out, the put-aside part is
                // popped next, which keeps the frames in file order.
                stack.push_back({data + size + (size & 1), end});
                end = data + size;
                at = data + 4;
                continue;
            }
            // The stream type comes first in the header and the handler's code right behind it.
            // Once a format has been found, later headers are ignored.
            if (ck == "strh" && size >= 8 && !haveFormat && id(data) == "vids")
                handler = u32(data + 4);
            // The size test keeps the copy inside the chunk and also passes over short formats,
            // such as an 18-byte audio one. Only the first format that fits is kept, without any
            // bytes that follow the plain header.
            if (ck == "strf" && !haveFormat && size >= sizeof format) {
                std::memcpy(&format, &b[data], sizeof format);
                haveFormat = true;
            }
            // Takes the chunks of stream 00 only, "00db" and "00dc"; sound in "01wb" is skipped.
            // The index is not consulted, so the flags stay 0.
            if (ck.size() == 4 && ck[2] == 'd' && (ck[3] == 'b' || ck[3] == 'c') && ck[0] == '0' && ck[1] == '0')
                frames.push_back({ck, 0, std::vector<uint8_t>(b.begin() + data, b.begin() + data + size)});
            at = data + size + (size & 1);
        }
    }
    return haveFormat;
}

// The video stream of an AVI file: 0, or what the command fails with (the message said).
int ReadVideo(const char* path, BITMAPINFOHEADER& format, DWORD& handler, std::vector<Frame>& frames)
{
    std::vector<uint8_t> file;
    if (!ReadAll(path, file))
        return Fail("cannot read the file");
    if (!ParseAvi(file, format, handler, frames))
        return Fail("not an AVI file with a video stream");
    return 0;
}

// Asks for the installed compressors by number until there is no next one. Each line holds the
// code and driver, then the name and description, which need the codec to be opened; one that does
// not open is still listed.
int List()
{
    for (DWORD i = 0;; ++i) {
        ICINFO info{};
        if (!ICInfo(ICTYPE_VIDEO, i, &info))
            break;
        std::string line = CodeText(info.fccHandler) + "\t" + Narrow(info.szDriver);
        if (HIC hic = ICOpen(ICTYPE_VIDEO, info.fccHandler, ICMODE_QUERY)) {
            ICINFO got{};
            if (ICGetInfo(hic, &got, sizeof got))
                line += "\t" + Narrow(got.szName) + "\t" + Narrow(got.szDescription);
            ICClose(hic);
        } else {
            line += "\t(cannot be opened)";
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// Runs the codec through its fixed sequence: locate, get the output format, begin, one call per
// picture, end, close. Each early exit undoes what was reached so far, so the end call is made
// only after a successful begin.
int Compress(int argc, char** argv)
{
    if (argc < 8)
        return 2;
    const DWORD code = CodeOf(argv[2]);
    BITMAPINFOHEADER in{};
    in.biSize = sizeof in;
    in.biWidth = std::atoi(argv[3]);
    in.biHeight = std::atoi(argv[4]);
    in.biPlanes = 1;
    in.biBitCount = WORD(std::atoi(argv[5]));
    in.biCompression = BI_RGB;
    const int fps = argc > 8 ? std::atoi(argv[8]) : 25;
    // Text that is not a number reads as 0 and is turned away here along with negative sizes.
    if (!code || in.biWidth <= 0 || in.biHeight <= 0 || (fps != 25 && fps != 30))
        return 2;
    // Rows are rounded up to whole 32-bit words. At 101 pixels of 24 bits a row has 303 bytes of
    // picture and takes 304.
    const size_t pictureBytes = ((size_t(in.biWidth) * in.biBitCount + 31) / 32) * 4 * size_t(in.biHeight);
    in.biSizeImage = DWORD(pictureBytes);
    std::vector<uint8_t> pictures;
    if (!ReadAll(argv[6], pictures) || pictures.size() < pictureBytes)
        return Fail("cannot read the pictures");
    HIC hic = ICLocate(ICTYPE_VIDEO, code, &in, nullptr, ICMODE_COMPRESS);
    if (!hic)
        return Fail("no codec compresses these pictures");
    LRESULT formatSize = ICCompressGetFormatSize(hic, &in);
    // A codec's format may be longer than the plain header, so it is kept in a byte buffer of the
    // size the codec asks for. The out pointer looks into that buffer, which must not be resized
    // while it is in use.
    std::vector<uint8_t> formatBytes(formatSize > 0 ? size_t(formatSize) : sizeof(BITMAPINFOHEADER));
    auto* out = reinterpret_cast<BITMAPINFOHEADER*>(formatBytes.data());
    LRESULT r = ICCompressGetFormat(hic, &in, out);
    if (r != ICERR_OK) {
        ICClose(hic);
        return Fail("the codec gives no format", r);
    }
    const DWORD frameSize = DWORD(ICCompressGetSize(hic, &in, out));
    if ((r = ICCompressBegin(hic, &in, out)) != ICERR_OK) {
        ICClose(hic);
        return Fail("compression begin", r);
    }
    std::vector<Frame> frames;
    // Bytes left over after the last whole picture are ignored.
    for (size_t at = 0; at + pictureBytes <= pictures.size(); at += pictureBytes) {
        std::vector<uint8_t> data(frameSize);
        DWORD ckid = 0, flags = 0;
        // Every picture is compressed as a key frame with no previous picture passed, so no frame
        // depends on another. 10000 is the top of the Video for Windows quality scale.
        DWORD result = ICCompress(hic, ICCOMPRESS_KEYFRAME, out, data.data(), &in, &pictures[at], &ckid, &flags,
                                  LONG(frames.size()), 0, 10000, nullptr, nullptr);
        if (LONG(result) != ICERR_OK) {
            ICCompressEnd(hic);
            ICClose(hic);
            return Fail("compression of a picture", LONG(result));
        }
        // The buffer has the largest size a frame can take; the codec reports the real one in the
        // output header. A 0 there keeps the whole buffer.
        data.resize(out->biSizeImage ? out->biSizeImage : frameSize);
        // The codec names the kind of chunk in the low two bytes of ckid. With 'd' and 'b' there,
        // the frame becomes "00db", which is also what ParseAvi looks for.
        char id[5] = {'0', '0', char(ckid), char(ckid >> 8), 0};
        frames.push_back({id, flags, std::move(data)});
    }
    ICCompressEnd(hic);
    ICClose(hic);
    if (!WriteAll(argv[7], BuildAvi(*out, code, frames, fps)))
        return Fail("cannot write the file");
    std::printf("%zu frames\n", frames.size());
    return 0;
}

// Collects all pictures in memory and writes them after the last frame, so one frame that fails
// means no output at all.
int Decompress(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    BITMAPINFOHEADER in{};
    DWORD handler = 0;
    std::vector<Frame> frames;
    if (int failed = ReadVideo(argv[2], in, handler, frames))
        return failed;
    BITMAPINFOHEADER out{};
    out.biSize = sizeof out;
    out.biWidth = in.biWidth;
    // A positive height asks for a bottom-up picture, even if the stream's own height is negative.
    out.biHeight = std::abs(in.biHeight);
    out.biPlanes = 1;
    out.biBitCount = WORD(std::atoi(argv[3]));
    out.biCompression = BI_RGB;
    // A stream whose header names no handler is matched by the compression code of its format.
    HIC hic = ICLocate(ICTYPE_VIDEO, handler ? handler : in.biCompression, &in, &out, ICMODE_DECOMPRESS);
    if (!hic)
        return Fail("no codec decompresses this stream");
    LRESULT r = ICDecompressBegin(hic, &in, &out);
    if (r != ICERR_OK) {
        ICClose(hic);
        return Fail("decompression begin", r);
    }
    const size_t pictureBytes = ((size_t(out.biWidth) * out.biBitCount + 31) / 32) * 4 * size_t(out.biHeight);
    std::vector<uint8_t> pictures;
    for (Frame& f : frames) {
        std::vector<uint8_t> picture(pictureBytes);
        // Frames differ in length, and this header field is how the codec learns the size of the
        // one it is given.
        in.biSizeImage = DWORD(f.data.size());
        DWORD result = ICDecompress(hic, 0, &in, f.data.data(), &out, picture.data());
        if (LONG(result) != ICERR_OK) {
            ICDecompressEnd(hic);
            ICClose(hic);
            return Fail("decompression of a frame", LONG(result));
        }
        pictures.insert(pictures.end(), picture.begin(), picture.end());
    }
    ICDecompressEnd(hic);
    ICClose(hic);
    if (!WriteAll(argv[4], pictures))
        return Fail("cannot write the pictures");
    std::printf("%zu frames\n", frames.size());
    return 0;
}

// Handles the messages that are waiting and returns without blocking, so the window stays
// responsive between frames without holding up the drawing.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int Draw(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    BITMAPINFOHEADER in{};
    DWORD handler = 0;
    std::vector<Frame> frames;
    if (int failed = ReadVideo(argv[2], in, handler, frames))
        return failed;
    // The codec draws into the window's device context.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "vfwcodec";
    RegisterClassA(&wc);
    const int width = in.biWidth / 2, height = std::abs(in.biHeight) / 2;
    HWND window = CreateWindowExA(0, wc.lpszClassName, argv[2], WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window)
        return Fail("cannot make the window");
    // No output format is given, because the codec puts the picture on the screen itself.
    HIC hic = ICLocate(ICTYPE_VIDEO, handler ? handler : in.biCompression, &in, nullptr, ICMODE_DRAW);
    if (!hic) {
        DestroyWindow(window);
        return Fail("no codec draws this stream");
    }
    HDC dc = GetDC(window);
    // The whole picture is scaled into the window. The call returns an unsigned value; going
    // through LONG keeps the codec's negative error codes negative in the message. The rate passed
    // is a fixed 25 frames a second, whatever the stream says.
    LRESULT r = LONG(ICDrawBegin(hic, ICDRAW_HDC, nullptr, window, dc, 0, 0, width, height, &in, 0, 0, in.biWidth,
                                 std::abs(in.biHeight), 25, 1));
    int code = 0;
    if (r != ICERR_OK) {
        code = Fail("draw begin", r);
    } else {
        ICDrawStart(hic);
        // Time is counted in frames, in the unit set by the rate above: 0, 1, 2 and so on.
        LONG time = 0;
        for (Frame& f : frames) {
            Pump();
            r = LONG(ICDraw(hic, 0, &in, f.data.data(), DWORD(f.data.size()), time++));
            if (r != ICERR_OK) {
                code = Fail("draw of a frame", r);
                // Leaves the loop rather than the function, so that drawing is still stopped and
                // ended and the window released below.
                break;
            }
        }
        ICDrawStop(hic);
        ICDrawEnd(hic);
    }
    // The close lets the board play what it was given.
    ICClose(hic);
    // The device context and window go only after the codec is closed, since it draws into them
    // until then.
    ReleaseDC(window, dc);
    DestroyWindow(window);
    if (code == 0)
        std::printf("%zu frames drawn\n", frames.size());
    return code;
}

// The arguments of the command line: blanks separate them, double quotes group a path with
// blanks.
std::vector<std::string> Arguments(const char* commandLine)
{
    // The command line comes without the program's name; this entry stands in for it, so the
    // commands find their arguments at the usual positions.
    std::vector<std::string> args{"vfwcodec"};
    std::string current;
    // The second flag tells an empty argument from a gap: a pair of quotes with nothing inside
    // gives an empty argument, while a run of several blanks gives none.
    bool quoted = false, any = false;
    for (const char* p = commandLine; *p; ++p) {
        // Quotes are dropped and may open in the middle of an argument, so C:\"my files"\a.avi
        // stays one path. A backslash has no special meaning.
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += *p;
            any = true;
        }
    }
    // The last argument has no blank behind it to end it. A quote left open runs to the end of the
    // line.
    if (any)
        args.push_back(current);
    return args;
}

}  // namespace

// A program with windows (the draw command's), started as Windows starts one: the other
// commands write to the console.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    std::vector<std::string> args = Arguments(commandLine ? commandLine : "");
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    // The pointers look into the strings of args, which must not change from here on. The closing
    // null follows the C convention for argv and is not counted in argc.
    pointers.push_back(nullptr);
    const int argc = int(args.size());
    char** argv = pointers.data();
    // Stays 2 if the command is missing or unknown. The commands return the same value for bad
    // arguments of their own, so both cases print the usage below.
    int r = 2;
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0)
        r = List();
    else if (argc >= 2 && std::strcmp(argv[1], "compress") == 0)
        r = Compress(argc, argv);
    else if (argc >= 2 && std::strcmp(argv[1], "decompress") == 0)
        r = Decompress(argc, argv);
    else if (argc >= 2 && std::strcmp(argv[1], "draw") == 0)
        r = Draw(argc, argv);
    if (r == 2)
        std::fprintf(stderr, "usage: vfwcodec list | compress CODE WIDTH HEIGHT BITS PICTURES.raw OUT.avi [25|30] |"
                             " decompress IN.avi BITS OUT.raw | draw IN.avi\n");
    return r;
}
