// The overlay surface: its pitch as the board's scaler set-up needs it, and the refused calls.
#include <kvtxdd.h>

#include <testroot.h>

#include <gtest/gtest.h>

namespace {

class OverlaySurface : public win32test::MachineRootTest
{
protected:
    void TearDown() override
    {
        DDDestroyOverlay(0);
        DDClose(0);
    }
};

TEST_F(OverlaySurface, PitchFollowsTypeAndWidthAndVanishesWithTheSurface)
{
    EXPECT_EQ(DDGetOverlayPitch(), 0) << "no surface yet";
    ASSERT_TRUE(DDOpen(0));

    struct Case { DWORD width, lines, type; LONG pitch; };
    const Case cases[] = {
        {720, 480, 0, 1440},   // YUV surface of the film-strip view
        {720, 576, 1, 1440},   // RGB, top-down
        {720, 576, 2, -1440},  // RGB, bottom-up
        {360, 240, 1, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(DDCreateOverlay(nullptr, c.width, c.lines, c.type));
        EXPECT_EQ(DDGetOverlayPitch(), c.pitch);
    }

    EXPECT_TRUE(DDDestroyOverlay(0));
    EXPECT_EQ(DDGetOverlayPitch(), 0);
    EXPECT_FALSE(DDDestroyOverlay(0)) << "nothing left to destroy";
}

TEST_F(OverlaySurface, RefusesSurfacesItCannotHoldAndCallsBeforeOpen)
{
    EXPECT_FALSE(DDCreateOverlay(nullptr, 720, 480, 1)) << "not open";
    ASSERT_TRUE(DDOpen(0));
    EXPECT_FALSE(DDCreateOverlay(nullptr, 721, 480, 1));
    EXPECT_FALSE(DDCreateOverlay(nullptr, 720, 577, 1));
    EXPECT_FALSE(DDCreateOverlay(nullptr, 0, 480, 1));
    EXPECT_FALSE(DDCreateOverlay(nullptr, 720, 480, 3));
    EXPECT_EQ(DDGetOverlayPitch(), 0);

    // The surface outlives the view's close of the library: other processes still draw into it
    // until it is destroyed; a later open starts again with it.
    ASSERT_TRUE(DDCreateOverlay(nullptr, 720, 480, 1));
    EXPECT_TRUE(DDClose(0));
    EXPECT_FALSE(DDClose(0));
    EXPECT_EQ(DDGetOverlayPitch(), 1440);
    EXPECT_TRUE(DDOpen(0));
}

TEST_F(OverlaySurface, EachMachineRootHasItsOwnSurface)
{
    ASSERT_TRUE(DDOpen(0));
    ASSERT_TRUE(DDCreateOverlay(nullptr, 720, 480, 2));
    {
        win32test::ScopedMachineRoot other;
        EXPECT_EQ(DDGetOverlayPitch(), 0);
    }
}

}  // namespace
