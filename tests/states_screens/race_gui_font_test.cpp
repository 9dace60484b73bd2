// The race display's texts with the game's own fonts at several screen sizes and split screens:
// the timer and the rank and lap lines grow with the screen as the speedometer does, never get
// smaller than the menus' font, and stand one below the other inside their viewport.
#include "states_screens/race_gui.hpp"

#include "guiengine/abstract_state_manager.hpp"
#include "guiengine/scalable_font.hpp"
#include "states_screens/race_gui_test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

using namespace irr;

namespace
{
/** A line of text as it was drawn: the text and the box it covers. */
struct Line
{
    std::wstring text;
    core::recti box;
};

/** The game's font (read from its description file) that records each text it draws with the
 *  box the text covers at the scale it is drawn at. */
class RecordingScalableFont : public gui::ScalableFont
{
public:
    /** `name` tells this font's sprite bank from the menus' one: another path to the same file. */
    RecordingScalableFont(std::vector<Line>* log, float scale, const char* name)
        : ScalableFont(GUIEngine::getGUIEnv(), fontPath(name)), m_log(log)
    {
        setScale(scale);
        setKerningHeight(-5);
    }
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color, bool hcenter,
              bool vcenter, const core::rect<s32>* clip, bool ignore_rtl) override
    {
        const core::dimension2du size = getDimension(text.c_str());
        m_log->push_back({text.c_str(), core::recti(position.UpperLeftCorner,
                                                    core::dimension2di((s32)size.Width, (s32)size.Height))});
        ScalableFont::draw(text, position, color, hcenter, vcenter, clip, ignore_rtl);
    }

private:
    static std::string fontPath(const char* name)
    {
        const std::string file = file_manager->getFontFile("QvrFont.xml");
        const size_t slash = file.rfind('/');
        return file.substr(0, slash) + "/" + name + file.substr(slash);
    }
    std::vector<Line>* m_log;
};

struct Size
{
    unsigned int w, h;
    int players;
};

class RaceGUIScale : public HudTest::Env
{
protected:
    /** The game's fonts and a recording driver for a screen of `s`; a race with the players'
     *  karts at rank 2 on their first lap, one frame of the race drawn. */
    RaceGUI* drawRace(const Size& s)
    {
        m_driver = std::make_unique<HudTest::HudDriver>(irr_driver->getVideoDriver(), s.w, s.h);
        UserConfigParams::m_width = (int)s.w;
        UserConfigParams::m_height = (int)s.h;
        GUIEngine::init(irr_driver->getDevice(), m_driver.get(), &m_states);
        m_gui_started = true;
        // The menus' normal and small fonts, recording.
        float scale = 0.0f;
        GUIEngine::getFontScales(s.w, s.h, &scale, nullptr);
        m_normal = new RecordingScalableFont(&m_lines, scale, ".");
        m_small_font = new RecordingScalableFont(&m_lines, scale * 0.8f, "./.");
        m_menu_fonts = {GUIEngine::Private::g_font, GUIEngine::Private::g_small_font};
        GUIEngine::Private::g_font = m_normal;
        GUIEngine::Private::g_small_font = m_small_font;
        RaceDoubles::BareRace* world = startRace(4, s.players);
        RaceGUI* gui = new RaceGUI();
        world->setRaceGUI(gui);
        gui->init();
        gui->reset();
        world->setPhase(WorldStatus::PHASE_RACE);
        for (int p = 0; p < s.players; p++)
        {
            const unsigned int id = world->getPlayerKart((unsigned int)p)->getWorldKartId();
            world->setKartPosition(id, 2);
            world->kartInfo(id).m_race_lap = 0;
        }
        clearRecords();
        m_lines.clear();
        for (Camera* camera : Camera::m_all_cameras)
            gui->renderPlayerView(camera, 0.0f);
        gui->renderGlobal(0.0f);
        return gui;
    }
    void TearDown() override
    {
        delete World::m_world;
        World::m_world = nullptr;
        for (Camera* camera : Camera::m_all_cameras)
            delete camera;
        Camera::m_all_cameras.clear();
        if (m_gui_started)
        {
            GUIEngine::Private::g_font = m_menu_fonts.first;
            GUIEngine::Private::g_small_font = m_menu_fonts.second;
            m_normal->drop();
            m_small_font->drop();
            m_gui_started = false;
            GUIEngine::cleanUp();
            GUIEngine::deallocate();
            GUIEngine::Private::g_state_manager = nullptr;
            GUIEngine::Private::g_env = nullptr;
            GUIEngine::Private::g_device = nullptr;
            irr_driver->getDevice()->setEventReceiver(nullptr);
        }
        HudTest::Env::TearDown();
    }

    /** The lines of text drawn in the top right third of `area`, from the top. */
    std::vector<Line> linesIn(const core::recti& area) const
    {
        std::vector<Line> lines;
        for (const Line& l : m_lines)
        {
            const core::vector2di c = l.box.getCenter();
            if (c.X > area.UpperLeftCorner.X + area.getWidth() * 2 / 3 &&
                c.Y < area.UpperLeftCorner.Y + area.getHeight() / 2 && area.isPointInside(c))
                lines.push_back(l);
        }
        std::sort(lines.begin(), lines.end(),
                  [](const Line& a, const Line& b) { return a.box.UpperLeftCorner.Y < b.box.UpperLeftCorner.Y; });
        return lines;
    }
    /** The speedometer dials drawn, one per viewport. */
    std::vector<core::recti> dials() const
    {
        std::vector<core::recti> out;
        for (const auto& image : imagesOf(texture("speedback.png")))
            out.push_back(image.dest);
        return out;
    }
    static int tallest(const std::vector<Line>& lines)
    {
        int h = 0;
        for (const Line& l : lines)
            h = std::max(h, l.box.getHeight());
        return h;
    }

    GuiTest::QuietStateManager m_states;
    bool m_gui_started = false;
    std::vector<Line> m_lines;
    RecordingScalableFont* m_normal = nullptr;
    RecordingScalableFont* m_small_font = nullptr;
    std::pair<gui::IGUIFont*, gui::IGUIFont*> m_menu_fonts{nullptr, nullptr};
};

std::string name(const Size& s)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h) + ", " + std::to_string(s.players) + " players";
}
} // namespace

TEST_F(RaceGUIScale, TimerRankAndLapGrowWithTheSpeedometerAndStandOneBelowTheOther)
{
    // The size of the letters against the dial's on a full 1024 x 768 screen, the display's
    // reference.
    const Size sizes[] = {{1024, 768, 1}, {640, 480, 1}, {1920, 1080, 1}, {1920, 1080, 2}, {1024, 768, 4},
                          {1920, 1080, 3}};
    double reference = 0.0;
    for (const Size& s : sizes)
    {
        SCOPED_TRACE(name(s));
        drawRace(s);
        const std::vector<core::recti> dial = dials();
        ASSERT_EQ(size_t(s.players), dial.size());
        const float menu_letters = (float)GUIEngine::getFont()->getDimension(L"0").Height;
        for (size_t v = 0; v < Camera::m_all_cameras.size(); v++)
        {
            SCOPED_TRACE("viewport " + std::to_string(v));
            const core::recti& viewport = Camera::m_all_cameras[v]->getViewport();
            const std::vector<Line> lines = linesIn(viewport);
            // The viewport at the screen's top right corner has the timer above its lines (with
            // three players the timer went into the empty quarter).
            const bool timer_here = viewport.UpperLeftCorner.Y == 0 && viewport.LowerRightCorner.X == (s32)s.w &&
                                    s.players != 3;
            std::vector<std::wstring> texts;
            for (const Line& l : lines)
                texts.push_back(l.text);
            std::vector<std::wstring> expected = {L"Rank", L"2/4", L"Lap", L"1/3"};
            if (timer_here)
                expected.insert(expected.begin(), L"00:00:00");
            ASSERT_TRUE(texts == expected) << "the lines in the viewport's top right corner are not those expected";
            for (size_t i = 0; i < lines.size(); i++)
            {
                EXPECT_TRUE(core::recti(0, 0, (s32)s.w, (s32)s.h).isRectCollided(lines[i].box));
                EXPECT_LE(lines[i].box.LowerRightCorner.X, viewport.LowerRightCorner.X) << "line " << i;
                EXPECT_LE(lines[i].box.LowerRightCorner.Y, viewport.LowerRightCorner.Y) << "line " << i;
                if (i > 0)
                {
                    EXPECT_GE(lines[i].box.UpperLeftCorner.Y, lines[i - 1].box.LowerRightCorner.Y)
                        << "line " << i << " runs into the line above it";
                }
            }
            const double letters_per_dial = double(tallest(lines)) / double(dial[v].getWidth());
            if (s.w == 1024 && s.players == 1)
                reference = letters_per_dial;
            ASSERT_GT(reference, 0.0);
            if (s.players == 1)
            {
                EXPECT_GE(letters_per_dial, reference * 0.93)
                    << "the letters are " << tallest(lines) << " px high beside a dial of " << dial[v].getWidth();
            }
            // Never smaller than the menus' letters (the small font's with more than two players).
            EXPECT_GE(tallest(lines), int(menu_letters * (s.players > 2 ? 0.8f : 1.0f) * 0.9f));
        }
        TearDown();
        SetUp();
    }
    // The timer of the empty quarter (three players) stands in that quarter.
    const Size three{1920, 1080, 3};
    drawRace(three);
    const std::vector<Line> quarter = linesIn(core::recti(960, 540, 1920, 1080));
    ASSERT_EQ(1u, quarter.size());
    EXPECT_TRUE(quarter[0].text == L"00:00:00");
    EXPECT_GE(quarter[0].box.UpperLeftCorner.Y, 540);
}
