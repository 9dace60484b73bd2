// The profiler: markers nest and are kept per frame, sections open at the end of a frame go on in
// the next, a click on the bar freezes and thaws the display, and the overlay draws the bar, the
// sections on the 30 ms scale, the frame line and the names under the mouse pointer.
#include "utils/profiler.hpp"

#include "guiengine/gui_event_fixture.hpp"
#include "support/recording_video_driver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace irr;
using namespace GuiEventTest;

namespace
{
/** Records the filled rectangles and the 2-D lines drawn. */
class OverlayDriver : public QuavaroTest::RecordingVideoDriver
{
public:
    using RecordingVideoDriver::RecordingVideoDriver;
    struct Shape
    {
        core::recti area;
        video::SColor color;
    };
    std::vector<Shape> rects;
    std::vector<Shape> lines;
    void draw2DRectangle(video::SColor color, const core::rect<s32>& pos, const core::rect<s32>*) override
    {
        rects.push_back({pos, color});
    }
    void draw2DLine(const core::position2d<s32>& start, const core::position2d<s32>& end,
                    video::SColor color) override
    {
        lines.push_back({core::recti(start, end), color});
    }
};

/** Records the texts drawn. */
class RecordingFont : public gui::IGUIFont
{
public:
    struct Text
    {
        std::wstring text;
        core::recti area;
        video::SColor color;
    };
    std::vector<Text> texts;
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color, bool, bool,
              const core::rect<s32>*) override
    {
        texts.push_back({text.c_str(), position, color});
    }
    core::dimension2d<u32> getDimension(const wchar_t*) const override { return {0, 0}; }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    s32 getKerningWidth(const wchar_t* = 0, const wchar_t* = 0) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}
};

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const video::SColor RED(255, 255, 0, 0);
const video::SColor GREEN(255, 0, 255, 0);
const video::SColor BLUE(255, 0, 0, 255);

/** A fresh profiler drawing on a recording driver over a 1000 × 800 null device. */
class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_driver = new OverlayDriver(m_gui.device()->getVideoDriver());
        GUIEngine::Private::g_driver = m_driver;
    }
    void TearDown() override
    {
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_font = nullptr;
        m_driver->drop();
    }
    std::vector<std::string> names(const std::list<Profiler::Marker>& markers)
    {
        std::vector<std::string> out;
        for (const Profiler::Marker& m : markers)
            out.push_back(m.name + "@" + std::to_string(m.layer));
        return out;
    }
    /** Puts the mouse at a place as the event handler sees it during a race. */
    void moveMouse(int x, int y)
    {
        m_states.setGameState(GUIEngine::GAME);
        SEvent move{};
        move.EventType = EET_MOUSE_INPUT_EVENT;
        move.MouseInput.Event = EMIE_MOUSE_MOVED;
        move.MouseInput.X = x;
        move.MouseInput.Y = y;
        GUIEngine::EventHandler::get()->OnEvent(move);
    }

    RecordingScreen m_screen;
    RecordingStateManager m_states;
    NullGui m_gui{1000, 800, &m_states, &m_screen};
    OverlayDriver* m_driver = nullptr;
    Profiler m_profiler;
};
} // namespace

TEST_F(ProfilerTest, MarkersNestAndAFrameKeepsThemLatestClosedFirst)
{
    m_profiler.pushCpuMarker("frame", RED);
    m_profiler.pushCpuMarker("physics", GREEN);
    m_profiler.pushCpuMarker("collisions", BLUE);
    EXPECT_EQ((std::vector<std::string>{"frame", "physics", "collisions"}), m_profiler.getOpenMarkers());
    m_profiler.popCpuMarker();
    m_profiler.popCpuMarker();
    m_profiler.pushCpuMarker("graphics", BLUE);
    m_profiler.popCpuMarker();
    m_profiler.popCpuMarker();
    EXPECT_TRUE(m_profiler.getOpenMarkers().empty());
    // Nothing is shown before the frame ends.
    EXPECT_TRUE(m_profiler.getLastFrameMarkers().empty());

    m_profiler.synchronizeFrame();
    const std::list<Profiler::Marker>& frame = m_profiler.getLastFrameMarkers();
    EXPECT_EQ((std::vector<std::string>{"frame@0", "graphics@1", "physics@1", "collisions@2"}), names(frame));
    const Profiler::Marker& outer = frame.front();
    for (const Profiler::Marker& m : frame)
    {
        EXPECT_LE(m.start, m.end) << m.name;
        EXPECT_LE(outer.start, m.start) << m.name;
        EXPECT_GE(outer.end, m.end) << m.name;
    }
    EXPECT_LE(outer.end, m_profiler.getLastFrameDuration());

    // The next frame starts empty.
    m_profiler.synchronizeFrame();
    EXPECT_TRUE(m_profiler.getLastFrameMarkers().empty());
}

TEST_F(ProfilerTest, SectionsOpenAtTheEndOfAFrameGoOnInTheNext)
{
    m_profiler.pushCpuMarker("loop", RED);
    m_profiler.pushCpuMarker("render", GREEN);
    sleepMs(2);
    m_profiler.synchronizeFrame();
    const std::list<Profiler::Marker>& first = m_profiler.getLastFrameMarkers();
    EXPECT_EQ((std::vector<std::string>{"loop@0", "render@1"}), names(first));
    for (const Profiler::Marker& m : first)
        EXPECT_DOUBLE_EQ(m_profiler.getLastFrameDuration(), m.end) << m.name;
    EXPECT_GE(m_profiler.getLastFrameDuration(), 2.0);

    // The continuations start the new frame at 0, at layer 0, innermost first on the stack.
    EXPECT_EQ((std::vector<std::string>{"render", "loop"}), m_profiler.getOpenMarkers());
    m_profiler.popCpuMarker();
    m_profiler.popCpuMarker();
    m_profiler.synchronizeFrame();
    const std::list<Profiler::Marker>& second = m_profiler.getLastFrameMarkers();
    EXPECT_EQ((std::vector<std::string>{"render@0", "loop@0"}), names(second));
    for (const Profiler::Marker& m : second)
        EXPECT_EQ(0.0, m.start) << m.name;
}

TEST_F(ProfilerTest, AClickOnTheBarFreezesTheNextFrameAndASecondOneThaws)
{
    // The bar of a 1000 × 800 window: (20, 16) to (980, 52), edges included.
    const std::vector<std::pair<int, int>> outside = {{19, 30}, {981, 30}, {500, 15}, {500, 53}};
    for (const auto& [x, y] : outside)
    {
        m_profiler.onClick({x, y});
        EXPECT_EQ(Profiler::LIVE, m_profiler.getFreezeState()) << x << "," << y;
    }
    m_profiler.pushCpuMarker("kept", RED);
    m_profiler.popCpuMarker();
    m_profiler.onClick({20, 16});
    EXPECT_EQ(Profiler::FREEZE_PENDING, m_profiler.getFreezeState());
    m_profiler.onClick({980, 52}); // pending: nothing more
    EXPECT_EQ(Profiler::FREEZE_PENDING, m_profiler.getFreezeState());
    m_profiler.synchronizeFrame();
    EXPECT_EQ(Profiler::FROZEN, m_profiler.getFreezeState());
    EXPECT_EQ(std::vector<std::string>{"kept@0"}, names(m_profiler.getLastFrameMarkers()));

    // Frozen: nothing is recorded and the shown frame stays.
    m_profiler.pushCpuMarker("ignored", GREEN);
    m_profiler.popCpuMarker();
    m_profiler.synchronizeFrame();
    EXPECT_EQ(std::vector<std::string>{"kept@0"}, names(m_profiler.getLastFrameMarkers()));

    m_profiler.onClick({500, 30});
    EXPECT_EQ(Profiler::THAW_PENDING, m_profiler.getFreezeState());
    m_profiler.pushCpuMarker("still ignored", GREEN);
    m_profiler.popCpuMarker();
    m_profiler.synchronizeFrame();
    EXPECT_EQ(Profiler::LIVE, m_profiler.getFreezeState());
    m_profiler.pushCpuMarker("live", BLUE);
    m_profiler.popCpuMarker();
    m_profiler.synchronizeFrame();
    EXPECT_EQ(std::vector<std::string>{"live@0"}, names(m_profiler.getLastFrameMarkers()));
}

TEST_F(ProfilerTest, TheOverlayDrawsTheBarTheSectionsAndTheFrameLine)
{
    m_profiler.pushCpuMarker("outer", RED);
    sleepMs(2);
    m_profiler.pushCpuMarker("inner", GREEN);
    sleepMs(3);
    m_profiler.popCpuMarker();
    m_profiler.popCpuMarker();
    m_profiler.synchronizeFrame();
    m_profiler.draw();

    ASSERT_EQ(3u, m_driver->rects.size());
    EXPECT_EQ(core::recti(20, 16, 980, 52), m_driver->rects[0].area);
    EXPECT_EQ(video::SColor(255, 255, 255, 255), m_driver->rects[0].color);
    // 32 pixels per millisecond from x = 20; the band runs from y = 28 to 40, one pixel narrower
    // per nesting level.
    const float f = 0.96f * 1000 / 30.0f;
    const float x0 = 0.02f * 1000;
    const std::list<Profiler::Marker>& frame = m_profiler.getLastFrameMarkers();
    const Profiler::Marker& outer = frame.front();
    const Profiler::Marker& inner = frame.back();
    EXPECT_EQ(core::recti((int)(outer.start * f + x0), 28, (int)(outer.end * f + x0), 40),
              m_driver->rects[1].area);
    EXPECT_EQ(RED, m_driver->rects[1].color);
    EXPECT_EQ(core::recti((int)(inner.start * f + x0), 29, (int)(inner.end * f + x0), 39),
              m_driver->rects[2].area);
    EXPECT_EQ(GREEN, m_driver->rects[2].color);
    EXPECT_GE(m_driver->rects[2].area.getWidth(), 3 * 32 - 1);

    ASSERT_EQ(1u, m_driver->lines.size());
    // From the top of the bar down to (0.02 + 3 × 0.015) of the height: the bar's bottom.
    const int line_x = (int)(m_profiler.getLastFrameDuration() * f + x0);
    const int line_bottom = (int)((0.02f + 3 * 0.015f) * 800);
    EXPECT_NEAR(52, line_bottom, 1);
    EXPECT_EQ(core::recti(line_x, 16, line_x, line_bottom), m_driver->lines[0].area);
    EXPECT_EQ(video::SColor(255, 0, 0, 0), m_driver->lines[0].color);
}

TEST_F(ProfilerTest, TheSectionsUnderTheMouseAreNamedWithTheirDurations)
{
    RecordingFont font;
    GUIEngine::Private::g_font = &font;
    m_profiler.pushCpuMarker("outer", RED);
    sleepMs(2);
    m_profiler.pushCpuMarker("inner", GREEN);
    sleepMs(3);
    m_profiler.popCpuMarker();
    m_profiler.popCpuMarker();
    m_profiler.synchronizeFrame();

    // Over the inner section: both are named, the inner one (found last) first.
    const Profiler::Marker& inner = m_profiler.getLastFrameMarkers().back();
    moveMouse((int)((inner.start + inner.end) / 2 * 32 + 20), 34);
    m_profiler.draw();
    ASSERT_EQ(1u, font.texts.size());
    const std::wstring& text = font.texts[0].text;
    EXPECT_EQ(0u, text.find(L"inner [")) << std::string(text.begin(), text.end());
    EXPECT_NE(std::wstring::npos, text.find(L" ms]\nouter [")) << std::string(text.begin(), text.end());
    EXPECT_EQ(L'\n', text.back());
    EXPECT_EQ(core::recti(50, 50, 150, 150), font.texts[0].area);
    EXPECT_EQ(RED, font.texts[0].color);

    // Off the sections: an empty text.
    moveMouse(990, 700);
    m_profiler.draw();
    ASSERT_EQ(2u, font.texts.size());
    EXPECT_TRUE(font.texts[1].text.empty());
}
