// The editor's project file as the program tests read and write it: the header, the Main AV and
// Insert AV clips with their audio envelopes, the counts of the Ex Audio tracks, an empty effect
// section, and the view's words and the trailing text at its end.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace editortest {

inline std::vector<unsigned char> ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Project {
    uint32_t version = 0, binCount = 0, mainCount = 0, rateCode = 0, wide = 0;
    struct Clip {
        std::string path;
        uint32_t in = 0, out = 0, position = 0, points = 0;
        uint16_t startLevel = 0, endLevel = 0;
        // Frame (on a timeline without transitions) and level of each point.
        std::vector<std::pair<uint32_t, uint16_t>> levels;
    };
    std::vector<Clip> clips;
    std::vector<Clip> insClips;
    uint32_t insCount = 0, ex1Count = 0, ex2Count = 0;
    uint32_t origin = 0, scale = 0, frame = 0;
    std::string trailer;
    // The file ends right after the sections read (no transitions or titles): it is whole.
    bool whole = false;
};

struct Reader {
    const std::vector<unsigned char>& b;
    size_t at = 0;
    bool ok = true;
    uint32_t dword()
    {
        if (at + 4 > b.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
        at += 4;
        return v;
    }
    uint16_t word()
    {
        if (at + 2 > b.size()) {
            ok = false;
            return 0;
        }
        uint16_t v = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
        at += 2;
        return v;
    }
    std::string string()
    {
        if (at >= b.size()) {
            ok = false;
            return "";
        }
        size_t n = b[at++];
        if (n == 0xFF) {
            n = word();
            if (n == 0xFFFF)
                n = dword();
        }
        if (at + n > b.size()) {
            ok = false;
            return "";
        }
        std::string s(b.begin() + long(at), b.begin() + long(at + n));
        at += n;
        return s;
    }
    void levels(Project::Clip& c)
    {
        c.points = dword();
        c.startLevel = word();
        c.endLevel = word();
        for (uint32_t k = 0; k < c.points && ok; ++k) {
            const uint32_t f = dword();
            c.levels.emplace_back(f, word());
        }
    }
};

// Media files only (no stills, whose clips carry one more name).
inline Project ReadProject(const std::vector<unsigned char>& bytes, bool* ok)
{
    Project p;
    Reader r{bytes};
    p.version = r.dword();
    p.binCount = r.dword();
    p.mainCount = r.dword();
    p.rateCode = r.dword();
    p.wide = r.dword();
    for (uint32_t i = 0; i < p.mainCount && r.ok; ++i) {
        Project::Clip c;
        c.path = r.string();
        c.in = r.dword();
        c.out = r.dword();
        r.levels(c);
        p.clips.push_back(c);
    }
    if (p.mainCount != 0) {
        p.insCount = r.dword();
        for (uint32_t i = 0; i < p.insCount && r.ok; ++i) {
            Project::Clip c;
            c.path = r.string();
            c.in = r.dword();
            c.out = r.dword();
            c.position = r.dword();
            r.levels(c);
            p.insClips.push_back(c);
        }
        p.ex1Count = r.dword();
        p.ex2Count = r.dword();
    }
    // The effect section of an empty transition and title list, then the view's words and the
    // trailing text (its length byte) end the file.
    if (bytes.size() >= 13) {
        Reader tail{bytes, bytes.size() - 13};
        p.origin = tail.dword();
        p.scale = tail.dword();
        p.frame = tail.dword();
        p.trailer = tail.string();
    }
    p.whole = r.ok && r.at + (p.mainCount != 0 ? 8 : 0) + 13 == bytes.size();
    *ok = r.ok;
    return p;
}

// A project of those clips (no transitions, titles or bin) that opens at that frame.
inline void WriteProject(const std::string& file, const Project& p)
{
    std::vector<unsigned char> b;
    auto dword = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto word = [&](uint16_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto string = [&](const std::string& s) {
        b.push_back(static_cast<unsigned char>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    auto levels = [&](const Project::Clip& c) {
        dword(static_cast<uint32_t>(c.levels.size()));
        word(c.startLevel);
        word(c.endLevel);
        for (const auto& l : c.levels) {
            dword(l.first);
            word(l.second);
        }
    };
    dword(517);
    dword(0);
    dword(static_cast<uint32_t>(p.clips.size()));
    dword(0);
    dword(0);
    if (!p.clips.empty()) {
        for (const Project::Clip& c : p.clips) {
            string(c.path);
            dword(c.in);
            dword(c.out);
            levels(c);
        }
        dword(static_cast<uint32_t>(p.insClips.size()));
        for (const Project::Clip& c : p.insClips) {
            string(c.path);
            dword(c.in);
            dword(c.out);
            dword(c.position);
            levels(c);
        }
        dword(0);
        dword(0);
        dword(0);  // transitions
        dword(0);  // titles
    }
    dword(p.origin);
    dword(p.scale == 0 ? 1 : p.scale);
    dword(p.frame);
    string("");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

}  // namespace editortest
