// The test host's project: a small text file of the host's own whose spans become the cut,
// layer and clip records the play module is given, and the host's sound of the timeline read
// from the clips with FFmpeg.
//
// One span a line, frames of the NTSC timeline:
//   clip <path> <first> <last>
//   filter <path> <first> <last> <gain> <offset>     (the video filter over the clip)
// <path> is the clip's Windows path (no blanks); each span's clip begins at its file's frame 0.
#pragma once

#include "testhost.h"

#include <premiere/play.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testhost {

class HostProject {
public:
    explicit HostProject(Host& host) : host_(host) {}
    ~HostProject();
    HostProject(const HostProject&) = delete;
    HostProject& operator=(const HostProject&) = delete;

    // Reads the project file (a path of this machine); false when a line is not a span or a
    // clip's sound cannot be read.
    bool Load(const std::string& path);
    // Hands every span to the cut list.
    void InsertInto(RtCutList& list) const;
    // The timeline's sound, for the host's first audio reader kind.
    const premiere::TimelineSound& Sound() const { return sound_; }

    struct Span {
        int first = 0, last = 0;
        std::unique_ptr<ClipHolder> clip;
        std::unique_ptr<FilterHolder> filter;
    };
    const std::vector<Span>& Spans() const { return spans_; }

private:
    Host& host_;
    std::vector<Span> spans_;
    premiere::TimelineSound sound_;
};

}  // namespace testhost
