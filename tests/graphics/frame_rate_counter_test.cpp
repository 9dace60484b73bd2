// The frame-rate counter's measurement on a clock the test sets: the wait after a switch between
// the race and the menus, the rate of each period, the lowest and highest rate, and a text that
// changes only when a period ends.
#include "graphics/frame_rate_counter.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
/** Feeds a counter frames at a steady rate on a clock of its own. */
struct Clock
{
    FrameRateCounter counter;
    unsigned int now = 5000;

    /** `n` frames, each `step_ms` after the one before; the texts shown along the way. */
    std::set<std::string> frames(int n, unsigned int step_ms, bool racing = false, unsigned int primitives = 12000)
    {
        std::set<std::string> texts;
        for (int i = 0; i < n; i++)
        {
            now += step_ms;
            counter.countFrame(racing, now, primitives, false);
            texts.insert(counter.getText());
        }
        return texts;
    }
};
} // namespace

TEST(FrameRateCounter, WaitsTwoHundredFramesAndAWholePeriodThenShowsTheRate)
{
    Clock c;
    // 25 ms a frame: 40 frames a second. The first 200 frames (5 s) show that the counter waits.
    EXPECT_EQ(std::set<std::string>{"FPS: ..."}, c.frames(200, 25));
    c.frames(1, 25);
    EXPECT_EQ("FPS: 40/40/40 - 12 KTris", c.counter.getText());

    // Frames that come faster than a period can measure wait for the period to end: 200 frames in
    // 0.4 s are no measurement yet.
    Clock fast;
    EXPECT_EQ(std::set<std::string>{"FPS: ..."}, fast.frames(201, 2));
    // The period that began with the first frame ends 1 s later: 500 frames in it.
    fast.frames(299, 2);
    EXPECT_EQ("FPS: ...", fast.counter.getText());
    fast.frames(1, 2);
    EXPECT_EQ("FPS: 500/500/500 - 12 KTris", fast.counter.getText());
}

TEST(FrameRateCounter, TheTextChangesOnlyWhenAPeriodEnds)
{
    Clock c;
    c.frames(240, 25);
    const std::string at_40 = c.counter.getText();
    ASSERT_EQ("FPS: 40/40/40 - 12 KTris", at_40);
    // The rate drops to 20 a second and the triangles change every frame: the text keeps its
    // numbers until the current period is over, then shows the new ones for a whole period.
    int changes = 0;
    std::string last = at_40;
    for (int i = 0; i < 100; i++) // 5 s at 50 ms a frame
    {
        c.now += 50;
        c.counter.countFrame(false, c.now, 1000u * unsigned(i % 7), false);
        if (c.counter.getText() != last)
            changes++;
        last = c.counter.getText();
    }
    EXPECT_LE(changes, 5) << "the text changed more often than once a second";
    EXPECT_GE(changes, 1);
    EXPECT_EQ(0u, last.rfind("FPS: 20/20/40 - ", 0)) << last;
}

TEST(FrameRateCounter, ASwitchBetweenRaceAndMenusRestartsLowestAndHighest)
{
    Clock c;
    c.frames(260, 25);
    c.frames(250, 10); // 100 a second for a while: the highest
    ASSERT_EQ("FPS: 40/100/100 - 12 KTris", c.counter.getText());

    // Into the race: 200 frames of waiting (the switch's frame among them), then the race's own
    // rates.
    EXPECT_EQ(std::set<std::string>{"FPS: ..."}, c.frames(200, 16, true, 250000));
    c.frames(70, 16, true, 250000);
    EXPECT_EQ("FPS: 63/63/63 - 250 KTris", c.counter.getText());

    // And back to the menus.
    EXPECT_EQ(std::set<std::string>{"FPS: ..."}, c.frames(200, 25));
    c.frames(1, 25);
    EXPECT_EQ("FPS: 40/40/40 - 12 KTris", c.counter.getText());
}

TEST(FrameRateCounter, ARateOfOneOrLessNeverBecomesTheLowest)
{
    Clock c;
    c.frames(241, 25);
    ASSERT_EQ("FPS: 40/40/40 - 12 KTris", c.counter.getText());
    // One frame in 1.5 s (a stalled window): the rate rounds to 1.
    c.frames(1, 1500);
    EXPECT_EQ("FPS: 40/1/40 - 12 KTris", c.counter.getText());
    c.frames(2, 1000);
    EXPECT_EQ("FPS: 40/1/40 - 12 KTris", c.counter.getText());
    // A rate of 2 is a real rate.
    c.frames(2, 500);
    EXPECT_EQ("FPS: 2/2/40 - 12 KTris", c.counter.getText());
}

TEST(FrameRateCounter, TheTextIsCutToItsBuffer)
{
    struct Case
    {
        float ktris;
        bool artist;
        std::string expected_start;
    };
    const Case cases[] = {
        {12.4f, false, "FPS: 30/60/90 - 12 KTris"},           {12.5f, false, "FPS: 30/60/90 - 13 KTris"},
        {1.5f, true, "FPS: 30/60/90 - 1.00/1.50/2.00 KTris"}, {3.0e30f, false, "FPS: 30/60/90 - 29999998"},
        {3.0e30f, true, "FPS: 30/60/90 - 1.00/29999998"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected_start);
        const float high = c.artist ? (c.ktris > 2.0f ? c.ktris : 2.0f) : c.ktris;
        const std::string text = FrameRateCounter::formatText(30, 60, 90, 1.0f, c.ktris, high, c.artist);
        EXPECT_LE(text.size(), 63u);
        EXPECT_EQ(0u, text.rfind(c.expected_start, 0)) << text;
        if (c.ktris > 1e20f && c.artist)
        {
            EXPECT_EQ(63u, text.size()) << text;
        }
    }
}
