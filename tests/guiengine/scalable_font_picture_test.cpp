// Draws a line of text in each shipped font (German, French and Hebrew in the normal font, a title
// with borrowed glyphs, race digits) with the real OpenGL driver, saves the picture and checks where
// ink is: in each line's box, nowhere beside it, the title outlined and its borrowed glyphs yellow.
#include "guiengine/scalable_font.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "utils/translation.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using irr::gui::ScalableFont;
using namespace irr;

namespace
{
constexpr int WIDTH = 800;
constexpr int HEIGHT = 480;
const video::SColor BACKGROUND(255, 32, 40, 64);

struct Picture
{
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * WIDTH + x) * 3]; }
    bool ink(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        return std::abs(int(p[0]) - int(BACKGROUND.getRed())) +
                   std::abs(int(p[1]) - int(BACKGROUND.getGreen())) +
                   std::abs(int(p[2]) - int(BACKGROUND.getBlue())) >
               60;
    }
    /** The share of inked pixels in a rectangle (clipped to the picture). */
    double inkShare(core::rect<s32> r) const
    {
        r.clipAgainst(core::rect<s32>(0, 0, WIDTH, HEIGHT));
        int inked = 0, all = 0;
        for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; y++)
            for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; x++, all++)
                inked += ink(x, y);
        return all ? double(inked) / all : 0.0;
    }
};

struct Line
{
    ScalableFont* font;
    core::stringw text;
    core::rect<s32> box;
    /** Where the text is drawn: from the layout of the glyphs and the measured size. */
    core::rect<s32> inked;
};

class FontPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        m_out_dir = std::getenv("QUAVARO_FONT_PICTURES")
                        ? std::string(std::getenv("QUAVARO_FONT_PICTURES"))
                        : (std::filesystem::current_path() / "font_pictures").string();
        m_leak_check_off.emplace();
    }
    void TearDown() override
    {
        delete translations;
        translations = nullptr;
        TestEnv::stopFileManager();
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
        m_leak_check_off.reset();
    }

    std::string m_out_dir;
    std::optional<TestEnv::LeakCheckOff> m_leak_check_off;
};

/** Draws the lines in one frame and reads the picture back before it is shown (the front buffer is
 *  black under Xvfb). */
Picture drawFrame(const std::vector<Line>& lines)
{
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    Picture pic;
    pic.rgb.resize(size_t(WIDTH) * HEIGHT * 3);
    driver->beginScene(true, true, BACKGROUND);
    driver->enableMaterial2D(true);
    for (const Line& line : lines)
        line.font->draw(line.text, line.box, video::SColor(255, 255, 255, 255), false, true);
    driver->enableMaterial2D(false);
    std::vector<unsigned char> raw(pic.rgb.size());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const int window_height = int(driver->getScreenSize().Height);
    glReadPixels(0, window_height - HEIGHT, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
    for (int y = 0; y < HEIGHT; y++)
        std::copy(raw.begin() + long(HEIGHT - 1 - y) * WIDTH * 3, raw.begin() + long(HEIGHT - y) * WIDTH * 3,
                  pic.rgb.begin() + long(y) * WIDTH * 3);
    driver->endScene();
    return pic;
}
} // namespace

TEST_F(FontPictureTest, EachFontDrawsLegibleTextWhereItWasLaidOut)
{
    UserConfigParams::m_width = WIDTH;
    UserConfigParams::m_height = HEIGHT;
    TestEnv::GameDirs dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string());
    TestEnv::startFileManager();
    irr_driver->initDevice();
    ASSERT_EQ(irr_driver->getVideoDriver()->getDriverType(), video::EDT_OPENGL);
    gui::IGUIEnvironment* gui = irr_driver->getGUI();

    // The fonts as the GUI engine sets them up for a window of this size.
    ScalableFont* normal = new ScalableFont(gui, file_manager->getFontFile("QvrFont.xml"));
    normal->setScale(0.7f + 0.2f * (WIDTH - 640) / 564.0f);
    normal->setKerningHeight(-5);
    ScalableFont* digits = new ScalableFont(gui, file_manager->getFontFile("BigDigitFont.xml"));
    digits->lazyLoadTexture(0);
    ScalableFont* title = new ScalableFont(gui, file_manager->getFontFile("title_font.xml"));
    title->setFallbackFont(normal, 4.0f, 15);
    title->setScale(0.2f + 0.2f * (WIDTH - 640) / 564.0f);
    title->setKerningWidth(-18);
    title->setBlackBorder(true);

    // Hebrew through the translation service: reordered for display, and right-aligned by a font
    // that follows the language.
    {
        TestEnv::ScopedEnv language("LANGUAGE", std::string("he"));
        translations = new Translations();
    }
    ASSERT_TRUE(translations->isRTLLanguage());
    const core::stringw shalom_olam = L"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"; // "shalom olam"
    const core::stringw hebrew_visual = translations->fribidize(shalom_olam.c_str());
    ScalableFont* hebrew = normal->getHollowCopy();
    hebrew->updateRTL();

    std::vector<Line> lines = {
        {title, L"GRAND PRIX 3 G\u0436!", core::rect<s32>(20, 10, 780, 90), {}},
        {normal, L"Größere Übung: Fußball für Käfer", core::rect<s32>(20, 100, 780, 150), {}},
        {normal, L"Être déçu à Noël, ça arrive — où ?", core::rect<s32>(20, 160, 780, 210), {}},
        {hebrew, hebrew_visual, core::rect<s32>(20, 220, 780, 270), {}},
        {digits, L"12:34:56  3/3  +15%", core::rect<s32>(20, 290, 780, 370), {}},
    };
    for (Line& line : lines)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(line.text.c_str())));
        // No character falls back to the blank: every one has its own glyph.
        for (u32 i = 0; i < line.text.size(); i++)
        {
            bool fallback = false;
            const s32 id = line.font->getAreaIDFromCharacter(line.text[i], &fallback);
            if (!fallback && line.text[i] != L' ')
            {
                EXPECT_NE(line.font->getAreaIDFromCharacter(L' ', nullptr), id)
                    << "no glyph for U+" << std::hex << (unsigned)line.text[i];
            }
        }
        const auto glyphs = line.font->layoutText(line.text, line.box, false, true);
        const core::dimension2du size = line.font->getDimension(line.text.c_str());
        ASSERT_FALSE(glyphs.empty());
        line.inked =
            core::rect<s32>(glyphs.front().m_position, core::dimension2di(s32(size.Width), s32(size.Height)));
    }

    Picture pic;
    {
        // Two frames: the first loads and uploads the textures.
        drawFrame(lines);
        pic = drawFrame(lines);
    }
    std::filesystem::create_directories(m_out_dir);
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(WIDTH, HEIGHT),
                                                       pic.rgb.data(), false, false);
    ASSERT_NE(nullptr, image);
    const std::string file = m_out_dir + "/fonts.png";
    EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
    image->drop();

    for (const Line& line : lines)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(line.text.c_str())));
        // Ink where the text is, none to its left or right within its box.
        EXPECT_GT(pic.inkShare(line.inked), 0.08);
        const core::rect<s32> left(line.box.UpperLeftCorner.X, line.inked.UpperLeftCorner.Y,
                                   line.inked.UpperLeftCorner.X - 4, line.inked.LowerRightCorner.Y);
        const core::rect<s32> right(line.inked.LowerRightCorner.X + 4, line.inked.UpperLeftCorner.Y,
                                    line.box.LowerRightCorner.X, line.inked.LowerRightCorner.Y);
        EXPECT_EQ(0.0, pic.inkShare(left));
        EXPECT_EQ(0.0, pic.inkShare(right));
        // Each glyph's own place has ink, so none is missing from the middle of the line.
        const auto glyphs = line.font->layoutText(line.text, line.box, false, true);
        for (size_t i = 0; i + 1 < glyphs.size(); i++)
        {
            if (glyphs[i].m_spriteno < 0)
                continue;
            const core::rect<s32> cell(glyphs[i].m_position.X, line.inked.UpperLeftCorner.Y,
                                       std::max(glyphs[i + 1].m_position.X, glyphs[i].m_position.X + 2),
                                       line.inked.LowerRightCorner.Y);
            EXPECT_GT(pic.inkShare(cell), 0.02) << "glyph " << i;
        }
    }

    // The Hebrew line ends at the right edge of its box, its first letter (shin) rightmost.
    const Line& heb = lines[3];
    EXPECT_NEAR(heb.box.LowerRightCorner.X, heb.inked.LowerRightCorner.X, 1);
    const auto heb_glyphs = hebrew->layoutText(heb.text, heb.box, false, true);
    const s32 shin = heb.text.findFirst(L'\u05E9');
    ASSERT_GE(shin, 0);
    for (size_t i = 0; i < heb_glyphs.size(); i++)
    {
        if (s32(i) != shin)
        {
            EXPECT_LT(heb_glyphs[i].m_position.X, heb_glyphs[shin].m_position.X);
        }
    }

    // The title is outlined in black, and its borrowed Cyrillic letter (the title font has Latin
    // letters only) is drawn in the yellow-to-orange gradient.
    const Line& t = lines[0];
    int black = 0;
    for (int y = t.inked.UpperLeftCorner.Y; y < t.inked.LowerRightCorner.Y; y++)
        for (int x = t.inked.UpperLeftCorner.X; x < t.inked.LowerRightCorner.X; x++)
        {
            const unsigned char* p = pic.at(x, y);
            black += p[0] + p[1] + p[2] < 40;
        }
    EXPECT_GT(black, 200);
    const auto title_glyphs = title->layoutText(t.text, t.box, false, true);
    const s32 o = t.text.findFirst(L'\u0436');
    ASSERT_TRUE(title_glyphs[o].m_fallback);
    ASSERT_FALSE(title_glyphs[0].m_fallback);
    double blue = 0;
    int coloured = 0;
    for (int y = t.inked.UpperLeftCorner.Y; y < t.inked.LowerRightCorner.Y; y++)
        for (int x = title_glyphs[o].m_position.X; x < title_glyphs[o + 1].m_position.X; x++)
        {
            const unsigned char* p = pic.at(x, y);
            if (p[0] > 200)
            {
                blue += p[2];
                coloured++;
            }
        }
    ASSERT_GT(coloured, 20);
    EXPECT_LT(blue / coloured, 90.0) << "the borrowed glyph is not yellow to orange";
    // The title's own glyphs are white.
    int white = 0;
    for (int y = t.inked.UpperLeftCorner.Y; y < t.inked.LowerRightCorner.Y; y++)
        for (int x = title_glyphs[0].m_position.X; x < title_glyphs[1].m_position.X; x++)
        {
            const unsigned char* p = pic.at(x, y);
            white += p[0] > 230 && p[1] > 230 && p[2] > 230;
        }
    EXPECT_GT(white, 50);

    hebrew->drop();
    title->drop();
    digits->drop();
    normal->drop();
}
