// Progress bars (value and caption) and rating bars (the step of each star).
#include "guiengine/widgets/progress_bar_widget.hpp"
#include "guiengine/widgets/rating_bar_widget.hpp"

#include "widget_test_support.hpp"

#include <gtest/gtest.h>

using namespace GUIEngine;
using namespace irr;
using namespace WidgetTest;

TEST(ProgressBarWidgetTest, CaptionIsThePercentage)
{
    NullWidgetGui gui;
    ProgressBarWidget bar;
    bar.m_x = bar.m_y = 0;
    bar.m_w = 200;
    bar.m_h = 30;
    // Set before add(), so the element must start with this text; it stays until the first
    // setValue() replaces it with a percentage.
    bar.setText(L"waiting");
    bar.add();
    EXPECT_TRUE(core::stringw(bar.getIrrlichtElement()->getText()) == L"waiting");
    EXPECT_FALSE(Widget::isFocusableId(bar.m_id)) << "navigation never lands on it";
    EXPECT_FALSE(bar.getIrrlichtElement()->isTabStop());
    // Values outside 0 to 100 are not clamped: 150 reads "150%" and -5 reads "-5%". The order
    // matters, as -5 must come last for the check after the loop.
    const int values[] = {0, 42, 100, 150, -5};
    const wchar_t* captions[] = {L"0%", L"42%", L"100%", L"150%", L"-5%"};
    for (int i = 0; i < 5; i++)
    {
        bar.setValue(values[i]);
        EXPECT_EQ(values[i], bar.getValue());
        EXPECT_TRUE(core::stringw(bar.getIrrlichtElement()->getText()) == captions[i]) << values[i];
        EXPECT_TRUE(bar.getText() == captions[i]);
    }
    // A label replaces only the caption; the value stays at the -5 set last.
    bar.setLabel(L"done");
    EXPECT_TRUE(core::stringw(bar.getIrrlichtElement()->getText()) == L"done");
    EXPECT_EQ(-5, bar.getValue());
}

TEST(RatingBarWidgetTest, StepOfEachStar)
{
    struct Case
    {
        float rating;
        int index;
        int steps;
        int step;
    };
    // Stars below the rating get the top step, steps - 1, and stars above it get 0. The star in
    // between takes the step nearest its fraction: with 3 steps, 2.3 gives 0.3, nearest to 0.5, so
    // step 1. Fractions exactly halfway, 0.25 and 0.75, give 0, as do counts of 0 or 1 steps.
    const Case cases[] = {
        {2.5f, 0, 3, 2},  {2.5f, 1, 3, 2},  {2.5f, 2, 3, 1},  {2.5f, 3, 3, 0}, {2.5f, 4, 3, 0},
        {2.8f, 2, 3, 2},  {2.2f, 2, 3, 0},  {2.0f, 2, 3, 0},  {2.3f, 2, 3, 1}, {2.7f, 2, 3, 1},
        {2.25f, 2, 3, 0}, {2.75f, 2, 3, 0}, {3.0f, 2, 3, 2},  {0.0f, 0, 3, 0}, {5.0f, 4, 3, 2},
        {2.5f, 2, 5, 2},  {2.6f, 2, 5, 2},  {2.9f, 2, 5, 4},  {2.5f, 2, 0, 0}, {2.5f, 2, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rating) + " star " + std::to_string(c.index) + " of " +
                     std::to_string(c.steps) + " steps");
        // Never added, so this test needs no GUI: the step follows from the rating and the
        // arguments alone.
        RatingBarWidget bar;
        bar.setRating(c.rating);
        EXPECT_EQ(c.step, bar.getStepOfStar(c.index, c.steps));
    }
}

TEST(RatingBarWidgetTest, ElementIsNotFocusable)
{
    NullWidgetGui gui;
    RatingBarWidget bar;
    bar.m_x = bar.m_y = 0;
    bar.m_w = 90;
    bar.m_h = 30;
    bar.setStarNumber(3);
    bar.add();
    EXPECT_FALSE(Widget::isFocusableId(bar.m_id));
    EXPECT_FALSE(bar.getIrrlichtElement()->isTabStop());
    EXPECT_EQ(3, bar.getStarNumber());
}
