// Tests of the scalable font on the window-less device: glyph areas read from a small fixture font,
// measuring and layout, fallback glyphs, hollow copies, and font files the font refuses.
#include "guiengine/scalable_font.hpp"

#include "graphics/graphics_test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using irr::gui::ScalableFont;
namespace fs = std::filesystem;

namespace
{
struct DropFont
{
    void operator()(ScalableFont* font) const
    {
        if (font)
            font->drop();
    }
};
using FontPtr = std::unique_ptr<ScalableFont, DropFont>;

class ScalableFontTest : public GraphicsTest::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        fs::create_directories(fontDir());
        for (const char* name : {"fixture_font.xml", "fixture_font_more.xml"})
            fs::copy_file(TestEnv::fixturesDir() + "/fonts/" + name, fontDir() + name);
    }

    std::string fontDir() const { return dataDir() + "fonts/"; }

    /** Loads a font of the fonts folder; what it wrote to standard error goes to `m_messages`. */
    FontPtr load(const std::string& name)
    {
        testing::internal::CaptureStderr();
        FontPtr font(new ScalableFont(irr_driver->getGUI(), file_manager->getFontFile(name)));
        m_messages = testing::internal::GetCapturedStderr();
        return font;
    }

    std::string m_messages;
};

/** Width and height of a measured text. */
std::pair<irr::u32, irr::u32> size(const ScalableFont& font, const wchar_t* text)
{
    const irr::core::dimension2du d = font.getDimension(text);
    return {d.Width, d.Height};
}
} // namespace

TEST_F(ScalableFontTest, GlyphAreasAndTexturesComeFromTheFileAndItsIncludes)
{
    FontPtr font = load("fixture_font.xml");
    EXPECT_EQ("", m_messages);

    struct Expected
    {
        wchar_t c;
        int underhang, overhang, width;
        irr::core::rect<irr::s32> rectangle;
        irr::u32 texture;
    };
    // File order; "B" and the blank are trimmed (2 at the top, 3 at the bottom), "A" stands
    // before the trims and the included file's glyphs start again without them.
    const std::vector<Expected> expected = {
        {L'A', 1, 2, 10, {0, 0, 10, 20}, 0}, {L'B', 0, 0, 20, {10, 22, 30, 37}, 0},
        {L'T', 0, 0, 8, {0, 0, 8, 50}, 1},   {L'W', 0, -1, 10, {0, 0, 10, 20}, 2},
        {L'1', 0, 0, 4, {0, 0, 4, 20}, 0},   {L'8', 0, 0, 9, {0, 0, 9, 20}, 0},
        {L' ', 0, 0, 8, {40, 2, 48, 17}, 0},
    };
    ASSERT_EQ(expected.size(), font->getAreas().size());
    irr::gui::IGUISpriteBank* bank = font->getSpriteBank();
    ASSERT_NE(nullptr, bank);
    ASSERT_EQ(expected.size(), bank->getSprites().size());
    for (size_t i = 0; i < expected.size(); i++)
    {
        SCOPED_TRACE(std::string(1, (char)expected[i].c));
        const ScalableFont::SFontArea& area = font->getAreas()[i];
        EXPECT_EQ(expected[i].underhang, area.underhang);
        EXPECT_EQ(expected[i].overhang, area.overhang);
        EXPECT_EQ(expected[i].width, area.width);
        EXPECT_EQ((int)i, area.spriteno);
        EXPECT_EQ((int)i, font->getAreaIDFromCharacter(expected[i].c, nullptr));
        EXPECT_EQ(i, font->getSpriteNoFromChar(&expected[i].c));
        const irr::gui::SGUISprite& sprite = bank->getSprites()[i];
        ASSERT_EQ(1u, sprite.Frames.size());
        EXPECT_EQ(expected[i].texture, sprite.Frames[0].textureNumber);
        EXPECT_EQ(expected[i].rectangle, bank->getPositions()[sprite.Frames[0].rectNumber]);
    }

    // Texture 0 is declared twice: the second file name wins and the bank has one slot for it.
    const auto& textures = font->getTextureFiles();
    ASSERT_EQ(3u, textures.size());
    EXPECT_EQ(file_manager->getFontFile("second.png"), textures.at(0).m_file_name.c_str());
    EXPECT_TRUE(textures.at(0).m_has_alpha);
    EXPECT_FLOAT_EQ(2.0f, textures.at(1).m_scale);
    EXPECT_TRUE(textures.at(1).m_exclude_from_max_height);
    EXPECT_FALSE(textures.at(1).m_has_alpha);
    EXPECT_FLOAT_EQ(1.5f, textures.at(2).m_scale);
    EXPECT_EQ(3u, bank->getTextureCount());
    // No texture is loaded before a glyph of it is drawn.
    for (irr::u32 i = 0; i < bank->getTextureCount(); i++)
        EXPECT_EQ(nullptr, bank->getTexture(i));

    // The line height: "W" is 20 high at texture scale 1.5; the taller "T" is excluded.
    EXPECT_EQ(30, font->getMaxHeight());
    // Characters the font lacks are drawn with the blank.
    EXPECT_EQ(6, font->getAreaIDFromCharacter(L'Z', nullptr));
}

TEST_F(ScalableFontTest, MeasuresLinesTabsAndScales)
{
    FontPtr font = load("fixture_font.xml");
    // Advances: "A" 1 + 10 + 2 = 13, "B" 20, blank 8, "W" (10 - 1) x 1.5 = 13, "T" 8 x 2 = 16.
    struct Case
    {
        const wchar_t* text;
        irr::u32 width, height;
    };
    const Case cases[] = {
        {L"", 0, 30},         {L"A", 13, 30}, {L"AB", 33, 30},
        {L"W", 13, 30},       {L"T", 16, 30}, {L"A\nBC", 28, 60}, // "C" is drawn with the blank
        {L"BC\r\nA", 28, 60},                                     // one break
        {L"BC\rA\n", 28, 90}, // a lone carriage return breaks too, and so does the last line feed
        {L"A\tB", 41, 30},    // measuring counts the tab as the blank
        {L"\n\n", 0, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(std::make_pair(c.width, c.height), size(*font, c.text));
    }

    // The font's scale applies to every advance and to the line height, the kerning width to
    // every glyph; the kerning height plays no part.
    font->setScale(0.5f);
    font->setKerningWidth(2);
    font->setKerningHeight(-5);
    // "A": 1 + (10 + 2 + 2) x 0.5 = 8; "B": (20 + 2) x 0.5 = 11; line (30 x 0.5) = 15.
    EXPECT_EQ(std::make_pair(19u, 15u), size(*font, L"AB"));
    EXPECT_EQ(-5, font->getKerningHeight());
    // Kerning between two letters of this font: kerning width + this overhang + previous underhang.
    EXPECT_EQ(2, font->getKerningWidth());
    EXPECT_EQ(2 + 2 + 1, font->getKerningWidth(L"A", L"A"));
    EXPECT_EQ(2 + 0 + 1, font->getKerningWidth(L"B", L"A"));
}

TEST_F(ScalableFontTest, CharacterFromPosition)
{
    FontPtr font = load("fixture_font.xml");
    // Each "B" counts 20 + overhang 0 + underhang 0 + kerning 0.
    EXPECT_EQ(0, font->getCharacterFromPos(L"BBB", 0));
    EXPECT_EQ(0, font->getCharacterFromPos(L"BBB", 20));
    EXPECT_EQ(1, font->getCharacterFromPos(L"BBB", 21));
    EXPECT_EQ(2, font->getCharacterFromPos(L"BBB", 60));
    EXPECT_EQ(-1, font->getCharacterFromPos(L"BBB", 61));
    EXPECT_EQ(-1, font->getCharacterFromPos(L"", 0));
    // "A" counts its overhang twice: (10 + 2) + 2 + 1 = 15.
    EXPECT_EQ(0, font->getCharacterFromPos(L"AB", 15));
    EXPECT_EQ(1, font->getCharacterFromPos(L"AB", 16));
}

TEST_F(ScalableFontTest, MonoSpaceDigitsShareTheWidestDigitsWidth)
{
    FontPtr font = load("fixture_font.xml");
    EXPECT_NE(size(*font, L"1").first, size(*font, L"8").first);
    font->setMonospaceDigits(true);
    // The widest digit is "8" (9); digits the font lacks count with the blank (8).
    EXPECT_EQ(9u, size(*font, L"1").first);
    EXPECT_EQ(9u, size(*font, L"8").first);
    EXPECT_EQ(9u, size(*font, L" ").first);
    EXPECT_EQ(27u, size(*font, L"1 8").first);
    // A digit keeps its own glyph.
    bool fallback = true;
    EXPECT_EQ(4, font->getAreaFromCharacter(L'1', &fallback).spriteno);
    EXPECT_FALSE(fallback);
    EXPECT_EQ(0, font->getAreaFromCharacter(L'1', nullptr).underhang);
    // Letters are not touched.
    EXPECT_EQ(13u, size(*font, L"A").first);
}

TEST_F(ScalableFontTest, FallbackGlyphsUseTheFallbackScaleAndKerning)
{
    // A font of its own file with only a blank and "B", borrowing from the fixture font.
    write("data/data/fonts/user.xml", "<font><Texture index=\"0\" filename=\"u.png\"/>"
                                      "<c c=\" \" r=\"0,0,5,10\"/><c c=\"B\" r=\"0,0,7,10\"/></font>");
    FontPtr base = load("fixture_font.xml");
    FontPtr user = load("user.xml");
    ASSERT_EQ("", m_messages);
    base->setScale(3.0f); // the fallback font's own scale and kerning are not used
    base->setKerningWidth(100);
    user->setFallbackFont(base.get(), 4.0f, 15);
    user->setScale(0.5f);

    bool fallback = false;
    EXPECT_EQ(3, user->getAreaIDFromCharacter(L'W', &fallback));
    EXPECT_TRUE(fallback);
    EXPECT_EQ(1, user->getAreaIDFromCharacter(L'B', &fallback));
    EXPECT_FALSE(fallback);
    // Without a flag to say so, the fallback font is not consulted: the own blank draws it.
    EXPECT_EQ(0, user->getAreaIDFromCharacter(L'W', nullptr));
    // A character neither font has: the fallback font's blank.
    EXPECT_EQ(6, user->getAreaIDFromCharacter(L'Q', &fallback));
    EXPECT_TRUE(fallback);

    // "W": ((10 - 1) x 4 + 15) x 0.5 x its texture's 1.5 = 38.25; own "B": 7 x 0.5 = 3.5.
    EXPECT_EQ(38u, size(*user, L"W").first);
    EXPECT_EQ(41u, size(*user, L"WB").first);
    // The line height stays the font's own (10 x 0.5).
    EXPECT_EQ(5u, size(*user, L"W").second);

    // Each glyph is drawn from the font that supplies its character, across breaks and tabs.
    const auto glyphs =
        user->layoutText(L"BW\n\tWB", irr::core::rect<irr::s32>(0, 0, 100, 100), false, false);
    ASSERT_EQ(4u, glyphs.size());
    EXPECT_FALSE(glyphs[0].m_fallback);
    EXPECT_TRUE(glyphs[1].m_fallback);
    EXPECT_EQ(3, glyphs[1].m_spriteno);
    EXPECT_TRUE(glyphs[2].m_fallback);
    EXPECT_EQ(irr::core::position2di(50, 5), glyphs[2].m_position);
    EXPECT_FALSE(glyphs[3].m_fallback);
    EXPECT_EQ(irr::core::position2di(88, 5), glyphs[3].m_position);
}

TEST_F(ScalableFontTest, HollowCopySharesTheGlyphsAtItsOwnScale)
{
    FontPtr font = load("fixture_font.xml");
    irr::gui::IGUISpriteBank* bank = font->getSpriteBank();
    const irr::s32 references = bank->getReferenceCount();
    {
        FontPtr copy(font->getHollowCopy());
        EXPECT_TRUE(copy->isHollowCopy());
        EXPECT_EQ(bank, copy->getSpriteBank());
        EXPECT_EQ(references, bank->getReferenceCount());
        EXPECT_EQ(1, copy->getReferenceCount());
        copy->setScale(1.4f);
        // "B" 20 x 1.4 = 28, line 30 x 1.4 = 42; the source keeps its scale.
        EXPECT_EQ(std::make_pair(28u, 42u), size(*copy, L"B"));
        EXPECT_EQ(std::make_pair(20u, 30u), size(*font, L"B"));
        EXPECT_EQ(font->getAreas().size(), copy->getAreas().size());
    }
    // Dropping the copy leaves the shared bank alone.
    EXPECT_EQ(references, bank->getReferenceCount());
    EXPECT_EQ(7u, bank->getSprites().size());
}

TEST_F(ScalableFontTest, LayoutPlacesLinesTabsAndCentredText)
{
    FontPtr font = load("fixture_font.xml");
    const irr::core::rect<irr::s32> box(100, 10, 500, 110);
    // The tab stop is at half the rectangle's width.
    auto glyphs = font->layoutText(L"A\tB", box, false, false);
    ASSERT_EQ(2u, glyphs.size());
    EXPECT_EQ(irr::core::position2di(101, 10), glyphs[0].m_position);
    EXPECT_EQ(irr::core::position2di(300, 10), glyphs[1].m_position);
    font->setTabStop(0.25f);
    EXPECT_EQ(200, font->layoutText(L"A\tB", box, false, false)[1].m_position.X);

    // Centred: every line starts at the offset of the widest line (28 of 400 wide, 60 of 100 high).
    glyphs = font->layoutText(L"A\nBC", box, true, true);
    ASSERT_EQ(3u, glyphs.size());
    EXPECT_EQ(irr::core::position2di(100 + 186 + 1, 10 + 20), glyphs[0].m_position);
    EXPECT_EQ(irr::core::position2di(100 + 186, 10 + 20 + 30), glyphs[1].m_position);
    // The blank draws nothing but takes its place.
    glyphs = font->layoutText(L"B B", box, false, false);
    ASSERT_EQ(3u, glyphs.size());
    EXPECT_EQ(-1, glyphs[1].m_spriteno);
    EXPECT_EQ(128, glyphs[2].m_position.X);
    font->setInvisibleCharacters(nullptr);
    EXPECT_EQ(6, font->layoutText(L"B B", box, false, false)[1].m_spriteno);
}

TEST_F(ScalableFontTest, RightToLeftTextEndsAtTheRightEdgeOfItsFirstLine)
{
    TestEnv::ScopedEnv language("LANGUAGE", std::string("he"));
    auto files = std::make_unique<TinyGettextTest::StdFileSystem>();
    Translations hebrew(TestEnv::fixturesDir() + "/translation/catalogs", std::move(files));
    ASSERT_TRUE(hebrew.isRTLLanguage());
    FontPtr font = load("fixture_font.xml");
    translations = &hebrew;
    font->updateRTL();
    translations = nullptr;

    const irr::core::rect<irr::s32> box(100, 10, 500, 110);
    auto glyphs = font->layoutText(L"BB\nB", box, false, false);
    ASSERT_EQ(3u, glyphs.size());
    EXPECT_EQ(500 - 40, glyphs[0].m_position.X);
    EXPECT_EQ(100, glyphs[2].m_position.X); // later lines start at the left
    // With a tab, the part before it ends at the tab stop: 300 - ("XX" (2 x 8) + "B" (20)).
    glyphs = font->layoutText(L"BB\tA", box, false, false);
    ASSERT_EQ(3u, glyphs.size());
    EXPECT_EQ(300 - 36, glyphs[0].m_position.X);
    // The flag of the seven-argument draw switches it off for that call only.
    font->draw(L"BB", box, irr::video::SColor(255, 255, 255, 255), false, false, nullptr, true);
    EXPECT_EQ(500 - 40, font->layoutText(L"BB", box, false, false)[0].m_position.X);
    font->updateRTL(); // no translation service: left to right
    EXPECT_EQ(100, font->layoutText(L"BB", box, false, false)[0].m_position.X);
}

TEST_F(ScalableFontTest, GlyphRectanglesAreReadUpToTheFirstFault)
{
    struct Case
    {
        const wchar_t* text;
        irr::core::rect<irr::s32> rectangle;
        bool too_large;
    };
    const Case cases[] = {
        {L"10,20,30,40", {10, 20, 30, 40}, false},
        {L"10 20, ,30 ,40", {10, 20, 30, 40}, false},
        {L"10,20,30,40,50 and more", {10, 20, 30, 40}, false},
        {L"10;20,30,40", {10, 0, 0, 0}, false},
        {L"10,20", {10, 20, 0, 0}, false},
        {L"-1,2,3,4", {0, 0, 0, 0}, false},
        {L"", {0, 0, 0, 0}, false},
        {nullptr, {0, 0, 0, 0}, false},
        {L"1,2,99999999999999999999,4", {1, 2, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? testing::PrintToString(std::wstring(c.text)) : "null");
        bool too_large = false;
        EXPECT_EQ(c.rectangle, ScalableFont::parseRectangle(c.text, &too_large));
        EXPECT_EQ(c.too_large, too_large);
    }

    // With trims 2 and 3, "10;20,30,40" becomes (10, 2, 0, -3): width -10.
    write("data/data/fonts/cut.xml", "<font><Texture index=\"0\" filename=\"a.png\"/>"
                                     "<font trim_top=\"2\" trim_bottom=\"3\"/>"
                                     "<c c=\" \" r=\"0,0,5,10\"/><c c=\"A\" r=\"10;20,30,40\"/></font>");
    FontPtr font = load("cut.xml");
    ASSERT_EQ(2u, font->getAreas().size());
    EXPECT_EQ(-10, font->getAreas()[1].width);
    EXPECT_EQ(irr::core::rect<irr::s32>(10, 2, 0, -3), font->getSpriteBank()->getPositions()[1]);
    // A text cannot measure narrower than nothing.
    EXPECT_EQ(0u, size(*font, L"AAA").first);
}

TEST_F(ScalableFontTest, FaultyFontFilesGiveAnEmptyFontWithAMessage)
{
    const std::string texture = "<Texture index=\"0\" filename=\"a.png\"/>";
    const std::string blank = "<c c=\" \" r=\"0,0,5,10\"/>";
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> files; // the first is loaded; a missing one is not written
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing", {{"missing@.xml", "\x01"}}, "Cannot read the font file"},
        {"empty", {{"empty@.xml", ""}}, "names no glyph"},
        {"no glyph", {{"f@.xml", "<font>" + texture + "</font>"}}, "names no glyph"},
        {"truncated",
         {{"f@.xml", "<font>" + texture + "<c c=\"A\" r=\"0,0,5,10\"/><c"}},
         "does not map the blank"},
        {"not xml", {{"f@.xml", "\x89PNG\r\n\x1a\n binary"}}, "names no glyph"},
        {"unmapped blank",
         {{"f@.xml", "<font>" + texture + "<c c=\"A\" r=\"0,0,5,10\"/></font>"}},
         "does not map the blank"},
        {"duplicate character",
         {{"f@.xml", "<font>" + texture + blank + "<c c=\"A\"/><c c=\"A\" r=\"0,0,5,10\"/></font>"}},
         "U+0041 is defined twice"},
        {"texture gap",
         {{"f@.xml", "<font>" + texture + "<Texture index=\"2\" filename=\"b.png\"/>" + blank + "</font>"}},
         "1 is not declared"},
        {"glyph of an undeclared texture",
         {{"f@.xml", "<font>" + texture + blank + "<c c=\"A\" i=\"3\"/></font>"}},
         "names texture 3"},
        {"huge texture number",
         {{"f@.xml", "<font><Texture index=\"2000000000\"/>" + blank + "</font>"}},
         "texture number is not between 0 and 63"},
        {"overflowing texture number",
         {{"f@.xml", "<font><Texture index=\"99999999999999999999\"/>" + blank + "</font>"}},
         "texture number is not between 0 and 63"},
        {"negative texture number",
         {{"f@.xml", "<font><Texture index=\"-1\"/>" + blank + "</font>"}},
         "texture number is not between 0 and 63"},
        {"huge glyph texture number",
         {{"f@.xml", "<font>" + texture + "<c c=\" \" i=\"4000000000\"/></font>"}},
         "value out of range"},
        {"huge rectangle",
         {{"f@.xml", "<font>" + texture + "<c c=\" \" r=\"0,0,2147483648,10\"/></font>"}},
         "value out of range"},
        {"huge bearing",
         {{"f@.xml", "<font>" + texture + "<c c=\" \" u=\"-99999999\"/></font>"}},
         "value out of range"},
        {"huge trim",
         {{"f@.xml", "<font>" + texture + "<font trim_top=\"70000\"/>" + blank + "</font>"}},
         "trim is larger"},
        {"texture scale not a number",
         {{"f@.xml", "<font><Texture index=\"0\" scale=\"big\"/>" + blank + "</font>"}},
         "scale of texture 0"},
        {"huge texture scale",
         {{"f@.xml", "<font><Texture index=\"0\" scale=\"1e30\"/>" + blank + "</font>"}},
         "scale of texture 0"},
        {"includes itself",
         {{"f@.xml", "<font>" + texture + blank + "<include file=\"f@.xml\"/></font>"}},
         "includes itself"},
        {"include cycle",
         {{"f@.xml", "<font>" + texture + blank + "<include file=\"g@.xml\"/></font>"},
          {"g@.xml", "<font><include file=\"./h/../f@.xml\"/></font>"}},
         "includes itself"},
    };
    // Each case gets its own file names ("@" becomes its number): the environment keeps one
    // sprite bank per font file for good.
    auto named = [](std::string text, size_t number)
    {
        for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, std::to_string(number));
        return text;
    };
    for (size_t i = 0; i < cases.size(); i++)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string loaded = named(c.files.begin()->first, i);
        for (const auto& [name, content] : c.files)
            if (content != "\x01")
                write("data/data/fonts/" + named(name, i), named(content, i));
        FontPtr font = load(loaded);
        EXPECT_NE(std::string::npos, m_messages.find(c.message)) << m_messages;
        EXPECT_NE(std::string::npos, m_messages.find("[ScalableFont] Loading font failed")) << m_messages;
        EXPECT_TRUE(font->getAreas().empty());
        EXPECT_EQ(0, font->getMaxHeight());
        EXPECT_EQ(std::make_pair(0u, 0u), size(*font, L"A b\n8"));
        font->setMonospaceDigits(true);
        EXPECT_EQ(std::make_pair(0u, 0u), size(*font, L"A b\n8"));
        EXPECT_EQ(-1, font->getCharacterFromPos(L"A", 1));
        for (const auto& glyph : font->layoutText(L"AB", irr::core::rect<irr::s32>(0, 0, 99, 99), true, true))
            EXPECT_EQ(-1, glyph.m_spriteno);
        font->draw(L"A b", irr::core::rect<irr::s32>(0, 0, 99, 99), irr::video::SColor(255, 255, 255, 255));
        for (const auto& [name, content] : c.files)
            fs::remove(fontDir() + named(name, i));
    }
}

TEST_F(ScalableFontTest, ASecondFontOfTheSameFileHasNoSpriteBank)
{
    FontPtr first = load("fixture_font.xml");
    FontPtr second = load("fixture_font.xml");
    EXPECT_NE(std::string::npos, m_messages.find("[ScalableFont::load] SpriteBank is NULL!!"));
    EXPECT_NE(std::string::npos, m_messages.find("[ScalableFont] Loading font failed"));
    EXPECT_EQ(nullptr, second->getSpriteBank());
    EXPECT_EQ(std::make_pair(0u, 0u), size(*second, L"AB"));
    EXPECT_EQ(7u, first->getAreas().size());
}

TEST_F(ScalableFontTest, AMissingIncludeIsSkippedAndAGlyphWithoutCharacterIsLeftOut)
{
    write("data/data/fonts/f.xml",
          "<font><Texture index=\"0\" filename=\"a.png\"/><include file=\"gone.xml\"/>"
          "<include/><c r=\"0,0,1,1\"/><c c=\"\"/><c c=\" \" r=\"0,0,5,10\"/></font>");
    FontPtr font = load("f.xml");
    EXPECT_EQ(std::string::npos, m_messages.find("Loading font failed")) << m_messages;
    EXPECT_NE(std::string::npos, m_messages.find("a glyph without its character is skipped")) << m_messages;
    EXPECT_EQ(1u, font->getAreas().size());
    EXPECT_EQ(std::make_pair(5u, 10u), size(*font, L" "));
}

TEST_F(ScalableFontTest, ATextureThatCannotBeLoadedIsReportedOnce)
{
    FontPtr font = load("fixture_font.xml");
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; frame++)
        font->draw(L"ABAB", irr::core::rect<irr::s32>(0, 0, 200, 50), irr::video::SColor(255, 255, 255, 255));
    const std::string messages = testing::internal::GetCapturedStderr();
    auto count = [&messages](const std::string& part)
    {
        size_t n = 0;
        for (size_t at = messages.find(part); at != std::string::npos; at = messages.find(part, at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(1u, count("!!!!! Unable to load all textures in the font")) << messages;
    EXPECT_EQ(1u, count("WARNING: character not found in current font")) << messages;
    EXPECT_EQ(nullptr, font->getSpriteBank()->getTexture(0));
}
