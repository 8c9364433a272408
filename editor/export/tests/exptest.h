// The test export library "exptest.dll": both export interfaces, doing what the test's script
// says and noting what it saw. The test loads the library itself, fills the script and keeps
// the library loaded while the editor's host loads and frees it again.
#pragma once

#include <exporters.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ExpTestScript {
    // What the entries answer.
    DWORD_PTR openResult = 1;
    DWORD_PTR setupResult = 1;
    DWORD_PTR queryResult = 1;
    DWORD_PTR encodeResult = 1;
    int setupFrames = -1;  // entry 2 sets the frame count and rate when not -1
    int setupRate = -1;
    std::string fileName;  // entry 6's text
    // Entry 4 / WMXENC_Encode: pictures asked for, then audio requests (start, count).
    std::vector<DWORD> frames;
    std::vector<std::pair<DWORD, DWORD>> audio;
    bool wholeAudio = false;  // ask for every pair in requests of 4000 / of `wholeRequest`
    DWORD wholeRequest = 4000;
    // WMXENC_ShowDialog's answer and the rate it puts at offset 60.
    int dialogResult = 1;
    int dialogRate = 48000;

    // What was seen.
    std::vector<int> calls;  // entries 1..8; 10 dialog, 11 encode
    int busyAtEncode = -1;
    uint32_t windowAtEncode = 0xFFFFFFFF;
    int rateCodeAtEncode = -1;
    EXPORT_PARAM paramAtOpen{};
    EXPORT_PARAM paramAtEncode{};
    uint32_t callbacksSize = 0;
    WMXENC_PARAM encoderParam{};
    std::string projectPath;
    std::vector<bool> pictures;          // a picture was handed for each frame asked for
    std::vector<uint8_t> firstPicture;   // the first picture's bytes
    std::vector<DWORD> audioCounts;      // counts written back / returned
    std::vector<int16_t> samples;        // every pair received, in order
};

// The library's exports "ExpTestGetScript" (the script inside it) and "ExpTestSetProbe" (a
// function of the test that entry 4 and WMXENC_Encode call first, to note the host's state).
using ExpTestScriptProc = ExpTestScript* (*)();
using ExpTestProbe = void (*)(ExpTestScript*);
using ExpTestSetProbeProc = void (*)(ExpTestProbe);
