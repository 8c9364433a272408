// CTime and CTimeSpan: components in local time, the Windows strftime forms, arithmetic.
#include <afx.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Runs each test in a fixed zone (Tokyo: UTC+9, no daylight saving).
class LocalTime : public ::testing::Test {
protected:
    // The old TZ is copied into a string before setenv runs, because the pointer from getenv may
    // not survive the change. m_hadTz tells an unset variable from an empty one, so TearDown can
    // put back either.
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_saved = tz ? tz : "";
        m_hadTz = tz != nullptr;
        // The POSIX sign is what must be added to local time to reach UTC, so nine hours ahead is
        // written -9.
        setenv("TZ", "JST-9", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_saved;
    bool m_hadTz = false;
};

}  // namespace

TEST_F(LocalTime, ComponentsAreLocal)
{
    CTime t(2001, 2, 3, 4, 5, 6);
    // 981173106 is this date and time read as UTC; Tokyo's clock gets there 32400 seconds sooner.
    EXPECT_EQ(t.GetTime(), 981173106 - 9 * 3600);
    EXPECT_EQ(t.GetYear(), 2001);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 3);
    EXPECT_EQ(t.GetHour(), 4);
    EXPECT_EQ(t.GetMinute(), 5);
    EXPECT_EQ(t.GetSecond(), 6);
    EXPECT_EQ(t.GetDayOfWeek(), 7);  // a Saturday

    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2001);
    // SYSTEMTIME counts Sunday as 0 and CTime as 1, so the same Saturday is 6 here and 7 above.
    EXPECT_EQ(st.wDayOfWeek, 6);
    EXPECT_EQ(CTime(st).GetTime(), t.GetTime());

    // A file time is the same moment, counted in 100 ns from 1601 (UTC).
    unsigned long long ticks = (static_cast<unsigned long long>(t.GetTime()) + 11644473600ULL) * 10000000ULL;
    FILETIME ft = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_EQ(CTime(ft).GetTime(), t.GetTime());
}

TEST_F(LocalTime, FormatTakesTheFormsOfThePrograms)
{
    CTime t(2001, 2, 3, 4, 5, 6);
    struct Case {
        const char* format;
        const char* expected;
    };
    // The expected text is split after a hex escape where a digit follows, since the escape would
    // otherwise swallow the digits.
    const Case cases[] = {
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5 %X", "2001\xE5\xB9\xB4" "02\xE6\x9C\x88" "03\xE6\x97\xA5 04:05:06"},
        {"%#c", "Saturday, February 03, 2001, 04:05:06"},
        {"%#x", "Saturday, February 03, 2001"},
        {"%c", "02/03/01 04:05:06"},
        {"%#d.%#m.%#H", "3.2.4"},
        {"%H:%M", "04:05"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(t.Format(c.format), c.expected) << c.format;
    // Nine hours before 04:05 on the 3rd is 19:05 on the 2nd.
    EXPECT_STREQ(t.FormatGmt("%d %H"), "02 19");
}

TEST(CTimeSpans, ComponentsArithmeticAndFormat)
{
    CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetTotalSeconds(), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    // Whole hours with the days counted in: 2 * 24 + 3, where GetHours gives only the 3.
    EXPECT_EQ(span.GetTotalHours(), 51);
    EXPECT_STREQ(span.Format("%D days %H:%M:%S %%"), "2 days 03:04:05 %");

    CTime start(1000000);
    CTime later = start + span;
    EXPECT_EQ((later - start).GetTotalSeconds(), span.GetTotalSeconds());
    EXPECT_EQ(later - span, start);
    EXPECT_LT(start, later);
    later -= CTimeSpan(10);
    EXPECT_EQ(later.GetTime(), 1000000 + span.GetTotalSeconds() - 10);
}
