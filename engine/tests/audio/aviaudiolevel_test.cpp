// The clip audio envelope: interpolation between the ends and the points, the offset of a
// level drag, the point edits, and envelopes from project files whose points or frames do not
// lie inside the clip.
#include "AviAudioLevel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Points are taken in the order given. Nothing here sorts them or checks them against a clip,
// which lets the tables below place points before, on and after the clip's ends.
struct Point {
    DWORD frame;
    WORD level;
};

// Builds an envelope in place (envelopes are not copied).
void Fill(CAviAudioLevel& e, WORD start, WORD end, const std::vector<Point>& points)
{
    // Reset comes first because it empties both point arrays as well as setting the end levels.
    // Called after the loop it would throw the new points away.
    e.Reset(start, end);
    for (const Point& p : points)
        e.AddPoint(p.frame, p.level);
}

// Walks m_nPoints rather than the array's own size, so a stale entry past the count would not show
// here. The offset test compares GetSize with the count for that reason.
std::vector<WORD> PointLevels(const CAviAudioLevel& e)
{
    std::vector<WORD> out;
    for (int i = 0; i < e.m_nPoints; ++i)
        out.push_back(e.m_PointLevels[i]);
    return out;
}

std::vector<DWORD> PointFrames(const CAviAudioLevel& e)
{
    std::vector<DWORD> out;
    for (int i = 0; i < e.m_nPoints; ++i)
        out.push_back(e.m_PointFrames[i]);
    return out;
}

TEST(AviAudioLevel, NewEnvelopeLeavesEveryFrameAtFullLevel)
{
    CAviAudioLevel e;
    EXPECT_EQ(e.m_nPoints, 0);
    for (DWORD frame : {10u, 11u, 55u, 99u, 100u})
        EXPECT_EQ(e.GetLevelAt(frame, 10, 100), 100) << frame;
}

// start and end are levels, while first and last are the clip's frame range. level is what
// GetLevelAt must return for frame.
struct LevelCase {
    const char* what;
    WORD start, end;
    std::vector<Point> points;
    DWORD first, last, frame;
    WORD level;
};

// Integer division makes the direction matter. Over 3 frames at frame 1, rising 0 to 100 gives 100
// * 1 / 3 = 33, but falling 100 to 0 gives 0 + 100 * 2 / 3 = 66, where counting down from 100
// would give 67.
TEST(AviAudioLevel, LevelAtInterpolatesBetweenNeighbours)
{
    const Point peak{50, 200};
    const std::vector<LevelCase> cases = {
        {"rising half way", 0, 100, {}, 0, 100, 50, 50},
        {"falling a quarter", 100, 0, {}, 0, 100, 25, 75},
        {"first frame", 30, 70, {}, 0, 100, 0, 30},
        {"last frame", 30, 70, {}, 0, 100, 100, 70},
        {"rising truncates", 0, 100, {}, 0, 3, 1, 33},
        // Falling levels count from the next point, so truncation rounds up from the line.
        {"falling truncates from the next point", 100, 0, {}, 0, 3, 1, 66},
        {"up to a point", 100, 100, {peak}, 0, 100, 25, 150},
        {"down from a point", 100, 100, {peak}, 0, 100, 75, 150},
        {"on a point", 100, 100, {peak}, 0, 100, 50, 200},
        {"between two points", 0, 0, {{20, 40}, {60, 120}}, 0, 100, 40, 80},
        {"after the last point", 0, 0, {{20, 40}, {60, 120}}, 0, 100, 80, 60},
        {"clip that does not start at 0", 100, 200, {}, 1000, 1100, 1050, 150},
    };
    for (const LevelCase& c : cases) {
        CAviAudioLevel e;
        Fill(e, c.start, c.end, c.points);
        EXPECT_EQ(e.GetLevelAt(c.frame, c.first, c.last), c.level) << c.what;
    }
}

// Project files give the points; frames come from clips whose in and out points moved.
TEST(AviAudioLevel, LevelAtKeepsToTheClipForPointsAndFramesOutsideIt)
{
    // A point counts only strictly between first and last. With {10, 200} and a clip of 100 to
    // 200, frame 150 still gets 50, the middle of 0 and 100. In the case with points at 150 and
    // 300, frame 175 lies between level 100 at 150 and the end level 100 at 200, so the point at
    // 300 has no say.
    const std::vector<LevelCase> cases = {
        {"frame before the clip", 40, 80, {}, 100, 200, 50, 40},
        {"frame after the clip", 40, 80, {}, 100, 200, 250, 80},
        {"point before the clip", 0, 100, {{10, 200}}, 100, 200, 150, 50},
        {"point on the first frame", 0, 100, {{100, 200}}, 100, 200, 150, 50},
        {"point on the last frame", 0, 100, {{200, 200}}, 100, 200, 150, 50},
        {"point after the clip, frame past the others", 0, 100, {{150, 100}, {300, 0}}, 100, 200, 175, 100},
        {"frame before a point on the last frame", 0, 100, {{200, 7}}, 100, 200, 199, 99},
        {"frame after a point on the last frame", 0, 100, {{200, 7}}, 100, 200, 201, 100},
        // 200 x 4e9 does not fit in 32 bits.
        {"long clip", 0, 200, {}, 0, 4000000000u, 3000000000u, 150},
        {"levels above 200 from a file", 0, 60000, {}, 0, 100000, 90000, 54000},
    };
    for (const LevelCase& c : cases) {
        CAviAudioLevel e;
        Fill(e, c.start, c.end, c.points);
        EXPECT_EQ(e.GetLevelAt(c.frame, c.first, c.last), c.level) << c.what;
    }
}

// The snapshot holds the start level, then the end level, then one level for each point. start,
// end and points are the envelope's state just before the offset is applied.
struct OffsetCase {
    const char* what;
    WORD start, end;
    std::vector<Point> points;
    std::vector<WORD> snapshot;
    int delta;
    WORD newStart, newEnd;
    std::vector<WORD> newPoints;
};

// Each new level is the snapshot's level plus delta, held to 0..200: 100 - 300 gives 0 and 150 +
// 300 gives 200. An end whose snapshot level is 0 keeps its current level when the envelope has
// points, so start stays 30 in the first case, yet becomes 0 + 50 in the second.
TEST(AviAudioLevel, ApplyOffsetRebuildsFromTheSnapshot)
{
    const std::vector<OffsetCase> cases = {
        {"start 0 with a point keeps the start", 30, 80, {{5, 90}}, {0, 80, 90}, 50, 30, 130, {140}},
        {"start 0 without points", 30, 80, {}, {0, 80}, 50, 50, 130, {}},
        {"end 0 with a point keeps the end", 30, 80, {{5, 90}}, {30, 0, 90}, 50, 80, 80, {140}},
        {"down to silence", 1, 2, {{5, 3}}, {100, 150, 200}, -300, 0, 0, {0}},
        {"up to double", 1, 2, {{5, 3}}, {100, 150, 200}, 300, 200, 200, {200}},
        {"from the snapshot, not the current levels", 10, 10, {{5, 10}, {6, 10}}, {100, 100, 100, 50}, 10, 110, 110,
         {110, 60}},
        // A snapshot of the envelope from before a point was removed.
        {"snapshot of more points", 10, 10, {{5, 10}}, {100, 100, 100, 50}, 10, 110, 110, {110}},
    };
    for (const OffsetCase& c : cases) {
        CAviAudioLevel e;
        Fill(e, c.start, c.end, c.points);
        CWordArray snapshot;
        for (WORD w : c.snapshot)
            snapshot.Add(w);
        e.ApplyOffset(c.delta, snapshot);
        EXPECT_EQ(e.m_wStartLevel, c.newStart) << c.what;
        EXPECT_EQ(e.m_wEndLevel, c.newEnd) << c.what;
        EXPECT_EQ(PointLevels(e), c.newPoints) << c.what;
        // The count and the two arrays are separate members, so a longer snapshot must not leave
        // any of them out of step.
        EXPECT_EQ(e.m_PointLevels.GetSize(), e.m_nPoints) << c.what;
        EXPECT_EQ(e.m_PointFrames.GetSize(), e.m_nPoints) << c.what;
    }
}

TEST(AviAudioLevel, PointEditsKeepTheCount)
{
    CAviAudioLevel e;
    // Removing from an empty envelope must change nothing, in particular not take the count below
    // 0.
    e.RemovePoint(0);
    EXPECT_EQ(e.m_nPoints, 0);
    EXPECT_EQ(e.m_PointFrames.GetSize(), 0);

    EXPECT_TRUE(e.AddPoint(10, 50));
    EXPECT_TRUE(e.AddPoint(30, 70));
    EXPECT_TRUE(e.InsertPoint(1, 20, 60));
    EXPECT_EQ(PointFrames(e), (std::vector<DWORD>{10, 20, 30}));
    EXPECT_EQ(PointLevels(e), (std::vector<WORD>{50, 60, 70}));

    // Index 2 is the point that was added second: the insert at index 1 moved it up by one.
    EXPECT_TRUE(e.SetPoint(2, 35, 75));
    EXPECT_TRUE(e.RemovePoint(0));
    EXPECT_EQ(PointFrames(e), (std::vector<DWORD>{20, 35}));
    EXPECT_EQ(PointLevels(e), (std::vector<WORD>{60, 75}));

    e.SetAllLevels(120);
    EXPECT_EQ(e.m_wStartLevel, 120);
    EXPECT_EQ(e.m_wEndLevel, 120);
    EXPECT_EQ(PointFrames(e), (std::vector<DWORD>{20, 35}));
    EXPECT_EQ(PointLevels(e), (std::vector<WORD>{120, 120}));

    e.Reset(0, 200);
    EXPECT_EQ(e.m_nPoints, 0);
    EXPECT_EQ(e.m_PointFrames.GetSize(), 0);
    EXPECT_EQ(e.m_PointLevels.GetSize(), 0);
    // Level 100 is the plain middle of 0 and 200. A leftover point at frame 35 with level 120
    // would give 138 instead.
    EXPECT_EQ(e.GetLevelAt(50, 0, 100), 100);
}

}  // namespace
