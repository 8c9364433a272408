// The video path and the frame ring end to end: the board with its DV side and the world around
// it (a deck with a generated tape on DV1, the analog source, the monitor on the outputs).
#pragma once

#include "avtest.h"

#include <dvworld/world.h>

#include <dvworld/tape.h>

#include <map>
#include <memory>
#include <vector>

namespace avtest {

class AvWorldTest : public AvTest
{
protected:
    void OpenWorld(bool pal)
    {
        standard = pal ? dvworld::Standard::Pal : dvworld::Standard::Ntsc;
        worldSettings.dv[0].standard = standard;
        Open({.pal = pal, .recordRegisters = false});
    }
    void BeforeOpen() override { world = std::make_unique<dvworld::World>(*board, root.path(), worldSettings); }

    // The world goes after the library let go of the board, while the board still runs.
    void TearDown() override
    {
        AvTest::TearDown();
        Detach();
        world.reset();
    }

    // The video checksums the monitor showed, from entry `from` on.
    std::vector<uint32_t> Shown(size_t from = 0) const
    {
        std::vector<uint32_t> out;
        const std::vector<dvworld::MonitorEntry> entries = world->monitor()->Entries();
        for (size_t i = from; i < entries.size(); ++i)
            out.push_back(entries[i].videoChecksum);
        return out;
    }
    size_t ShownCount() const { return world->monitor()->Entries().size(); }

    // Frames of the test's tape, each read once: a writer must keep ahead of the board, which
    // runs as fast as the test's threads let it.
    const std::vector<uint8_t>& TapeFrame(int64_t position)
    {
        std::vector<uint8_t>& frame = frames[position];
        if (frame.empty()) {
            frame.resize(dvworld::FrameBytes(standard));
            EXPECT_TRUE(tape->ReadFrame(position, frame.data()));
        }
        return frame;
    }
    uint32_t Checksum(int64_t position) { return dvworld::VideoChecksum(TapeFrame(position).data(), standard); }

    dvworld::Standard standard = dvworld::Standard::Pal;
    dvworld::WorldSettings worldSettings = dvworld::DefaultWorld();
    std::unique_ptr<dvworld::World> world;
    std::unique_ptr<dvworld::TapeSource> tape;  // the tape frames are read from, when a test sets one
    std::map<int64_t, std::vector<uint8_t>> frames;
};

}  // namespace avtest
