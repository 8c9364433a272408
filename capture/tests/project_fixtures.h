// Project files as the editor and the smart playback plug-in write them, and a sink that
// records what the reader hands on: shared by the reader's tests and its fuzz target.
#pragma once

#include "ProjectReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace projecttest {

using Bytes = std::vector<uint8_t>;

// Little-endian fields in the project's order.
class Writer {
public:
    Writer& Dword(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Writer& Word(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    // A name with the archive's prefix: one byte below 255, else 0xFF and a word.
    Writer& Name(const std::string& s)
    {
        if (s.size() < 255) {
            bytes.push_back(static_cast<uint8_t>(s.size()));
        } else {
            bytes.push_back(0xFF);
            Word(static_cast<uint16_t>(s.size()));
        }
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Writer& Levels(uint16_t start, uint16_t end, const std::vector<std::pair<uint32_t, uint16_t>>& points = {})
    {
        Dword(static_cast<uint32_t>(points.size())).Word(start).Word(end);
        for (const auto& p : points)
            Dword(p.first).Word(p.second);
        return *this;
    }
    Writer& Raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    Bytes bytes;
};

// What the reader did, one line a call.
class RecordingSink : public CProjectSink {
public:
    std::vector<std::string> calls;
    std::vector<std::string> missing;  // names whose files "cannot be opened"
    std::vector<std::string> stills;   // still frame files that exist
    bool effectsRead = false;
    void Note(const std::string& s) { calls.push_back(s); }
    static std::string S(const CString& s) { return std::string(static_cast<LPCTSTR>(s)); }
    bool Missing(const CString& n) const
    {
        for (const auto& m : missing)
            if (m == S(n))
                return true;
        return false;
    }
    void SetAudioRateCode(int c) override { Note("rate " + std::to_string(c)); }
    BOOL AddClip(const CString& n, LONG i, LONG o) override
    {
        Note("main " + S(n) + " " + std::to_string(i) + " " + std::to_string(o));
        return !Missing(n);
    }
    BOOL AddStillClip(const CString& n, LONG l, const CString& s) override
    {
        Note("main still " + S(n) + " " + std::to_string(l) + " " + S(s));
        return TRUE;
    }
    void SetClipEdgeLevels(int c, int s, int e) override
    {
        Note("main levels " + std::to_string(c) + " " + std::to_string(s) + " " + std::to_string(e));
    }
    void SetAudioLevelAtFrame(LONG f, int l) override { Note("main point " + std::to_string(f) + " " + std::to_string(l)); }
    BOOL AddInsClip(const CString& n, LONG i, LONG o, LONG p) override
    {
        Note("ins " + S(n) + " " + std::to_string(i) + " " + std::to_string(o) + " at " + std::to_string(p));
        return !Missing(n);
    }
    BOOL AddInsStillClip(const CString& n, LONG l, LONG p, const CString& s) override
    {
        Note("ins still " + S(n) + " " + std::to_string(l) + " at " + std::to_string(p) + " " + S(s));
        return TRUE;
    }
    void SetInsClipEdgeLevels(int c, int s, int e) override
    {
        Note("ins levels " + std::to_string(c) + " " + std::to_string(s) + " " + std::to_string(e));
    }
    void SetInsAudioLevelAtFrame(LONG f, int l) override { Note("ins point " + std::to_string(f) + " " + std::to_string(l)); }
    BOOL AddExClip(int k, const CString& n, LONG i, LONG o, LONG p) override
    {
        Note("ex" + std::to_string(k) + " " + S(n) + " " + std::to_string(i) + " " + std::to_string(o) + " at " +
             std::to_string(p));
        return !Missing(n);
    }
    void SetExClipEdgeLevels(int k, int c, int s, int e) override
    {
        Note("ex" + std::to_string(k) + " levels " + std::to_string(c) + " " + std::to_string(s) + " " + std::to_string(e));
    }
    void SetExAudioLevelAtFrame(int k, LONG f, int l) override
    {
        Note("ex" + std::to_string(k) + " point " + std::to_string(f) + " " + std::to_string(l));
    }
    void SerializeEffects(CArchive& ar) override;
    BOOL StillExists(const CString& p) override
    {
        for (const auto& s : stills)
            if (s == S(p))
                return TRUE;
        return FALSE;
    }
};

// The smart playback data as the plug-in writes it (version 256).
Bytes SmartPlaybackData();
// A version-259 project with every track.
Bytes Project259();
// A version-517 project whose effects section the engine's sections wrote.
Bytes Project517();

// Reads bytes through a memory file.
ProjectResult Read(const Bytes& bytes, CProjectSink& sink);

}  // namespace projecttest
