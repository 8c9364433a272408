// The video standard of each part of the board: the video clock, the DV side and the outputs,
// each decided by the device that sets it.
#include "chip.h"

#include <cstdio>
#include <optional>
#include <string>

namespace boardsim {

const char* StandardName(VideoStandard standard) { return standard == VideoStandard::Pal ? "PAL" : "NTSC"; }

// The video clock is the video decoder's: register 0x08 bit 6 selects 60 Hz (1) or 50 Hz (0)
// fields, and with bit 7 the decoder takes the field rate of the signal on its input, which is of
// the standard the board already runs. Until the decoder is programmed the board runs the
// standard it was set up with. The DV side runs the standard of the FPGA's image (the clock's
// while no known image is loaded), the outputs the video encoder's (register 0x00 bit 0: PAL),
// and the DV controller packs audio by its own standard byte; a board whose devices disagree
// goes on as the hardware would, each part in its own standard, and says so.
void Board::Impl::UpdateStandards()
{
    VideoStandard clock = settings.standard;
    char source[96];
    std::snprintf(source, sizeof source, "as set up, before the video decoder is programmed");
    if (decoder.Written(0x08)) {
        const uint8_t field = decoder.Bytes()[0x08];
        if (field & 0x80) {
            clock = clockStandard;
            std::snprintf(source, sizeof source, "video decoder 0x08 = 0x%02X, field rate of the signal", field);
        } else {
            clock = field & 0x40 ? VideoStandard::Ntsc : VideoStandard::Pal;
            std::snprintf(source, sizeof source, "video decoder 0x08 = 0x%02X, %s Hz", field, field & 0x40 ? "60" : "50");
        }
    }
    const std::optional<VideoStandard> image = fpga.Image();
    const VideoStandard dv = image.value_or(clock);
    const VideoStandard output = encoder.Written(0x00) ? (encoder.Bytes()[0x00] & 1 ? VideoStandard::Pal : VideoStandard::Ntsc) : dv;
    std::string disagree;
    if (decoder.Written(0x08) && image && *image != clock)
        disagree = std::string("the FPGA runs its ") + StandardName(*image) + " image while the video decoder runs " + StandardName(clock);
    if (encoder.Written(0x00) && output != dv)
        disagree += std::string(disagree.empty() ? "" : "; ") + "the video encoder runs " + StandardName(output) +
                    " while the DV side runs " + StandardName(dv);

    if (clock != clockStandard) {
        clockStandard = clock;
        nextField = now + FieldPeriod();
        standardChanged = true;
        Log(LogLevel::Info, "video standard %s (%s)", StandardName(clock), source);
    }
    if (dv != dvStandard) {
        dvStandard = dv;
        standardChanged = true;
        Log(LogLevel::Info, "DV side %s (%s)", StandardName(dv), image ? "the FPGA's image" : "the video clock's");
    }
    outputStandard = output;
    standardSource = source;
    if (disagree != mismatch) {
        mismatch = disagree;
        if (!mismatch.empty())
            Log(LogLevel::Warning, "standard mismatch: %s", mismatch.c_str());
    }
}

}  // namespace boardsim
