// The race display of one to four players in every shipped language at three window sizes, drawn
// with the game's fonts while the music description shows: every text inside its view (the
// window for the music description), over no other text and no other drawn part (dials, nitro
// gauges, speed bars, mini-map, note icon) but a speed number over its own speedometer; the note
// icon beside the texts over no dial and no text; the speed number in the font its rectangle
// calls for at that rectangle's corner; the minimal display's music description centred at the
// bottom. Text sizes are measured with the fonts.
#include "states_screens/race_gui.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "config/qvr_config.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "states_screens/race_gui_test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace
{
/** A kart of the race driving at 28.8 m/s: its speed number reads "288". */
class SpeedKart : public RaceDoubles::PlaceKart
{
public:
    using PlaceKart::PlaceKart;
    float getSpeed() const override { return 28.8f; }
};

/** The bare race with karts that drive. */
class DrivingRace : public RaceDoubles::BareRace
{
public:
    RaceDoubles::PlaceKart* newKart(unsigned int i) override
    {
        return new SpeedKart(i, race_manager->getKartIdent(i), (int)i + 1);
    }
};

/** The rows of a line of the font that its digits cover, as shares of the line's height from its
 *  top: the opaque rows of the glyphs "0" to "9" in the font's picture. The font's glyph cells
 *  are as tall as its line, so a number's ink covers these shares of the box it is drawn in; the
 *  rest of the line (the room of capitals above and of descenders below) stays clear. */
std::pair<float, float> digitRows(video::IVideoDriver* driver, const gui::ScalableFont* font)
{
    gui::IGUISpriteBank* bank = font->getSpriteBank();
    float top = 1.0f, bottom = 0.0f;
    for (wchar_t c = L'0'; c <= L'9'; c++)
    {
        const wchar_t glyph[2] = {c, 0};
        const u32 sprite = font->getSpriteNoFromChar(glyph);
        if (!bank || sprite >= bank->getSprites().size() || bank->getSprites()[sprite].Frames.empty())
            return {0.0f, 1.0f};
        const gui::SGUISpriteFrame& frame = bank->getSprites()[sprite].Frames[0];
        const core::recti cell = bank->getPositions()[frame.rectNumber];
        const auto file = font->getTextureFiles().find((s32)frame.textureNumber);
        video::IImage* image = file == font->getTextureFiles().end()
                                   ? nullptr
                                   : driver->createImageFromFile(file->second.m_file_name);
        if (!image)
            return {0.0f, 1.0f};
        for (int y = cell.UpperLeftCorner.Y; y < cell.LowerRightCorner.Y; y++)
            for (int x = cell.UpperLeftCorner.X; x < cell.LowerRightCorner.X; x++)
                if (image->getPixel((u32)x, (u32)y).getAlpha() > 128)
                {
                    top = std::min(top, (float)(y - cell.UpperLeftCorner.Y) / (float)cell.getHeight());
                    bottom =
                        std::max(bottom, (float)(y + 1 - cell.UpperLeftCorner.Y) / (float)cell.getHeight());
                }
        image->drop();
    }
    return {top, bottom};
}

/** Whether `inner` lies wholly in `outer`. */
bool inside(const core::recti& outer, const core::recti& inner)
{
    return inner.UpperLeftCorner.X >= outer.UpperLeftCorner.X &&
           inner.UpperLeftCorner.Y >= outer.UpperLeftCorner.Y &&
           inner.LowerRightCorner.X <= outer.LowerRightCorner.X &&
           inner.LowerRightCorner.Y <= outer.LowerRightCorner.Y;
}

std::string str(const core::recti& r)
{
    return "(" + std::to_string(r.UpperLeftCorner.X) + "," + std::to_string(r.UpperLeftCorner.Y) + ")-(" +
           std::to_string(r.LowerRightCorner.X) + "," + std::to_string(r.LowerRightCorner.Y) + ")";
}

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? (char)c : '?';
    return out;
}

class RaceGUISplitScreenTexts : public HudTest::GameFontsEnv
{
protected:
    void SetUp() override
    {
        HudTest::Env::SetUp();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
    }
    void TearDown() override
    {
        endRace();
        delete qvr_config;
        qvr_config = nullptr;
        HudTest::Env::TearDown();
    }
    /** The game's fonts (the normal, small and large ones recording) and a recording driver for a
     *  w x h window; a race of `players` players and the computer karts of six, every kart
     *  driving, while the music description is fully shown, with the minimal race display on or
     *  off; one frame of it drawn. */
    void drawRace(unsigned int w, unsigned int h, int players, bool minimal = false)
    {
        startGameFonts(w, h, /*large*/ true);
        UserConfigParams::m_minimal_race_gui = minimal;

        UserConfigParams::m_music = true;
        music_manager = new MusicManager();
        // The longest title of the shipped music (each has a composer).
        MusicInformation* music = nullptr;
        for (const auto& entry : music_manager->getAllMusic())
            if (!music || entry.second->getTitle().size() > music->getTitle().size())
                music = entry.second;
        ASSERT_NE(nullptr, music);
        ASSERT_FALSE(music->getComposer().empty());
        music_manager->startMusic(music, false);
        m_title = core::stringw(L"\"") + music->getTitle() + L"\"";
        m_composer = _("by %s", music->getComposer());

        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new DrivingRace(); });
        RaceDoubles::BareRace* world = startRace(6, players);
        RaceGUI* gui = display(world);
        world->setPhase(WorldStatus::PHASE_MUSIC);
        // Half of the description's show time: fully in place.
        m_music_time = (qvr_config->m_music_credit_time - 2.0f) / 2.0f;
        world->setTime(m_music_time);
        for (int p = 0; p < players; p++)
        {
            const unsigned int id = world->getPlayerKart((unsigned int)p)->getWorldKartId();
            world->setKartPosition(id, (unsigned int)p + 2);
            world->kartInfo(id).m_race_lap = 0;
        }
        drawFrame(gui);
    }
    void endRace()
    {
        endWorld();
        delete music_manager;
        music_manager = nullptr;
        UserConfigParams::m_music.revertToDefaults();
        UserConfigParams::m_minimal_race_gui.revertToDefaults();
        stopGameFonts();
    }
    /** Starts the next case afresh. */
    void restart()
    {
        endRace();
        TearDown();
        SetUp();
    }

    /** Whether a line is a speed number. */
    static bool isNumber(const HudTest::Line& t)
    {
        return !t.text.empty() &&
               std::all_of(t.text.begin(), t.text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    }
    /** The part of a line that its letters can cover: for a number the rows of its digits, for
     *  any other text its whole box. */
    core::recti ink(const HudTest::Line& t) const
    {
        if (!isNumber(t))
            return t.box;
        // Every recording font reads the same description and pictures: their digits' rows are
        // read once.
        const auto* font = dynamic_cast<const gui::ScalableFont*>(t.font);
        if (!m_digit_rows && font)
            m_digit_rows = digitRows(irr_driver->getVideoDriver(), font);
        const std::pair<float, float> rows = m_digit_rows.value_or(std::pair<float, float>(0.0f, 1.0f));
        const float h = (float)t.box.getHeight();
        return core::recti(t.box.UpperLeftCorner.X, t.box.UpperLeftCorner.Y + (int)std::floor(rows.first * h),
                           t.box.LowerRightCorner.X,
                           t.box.UpperLeftCorner.Y + (int)std::ceil(rows.second * h));
    }
    /** The note icon's images. */
    std::vector<core::recti> noteIcons() const
    {
        std::vector<core::recti> out;
        for (const auto& image : imagesOf(texture("notes.png")))
            out.push_back(image.dest);
        return out;
    }

    core::stringw m_title, m_composer;
    float m_music_time = 0.0f;
    mutable std::optional<std::pair<float, float>> m_digit_rows;
};

struct Size
{
    unsigned int w, h;
};
const Size SIZES[] = {{1920, 1080}, {1024, 768}, {640, 480}};
std::string name(int players, const char* language, const Size& s)
{
    return std::to_string(players) + " players, " + language + ", " + std::to_string(s.w) + "x" +
           std::to_string(s.h);
}
} // namespace

TEST_F(RaceGUISplitScreenTexts, EveryTextAndTheNoteIconStayInTheirPlaceAndOverNothingElse)
{
    for (const int players : {3, 4})
        for (const char* language : {"en", "de", "fr", "he"})
            for (const Size& s : SIZES)
            {
                SCOPED_TRACE(name(players, language, s));
                HudTest::ScopedLanguage in(language);
                ASSERT_NO_FATAL_FAILURE(drawRace(s.w, s.h, players));
                const video::ITexture* dial = texture("speedback.png");
                const video::ITexture* bar = texture("speedfore.png");
                const video::ITexture* notes = texture("notes.png");
                ASSERT_NE(nullptr, dial);
                ASSERT_NE(nullptr, notes);
                ASSERT_EQ((size_t)players, Camera::m_all_cameras.size());
                const core::recti window(0, 0, (int)s.w, (int)s.h);
                // With three players the timer, the mini-map and the music description stand in the
                // lower right quarter, which no view holds.
                const core::recti empty((int)s.w / 2, (int)s.h / 2, (int)s.w, (int)s.h);

                // What else is drawn: every picture and polygon, and the mini-map, which a race
                // without track leaves out: 100 x 100 at 10 from the lower left corner on a screen 480
                // high, growing with the height; with three players at the right edge of the empty
                // quarter.
                struct Part
                {
                    core::recti rect;
                    const video::ITexture* texture;
                };
                std::vector<Part> parts;
                for (const auto& image : m_driver->m_images)
                    parts.push_back({image.dest, image.texture});
                for (const auto& fan : m_driver->m_fans)
                {
                    core::recti box((s32)fan.vertices[0].Pos.X, (s32)fan.vertices[0].Pos.Y,
                                    (s32)fan.vertices[0].Pos.X, (s32)fan.vertices[0].Pos.Y);
                    for (const video::S3DVertex& v : fan.vertices)
                        box.addInternalPoint((s32)std::floor(v.Pos.X), (s32)std::floor(v.Pos.Y)),
                            box.addInternalPoint((s32)std::ceil(v.Pos.X), (s32)std::ceil(v.Pos.Y));
                    parts.push_back({box, fan.texture});
                }
                const float scale = (float)s.h / 480.0f;
                const int map = (int)(100.0f * scale), margin = (int)(10.0f * scale);
                const int map_left = players == 3 ? (int)s.w - map : margin;
                parts.push_back(
                    {core::recti(map_left, (int)s.h - margin - map, map_left + map, (int)s.h - margin),
                     nullptr});

                std::vector<core::recti> dials;
                for (const Part& p : parts)
                    if (p.texture == dial)
                        dials.push_back(p.rect);
                ASSERT_EQ((size_t)players, dials.size()) << "a dial in each view";

                bool title_seen = false, composer_seen = false;
                int numbers = 0;
                for (size_t i = 0; i < m_lines.size(); i++)
                {
                    const HudTest::Line& t = m_lines[i];
                    const core::recti box = ink(t);
                    SCOPED_TRACE("text \"" + narrow(t.text) + "\" at " + str(t.box) + ", its letters at " +
                                 str(box));
                    const bool music = t.text == m_title.c_str() || t.text == m_composer.c_str();
                    title_seen = title_seen || t.text == m_title.c_str();
                    composer_seen = composer_seen || t.text == m_composer.c_str();
                    // Inside the window; a view's text inside the view that holds its middle.
                    EXPECT_TRUE(inside(window, box)) << "outside the window";
                    const Camera* view = nullptr;
                    for (const Camera* camera : Camera::m_all_cameras)
                        if (camera->getViewport().isPointInside(box.getCenter()))
                            view = camera;
                    if (!view)
                    {
                        EXPECT_TRUE(players == 3 && empty.isRectCollided(box) &&
                                    box.UpperLeftCorner.X >= empty.UpperLeftCorner.X &&
                                    box.UpperLeftCorner.Y >= empty.UpperLeftCorner.Y)
                            << "in no view and not in the empty quarter";
                    }
                    const core::recti vp = view ? view->getViewport() : window;
                    if (!music && view)
                    {
                        EXPECT_TRUE(inside(vp, box)) << "runs out of its view " << str(vp);
                    }

                    // Over no other text.
                    for (size_t j = i + 1; j < m_lines.size(); j++)
                        EXPECT_FALSE(box.isRectCollided(ink(m_lines[j])))
                            << "over \"" << narrow(m_lines[j].text) << "\" at " << str(m_lines[j].box);

                    // A speed number may lie over its own speedometer (the dial, the bar and the gauge
                    // under the dial), over no other part.
                    const core::recti* own_dial = nullptr;
                    if (isNumber(t))
                    {
                        numbers++;
                        for (const core::recti& d : dials)
                            if (inside(vp, d))
                                own_dial = &d;
                        ASSERT_NE(nullptr, own_dial) << "a speed number in a view without a dial";
                    }
                    for (const Part& p : parts)
                    {
                        if (own_dial && vp.isRectCollided(p.rect) &&
                            (p.texture == dial || p.texture == bar || p.rect.isRectCollided(*own_dial)))
                            continue;
                        EXPECT_FALSE(box.isRectCollided(p.rect)) << "over a picture at " << str(p.rect);
                    }
                }
                EXPECT_TRUE(title_seen) << "no music title";
                EXPECT_TRUE(composer_seen) << "no composer";
                EXPECT_EQ(players, numbers) << "a speed number in each view";

                // The note icon beside the music description: in the empty quarter with three players,
                // in the lower right view with four; over no text and no other part (dials, gauges,
                // bars, mini-map).
                const std::vector<core::recti> icons = noteIcons();
                ASSERT_EQ(1u, icons.size()) << "one note icon";
                const core::recti& icon = icons[0];
                SCOPED_TRACE("note icon at " + str(icon));
                const core::recti lower_right =
                    players == 3 ? empty : Camera::m_all_cameras[3]->getViewport();
                EXPECT_TRUE(inside(lower_right, icon)) << "outside " << str(lower_right);
                for (const HudTest::Line& t : m_lines)
                    EXPECT_FALSE(icon.isRectCollided(ink(t)))
                        << "over \"" << narrow(t.text) << "\" at " << str(t.box);
                for (const Part& p : parts)
                    if (p.texture != notes)
                        EXPECT_FALSE(icon.isRectCollided(p.rect)) << "over a picture at " << str(p.rect);
                restart();
            }
}

// The speed number in one to four views: in the font its rectangle's width calls for at that
// font's own size, at the rectangle's upper-left corner (moved left only as far as it would run
// past its view's right edge), its digits inside its view.
TEST_F(RaceGUISplitScreenTexts, TheSpeedNumberTakesTheFontOfItsRectanglesWidthAtItsCorner)
{
    for (const int players : {1, 2, 3, 4})
        for (const Size& s : SIZES)
        {
            SCOPED_TRACE(name(players, "en", s));
            HudTest::ScopedLanguage in("en");
            ASSERT_NO_FATAL_FAILURE(drawRace(s.w, s.h, players));
            std::vector<const HudTest::Line*> numbers;
            for (const HudTest::Line& t : m_lines)
                if (isNumber(t))
                    numbers.push_back(&t);
            ASSERT_EQ((size_t)players, numbers.size()) << "a speed number in each view";
            for (size_t v = 0; v < numbers.size(); v++)
            {
                const HudTest::Line& number = *numbers[v];
                const core::recti& vp = Camera::m_all_cameras[v]->getViewport();
                SCOPED_TRACE("view " + str(vp) + ", number at " + str(number.box));
                EXPECT_TRUE(number.text == std::wstring(L"288"));
                const core::vector2df scaling =
                    Camera::m_all_cameras[v]->getScaling() * ((float)vp.getWidth() / 800.0f);
                const int W = (int)(128.0f * std::min(scaling.X, scaling.Y));
                const float X = (float)(vp.LowerRightCorner.X - W) - 24.0f * scaling.X;
                const float Y = (float)vp.LowerRightCorner.Y - 10.0f * scaling.Y;
                core::recti rect((int)(X + 0.5f * W), (int)(Y - 0.62f * W), (int)(X + 0.8f * W),
                                 (int)(Y - 0.5f * W));
                const int width = rect.getWidth();
                const gui::ScalableFont* font = width > 55   ? m_large_font
                                                : width > 40 ? m_normal
                                                             : m_small_font;
                EXPECT_EQ(font, number.font) << "a rectangle " << width << " wide";
                EXPECT_FLOAT_EQ(font->getScale(), number.scale) << "drawn at another size than its font's";
                const int past_edge = rect.UpperLeftCorner.X + number.box.getWidth() - vp.LowerRightCorner.X;
                if (past_edge > 0)
                    rect -= core::vector2di(past_edge, 0);
                EXPECT_EQ(rect, number.rect);
                EXPECT_EQ(rect.UpperLeftCorner, number.box.UpperLeftCorner)
                    << "not at the rectangle's corner";
                EXPECT_TRUE(inside(vp, ink(number))) << "its digits run out of its view";
            }
            restart();
        }
}

// The minimal race display draws no speedometer: with any number of players the music
// description stays centred at the bottom of the window, its texts in the normal font at its own
// size (the title 80 pixels above the bottom, the composer below it), the note icon centred 32
// pixels left of the texts' box and 48 above the bottom.
TEST_F(RaceGUISplitScreenTexts, TheMinimalDisplayCentresTheMusicDescriptionAtTheBottom)
{
    for (const int players : {1, 2, 3, 4})
        for (const char* language : {"en", "de", "fr", "he"})
            for (const Size& s : SIZES)
            {
                SCOPED_TRACE(name(players, language, s) + ", minimal display");
                HudTest::ScopedLanguage in(language);
                ASSERT_NO_FATAL_FAILURE(drawRace(s.w, s.h, players, /*minimal*/ true));
                const HudTest::Line* title = nullptr;
                const HudTest::Line* composer = nullptr;
                for (const HudTest::Line& t : m_lines)
                {
                    title = t.text == m_title.c_str() ? &t : title;
                    composer = t.text == m_composer.c_str() ? &t : composer;
                    EXPECT_FALSE(isNumber(t)) << "a speed number in the minimal display";
                }
                ASSERT_NE(nullptr, title);
                ASSERT_NE(nullptr, composer);
                const int w = (int)s.w, h = (int)s.h;
                const int cap = (int)(2 * w / 3.0);
                auto width = [&](const core::stringw& text)
                { return std::min(cap, (int)m_normal->getDimension(text.c_str()).Width); };
                const int box = std::max(width(m_title), width(m_composer));
                const float r =
                    RaceGUIBase::musicFade(m_music_time / (qvr_config->m_music_credit_time - 2.0f));
                ASSERT_FLOAT_EQ(1.0f, r);
                const int text_y = (int)(h - 80 * r * r * r + 40 * (1 - r));
                for (const HudTest::Line* t : {title, composer})
                {
                    EXPECT_EQ(m_normal, t->font);
                    EXPECT_FLOAT_EQ(m_menu_scale, t->scale) << "\"" << narrow(t->text) << "\" drawn smaller";
                    EXPECT_EQ(w / 2 - box / 2 + 20, t->rect.UpperLeftCorner.X) << narrow(t->text);
                    EXPECT_EQ(w / 2 + box / 2 + 20, t->rect.LowerRightCorner.X) << narrow(t->text);
                }
                EXPECT_EQ(text_y, title->rect.UpperLeftCorner.Y);
                EXPECT_GE(composer->box.UpperLeftCorner.Y, title->box.LowerRightCorner.Y)
                    << "the composer not below";
                const std::vector<core::recti> icons = noteIcons();
                ASSERT_EQ(1u, icons.size()) << "one note icon";
                EXPECT_EQ(core::vector2di(w / 2 - box / 2 - 32, h - 48), icons[0].getCenter())
                    << "the note icon at " << str(icons[0]);
                restart();
            }
}
