/*
 * Parses a project text line by line into spans that own their cut records, and adds the decoded
 * sound of the span's clip to the timeline. InsertInto then passes the addresses of those records
 * to the cut list in file order, so Load has to run first. A Load that returns false keeps the
 * spans read before the bad line.
 */
#include "hostproject.h"

#include <win32x/paths.h>

#include <fstream>
#include <sstream>

namespace testhost {

HostProject::~HostProject()
{
    // The keyframe data goes back through host_, so the Host must outlive this project.
    for (Span& s : spans_)
        if (s.filter)
            host_.memory.disposeHandle(s.filter->keyframe.data);
}

bool HostProject::Load(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, clip;
        Span span;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        // A span of one frame passes, as 10 10; 10 9 is refused.
        if (!(words >> clip >> span.first >> span.last) || span.first < 0 || span.last < span.first)
            return false;
        if (kind == "clip") {
            span.clip = ClipCut(clip, span.first, span.last);
        } else if (kind == "filter") {
            int32_t gain = 0, offset = 0;
            if (!(words >> gain >> offset))
                return false;
            span.filter = FilterCut(host_, clip, span.first, span.last, gain, offset);
        } else {
            return false;
        }
        std::string file;
        DWORD error = 0;
        if (!win32::detail::ToLinuxPath(clip, file, error))
            return false;
        std::vector<int16_t> sound = premiere::ReadSoundWithFfmpeg(file);
        if (sound.empty())
            return false;
        sound_.Add(span.first, span.last, std::move(sound));
        spans_.push_back(std::move(span));
    }
    return !spans_.empty();
}

void HostProject::InsertInto(RtCutList& list) const
{
    for (const Span& s : spans_)
        list.InsertSegment(s.clip ? &s.clip->cut : &s.filter->cut);
}

}  // namespace testhost
