// The world around the board, as <root>/board.ini describes it, built onto a board: DV devices
// on the DV connectors, the analog source, the RS-422 deck, the monitor on the outputs.
//
//   [DV1] [DV2] [DV3]   the devices the driver library calls DV1, DV2 and DV3 (connectors A, B
//                       and C; DV2 also answers on the input box's connector D)
//     Device=none | camera | deck                  DV1: deck, the others: none
//     Tape=generated | none | <DV file>            generated (a file: raw DV or a DV AVI; a
//                                                  relative path is taken from the root)
//     Standard=PAL | NTSC                          the board's (of a generated tape, a camera)
//     AudioRate=48000 | 32000                      48000
//     Timecode=hh:mm:ss:ff                         00:00:00:00 (the first frame's)
//     DropFrame=0 | 1                              1 (525/60 only)
//     Length=hh:mm:ss:ff                           01:00:00:00 (a generated tape's)
//     Recorded=hh:mm:ss:ff                         the whole tape: how much of it from its start
//                                                  holds the programme; blank tape after it until
//                                                  recorded onto (no track number, timecode or frame)
//     Transport=stop | play | pause                play (how the deck stands when plugged in)
//     Format=SP | LP | DVCAM | DVCPRO              SP (what the deck reports)
//     Name=<name>                                  DVn-generated or DVn-<file name>: recordings go
//                                                  to <root>/tapes/<name>.dv
//   [Analog]  Signal1=1, Signal2=1 (composite, S-video), Timecode=00:00:00:00,
//             DigitalRate=0 | 32000 | 44100 | 48000 (the digital audio input's source; 0 none)
//   [Deck422] present when the section is (Connected=0 takes it away): Port=COM1:,
//             Protocol=DECKIO_2.DLL | DK422MII.DLL | DK422AJD.DLL, Timecode, Length,
//             Transport=stop, UserBits=0, Fault=none | noanswer | status
//   [Monitor] Connected=1, KeepFrames=8
#pragma once

#include <boardsim/board.h>
#include <boardsim/dvside.h>

#include <dvworld/analog.h>
#include <dvworld/deck422.h>
#include <dvworld/dvdevice.h>
#include <dvworld/monitor.h>
#include <dvworld/tape.h>

#include <win32x/inifile.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvworld {

enum class DeviceKind { None, Camera, Deck };

struct DvPortSettings
{
    DeviceKind device = DeviceKind::None;
    std::string tape = "generated";
    std::optional<Standard> standard;  // none: the board's
    int audioRate = 48000;
    Timecode start;
    bool dropFrame = true;
    std::optional<Timecode> length;  // none: one hour
    std::optional<Timecode> recorded;  // none: the whole tape
    DeckSettings deck{Transport::Play};
    std::string name;  // empty: the default
    bool operator==(const DvPortSettings&) const = default;
};

struct WorldSettings
{
    std::array<DvPortSettings, 3> dv;
    AnalogSettings analog;
    Deck422Settings deck422;  // its standard is the board's
    MonitorSettings monitor;
    bool operator==(const WorldSettings&) const = default;
};

// What a new user plugs in: a deck with a generated tape on DV1, playing from 00:00:00:00,
// nothing on DV2 and DV3, signal on both analog inputs, the monitor on the outputs.
WorldSettings DefaultWorld();

// The world of an INI text; sections and keys it lacks keep the defaults. A value that does not
// read keeps the default and adds a line to errors ("DV1.Tape: ...").
WorldSettings ReadWorldSettings(const win32::detail::IniFile& ini, std::vector<std::string>* errors = nullptr);

// Checks "Section.Key" and a value of a world setting for `kvtxboard set`: false when the
// section is not one of the world's (the key may belong to the daemon); otherwise true, with
// section and key in their proper spelling and error empty, or error saying what is wrong. A
// tape that is there must be a regular file (relative paths are of root, when given); one that is
// not there yet is left to the daemon.
bool CheckWorldSetting(std::string_view name, std::string_view value, std::string& section, std::string& key,
                       std::string& error, const std::string& root = std::string());

// Files of the world under the machine root.
std::filesystem::path MonitorLogPath(const std::string& root);
std::filesystem::path MonitorFramesPath(const std::string& root);  // frame k at (k mod kept) x 144000
std::filesystem::path TapesFolder(const std::string& root);

// The lines of the monitor log of a root, the last `lines` of them.
std::string MonitorReport(const std::string& root, size_t lines = 50);

class World
{
public:
    // Builds the world onto the board (which must outlive it) for the machine root.
    World(boardsim::Board& board, const std::string& root, const WorldSettings& settings);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Plugs in again what changed: a changed DV section is a new device (a new tape inserted,
    // the deck where the settings say), the analog source, the RS-422 deck and the monitor
    // start again when theirs changed.
    void Apply(const WorldSettings& settings);

    // The standard of the board's DV side, which the DV devices that name none follow.
    Standard BoardStandard() const;

    const WorldSettings& Settings() const { return settings_; }
    std::string StatusText() const;
    // Problems met while building (a tape file that cannot be read, a port already served, a
    // device of another standard than the board's), since the last time everything was plugged
    // in; the sink gets each one as it is met.
    std::vector<std::string> Problems() const;
    void SetProblemSink(std::function<void(const std::string&)> sink);

    boardsim::DvSide& Side() { return *side_; }
    std::shared_ptr<Monitor> monitor() const;
    std::shared_ptr<DvDevice> Device(int dv) const;  // 1 to 3
    std::shared_ptr<AnalogSource> Analog() const;
    std::shared_ptr<Deck422> RemoteDeck() const;

private:
    void Plug(const WorldSettings& settings, bool all);
    void FollowBoard();
    void PlugLocked(const WorldSettings& settings, bool all, bool monitorToo);
    std::shared_ptr<DvDevice> MakeDevice(int dv, const DvPortSettings& settings);
    void PlugDv(int dv, std::shared_ptr<DvDevice> device);
    void Problem(const std::string& text);

    // Never held while calling the DV side, whose frame hook takes deckMutex_ with the board
    // locked.
    boardsim::Board& board_;
    std::string root_;
    Standard standard_;        // the DV side's
    Standard analogStandard_;  // the video clock's
    std::mutex applyMutex_;
    mutable std::mutex mutex_;
    mutable std::mutex deckMutex_;
    WorldSettings settings_;
    std::vector<std::string> problems_;
    std::function<void(const std::string&)> problemSink_;
    std::unique_ptr<boardsim::DvSide> side_;
    std::array<std::shared_ptr<DvDevice>, 3> devices_;
    std::shared_ptr<AnalogSource> analog_;
    std::shared_ptr<Monitor> monitor_;
    std::shared_ptr<Deck422> deck422_;
};

}  // namespace dvworld
