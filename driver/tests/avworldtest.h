// The video path and the frame ring end to end: the board with its DV side and the world around
// it (a deck with a generated tape on DV1, the analog source, the monitor on the outputs).
#pragma once

#include "avtest.h"

#include <dvworld/world.h>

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

    dvworld::Standard standard = dvworld::Standard::Pal;
    dvworld::WorldSettings worldSettings = dvworld::DefaultWorld();
    std::unique_ptr<dvworld::World> world;
};

}  // namespace avtest
