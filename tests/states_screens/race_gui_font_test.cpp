// The race display's timer and rank and lap lines with the game's own fonts at several window
// sizes and split screens: drawn in the menus' fonts at the menus' size, in their rectangles at the
// top right of the screen and of each viewport, the lines below the timer starting under its
// letters, one line below the other.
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
/** A line of text as it was drawn: the text, the rectangle it was given, the box it covers, the
 *  font and the font's scale when it was drawn. */
struct Line
{
    std::wstring text;
    core::recti rect;
    core::recti box;
    float scale;
    const gui::IGUIFont* font;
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
        m_log->push_back({text.c_str(), position,
                          core::recti(position.UpperLeftCorner, core::dimension2di((s32)size.Width, (s32)size.Height)),
                          getScale(), this});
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

class RaceGUIFonts : public HudTest::Env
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
        GUIEngine::getFontScales(s.w, s.h, &m_menu_scale, nullptr);
        m_normal = new RecordingScalableFont(&m_lines, m_menu_scale, ".");
        m_small_font = new RecordingScalableFont(&m_lines, m_menu_scale * 0.8f, "./.");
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

    /** The menus' scale of the normal font for the window drawn. */
    float m_menu_scale = 0.0f;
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

TEST_F(RaceGUIFonts, TimerRankAndLapKeepTheMenusFontsAndTheirRectanglesAndNeverRunIntoEachOther)
{
    const Size sizes[] = {{640, 480, 1},  {1024, 768, 1}, {1920, 1080, 1}, {1920, 1080, 2},
                          {1024, 768, 4}, {640, 480, 3},  {1920, 1080, 3}};
    bool taller_timer_seen = false;
    for (const Size& s : sizes)
    {
        SCOPED_TRACE(name(s));
        RaceGUI* gui = drawRace(s);
        const int w = (int)s.w, h = (int)s.h;
        // The normal font for the timer, the small one for the lines of more than two players,
        // both at the menus' size.
        const gui::IGUIFont* line_font = s.players > 2 ? m_small_font : m_normal;
        const float line_scale = s.players > 2 ? m_menu_scale * 0.8f : m_menu_scale;

        const Line* timer = nullptr;
        for (const Line& l : m_lines)
            if (l.text == L"00:00:00")
                timer = &l;
        ASSERT_NE(nullptr, timer);
        EXPECT_EQ(m_normal, timer->font);
        EXPECT_FLOAT_EQ(m_menu_scale, timer->scale) << "the timer is drawn at another size than the menus' text";
        const int timer_y = s.players == 3 ? h / 2 : 0;
        EXPECT_EQ(core::recti(w - gui->getTimerWidth() - 10, timer_y + 10, w, timer_y + 50), timer->rect);

        const int line_h = (int)line_font->getDimension(L"X").Height;
        for (const Camera* camera : Camera::m_all_cameras)
        {
            const core::recti& vp = camera->getViewport();
            SCOPED_TRACE("viewport at " + std::to_string(vp.UpperLeftCorner.X) + "," +
                         std::to_string(vp.UpperLeftCorner.Y));
            // The rank and lap lines of this viewport, from the top.
            std::vector<const Line*> lines;
            for (const Line& l : m_lines)
                if (l.text != L"00:00:00" && l.rect.LowerRightCorner.X == vp.LowerRightCorner.X - 10 &&
                    l.rect.UpperLeftCorner.Y >= vp.UpperLeftCorner.Y && l.rect.UpperLeftCorner.Y < vp.LowerRightCorner.Y)
                    lines.push_back(&l);
            ASSERT_EQ(4u, lines.size()) << "rank, position, lap and lap count";
            const wchar_t* const texts[] = {L"Rank", L"2/4", L"Lap", L"1/3"};
            // Below the timer where it stands in this viewport's corner: at 40, or under the
            // timer's letters where those reach lower.
            const bool timer_corner = vp.UpperLeftCorner.Y == 0 && vp.LowerRightCorner.X == w && s.players != 3;
            int top = vp.UpperLeftCorner.Y;
            if (timer_corner)
            {
                top = std::max(40, timer->box.LowerRightCorner.Y);
                taller_timer_seen = taller_timer_seen || timer->box.LowerRightCorner.Y > 40;
            }
            for (size_t i = 0; i < lines.size(); i++)
            {
                EXPECT_TRUE(lines[i]->text == texts[i]) << "line " << i;
                EXPECT_EQ(line_font, lines[i]->font) << "line " << i;
                EXPECT_FLOAT_EQ(line_scale, lines[i]->scale) << "line " << i;
                const int down = (int)i * line_h;
                EXPECT_EQ(core::recti(vp.LowerRightCorner.X - gui->getRankLapWidth() - 10, top + down,
                                      vp.LowerRightCorner.X - 10, vp.LowerRightCorner.Y + down),
                          lines[i]->rect)
                    << "line " << i;
                if (timer_corner)
                {
                    EXPECT_FALSE(lines[i]->box.isRectCollided(timer->box)) << "line " << i << " runs into the timer";
                }
                if (i > 0)
                {
                    EXPECT_GE(lines[i]->box.UpperLeftCorner.Y, lines[i - 1]->box.LowerRightCorner.Y)
                        << "line " << i << " runs into the line above it";
                }
            }
        }
        TearDown();
        SetUp();
    }
    // At least one window's font is taller than the room above y = 40: the case where the lines
    // move down is covered.
    EXPECT_TRUE(taller_timer_seen) << "no window size had a timer reaching below y = 40";
}
