// Test fixture: the shipped GUI in Hebrew in a window of 1024x768, right to left, with the story
// data (challenges, grand prix, unlock manager) loaded.
#pragma once

#include "shipped_gui.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

namespace ShippedGuiEnv
{
class HebrewStoryGui : public ShippedGui
{
protected:
    void SetUp() override
    {
        start(Case{"he", 1024, 768});
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(translations->isRTLLanguage());
        startStory();
    }
};
} // namespace ShippedGuiEnv
