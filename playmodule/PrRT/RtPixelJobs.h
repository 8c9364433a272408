// The picture work of the field render threads: the layer blend and the pixel conversions. Each
// routine does one field (f = 0: lines 0, 2, 4, ...; f = 1: lines 1, 3, 5, ...) and touches only
// that field's lines, so both fields of a frame run at once on the two field threads.
//
// YUY2 pictures are 720 pixels wide (1440 bytes a line, Y0 U Y1 V); alpha planes hold one 16-bit
// sample a pixel (4096 = opaque) on 720 samples a line; RGB pictures are 32 bits a pixel (B, G,
// R, A), bottom-up.
#pragma once

#include <windows.h>

#include <cstdint>

#include "FieldRenderThread.h"

constexpr int kRtLineBytes = 1440;
constexpr int kRtAlphaPitch = 720;

// The blend of an upper picture over the output for field f at opacity b (0-4096): 0 leaves the
// output, 4096 copies the upper's lines, anything between moves each byte by
// ((upper - out) * 4 * (b * 4)) >> 16 (the high word of signed 16-bit products: rounding toward
// minus infinity).
void RtBlendField(BYTE* pOut, const BYTE* pUpper, int nLines, int nField, int nOpacity);
// The same under the upper's alpha plane, inside its rectangle only, two pixels at a time.
void RtBlendFieldAlpha(BYTE* pOut, const BYTE* pUpper, const uint16_t* pAlpha, const RECT& rect, int nLines, int nField,
                       int nOpacity);

// A pixel conversion: mode 0 RGB to YUY2, 1 YUY2 to RGB, 2 colour limit of a YUY2 picture in place.
struct RtConversion {
    enum { rgbToYuy2 = 0, yuy2ToRgb = 1, colourLimit = 2 };
    const BYTE* source = nullptr;
    int sourceWidth = 720;
    int sourceHeight = 480;
    BYTE* destination = nullptr;
    int destinationWidth = 720;
    int destinationHeight = 480;
    int mode = yuy2ToRgb;
};
void RtConvertField(const RtConversion& job, int nField);

// Runs a field job on both field threads and waits, or on the caller's thread when the module has
// no field threads.
void RtRunFieldJob(int nJob, FieldJobTarget* pTarget);

// A conversion as a field job.
class RtConversionJob : public FieldJobTarget {
public:
    explicit RtConversionJob(const RtConversion& job) : m_Job(job) {}
    void PixelConversionField(int nField) override { RtConvertField(m_Job, nField); }
    void Run() { RtRunFieldJob(FieldRenderThread::jobPixelConversion, this); }

private:
    RtConversion m_Job;
};
