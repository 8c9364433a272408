// The software DV codec: one picture to one 25 Mbit/s DV frame and back. The same two entries are
// in qmcmzdv.so and in qmcmzdvx.so; programs link either or bind the entries by name.
//
// The picture is described by a bitmap information header:
// - biWidth 720 and |biHeight| 480 (525/60) or 576 (625/50) lines. The decoder also writes
//   halved pictures, 360 x 240 or 360 x 288, of one field of the frame.
// - 16 bits with compression "YUY2" (Y0 U Y1 V, 4:2:2, BT.601 studio range); 24 bits (B, G, R) or
//   32 bits (B, G, R, 0) with compression BI_RGB (0).
// - RGB rows are bottom-up for a positive biHeight and top-down for a negative one, as in any DIB.
//   YUY2 rows are always top-down, whatever the sign.
// - Rows are the natural row length apart (RGB rows padded to 4 bytes, YUY2 2 bytes a pixel),
//   unless biSizeImage is set: then they are biSizeImage / |biHeight| bytes apart, which must be
//   a whole number at least as large as the natural row length (a halved YUY2 picture with a
//   1440-byte pitch has biSizeImage 1440 x 288 or 1440 x 240).
// - biSize is 40 (or any plain header size of at least 40), or a flags word with bit 31 set.
//   Flag bit 0: the encoder makes the 4:1:1 frames of DVCPRO equipment on 625/50 in place of the
//   consumer 4:2:0 ones. The other flag bits are ignored.
//
// The encoder writes a complete frame: the picture, header blocks, subcode with no timecode, VAUX
// marked 4:3 with both fields shown, and silent 48 kHz audio. The decoder honours the field flags
// of the frame's VAUX source control pack: a frame marked to show one field twice decodes to that
// field's lines doubled.
//
// Both entries answer 1 on success and 0 when an argument is null or the header, the picture or
// the frame is not one of the above; on failure nothing is written. Each thread keeps its own
// coder state: any number of threads may code at once.
#pragma once

#include <windef.h>
#include <win32/wingdi.h>

#define SOFTCODEC_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Encodes the picture into one DV frame of 120000 (480 lines) or 144000 bytes (576 lines).
SOFTCODEC_API BOOL WINAPI SoftCodecEncodeDV(const BITMAPINFOHEADER* header, const void* picture, void* dvFrame);

// Decodes one DV frame (its size follows from its header block) into the picture.
SOFTCODEC_API BOOL WINAPI SoftCodecDecodeDV(const void* dvFrame, const BITMAPINFOHEADER* header, void* picture);

typedef BOOL(WINAPI* SOFTCODECENCODEDVPROC)(const BITMAPINFOHEADER*, const void*, void*);
typedef BOOL(WINAPI* SOFTCODECDECODEDVPROC)(const void*, const BITMAPINFOHEADER*, void*);

#ifdef __cplusplus
}
#endif

// Flags of the header's first word.
#define SOFTCODEC_FLAGS 0x80000000u
#define SOFTCODEC_FLAG_411 0x00000001u
