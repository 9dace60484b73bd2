// Checks the shipped fonts: the generator rebuilds them byte for byte, each loads without a
// message with all its textures, and the normal font has every character the shipped catalogs use.
#include "guiengine/scalable_font.hpp"

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using irr::gui::ScalableFont;

TEST(FontDataTest, GeneratorRebuildsTheShippedFonts)
{
    TestEnv::TempDir out;
    const std::string data = TestEnv::repositoryDataDir();
    // Debian's Python, which has the FreeType binding that install-deps.sh installs.
    const std::string command = "/usr/bin/python3 '" + data + "/../tools/make-fonts.py' '" + out.str() + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(out.path()))
    {
        const std::string name = entry.path().filename().string();
        const std::string shipped = TestEnv::readFile(data + "/fonts/" + name);
        EXPECT_FALSE(shipped.empty()) << name << " is not shipped";
        EXPECT_TRUE(shipped == TestEnv::readFile(entry.path()))
            << name << " differs from the generator's output";
        files++;
    }
    EXPECT_GT(files, 0);
    // Nothing is shipped that the generator no longer makes.
    for (const auto& entry : fs::directory_iterator(data + "/fonts"))
        EXPECT_TRUE(fs::exists(out.path() / entry.path().filename())) << entry.path() << " is not generated";
}

namespace
{
class ShippedFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnv::startFileManager();
        file_manager->reInit();
    }
    void TearDown() override { TestEnv::stopFileManager(); }

    /** Loads a shipped font and all its textures; fails the test on any message. */
    ScalableFont* load(const std::string& name)
    {
        testing::internal::CaptureStderr();
        ScalableFont* font = new ScalableFont(irr_driver->getGUI(), file_manager->getFontFile(name));
        for (const auto& [index, info] : font->getTextureFiles())
            font->lazyLoadTexture(index);
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << name;
        EXPECT_FALSE(font->getAreas().empty()) << name;
        irr::gui::IGUISpriteBank* bank = font->getSpriteBank();
        // Every glyph lies inside its texture (the window-less driver's textures have no size: the
        // images are read).
        std::map<irr::u32, irr::core::dimension2du> sizes;
        for (const auto& [index, info] : font->getTextureFiles())
        {
            irr::video::IImage* image = irr_driver->getVideoDriver()->createImageFromFile(info.m_file_name);
            EXPECT_NE(nullptr, image) << info.m_file_name.c_str();
            if (image)
            {
                sizes[(irr::u32)index] = image->getDimension();
                image->drop();
            }
            EXPECT_NE(nullptr, bank->getTexture((irr::u32)index)) << info.m_file_name.c_str();
        }
        for (irr::u32 i = 0; i < bank->getSprites().size(); i++)
        {
            const irr::gui::SGUISprite& sprite = bank->getSprites()[i];
            const irr::core::dimension2du texture = sizes[sprite.Frames[0].textureNumber];
            const irr::core::rect<irr::s32>& r = bank->getPositions()[sprite.Frames[0].rectNumber];
            EXPECT_TRUE(r.UpperLeftCorner.X >= 0 && r.UpperLeftCorner.Y >= 0 && r.isValid() &&
                        r.LowerRightCorner.X <= (irr::s32)texture.Width &&
                        r.LowerRightCorner.Y <= (irr::s32)texture.Height)
                << name << ": glyph " << i << " lies outside its texture";
        }
        return font;
    }

    static bool has(const ScalableFont& font, wchar_t c)
    {
        return c == L' ' ||
               font.getAreaIDFromCharacter(c, nullptr) != font.getAreaIDFromCharacter(L' ', nullptr);
    }

    TestEnv::GameDirs m_dirs{fs::path(TestEnv::repositoryDataDir()).parent_path().string()};
    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
};

/** The digits advance alike, so that numbers do not move as they change. */
void expectEvenDigits(const ScalableFont& font)
{
    const irr::u32 zero = font.getDimension(L"0").Width;
    for (const wchar_t* digit : {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"})
        EXPECT_EQ(zero, font.getDimension(digit).Width) << (char)digit[0];
}
} // namespace

TEST_F(ShippedFontTest, NormalFontCoversItsScriptsAndEveryShippedCatalog)
{
    ScalableFont* font = load("QvrFont.xml");
    struct Range
    {
        const char* name;
        wchar_t first, last;
    };
    const Range ranges[] = {{"Basic Latin", 0x20, 0x7E},        {"Latin-1", 0xA0, 0xFF},
                            {"Latin Extended-A", 0x100, 0x17F}, {"Greek capitals", 0x391, 0x3A1},
                            {"Greek capitals", 0x3A3, 0x3A9},   {"Greek small", 0x3B1, 0x3C9},
                            {"Cyrillic", 0x400, 0x45F},         {"Hebrew", 0x5D0, 0x5EA}};
    for (const Range& range : ranges)
        for (wchar_t c = range.first; c <= range.last; c++)
            EXPECT_TRUE(has(*font, c)) << range.name << " U+" << std::hex << (unsigned)c;

    int catalogs = 0;
    for (const auto& entry : fs::directory_iterator(TestEnv::repositoryDataDir() + "/po"))
    {
        if (entry.path().extension() != ".po")
            continue;
        const irr::core::stringw text = Translations::utf8ToWide(TestEnv::readFile(entry.path()));
        for (irr::u32 i = 0; i < text.size(); i++)
        {
            if (text[i] >= 0x20)
            {
                EXPECT_TRUE(has(*font, text[i]))
                    << entry.path().filename() << " U+" << std::hex << (unsigned)text[i];
            }
        }
        catalogs++;
    }
    EXPECT_GE(catalogs, 3);
    expectEvenDigits(*font);
    // The line height the game's layout is made for.
    EXPECT_EQ(36, font->getMaxHeight());
    font->drop();
}

TEST_F(ShippedFontTest, DigitAndTitleFontsHaveTheirCharacters)
{
    ScalableFont* digits = load("BigDigitFont.xml");
    for (const wchar_t* c = L"0123456789:/.,+-x%"; *c; c++)
        EXPECT_TRUE(has(*digits, *c)) << (char)*c;
    expectEvenDigits(*digits);

    ScalableFont* title = load("title_font.xml");
    for (const wchar_t* c = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.:-"; *c; c++)
        EXPECT_TRUE(has(*title, *c)) << (char)*c;
    // Titles in lower case or with accents are drawn in the title font alone, not with letters
    // borrowed from the normal font.
    for (const wchar_t* c = L"ÄÖÜÉÈÀÇabcdefghijklmnopqrstuvwxyzäöüéèàçßñøłœšž"; *c; c++)
        EXPECT_TRUE(has(*title, *c)) << "U+" << std::hex << (unsigned)*c;
    // Hebrew titles too: every letter, the final forms included (U+05D0 to U+05EA).
    for (wchar_t c = 0x5D0; c <= 0x5EA; c++)
        EXPECT_TRUE(has(*title, c)) << "U+" << std::hex << (unsigned)c;

    // The game borrows the title font's missing characters from the normal font at four times its
    // size: both must then stand about as tall.
    ScalableFont* normal = load("QvrFont.xml");
    EXPECT_NEAR(4.0, double(title->getMaxHeight()) / normal->getMaxHeight(), 0.3);
    // The game draws titles with a kerning width of -18: the title glyphs make up for it, so that
    // each letter still advances at least its own width (twice its rectangle: texture scale 2).
    title->setKerningWidth(-18);
    for (const wchar_t* c = L"IWM0"; *c; c++)
    {
        const ScalableFont::SFontArea& area = title->getAreas()[title->getAreaIDFromCharacter(*c, nullptr)];
        EXPECT_GE((irr::s32)title->getDimension(std::wstring(1, *c).c_str()).Width, 2 * area.width)
            << (char)*c;
    }
    title->drop();
    normal->drop();
    digits->drop();
}
