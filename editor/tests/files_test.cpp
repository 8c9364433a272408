// Media kinds by name, a dropped folder's media files, the scale label's quick zoom and the
// edit-request keys kept on their clips while the timeline changes.
#include "EditRequests.h"
#include "MediaFiles.h"
#include "TimelineGeometry.h"

#include <testroot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <fstream>
#include <sys/stat.h>

namespace {

TEST(MediaKind, ByTheExtensionInAnyCaseOnlyAfterAName)
{
    const struct {
        const char* name;
        int kind;
        bool matched;
    } cases[] = {
        {"C:\\clips\\a.avi", 0, true},    {"C:\\clips\\A.AVI", 0, true},   {"x.wav", 1, true},
        {"x.Bmp", 2, true},               {"x.jpeg", 2, true},             {"x.gif", 2, true},
        {"x.targa", 2, true},             {"0110203040506.clr", 3, true},  {"title.tdf", 4, true},
        {"x.mpg", 5, true},               {"x.m2v", 5, true},              {"x.dat", 5, true},
        {".avi", 0, false},               {".wav", 0, false},              {"x.mov", 0, false},
        {"noextension", 0, false},        {"x.tsm", 0, false},             {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool matched = !c.matched;
        EXPECT_EQ(MediaKindOf(c.name, &matched), c.kind);
        EXPECT_EQ(matched, c.matched);
    }
}

class DroppedFolder : public win32test::MachineRootTest {};

TEST_F(DroppedFolder, ItsMediaFilesFirstThenItsSubfoldersPassingOverDotNames)
{
    const std::string base = root.driveC() + "/Drop";
    for (const char* d : {"", "/sub", "/.hidden", "/sub/deeper"})
        ::mkdir((base + d).c_str(), 0755);
    for (const char* f : {"/a.avi", "/notes.txt", "/.b.avi", "/c.WAV", "/sub/d.bmp", "/.hidden/e.avi",
                          "/sub/deeper/f.avi"})
        std::ofstream(base + f) << "x";
    std::vector<CString> files;
    ScanFolderForMedia("C:\\Drop", files);
    std::vector<std::string> names(files.begin(), files.end());
    std::sort(names.begin(), names.begin() + std::min<size_t>(2, names.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\Drop\\a.avi", "C:\\Drop\\c.WAV", "C:\\Drop\\sub\\d.bmp",
                                               "C:\\Drop\\sub\\deeper\\f.avi"}));
    // A folder named with its backslash gives the same names.
    std::vector<CString> again;
    ScanFolderForMedia("C:\\Drop\\", again);
    EXPECT_EQ(again.size(), files.size());
}

TEST(ScaleLabel, AClickSelectsTheScaleUnderIt)
{
    const struct {
        int x;
        uint32_t pal, ntsc;
    } cases[] = {{0, 1, 1},       {12, 1, 1},       {13, 10, 10},     {18, 10, 10},     {19, 25, 30},
                 {24, 25, 30},    {25, 125, 150},   {31, 250, 300},   {36, 375, 450},   {41, 750, 900},
                 {47, 1500, 1800}, {51, 1500, 1800}, {52, 0, 0},       {59, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ScaleOfLabelClick(c.x, 25), c.pal);
        EXPECT_EQ(ScaleOfLabelClick(c.x, 30), c.ntsc);
    }
}

// A table of edit requests: (owner, kind, key, state) per entry.
struct Table {
    EditRequest r[sharedstate::kEditRequests] = {};
    void set(int i, uint32_t owner, int kind, int key, int state)
    {
        r[i].owner = owner;
        r[i].kind = kind;
        r[i].key = key;
        r[i].state = state;
    }
    std::vector<int> keys(int n) const
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(r[i].key);
        return out;
    }
};

constexpr uint32_t kMe = 0x1234, kOther = 0x9999, kTaker = 0x4444;

TEST(EditRequests, KeysFollowTheirClipsOfTheEditedTrackOnly)
{
    Table t;
    t.set(0, kMe, 1, 2, kTaker);   // taken, Main AV clip 2
    t.set(1, kMe, 1, 5, -1);       // requested, not yet taken: renumbered as well
    t.set(2, kMe, 3, 5, kTaker);   // Insert AV: another track
    t.set(3, kOther, 1, 5, kTaker);  // another editor's
    t.set(4, kMe, 1, 7, 0);        // free
    editrequests::OnInserted(t.r, 5, kMe, 1, 3);
    EXPECT_EQ(t.keys(5), (std::vector<int>{2, 6, 5, 5, 7}));
    editrequests::OnInserted(t.r, 5, kMe, 1, 2);
    EXPECT_EQ(t.keys(5), (std::vector<int>{3, 7, 5, 5, 7}));
}

TEST(EditRequests, ARemovedClipsTakerIsClosedAndAWaitingRequestFreed)
{
    Table t;
    t.set(0, kMe, 1, 4, kTaker);
    t.set(1, kMe, 1, 6, kTaker);
    t.set(2, kMe, 1, 4, -1);
    t.set(3, kMe, 4, 4, kTaker);
    std::vector<uint32_t> close = editrequests::OnRemoved(t.r, 4, kMe, 1, 4);
    EXPECT_EQ(close, (std::vector<uint32_t>{kTaker}));
    EXPECT_EQ(t.r[2].state, 0) << "a request for the removed clip names nothing any more";
    EXPECT_EQ(t.r[1].key, 5);
    EXPECT_EQ(t.r[3].key, 4);
}

TEST(EditRequests, AMovedClipKeepsItsRequestAndTheOthersStayOnTheirs)
{
    // Clips A B C D E at 0..4, requests on B (1), D (3) and E (4). B moves to index 3:
    // A C D B E, so B is at 3, D at 2, E stays at 4.
    Table t;
    t.set(0, kMe, 5, 1, kTaker);
    t.set(1, kMe, 5, 3, kTaker);
    t.set(2, kMe, 5, 4, -1);
    editrequests::OnMoved(t.r, 3, kMe, 5, 3, 1);
    EXPECT_EQ(t.keys(3), (std::vector<int>{3, 2, 4}));
    // And back: D at 2 moves to 0: D A C B E.
    editrequests::OnMoved(t.r, 3, kMe, 5, 0, 2);
    EXPECT_EQ(t.keys(3), (std::vector<int>{3, 0, 4}));
}

TEST(EditRequests, TheWindowsToCloseAreTheTakersOfTheSelectedKinds)
{
    Table t;
    t.set(0, kMe, 1, 0, 0x101);     // Main AV
    t.set(1, kMe, 2, 0, 0x102);     // bin
    t.set(2, kMe, 3, 0, 0x103);     // Insert AV
    t.set(3, kMe, 5, 0, 0x105);     // Ex Audio 2
    t.set(4, kMe, 4, 0, -1);        // not yet taken
    t.set(5, kOther, 3, 0, 0x999);  // another editor's
    t.set(6, kMe, 4, 0, 0);         // free
    const struct {
        int selector;
        std::vector<uint32_t> closed;
    } cases[] = {{0, {0x101, 0x102, 0x103, 0x105}}, {1, {0x103, 0x105}}, {2, {0x102}}, {4, {}}, {5, {0x105}}};
    for (const auto& c : cases)
        EXPECT_EQ(editrequests::Takers(t.r, 7, kMe, c.selector), c.closed) << c.selector;
}

// The points sent back are those of this editor's taken timeline entries with done set: not a
// bin item's, not a request nobody took, not another editor's.
TEST(EditRequests, ReturnedPointsAreTheTakenTimelineEntriesWithDoneSet)
{
    Table t;
    const int done[] = {1, 1, 1, 1, 0, 1, 1, 1};
    t.set(0, kMe, 1, 0, kTaker);
    t.set(1, kMe, 2, 0, kTaker);   // bin item
    t.set(2, kMe, 3, 0, kTaker);
    t.set(3, kMe, 4, 0, -1);       // not taken yet
    t.set(4, kMe, 5, 0, kTaker);   // nothing sent back
    t.set(5, kOther, 1, 0, kTaker);
    t.set(6, kMe, 5, 1, kTaker);
    t.set(7, kMe, 4, 0, 0);        // free
    for (int i = 0; i < 8; ++i)
        t.r[i].done = done[i];
    EXPECT_EQ(editrequests::Returned(t.r, 8, kMe), (std::vector<int>{0, 2, 6}));
}

// A request is found again only by its owner, kind, key and file; a path that does not fit the
// entry's field with its zero is refused; a full table takes nothing.
TEST(EditRequests, AClaimFillsTheFirstFreeEntryAndIsFoundByItsClipOnly)
{
    Table t;
    t.set(0, kOther, 1, 0, 0x777);
    const int i = editrequests::Claim(t.r, sharedstate::kEditRequests, kMe, 1, 3, "C:\\Clips\\a.avi", 10, 60);
    ASSERT_EQ(i, 1);
    EXPECT_EQ(t.r[1].state, -1);
    EXPECT_EQ(t.r[1].owner, kMe);
    EXPECT_STREQ(t.r[1].file, "C:\\Clips\\a.avi");
    EXPECT_EQ(t.r[1].in, 10);
    EXPECT_EQ(t.r[1].out, 60);
    EXPECT_EQ(t.r[1].done, 0);
    EXPECT_EQ(editrequests::Find(t.r, 16, kMe, 1, 3, "C:\\Clips\\a.avi"), 1);
    EXPECT_EQ(editrequests::Find(t.r, 16, kMe, 3, 3, "C:\\Clips\\a.avi"), -1) << "another track";
    EXPECT_EQ(editrequests::Find(t.r, 16, kMe, 1, 4, "C:\\Clips\\a.avi"), -1) << "another clip";
    EXPECT_EQ(editrequests::Find(t.r, 16, kMe, 1, 3, "C:\\Clips\\b.avi"), -1) << "another file";
    EXPECT_EQ(editrequests::Find(t.r, 16, kOther, 1, 3, "C:\\Clips\\a.avi"), -1) << "another editor";
    editrequests::Free(t.r, 1);
    EXPECT_EQ(editrequests::Find(t.r, 16, kMe, 1, 3, "C:\\Clips\\a.avi"), -1) << "given back";

    const std::string longest(255, 'x'), tooLong(256, 'x');
    EXPECT_EQ(editrequests::Claim(t.r, 16, kMe, 1, 0, tooLong.c_str(), 0, 0), editrequests::kPathTooLong);
    EXPECT_EQ(t.r[1].state, 0) << "a refused path claims nothing";
    EXPECT_EQ(editrequests::Claim(t.r, 16, kMe, 1, 0, longest.c_str(), 0, 0), 1);
    for (int n = 2; n < 16; ++n)
        EXPECT_EQ(editrequests::Claim(t.r, 16, kMe, 1, n, "C:\\a.avi", 0, 0), n);
    EXPECT_EQ(editrequests::Claim(t.r, 16, kMe, 1, 99, "C:\\a.avi", 0, 0), editrequests::kTableFull);
}

// Editors claiming at the same moment never get the same entry.
TEST(EditRequests, ClaimsAtTheSameTimeTakeDifferentEntries)
{
    for (int round = 0; round < 20; ++round) {
        Table t;
        std::vector<int> got(16, -5);
        std::vector<std::thread> editors;
        for (int e = 0; e < 16; ++e)
            editors.emplace_back([&, e] {
                got[e] = editrequests::Claim(t.r, 16, kMe + e, 1, e, "C:\\a.avi", 0, 0);
            });
        for (auto& th : editors)
            th.join();
        std::set<int> distinct(got.begin(), got.end());
        ASSERT_EQ(distinct.size(), 16u) << "round " << round;
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(t.r[got[e]].owner, kMe + e) << "each entry holds its own editor's request";
    }
}

}  // namespace
