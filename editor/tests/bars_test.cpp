// The deck codes of the jog/shuttle slider in both code sets and the live DV source texts.
#include "Bars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies just the n codes in use, so that order and count are compared and no code at all shows as
// an empty vector.
std::vector<int> V(const deckjog::Codes& c)
{
    return std::vector<int>(c.code, c.code + c.n);
}

TEST(DeckJog, PlainCodesByPosition)
{
    // Speed code, then the direction (9 back, 8 on); forward x1 is plain play.
    const struct {
        // Slider position, negative for backward; 0 depends on the deck's status and is tested
        // separately below.
        int p;
        std::vector<int> codes;
    } cases[] = {
        {-5, {14, 9}}, {-4, {13, 9}}, {-3, {12, 9}}, {-2, {10, 9}}, {-1, {11, 9}},
        {1, {11, 8}},  {2, {10, 8}},  {3, {4}},      {4, {13, 8}},  {5, {14, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(V(deckjog::PlainPosition(c.p, 7)), c.codes) << c.p;
    // Centred: pause, unless the deck already pauses (10, 14).
    EXPECT_EQ(V(deckjog::PlainPosition(0, 7)), std::vector<int>{5});
    EXPECT_TRUE(V(deckjog::PlainPosition(0, 10)).empty());
    EXPECT_TRUE(V(deckjog::PlainPosition(0, 14)).empty());
    // Letting go pauses a running deck, but sends nothing to one that already pauses.
    EXPECT_EQ(V(deckjog::PlainRelease(9)), std::vector<int>{5});
    EXPECT_TRUE(V(deckjog::PlainRelease(14)).empty());
}

TEST(DeckJog, ExtendedCodesByPositionAndStatus)
{
    // Entry p - 1 belongs to position p, or -p in the second table: position 2 expects 140 and -2
    // expects 148. Here one code carries both speed and direction.
    const int forward[] = {143, 140, 135, 141, 145}, backward[] = {147, 148, 149, 150, 151};
    for (int p = 1; p <= 5; ++p) {
        EXPECT_EQ(V(deckjog::ExtendedPosition(p, 7)), std::vector<int>{forward[p - 1]});
        EXPECT_EQ(V(deckjog::ExtendedPosition(-p, 7)), std::vector<int>{backward[p - 1]});
    }
    // Centred: the reverse pause while the deck runs backward, nothing while it pauses.
    for (int s : {9, 18, 19, 20, 21, 22, 23})
        EXPECT_EQ(V(deckjog::ExtendedPosition(0, s)), std::vector<int>{142}) << s;
    for (int s : {10, 14})
        EXPECT_TRUE(V(deckjog::ExtendedPosition(0, s)).empty()) << s;
    // Status 4 gives the forward pause 138 when the slider is centred, although ExtendedPause
    // below answers 142 for it.
    for (int s : {2, 4, 7, 8})
        EXPECT_EQ(V(deckjog::ExtendedPosition(0, s)), std::vector<int>{138}) << s;
    // The start and the end of a drag: status 4 (rewind) pauses backward too.
    EXPECT_EQ(V(deckjog::ExtendedPause(4)), std::vector<int>{142});
    EXPECT_EQ(V(deckjog::ExtendedPause(7)), std::vector<int>{138});
    EXPECT_TRUE(V(deckjog::ExtendedPause(10)).empty());
    for (int s = 1; s <= 6; ++s)
        EXPECT_TRUE(deckjog::EndsDrag(s));
    // 7 and 0 lie just outside the range 1 to 6 that ends a drag.
    EXPECT_FALSE(deckjog::EndsDrag(7));
    EXPECT_FALSE(deckjog::EndsDrag(0));
}

// Every byte starts as 0xFF, which reads as no information, so a test sets only the bytes it is
// about.
struct Mirror {
    BYTE b[640];
    Mirror() { memset(b, 0xFF, sizeof b); }
};

TEST(DvSource, TimecodeWithTheStandardsSeparator)
{
    Mirror m;
    EXPECT_TRUE(dvsource::Timecode(m.b, FALSE).IsEmpty());  // no timecode pack
    // After the pack's id come frames, seconds, minutes and hours as BCD digits. The extra high
    // bits are flags that must be masked off: 0x24 | 0xC0 is 0xE4 and still reads as 24.
    const BYTE pack[] = {0x13, 0x24 | 0xC0, 0x59 | 0x80, 0x07, 0x12 | 0xC0};
    memcpy(m.b, pack, sizeof pack);
    EXPECT_EQ(std::string(dvsource::Timecode(m.b, FALSE)), "12:07:59:24");
    EXPECT_EQ(std::string(dvsource::Timecode(m.b, TRUE)), "12:07:59;24");
}

TEST(DvSource, SourceKinds)
{
    // The top two bits of b88 choose the kind. Channel digits are BCD, with the hundreds in the
    // low half of b87: 0x42 and 0xF1 give 142. With 0xC0, the first two bytes tell a tuner
    // channel, a pre-recorded tape and no information apart.
    const struct {
        BYTE b86, b87, b88, b89;
        const char* text;  // "" for no information
    } cases[] = {
        {0xFF, 0xFF, 0x40, 0xFF, "Line"},          {0xEE, 0xFE, 0x40, 0xFF, "Line ( MUSE )"},
        {0x42, 0xF1, 0x80, 0xFF, "Cable Ch142"},   {0xEE, 0xFE, 0xC0, 0xFF, "Pre-recorded tape"},
        {0xFF, 0xFF, 0xC0, 0xFF, ""},              {0x12, 0xF0, 0xC0, 0xFF, "Tuner Ch12"},
        {0xFF, 0xFF, 0x00, 0xFF, "Camera"},        {0x12, 0xFF, 0x00, 0xFF, ""},
    };
    for (const auto& c : cases) {
        Mirror m;
        m.b[85] = 0x60;
        m.b[86] = c.b86;
        m.b[87] = c.b87;
        m.b[88] = c.b88;
        m.b[89] = c.b89;
        EXPECT_EQ(std::string(dvsource::Source(m.b)), c.text) << c.text;
    }
    // Without the 0x60 at byte 85 there is no source pack, so the text is empty.
    Mirror none;
    EXPECT_TRUE(dvsource::Source(none.b).IsEmpty());
}

TEST(DvSource, RecordingDateYearsAndWeekday)
{
    // Date and time are separate packs, each with its id first and its smallest unit stored first:
    // 0x05, 0x30, 0x21 reads 21:30:05.
    auto date = [](BYTE yy, BYTE mm, BYTE dd) {
        Mirror m;
        m.b[95] = 0x62;
        m.b[97] = dd;
        m.b[98] = mm;
        m.b[99] = yy;
        m.b[100] = 0x63;
        m.b[102] = 0x05;
        m.b[103] = 0x30;
        m.b[104] = 0x21;
        CString d, t;
        EXPECT_TRUE(dvsource::RecordingDateTime(m.b, &d, &t));
        EXPECT_EQ(std::string(t), "21:30:05");
        return std::string(d);
    };
    EXPECT_EQ(date(0x90, 0x01, 0x01), "2090/01/01  日曜日");  // below 91: 20xx
    EXPECT_EQ(date(0x91, 0x12, 0x25), "1991/12/25  水曜日");
    EXPECT_EQ(date(0x00, 0x02, 0x29), "2000/02/29  火曜日");
    // Both pack ids are present here, so the refusal has to come from the blank values behind
    // them.
    Mirror blank;
    blank.b[95] = 0x62;
    blank.b[100] = 0x63;
    EXPECT_FALSE(dvsource::RecordingDateTime(blank.b, nullptr, nullptr));  // every byte 0xFF
}

}  // namespace
