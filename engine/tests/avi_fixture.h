// AVI files for the reader's tests: a small RIFF writer that lays out the headers, frames, index
// and trailing chunks a test asks for (damaged ones too), and FFmpeg as an independent writer
// and reader of DV AVI files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace avitest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutId(Bytes& b, const char* id)
{
    // Byte by byte: GCC 12 at -O2 takes a four-byte range insert here for an overflow of the
    // vector's old storage (-Wstringop-overflow, a false positive of its inlining).
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(id[i]));
}
inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The header of a 720-pixel YUY2 picture of that many lines (top down; 1440 bytes a line).
inline BITMAPINFOHEADER Yuy2Header(int lines)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 720;
    h.biHeight = lines;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = 0x32595559;
    h.biSizeImage = DWORD(lines) * 1440;
    return h;
}

// The head of a 16-bit stereo PCM WAVE file (48 kHz unless told) whose data chunk holds
// dataBytes (which follow it).
inline void PutWaveHeader(Bytes& b, uint32_t dataBytes, uint32_t rate = 48000)
{
    PutId(b, "RIFF");
    Put32(b, dataBytes + 36);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 2);
    Put32(b, rate);
    Put32(b, rate * 4);
    Put16(b, 4);
    Put16(b, 16);
    PutId(b, "data");
    Put32(b, dataBytes);
}

// A chunk: id, size, data, and the pad byte of an odd size unless told otherwise.
inline void PutChunk(Bytes& b, const char* id, const Bytes& data, bool pad = true)
{
    PutId(b, id);
    Put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (pad && (data.size() & 1))
        b.push_back(0);
}
inline void PutList(Bytes& b, const char* type, const Bytes& body)
{
    PutId(b, "LIST");
    Put32(b, static_cast<uint32_t>(body.size() + 4));
    PutId(b, type);
    b.insert(b.end(), body.begin(), body.end());
}

// Bytes that differ from frame to frame (the reader never decodes them).
inline Bytes Frame(size_t size, unsigned seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>((i * 7 + seed * 131 + (i >> 9)) & 0xFF);
    return b;
}

struct Entry {
    std::string id;    // "00db", "01wb" ...
    Bytes data;        // the chunk's bytes
    bool inIndex = true;
    int32_t indexSize = -1;  // the index's size field when it differs from the data (-1: the data's)
};

struct AviSpec {
    bool pal = true;
    uint32_t streams = 1;
    uint32_t width = 720;
    uint32_t height = 576;
    const char* handler = "MZDV";
    const char* compression = "MZDV";
    uint32_t flags = 0x10010;
    uint32_t strhSize = 64;  // 56 as FFmpeg writes it
    // Audio stream format.
    uint16_t channels = 2;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    uint32_t audioLength = 0;
    bool relativeIndex = false;
    Bytes hdrlExtra;    // more chunks inside the header list (an "odml" list)
    Bytes beforeMovi;   // chunks between the header list and "movi"
    bool padChunks = true;
    std::vector<Entry> chunks;
    Bytes afterIndex;   // source lists, or anything behind "idx1"
    Bytes afterRiff;    // a second RIFF
};

inline Bytes BuildAvi(const AviSpec& s)
{
    Bytes hdrl;
    {
        Bytes avih;
        Put32(avih, s.pal ? 40000 : 33367);
        Put32(avih, 0);
        Put32(avih, 0);
        Put32(avih, s.flags);
        uint32_t frames = 0;
        for (const Entry& e : s.chunks)
            frames += e.id[2] == 'd';
        Put32(avih, frames);
        Put32(avih, 0);
        Put32(avih, s.streams);
        Put32(avih, s.pal ? 144000 : 120000);
        Put32(avih, s.width);
        Put32(avih, s.height);
        avih.resize(56, 0);
        PutChunk(hdrl, "avih", avih);

        Bytes strl, strh, strf;
        PutId(strh, "vids");
        PutId(strh, s.handler);
        strh.resize(s.strhSize, 0);
        PutChunk(strl, "strh", strh);
        Put32(strf, 40);
        Put32(strf, s.width);
        Put32(strf, s.height);
        Put16(strf, 1);
        Put16(strf, 24);
        PutId(strf, s.compression);
        strf.resize(40, 0);
        PutChunk(strl, "strf", strf);
        PutList(hdrl, "strl", strl);

        if (s.streams == 2) {
            Bytes astrl, astrh, wave;
            PutId(astrh, "auds");
            astrh.resize(32, 0);
            Put32(astrh, s.audioLength);
            astrh.resize(s.strhSize, 0);
            PutChunk(astrl, "strh", astrh);
            Put16(wave, 1);
            Put16(wave, s.channels);
            Put32(wave, s.rate);
            Put32(wave, s.rate * s.channels * s.bits / 8);
            Put16(wave, static_cast<uint16_t>(s.channels * s.bits / 8));
            Put16(wave, s.bits);
            PutChunk(astrl, "strf", wave);
            PutList(hdrl, "strl", astrl);
        }
        hdrl.insert(hdrl.end(), s.hdrlExtra.begin(), s.hdrlExtra.end());
    }

    Bytes file;
    PutId(file, "RIFF");
    Put32(file, 0);
    PutId(file, "AVI ");
    PutList(file, "hdrl", hdrl);
    file.insert(file.end(), s.beforeMovi.begin(), s.beforeMovi.end());

    const size_t moviAt = file.size();
    PutId(file, "LIST");
    Put32(file, 0);
    PutId(file, "movi");
    const uint32_t moviType = static_cast<uint32_t>(moviAt + 8);
    Bytes index;
    for (const Entry& e : s.chunks) {
        const uint32_t at = static_cast<uint32_t>(file.size());
        PutChunk(file, e.id.c_str(), e.data, s.padChunks);
        if (!e.inIndex)
            continue;
        PutId(index, e.id.c_str());
        Put32(index, e.id[2] == 'd' ? 0x10 : 0);
        Put32(index, s.relativeIndex ? at - moviType : at);
        Put32(index, e.indexSize >= 0 ? static_cast<uint32_t>(e.indexSize) : static_cast<uint32_t>(e.data.size()));
    }
    Set32(file, moviAt + 4, static_cast<uint32_t>(file.size() - moviAt - 8));
    PutChunk(file, "idx1", index);
    file.insert(file.end(), s.afterIndex.begin(), s.afterIndex.end());
    Set32(file, 4, static_cast<uint32_t>(file.size() - 8));
    file.insert(file.end(), s.afterRiff.begin(), s.afterRiff.end());
    return file;
}

// A zero-size index entry that repeats the frame before it.
inline Entry Repeat()
{
    Entry e{"00db", {}};
    return e;
}

// The data of a "REF " chunk as a capture writes it: the name field padded so that the record
// is (L + 20) rounded down to 4 bytes long.
inline Bytes RefRecord(uint32_t sourceOffset, uint32_t frame, const std::string& name)
{
    Bytes r;
    PutId(r, "REF ");
    Put32(r, sourceOffset);
    Put32(r, frame);
    Put32(r, static_cast<uint32_t>(name.size()));
    r.insert(r.end(), name.begin(), name.end());
    r.push_back(0);
    r.resize((name.size() + 20) & ~size_t(3), 0);
    return r;
}

// A source list: the name with its NUL, the count and the frames' chunk header offsets.
inline Bytes RefiList(const std::string& name, const std::vector<uint32_t>& offsets, int32_t nameLength = -1)
{
    Bytes body;
    PutId(body, "REFI");
    Bytes field(name.begin(), name.end());
    field.push_back(0);
    field.resize((name.size() + 4) & ~size_t(3), 0);
    Put32(body, nameLength >= 0 ? static_cast<uint32_t>(nameLength) : static_cast<uint32_t>(field.size()));
    body.insert(body.end(), field.begin(), field.end());
    Put32(body, static_cast<uint32_t>(offsets.size()));
    for (uint32_t o : offsets)
        Put32(body, o);
    Bytes chunk;
    PutChunk(chunk, "JUNK", body);
    return chunk;
}

// A spill file: frame records back to back, padded to a whole 64 KB as the writer closes it.
inline Bytes SpillFile(size_t frameBytes, int frames, unsigned seed)
{
    Bytes b;
    for (int i = 0; i < frames; ++i)
        PutChunk(b, "00db", Frame(frameBytes, seed + i));
    b.resize((b.size() + 65535) & ~size_t(65535), 0);
    return b;
}

inline void SaveFile(const std::string& linuxPath, const Bytes& b)
{
    std::ofstream(linuxPath, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}
inline Bytes LoadFile(const std::string& linuxPath)
{
    std::ifstream in(linuxPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command; its standard output, or "" when it failed.
inline bool RunCommand(const std::string& command, std::string* pOutput = nullptr)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return false;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = pclose(p);
    if (pOutput)
        *pOutput = out;
    return rc == 0;
}

}  // namespace avitest
