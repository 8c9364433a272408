// The codec block. The encoder takes pictures field by field in bands of field lines at 0x1030
// (bit 14 of board register 0x1004 says which field the data is for: set for picture rows 0, 2,
// 4, ..., clear for rows 1, 3, 5, ...; 0x1034 starts that field again); once both fields are
// in, it encodes the frame with the software DV codec and the DV interface gives that frame at
// 0x1022. The decoder decodes every
// frame written at 0x1020 on the decoder route and gives its fields back at 0x1032 (started by
// 0x1036, the field chosen the same way).
//
// A field line is 720 pixels in 1440 bytes. 625/50: Y0, Cr, Y1, Cb per pixel pair, chroma as
// signed bytes. 525/60: 4:1:1 in the same layout, Y0 Cr Y1 Cb Y2 Cr Y3 Cb with the chroma of the
// four pixels repeated, offset by 128.
#include "dvside_impl.h"

#include <algorithm>
#include <cstring>

namespace boardsim {

using namespace dvside;

namespace {

// A band line to a picture line (Y0 U Y1 V).
void LineToPicture(const uint8_t* band, uint8_t* line, bool pal)
{
    for (int x = 0; x < 720; x += 2, band += 4, line += 4) {
        line[0] = band[0];
        line[2] = band[2];
        if (pal) {
            line[1] = uint8_t(int8_t(band[3]) + 128);
            line[3] = uint8_t(int8_t(band[1]) + 128);
        } else {
            line[1] = band[3];
            line[3] = band[1];
        }
    }
}

// A picture line to a band line.
void PictureToLine(const uint8_t* line, uint8_t* band, bool pal)
{
    if (pal) {
        for (int x = 0; x < 720; x += 2, band += 4, line += 4) {
            band[0] = line[0];
            band[1] = uint8_t(int8_t(line[3] - 128));
            band[2] = line[2];
            band[3] = uint8_t(int8_t(line[1] - 128));
        }
        return;
    }
    for (int x = 0; x < 720; x += 4, band += 8, line += 8) {
        const uint8_t u = uint8_t((line[1] + line[5] + 1) / 2), v = uint8_t((line[3] + line[7] + 1) / 2);
        band[0] = line[0];
        band[1] = v;
        band[2] = line[2];
        band[3] = u;
        band[4] = line[4];
        band[5] = v;
        band[6] = line[6];
        band[7] = u;
    }
}

}  // namespace

void DvSide::Impl::EncoderIn(std::span<const uint8_t> data)
{
    const bool pal = standard == Standard::Pal;
    const int fieldLines = dvworld::Lines(standard) / 2;
    const size_t fieldBytes = size_t(fieldLines) * kLineBytes;
    if (encoding.lines != dvworld::Lines(standard))
        encoding = dvworld::Yuy2Picture(standard);
    // The field bit selects the field the data goes to; each field goes on from where its last
    // data or reset left it.
    const int field = (Reg(kRegControl) & kFieldSelect) ? 0 : 1;
    size_t& pos = encodePos[size_t(field)];
    std::vector<uint8_t>& line = encodeLine[size_t(field)];
    line.resize(kLineBytes);
    if (pos == 0 && !data.empty())
        fieldsIn[size_t(field)] = false;
    for (size_t done = 0; done < data.size() && pos < fieldBytes;) {
        // Lines arrive whole or in parts; a part waits in the field's line.
        const size_t within = pos % kLineBytes;
        const size_t n = std::min(kLineBytes - within, data.size() - done);
        std::memcpy(line.data() + within, data.data() + done, n);
        done += n;
        pos += n;
        if (pos % kLineBytes)
            continue;
        const int row = 2 * int(pos / kLineBytes - 1) + field;
        LineToPicture(line.data(), encoding.Line(row), pal);
        if (pos == fieldBytes)
            Encoded(field);
    }
}

// A field is in: with the other one in too, the frame is encoded.
void DvSide::Impl::Encoded(int field)
{
    fieldsIn[size_t(field)] = true;
    if (!fieldsIn[0] || !fieldsIn[1])
        return;
    fieldsIn = {false, false};
    input.resize(dvworld::FrameBytes(standard));
    if (!dvworld::EncodePicture(encoding, input.data()))
        return;
    ++framesEncoded;
    inputReady = inputFromEncoder = true;
    inputPos = 0;
}

void DvSide::Impl::Decode(const uint8_t* frame)
{
    if (decoded.lines != dvworld::Lines(standard))
        decoded = dvworld::Yuy2Picture(standard);
    decodedValid = dvworld::DecodePicture(frame, decoded);
    if (decodedValid)
        ++framesDecoded;
    decodePos = 0;
    decodeStale = true;
}

void DvSide::Impl::DecoderOut(std::span<uint8_t> data)
{
    const int fieldLines = dvworld::Lines(standard) / 2;
    const size_t fieldBytes = size_t(fieldLines) * kLineBytes;
    if (decodeStale) {
        decodeBands.assign(fieldBytes, 0);
        if (decodedValid && decoded.lines == dvworld::Lines(standard))
            for (int l = 0; l < fieldLines; ++l)
                PictureToLine(decoded.Line(2 * l + decodeField), decodeBands.data() + size_t(l) * kLineBytes,
                              standard == Standard::Pal);
        decodeStale = false;
    }
    for (size_t done = 0; done < data.size();) {
        const size_t n = std::min(fieldBytes - decodePos, data.size() - done);
        std::memcpy(data.data() + done, decodeBands.data() + decodePos, n);
        done += n;
        decodePos = (decodePos + n) % fieldBytes;
    }
}

}  // namespace boardsim
