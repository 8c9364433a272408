// The devices on the DV connectors through the DV controller: AV/C transport commands sent as
// the driver's deck control sends them, the transport state, tape position and timecode the
// board reports, and timecode requests.
#include "dvtest.h"

#include <dvworld/monitor.h>
#include <dvworld/tape.h>

#include <cstring>
#include <filesystem>

using namespace dvtest;
using namespace boardsim;

namespace {

class Deck : public WorldTest
{
protected:
    void SetUp() override {}

    // The device on DV1 as the status mirror reports it.
    uint8_t Transport() { return Mirror(0x24E); }
    uint32_t Track() { return (Word(0xC400 + 0x248) >> 1) & 0x7FFFFF; }
    int64_t TapeFrame()
    {
        const auto tc = world->Device(1)->CurrentTimecode();
        return tc ? dvworld::FrameOfTimecode(*tc, standard()) : -1;
    }
    uint64_t BoardFrame() { return board->Fields() / 2; }

    void BuildDeck(const std::string& keys)
    {
        Build("[DV1]\nDevice=deck\nTape=generated\n" + keys);
        Start(boardtest::IdleProgram(Target()), false);
    }
};

TEST_F(Deck, PlayCommandMakesTheTimecodeAdvanceAtTheFrameRate)
{
    BuildDeck("Transport=stop\nTimecode=00:10:00:00\n");
    Frames(1);
    EXPECT_EQ(Transport(), 2);
    SendDeckCommand(0xC3, 0x75);
    Frames(2);
    EXPECT_EQ(boardtest::At(*board, 0xC0E0)[1], 0) << "the command bytes were taken";
    EXPECT_EQ(Transport(), 7);
    EXPECT_EQ(ControllerByte(0x246), 0x9) << "the deck accepted";

    // Stop to play: the tape stands for about half a second, then moves a frame a frame.
    const int64_t start = TapeFrame();
    Frames(10);
    EXPECT_EQ(TapeFrame(), start);
    Frames(10);
    const auto [code1, tc1] = RequestTimecode();
    const uint64_t at1 = BoardFrame();
    Frames(100);
    const auto [code2, tc2] = RequestTimecode();
    const uint64_t at2 = BoardFrame();
    EXPECT_EQ(code1 & 0xFF, 12u);
    EXPECT_EQ(code2 & 0xFF, 12u);
    auto frameOf = [](uint32_t bcd) {
        using softcodec::dv::FromBcd;
        return dvworld::FrameOfTimecode({FromBcd(uint8_t(bcd >> 24)), FromBcd(uint8_t(bcd >> 16)),
                                         FromBcd(uint8_t(bcd >> 8)), FromBcd(uint8_t(bcd))},
                                        Standard::Pal);
    };
    EXPECT_GT(frameOf(tc1), 10 * 60 * 25);
    EXPECT_EQ(frameOf(tc2) - frameOf(tc1), int64_t(at2 - at1));
}

struct RequestCase
{
    const char* name;
    const char* ini;
    uint32_t code;  // low byte of the answer
    uint32_t bcd;
};

class TimecodeRequest : public Deck, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(TimecodeRequest, AnswersWhatTheDeviceOnTheSelectedConnectorSays)
{
    Build(GetParam().ini);
    Start(boardtest::IdleProgram(Target()), false);
    Frames(1);
    const auto [code, bcd] = RequestTimecode();
    EXPECT_EQ(code & 0xFF, GetParam().code);
    EXPECT_EQ(bcd, GetParam().bcd);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, TimecodeRequest,
    ::testing::Values(RequestCase{"PausedDeck", "[DV1]\nDevice=deck\nTimecode=10:20:30:04\nTransport=pause\n", 12, 0x10203004},
                      RequestCase{"DeckWithoutTape", "[DV1]\nDevice=deck\nTape=none\n", 12, 0xFFFFFFFF},
                      RequestCase{"Nothing", "[DV1]\nDevice=none\n", 5, 0xFFFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Deck, CameraAnswersItsRunningTimecodeAndRefusesTransportCommands)
{
    Build("[DV1]\nDevice=camera\nTimecode=02:00:00:00\n");
    Start(boardtest::IdleProgram(Target()), false);
    Frames(25);
    const auto [code, bcd] = RequestTimecode();
    EXPECT_EQ(code & 0xFF, 12u);
    EXPECT_EQ(bcd >> 16, 0x0200u) << std::hex << bcd;  // a second in from 02:00:00:00
    EXPECT_EQ(Mirror(0x25E) & 0x40, 0x40) << "the recorder's state is valid";
    EXPECT_EQ(Transport(), 2) << "a camera stands in STOP unless told";
    SendDeckCommand(0xC3, 0x75);
    Frames(2);
    EXPECT_EQ(ControllerByte(0x246), 0xA) << "rejected";
    EXPECT_EQ(Transport(), 2);
}

// The camera's recorder in each of its states, as board.ini plugs it in and as the world changes
// it while the board runs: the state is reported with the valid bit, the picture comes in every
// state, and the record-run timecode runs on through a change.
TEST_F(Deck, CameraReportsItsRecorderStateAndSendsItsPictureInEach)
{
    struct Case {
        const char* setting;
        dvworld::Transport state;
        uint8_t reported;
    };
    const Case cases[] = {
        {"stop", dvworld::Transport::Stop, 2},
        {"recordpause", dvworld::Transport::RecordPause, 6},
        {"record", dvworld::Transport::Record, 5},
        {"play", dvworld::Transport::Stop, 2},  // not a recorder state: STOP
    };
    std::vector<uint8_t> frame(144000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Build(std::string("[DV1]\nDevice=camera\nTransport=") + c.setting + "\n");
        Start(boardtest::IdleProgram(Target()), false);
        Frames(3);
        EXPECT_EQ(Transport(), c.reported);
        EXPECT_EQ(Mirror(0x25E) & 0x40, 0x40);
        EXPECT_EQ(world->Device(1)->Status().transport, c.state);
        ASSERT_TRUE(world->Device(1)->SentFrame(frame.data(), true));
        dvworld::Yuy2Picture picture(Standard::Pal);
        ASSERT_TRUE(dvworld::DecodePicture(frame.data(), picture));
        const auto white = dvworld::BarColours()[0];
        EXPECT_NEAR(picture.Pixel(45, 100)[0], white.y, 12) << "the camera's bars";
        EXPECT_TRUE(softcodec::dv::ReadTimecode(frame.data(), Standard::Pal)) << "a stream in every state";
    }

    // From STOP through RECORD PAUSE to RECORD and back while the board runs: the same camera.
    Build("[DV1]\nDevice=camera\n");
    Start(boardtest::IdleProgram(Target()), false);
    const auto camera = world->Device(1);
    Frames(10);
    const int64_t before = dvworld::FrameOfTimecode(*camera->CurrentTimecode(), Standard::Pal);
    dvworld::WorldSettings next = world->Settings();
    for (const Case& c : {cases[1], cases[2], cases[0]}) {
        SCOPED_TRACE(std::string("changed to ") + c.setting);
        next.dv[0].deck.transport = c.state;
        world->Apply(next);
        Frames(2);
        EXPECT_EQ(world->Device(1), camera) << "still plugged in";
        EXPECT_EQ(Transport(), c.reported);
    }
    EXPECT_EQ(dvworld::FrameOfTimecode(*camera->CurrentTimecode(), Standard::Pal), before + 6);
    // A deck does not take a camera's state: its setting is refused.
    std::vector<std::string> errors;
    const auto settings =
        dvworld::ReadWorldSettings(win32::detail::IniFile::Parse("[DV1]\nDevice=deck\nTransport=record\n"), &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("DV1.Transport"), std::string::npos) << errors[0];
    EXPECT_EQ(settings.dv[0].deck.transport, dvworld::Transport::Play);
}

struct TransportCase
{
    const char* name;
    uint8_t opcode, operand;
    uint8_t state;  // as the mirror reports it
    int speed;      // frames the tape moves a frame, once threaded
};

class Transports : public Deck, public ::testing::WithParamInterface<TransportCase>
{
};

TEST_P(Transports, CommandBringsTheDeckToItsStateAndSpeed)
{
    const TransportCase& c = GetParam();
    BuildDeck("Transport=pause\nTimecode=00:00:00:00\n");
    SendDeckCommand(0xC3, 0x3E);  // x20 forward to get away from the start
    Frames(2 + 1500 / 20);
    SendDeckCommand(0xC3, 0x7D);
    Frames(3);
    SendDeckCommand(c.opcode, c.operand);
    Frames(2);
    EXPECT_EQ(Transport(), c.state);
    Frames(20);  // past any threading
    const int64_t from = TapeFrame();
    const uint32_t fromTrack = Track();
    Frames(10);
    EXPECT_EQ(TapeFrame() - from, 10 * c.speed);
    EXPECT_EQ(int64_t(Track()) - int64_t(fromTrack), 10 * c.speed * 12);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Transports,
    ::testing::Values(TransportCase{"Play", 0xC3, 0x75, 7, 1}, TransportCase{"Pause", 0xC3, 0x7D, 10, 0},
                      TransportCase{"ReversePause", 0xC3, 0x6D, 14, 0}, TransportCase{"X2", 0xC3, 0x39, 13, 2},
                      TransportCase{"X20", 0xC3, 0x3E, 17, 20}, TransportCase{"ReverseX1", 0xC3, 0x48, 21, -1},
                      TransportCase{"ReverseX20", 0xC3, 0x4E, 23, -20}, TransportCase{"Cue", 0xC3, 0x3F, 8, 10},
                      TransportCase{"Review", 0xC3, 0x4F, 9, -10}, TransportCase{"FastForward", 0xC4, 0x75, 3, 25},
                      TransportCase{"Rewind", 0xC4, 0x65, 4, -25}, TransportCase{"Stop", 0xC4, 0x60, 2, 0},
                      TransportCase{"Record", 0xC2, 0x75, 5, 1}, TransportCase{"RecordPause", 0xC2, 0x7D, 6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Deck, FrameStepsMoveOneFrameAndStand)
{
    BuildDeck("Transport=pause\nTimecode=00:00:10:00\n");
    const int64_t from = TapeFrame();
    SendDeckCommand(0xC3, 0x30);
    Frames(5);
    EXPECT_EQ(Transport(), 11);
    EXPECT_EQ(TapeFrame(), from + 1);
    SendDeckCommand(0xC3, 0x30);
    Frames(2);
    SendDeckCommand(0xC3, 0x40);
    Frames(5);
    EXPECT_EQ(Transport(), 18);
    EXPECT_EQ(TapeFrame(), from + 1);
}

// A deck whose frame step moves by two frames or by none, as some decks do.
TEST_F(Deck, FrameStepsMoveByTheDecksStepSetting)
{
    for (const int step : {0, 2}) {
        BuildDeck("Transport=pause\nTimecode=00:00:10:00\nStepFrames=" + std::to_string(step) + "\n");
        const int64_t from = TapeFrame();
        SendDeckCommand(0xC3, 0x30);
        Frames(5);
        EXPECT_EQ(TapeFrame(), from + step) << "forward, step " << step;
        SendDeckCommand(0xC3, 0x40);
        Frames(5);
        EXPECT_EQ(TapeFrame(), from) << "back, step " << step;
    }
}

TEST_F(Deck, SlowSpeedsShowEachFrameForSeveralPeriods)
{
    BuildDeck("Transport=pause\n");
    SendDeckCommand(0xC3, 0x35);  // 1/5
    Frames(52);
    EXPECT_EQ(Transport(), 12);
    EXPECT_EQ(TapeFrame(), 10);
}

TEST_F(Deck, SearchWindsToThePrerollPointAndPlaysUpToTheTimecode)
{
    BuildDeck("Transport=stop\nTimecode=01:00:00:00\n");
    // TIME CODE control to 01:20:00:00: the command block carries the eight-byte AV/C frame.
    const uint8_t bytes[10] = {0xBF, 0x08, 0x00, 0x20, 0x51, 0x20, 0x00, 0x00, 0x20, 0x01};
    std::memcpy(boardtest::At(*board, 0xC0E0), bytes, sizeof bytes);
    Frames(2);
    EXPECT_EQ(Transport(), 3) << "winding";
    std::vector<uint8_t> states;
    for (int i = 0; i < 2000 && Transport() != 10; ++i) {
        Frames(1);
        if (states.empty() || states.back() != Transport())
            states.push_back(Transport());
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{3, 7, 10}));
    EXPECT_EQ(TapeFrame(), dvworld::FrameOfTimecode({1, 20, 0, 0}, Standard::Pal));
}

TEST_F(Deck, EjectTakesTheTapeOutAndCommandsAreRefused)
{
    BuildDeck("Transport=pause\n");
    SendDeckCommand(0xC1, 0x60);
    Frames(2);
    EXPECT_EQ(Transport(), 1);
    EXPECT_EQ(Track(), 0x7FFFFFu);
    SendDeckCommand(0xC3, 0x75);
    Frames(2);
    EXPECT_EQ(ControllerByte(0x246), 0xA);
    EXPECT_EQ(Transport(), 1);
}

TEST_F(Deck, StatusMirrorKeepsTheControllerBlockAtItsOwnOffsets)
{
    BuildDeck("Transport=play\nFormat=DVCAM\n");
    SetRoute(Route::Dv1);
    SetAudioClass(1, 0xB8);
    Frames(30);
    EXPECT_EQ(Mirror(0x24E), 7);
    EXPECT_EQ(Mirror(0x25E) & 0x40, 0x40);
    EXPECT_EQ(Mirror(0x241) & 7, 0) << "48 kHz, 16 bit";
    EXPECT_EQ(Mirror(0x243) & 0xC0, 0x00) << "DVCAM";
    EXPECT_EQ(Mirror(0x243) & 7, 1);
    EXPECT_EQ(Track() % 18, 0u);
    // The idle program's copy of 0x200-0x27F lands at 0x180, and the packs of the stream at 0.
    EXPECT_EQ(Mirror(0x180 + 0x4E), 7);
    EXPECT_EQ(Mirror(0), 0x13);
    EXPECT_EQ(Mirror(90), 0x61);
    EXPECT_EQ(Mirror(0x69), 0x50);
}

TEST_F(Deck, CommandsWaitWhileTheLastBlockIsNotYetSent)
{
    Build("[DV1]\nDevice=deck\nTransport=stop\n");
    // No program runs: the block waits at 0xC320 with signal 1 raised, the next command queued.
    Frames(1);
    SendDeckCommand(0xC3, 0x75);
    Frames(1);
    EXPECT_EQ(boardtest::At(*board, 0xC320)[5], 0x75);
    EXPECT_TRUE(board->ReadRegister(saa7146::kMc2) & boardtest::SignalBit(1));
    SendDeckCommand(0xC3, 0x7D);
    Frames(2);
    EXPECT_EQ(boardtest::At(*board, 0xC0E1)[0], 0x04) << "still queued";
    Start(boardtest::IdleProgram(Target()), false);
    Frames(3);
    EXPECT_EQ(Mirror(0x24E), 10) << "both commands reached the deck, in order";
    EXPECT_FALSE(board->ReadRegister(saa7146::kMc2) & boardtest::SignalBit(1));
}

// Between record-pause and record a deck takes kRecordEngageFrames to engage: driven as the board
// drives it (each period a tick, the board side's command, then the frame of the output), the
// first frame a record or a pause command applies to is the one sent that many periods after
// the command's. Any other command drops a change still to engage and takes effect at once.
// A tape recorded for two seconds of its ten: the deck plays on into the blank part, where it
// reports no track number and no timecode and sends no frame; winding back finds the recording.
TEST_F(Deck, OnBlankTapeTheDeckReportsNoTrackTimecodeOrFrame)
{
    BuildDeck("Transport=play\nLength=00:00:10:00\nRecorded=00:00:02:00\n");
    EXPECT_NE(world->StatusText().find("recorded up to frame 50 and blank after"), std::string::npos)
        << world->StatusText();
    std::vector<uint32_t> tracks;
    for (int i = 0; i < 200 && (tracks.empty() || tracks.back() != 0x7FFFFFu); ++i) {
        Frames(1);
        tracks.push_back(Track());
    }
    ASSERT_EQ(tracks.back(), 0x7FFFFFu) << "the blank part is reached";
    tracks.pop_back();
    ASSERT_FALSE(tracks.empty());
    EXPECT_EQ(tracks.back(), dvworld::TrackOfFrame(49, dvworld::DvFormat::Sp, Standard::Pal)) << "the last recorded frame";
    Frames(5);
    EXPECT_EQ(Transport(), 7) << "the tape plays on";
    EXPECT_EQ(Track(), 0x7FFFFFu);
    EXPECT_EQ(RequestTimecode().second, 0xFFFFFFFFu);
    EXPECT_FALSE(world->Device(1)->CurrentTimecode());
    std::vector<uint8_t> frame(dvworld::FrameBytes(Standard::Pal));
    EXPECT_FALSE(world->Device(1)->SentFrame(frame.data(), true));

    SendDeckCommand(0xC4, 0x65);
    for (int i = 0; i < 200 && Track() == 0x7FFFFFu; ++i)
        Frames(1);
    EXPECT_EQ(Transport(), 4);
    EXPECT_LT(Track(), dvworld::TrackOfFrame(50, dvworld::DvFormat::Sp, Standard::Pal));
    EXPECT_TRUE(world->Device(1)->CurrentTimecode());
}

// What the deck records onto blank tape is recorded tape from then on: played back, it has its
// track numbers and the timecode of what was recorded.
TEST_F(Deck, RecordingOntoBlankTapeExtendsTheRecordedPart)
{
    using dvworld::Transport;
    dvworld::GeneratedTapeSettings programme;
    programme.standard = Standard::Pal;
    programme.frames = 200;
    auto deck = dvworld::MakeDeck(std::make_unique<dvworld::Tape>(dvworld::MakeGeneratedTape(programme),
                                                                  std::filesystem::path(root.path()) / "blank.dv", 10),
                                  {.transport = Transport::Stop});
    auto send = [&](uint8_t opcode, uint8_t operand) {
        const uint8_t command[] = {0x00, 0x20, opcode, operand};
        return deck->Command(command);
    };
    dvworld::GeneratedTapeSettings other = programme;
    other.start = {7, 0, 0, 0};
    auto source = dvworld::MakeGeneratedTape(other);
    std::vector<uint8_t> frame(dvworld::FrameBytes(Standard::Pal));
    ASSERT_TRUE(source->ReadFrame(0, frame.data()));
    ASSERT_EQ(send(0xC2, 0x75), dvworld::AvcResponse::Accepted);
    for (int t = 0; t < 60; ++t) {  // threading, then frames 0 to about 47
        deck->Tick();
        deck->Receive(frame.data());
    }
    ASSERT_EQ(send(0xC4, 0x60), dvworld::AvcResponse::Accepted);
    deck->Tick();
    EXPECT_FALSE(deck->Status().track) << "where the recording stopped";
    ASSERT_EQ(send(0xC3, 0x65), dvworld::AvcResponse::Accepted);  // back at play speed
    for (int t = 0; t < 100 && !deck->Status().track; ++t)
        deck->Tick();
    ASSERT_TRUE(deck->Status().track);
    EXPECT_GT(*deck->Status().track, dvworld::TrackOfFrame(10, dvworld::DvFormat::Sp, Standard::Pal));
    EXPECT_EQ(deck->CurrentTimecode(), (dvworld::Timecode{7, 0, 0, 0}));
    std::vector<uint8_t> sent(frame.size());
    EXPECT_TRUE(deck->SentFrame(sent.data(), true));
}

struct EngageCase
{
    const char* name;
    std::vector<std::pair<int, std::pair<uint8_t, uint8_t>>> commands;  // period, opcode and operand
    int firstRecorded, endRecorded;  // periods whose frames the tape holds
    dvworld::Transport last;
};
void PrintTo(const EngageCase& c, std::ostream* os) { *os << c.name; }

class RecordEngage : public Deck, public ::testing::WithParamInterface<EngageCase>
{
};

TEST_P(RecordEngage, RecordAndPauseApplyToTheFramesFromTheirEngagingOn)
{
    const EngageCase& c = GetParam();
    using dvworld::Transport;
    const std::filesystem::path path = std::filesystem::path(root.path()) / "engage.dv";
    dvworld::GeneratedTapeSettings programme;
    programme.standard = Standard::Pal;
    programme.frames = 500;
    auto deck = dvworld::MakeDeck(std::make_unique<dvworld::Tape>(dvworld::MakeGeneratedTape(programme), path),
                                  {.transport = Transport::Stop});
    auto send = [&](uint8_t opcode, uint8_t operand) {
        const uint8_t frame[] = {0x00, 0x20, opcode, operand};
        return deck->Command(frame);
    };
    ASSERT_EQ(send(0xC2, 0x7D), dvworld::AvcResponse::Accepted);
    constexpr int kPeriods = 60;
    auto source = dvworld::MakeGeneratedTape(programme);
    std::vector<std::vector<uint8_t>> sent(kPeriods, std::vector<uint8_t>(dvworld::FrameBytes(Standard::Pal)));
    for (int t = 0; t < kPeriods; ++t)
        ASSERT_TRUE(source->ReadFrame(100 + t, sent[size_t(t)].data()));
    for (int t = -20; t < kPeriods; ++t) {  // the tape threads before the first period
        deck->Tick();
        for (const auto& [at, command] : c.commands) {
            if (at == t) {
                EXPECT_EQ(send(command.first, command.second), dvworld::AvcResponse::Accepted) << t;
            }
        }
        deck->Receive(sent[size_t(std::max(t, 0))].data());
    }
    deck->Tick();
    EXPECT_EQ(deck->Status().transport, c.last);

    std::vector<uint32_t> onTape, expected;
    if (auto recorded = dvworld::OpenDvFile(path)) {
        std::vector<uint8_t> frame(dvworld::FrameBytes(Standard::Pal));
        for (int64_t p = 0; p < recorded->Frames(); ++p)
            if (recorded->ReadFrame(p, frame.data()) && softcodec::dv::FrameStandard(frame.data()))
                onTape.push_back(dvworld::VideoChecksum(frame.data(), Standard::Pal));
    }
    for (int t = c.firstRecorded; t < c.endRecorded; ++t)
        expected.push_back(dvworld::VideoChecksum(sent[size_t(t)].data(), Standard::Pal));
    EXPECT_EQ(onTape, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RecordEngage,
    ::testing::Values(
        EngageCase{"RecordThenPause", {{10, {0xC2, 0x75}}, {30, {0xC2, 0x7D}}}, 17, 37, dvworld::Transport::RecordPause},
        EngageCase{"RecordAgainKeepsTheFirstCount", {{10, {0xC2, 0x75}}, {13, {0xC2, 0x75}}, {30, {0xC2, 0x7D}}}, 17, 37,
                   dvworld::Transport::RecordPause},
        EngageCase{"PauseBeforeTheRecordEngagedDropsIt", {{10, {0xC2, 0x75}}, {14, {0xC2, 0x7D}}}, 0, 0,
                   dvworld::Transport::RecordPause},
        EngageCase{"StopBeforeTheRecordEngaged", {{10, {0xC2, 0x75}}, {14, {0xC4, 0x60}}}, 0, 0, dvworld::Transport::Stop},
        EngageCase{"StopWhileRecordingStopsAtOnce", {{10, {0xC2, 0x75}}, {30, {0xC4, 0x60}}}, 17, 30,
                   dvworld::Transport::Stop}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The absolute track number as a reader of the frame takes it from the ID bytes of the first
// three subcode sync blocks of the first subcode block (byte offsets within the frame).
uint32_t TrackOfSubcode(const uint8_t* f)
{
    const uint32_t high = ((f[100] & 0xF0u) | (f[91] & 0x0Fu)) * 256 + (f[99] & 0x0Fu) * 65536 + (f[92] & 0xF0u) +
                          (f[83] & 0x0Fu);
    return high << 3 | f[84] >> 5;
}

// A deck's frames carry the absolute track number of their tape position, as the status does,
// with the sync blocks' own ID bits kept.
TEST(DeckFrames, CarryTheAbsoluteTrackNumberOfTheirPosition)
{
    struct Case
    {
        Standard standard;
        dvworld::DvFormat format;
        uint32_t tracksPer3Frames;
    } cases[] = {{Standard::Pal, dvworld::DvFormat::Sp, 36}, {Standard::Ntsc, dvworld::DvFormat::Sp, 30},
                 {Standard::Ntsc, dvworld::DvFormat::Lp, 20}, {Standard::Pal, dvworld::DvFormat::Dvcam, 54}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        dvworld::GeneratedTapeSettings programme;
        programme.standard = c.standard;
        programme.frames = 20000;
        auto deck = dvworld::MakeDeck(std::make_unique<dvworld::Tape>(dvworld::MakeGeneratedTape(programme), ""),
                                      {.transport = dvworld::Transport::Play, .format = c.format});
        std::vector<uint8_t> frame(dvworld::FrameBytes(c.standard));
        std::vector<uint32_t> tracks;
        for (int t = 0; t < 200 && tracks.size() < 4; ++t) {
            deck->Tick();
            if (!deck->SentFrame(frame.data(), true))
                continue;
            const uint32_t track = TrackOfSubcode(frame.data());
            EXPECT_EQ(track, *deck->Status().track);
            EXPECT_EQ(dvworld::ReadTrackNumber(frame.data()), track);
            EXPECT_EQ(frame[83] >> 4, ((softcodec::dv::FrameApt(frame.data()) & 7) | 0x8)) << "FR and AP3 kept";
            EXPECT_EQ(frame[84] & 0x0F, 0) << "the sync block number kept";
            EXPECT_EQ(frame[92] & 0x0F, 1);
            tracks.push_back(track);
        }
        ASSERT_EQ(tracks.size(), 4u);
        EXPECT_EQ(tracks[3] - tracks[0], c.tracksPer3Frames);
        EXPECT_NE(tracks[0], 0x7FFFFFu);
        // The next track of the frame carries the next number.
        const uint8_t* second = frame.data() + softcodec::dv::BlockOffset(1, softcodec::dv::Section::Subcode, 0) - 80;
        EXPECT_EQ(TrackOfSubcode(second), tracks[3] + 1);
    }
}

}  // namespace
