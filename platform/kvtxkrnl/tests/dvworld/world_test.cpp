// The world as board.ini describes it: what it says nothing about, what it says, what cannot be
// read, and changes while the board runs.
#include "dvtest.h"

#include <dvworld/deck422wire.h>
#include <win32x/devices.h>

#include <cstring>
#include <fstream>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dvtest;
using namespace dvworld;

namespace {

// Parses the text in memory, so these tests need neither a machine root nor a board. Callers that
// expect no complaints leave errors null.
WorldSettings Read(const std::string& text, std::vector<std::string>* errors = nullptr)
{
    return ReadWorldSettings(win32::detail::IniFile::Parse(text), errors);
}

TEST(WorldSettingsRead, NothingSaidIsWhatANewUserPlugsIn)
{
    const WorldSettings w = Read("[Board]\nStandard=PAL\n");
    // The comparison ties the reader to DefaultWorld; the lines after it spell the defaults out,
    // so that changing both together still shows.
    EXPECT_EQ(w, DefaultWorld());
    EXPECT_EQ(w.dv[0].device, DeviceKind::Deck);
    EXPECT_EQ(w.dv[0].tape, "generated");
    EXPECT_EQ(w.dv[0].deck.transport, Transport::Play);
    EXPECT_FALSE(w.dv[0].standard) << "the board's";
    EXPECT_EQ(w.dv[1].device, DeviceKind::None);
    EXPECT_EQ(w.dv[2].device, DeviceKind::None);
    EXPECT_TRUE(w.analog.signal[0] && w.analog.signal[1]);
    EXPECT_EQ(w.analog.digitalRate, 0);
    EXPECT_FALSE(w.deck422.connected);
    EXPECT_TRUE(w.monitor.connected);
}

TEST(WorldSettingsRead, KeysOfEverySection)
{
    // Sections and keys in lower case and a value in capitals check that case does not matter. The
    // semicolon in the timecode must survive as part of the value rather than start a comment.
    const WorldSettings w = Read(
        "[dv2]\ndevice=CAMERA\nstandard=ntsc\naudiorate=32000\ntimecode=01:02:03;04\ndropframe=0\n"
        "[DV3]\nDevice=deck\nTape=tapes/old.avi\nLength=00:10:00:00\nRecorded=00:04:00:00\nTransport=stop\nFormat=DVCPRO\nName=archive\n"
        "[Analog]\nSignal2=no\nDigitalRate=44100\nTimecode=10:00:00:00\n"
        "[Deck422]\nPort=COM3:\nProtocol=dk422ajd.dll\nUserBits=0x01020304\nFault=status\nTransport=play\n"
        "[Monitor]\nKeepFrames=20\n");
    EXPECT_EQ(w.dv[1].device, DeviceKind::Camera);
    EXPECT_EQ(w.dv[1].standard, Standard::Ntsc);
    EXPECT_EQ(w.dv[1].audioRate, 32000);
    // The start is marked as drop frame although dropframe=0 follows: the timecode's own flag and
    // the device's setting are kept apart.
    EXPECT_EQ(w.dv[1].start, (Timecode{1, 2, 3, 4, true}));
    EXPECT_FALSE(w.dv[1].dropFrame);
    EXPECT_EQ(w.dv[2].tape, "tapes/old.avi");
    EXPECT_EQ(w.dv[2].length, (Timecode{0, 10, 0, 0}));
    EXPECT_EQ(w.dv[2].recorded, (Timecode{0, 4, 0, 0}));
    EXPECT_FALSE(w.dv[1].recorded) << "the whole tape";
    EXPECT_EQ(w.dv[2].deck.transport, Transport::Stop);
    EXPECT_EQ(w.dv[2].deck.format, DvFormat::Dvcpro);
    EXPECT_EQ(w.dv[2].name, "archive");
    EXPECT_TRUE(w.analog.signal[0]);
    EXPECT_FALSE(w.analog.signal[1]);
    EXPECT_EQ(w.analog.digitalRate, 44100);
    // No Connected key was given and the default is unconnected, so describing the deck is enough
    // to plug it in. The last check shows that Connected=0 leaves it out.
    EXPECT_TRUE(w.deck422.connected);
    EXPECT_EQ(w.deck422.port, "COM3:");
    // The protocol is chosen by the name of its DLL.
    EXPECT_EQ(w.deck422.protocol, deck422::Protocol::Ajd);
    EXPECT_EQ(w.deck422.userBits, 0x01020304u);
    EXPECT_EQ(w.deck422.fault, Deck422Fault::Status);
    EXPECT_EQ(w.monitor.keepFrames, 20);
    EXPECT_FALSE(Read("[Deck422]\nConnected=0\n").deck422.connected);
}

TEST(WorldSettingsRead, ValuesThatDoNotReadKeepTheDefaultAndSaySo)
{
    // Six unusable values, one per key, each of which must leave its default standing and add one
    // error. 44100 is refused as a DV audio rate, though the analog section takes it as
    // DigitalRate.
    std::vector<std::string> errors;
    const WorldSettings w = Read("[DV1]\nDevice=vcr\nAudioRate=44100\nTimecode=25:00:00:00\n[Analog]\nSignal1=maybe\n"
                                 "[Deck422]\nPort=COM9:\n[Monitor]\nKeepFrames=0\n",
                                 &errors);
    EXPECT_EQ(w.dv[0].device, DeviceKind::Deck);
    EXPECT_EQ(w.dv[0].audioRate, 48000);
    EXPECT_EQ(w.dv[0].start, Timecode{});
    EXPECT_TRUE(w.analog.signal[0]);
    EXPECT_EQ(w.deck422.port, "COM1:");
    EXPECT_EQ(w.monitor.keepFrames, 8);
    ASSERT_EQ(errors.size(), 6u);
    // Searching backwards from position 0 makes this a test of the beginning: an error opens with
    // section, key and the quoted value.
    EXPECT_EQ(errors[0].rfind("DV1.Device: \"vcr\"", 0), 0u) << errors[0];
}

TEST(WorldSettingsCheck, NamesTheKeyOrSaysWhatIsWrong)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool world;
        const char* section;
        const char* key;
        bool ok;
    };
    // The result says only whether the section belongs to the world; a bad key or value shows in
    // error instead. Board.Standard is therefore false, while DV2.Speed is true with an error.
    // Names come back in their proper spelling, "dv1.tape" as DV1 and Tape.
    for (const Case& c : {Case{"dv1.tape", "none", true, "DV1", "Tape", true},
                          Case{"Analog.DigitalRate", "22050", true, "Analog", "DigitalRate", false},
                          Case{"DV2.Speed", "2", true, "DV2", "", false},
                          Case{"Deck422.Fault", "noanswer", true, "Deck422", "Fault", true},
                          Case{"Board.Standard", "PAL", false, "", "", false}}) {
        SCOPED_TRACE(c.name);
        std::string section, key, error;
        ASSERT_EQ(CheckWorldSetting(c.name, c.value, section, key, error), c.world);
        if (!c.world)
            continue;
        EXPECT_EQ(section, c.section);
        if (c.ok) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error, "");
        }
    }
}

class WorldChanges : public WorldTest
{
};

TEST_F(WorldChanges, AnEmptyBoardIniGivesADeckPlayingATapeOfTheBoardsStandard)
{
    Build("", VideoStandard::Ntsc);
    Frames(40);
    const DeviceStatus status = world->Device(1)->Status();
    EXPECT_EQ(status.transport, Transport::Play);
    const auto tc = world->Device(1)->CurrentTimecode();
    ASSERT_TRUE(tc);
    EXPECT_TRUE(tc->dropFrame);
    // Forty frames have passed, but only more than 30 are asked for, which leaves room for the
    // start-up.
    EXPECT_GT(FrameOfTimecode(*tc, Standard::Ntsc), 30);
    std::vector<uint8_t> frame(120000);
    ASSERT_TRUE(world->Device(1)->SentFrame(frame.data(), false));
    EXPECT_EQ(softcodec::dv::FrameStandard(frame.data()), Standard::Ntsc);
    EXPECT_FALSE(world->Device(2));
    EXPECT_TRUE(world->Problems().empty());
}

TEST_F(WorldChanges, ChangedSectionsArePluggedInAgainAndTheOthersStay)
{
    Build("[DV1]\nTransport=pause\n[DV2]\nDevice=camera\n");
    // Kept to compare identities later: a different device means that Apply plugged it in anew,
    // the same one that it was left alone.
    const auto dv1 = world->Device(1), dv2 = world->Device(2);
    const auto analog = world->Analog();
    // Another tape in DV1: a file of three frames; the camera and the analog source stay.
    {
        auto source = MakeGeneratedTape({Standard::Pal, 48000, {3, 0, 0, 0}, false, 3});
        std::vector<uint8_t> frame(144000);
        std::ofstream out(std::filesystem::path(root.path()) / "three.dv", std::ios::binary);
        for (int i = 0; i < 3; ++i) {
            source->ReadFrame(i, frame.data());
            out.write(reinterpret_cast<const char*>(frame.data()), 144000);
        }
    }
    // Starting from the current settings makes the tape the only difference, so only DV1 may be
    // replaced.
    WorldSettings next = world->Settings();
    next.dv[0].tape = "three.dv";
    world->Apply(next);
    EXPECT_NE(world->Device(1), dv1);
    EXPECT_EQ(world->Device(2), dv2);
    EXPECT_EQ(world->Analog(), analog);
    Frames(1);
    // DV1 is still set to pause, so after a frame of board time the new tape stands at its first
    // frame, 03:00:00:00.
    EXPECT_EQ(world->Device(1)->CurrentTimecode(), (Timecode{3, 0, 0, 0}));
    EXPECT_NE(world->StatusText().find("three.dv"), std::string::npos);
    // A tape that cannot be read leaves the deck without one, and says why.
    next.dv[0].tape = "gone.dv";
    world->Apply(next);
    // The settings still ask for pause; without a readable tape the deck reports Eject instead.
    EXPECT_EQ(world->Device(1)->Status().transport, Transport::Eject);
    ASSERT_EQ(world->Problems().size(), 1u);
    EXPECT_NE(world->Problems()[0].find("gone.dv"), std::string::npos);
    // Pulling the cable: nothing answers on DV2 any more.
    next.dv[1].device = DeviceKind::None;
    world->Apply(next);
    EXPECT_FALSE(world->Device(2));
    // Asks over the board's own DV2 route as well, so the missing device is seen from the
    // program's side and not only in the world's list. The program has to run for a frame before
    // the request.
    SetRoute(Route::Dv2);
    Start(boardtest::IdleProgram(Target()), false);
    Frames(1);
    EXPECT_EQ(RequestTimecode().first, 5u);
}

TEST_F(WorldChanges, OnlyOneWorldOfARootServesTheRemoteDecksPort)
{
    Build("[Deck422]\nPort=COM4:\n");
    EXPECT_TRUE(world->RemoteDeck()->Serving());
    auto other = std::make_unique<boardsim::Board>();
    // Its own board but the same root and settings, so both worlds want COM4. The second is still
    // built; it does not serve the port and reports that as a problem.
    World second(*other, root.path(), world->Settings());
    EXPECT_FALSE(second.RemoteDeck()->Serving());
    ASSERT_EQ(second.Problems().size(), 1u);
    EXPECT_NE(second.Problems()[0].find("COM4:"), std::string::npos);
    // The board's clock moves the remote deck's tape.
    WorldSettings playing = world->Settings();
    playing.deck422.transport = Transport::Play;
    world->Apply(playing);
    // Only the first world's board is advanced, and its deck must go on working while the second
    // world exists.
    Frames(40);
    EXPECT_GT(world->RemoteDeck()->State().position, 10);
}

// The remote deck's line is the machine root's own: its own user is answered on it, a process of
// another user cannot even reach it.
TEST_F(WorldChanges, TheRemoteDeckAnswersOnlyItsUser)
{
    // Only root can switch the child process to another user further down.
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    Build("[Deck422]\nPort=COM5:\n");
    ASSERT_TRUE(world->RemoteDeck()->Serving());
    // The settings write the port with a colon, the line's path is looked up without it.
    const std::string path = win32::detail::SerialLinePath(root.path(), "COM5");
    ASSERT_FALSE(path.empty());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    // 1: connected, 3: answered.
    auto ask = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
            return 0;
        const deck422::Request hello{uint32_t(deck422::Op::Hello), uint32_t(deck422::Protocol::Deckio)};
        deck422::Reply reply{};
        pollfd p{fd, POLLIN, 0};
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a signal that would end
        // the process, and the ten-second poll turns silence into a 1 instead of a hang.
        const bool answered = ::send(fd, &hello, sizeof hello, MSG_NOSIGNAL) == ssize_t(sizeof hello) &&
                              ::poll(&p, 1, 10000) == 1 && ::recv(fd, &reply, sizeof reply, MSG_WAITALL) == ssize_t(sizeof reply);
        ::close(fd);
        return answered ? 3 : 1;
    };
    // Asked first as the deck's own user: this proves that the line works, so the child's 0 below
    // can be put down to the change of user.
    EXPECT_EQ(ask(), 3) << "the deck does not answer its own user";
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: groups and group id go first, because once the user id is given up
        // the process may no longer change them. Exit status 100 keeps a failed switch apart from
        // the 0, 1 and 3 of ask. The child leaves by _exit so that it does not run the test
        // program's cleanup a second time.
        if (::setgroups(0, nullptr) < 0 || ::setresgid(65534, 65534, 65534) < 0 || ::setresuid(65534, 65534, 65534) < 0)
            ::_exit(100);
        ::_exit(ask());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "user nobody reached the deck's line (or could not become nobody)";
}

}  // namespace
