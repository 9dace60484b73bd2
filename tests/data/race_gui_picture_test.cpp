// The race display's pictures: the generator rebuilds exactly what is shipped, and each picture
// loads with the size its drawing code assumes.
#include "graphics/irr_driver.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(RaceGUIPictures, TheGeneratorRebuildsTheShippedPictures)
{
    const int files = TestEnv::expectGeneratorReproducesShippedFiles("make-race-gui.py");
    EXPECT_EQ(12, files) << "the gauge's four images and eight textures";
}

TEST(RaceGUIPictures, EachPictureHasTheSizeItsDrawingAssumes)
{
    // The null driver's textures have no size, so the width and height are read from each PNG's
    // header (the IHDR chunk right after the eight-byte signature).
    const std::string data = TestEnv::repositoryDataDir();
    struct Case
    {
        const char* file;
        unsigned int w, h;
    };
    // The empty gauge is always drawn from its (0, 0)-(256, 256) corner; both balls share one size
    // (the blue one is drawn with the red one's).
    const Case cases[] = {{"gui/gauge_empty.png", 256, 256},      {"gui/gauge_full.png", 256, 256},
                          {"gui/gauge_full_bright.png", 256, 256}, {"gui/gauge_goal.png", 256, 256},
                          {"textures/speedback.png", 256, 256},    {"textures/speedfore.png", 256, 256},
                          {"textures/plungerface.png", 256, 256},  {"textures/icons-frame.png", 128, 128},
                          {"textures/soccer_ball_red.png", 128, 128}, {"textures/soccer_ball_blue.png", 128, 128},
                          {"textures/notes.png", 128, 128}};
    for (const Case& c : cases)
    {
        const std::string bytes = TestEnv::readFile(data + "/" + c.file);
        ASSERT_GE(bytes.size(), 24u) << c.file;
        ASSERT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), bytes.substr(0, 8)) << c.file;
        ASSERT_EQ("IHDR", bytes.substr(12, 4)) << c.file;
        auto be32 = [&](size_t at) {
            return (unsigned int)(unsigned char)bytes[at] << 24 | (unsigned int)(unsigned char)bytes[at + 1] << 16 |
                   (unsigned int)(unsigned char)bytes[at + 2] << 8 | (unsigned int)(unsigned char)bytes[at + 3];
        };
        EXPECT_EQ(c.w, be32(16)) << c.file;
        EXPECT_EQ(c.h, be32(20)) << c.file;
    }
}
