// The tests end to end: the board with its DV side and the world around it, as a new user
// plugs it in unless the test says otherwise.
#pragma once

#include "dvtest.h"

#include <dvworld/world.h>

namespace dvtest {

class WorldTest : public BoardTest
{
protected:
    void BeforeOpen() override { world = std::make_unique<dvworld::World>(*board, root.path(), worldSettings); }

    void TearDown() override
    {
        BoardTest::TearDown();
        world.reset();
    }

    dvworld::WorldSettings worldSettings = dvworld::DefaultWorld();
    std::unique_ptr<dvworld::World> world;
};

}  // namespace dvtest
