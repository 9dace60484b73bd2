// The screen stack and screen switches: the order of the calls to screens and to the state
// manager's hooks, loading screen files once, the focus of the first widget, and the screen cache.
#include "guiengine/abstract_state_manager.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/message_queue.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widget.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace irr;

namespace
{
using Log = std::vector<std::string>;

// Puts one blank between entries, so a test can compare a whole call sequence as one string and a
// failure prints it readably: {"a", "b"} gives "a b", an empty log gives "".
std::string join(const Log& log)
{
    std::string out;
    for (const std::string& entry : log)
        out += (out.empty() ? "" : " ") + entry;
    return out;
}

// Writes the manager's hook calls into the same log the screens write to, which makes the order
// between the two kinds of call visible.
class RecordingStateManager : public GUIEngine::AbstractStateManager
{
public:
    // The log is borrowed, not owned: it must outlive the manager.
    explicit RecordingStateManager(Log* log) : m_log(log) {}
    void escapePressed() override { m_log->push_back("escape"); }
    void onGameStateChange(GUIEngine::GameState state) override
    {
        // The state goes into the log as its enum number. The expectations below rely on these
        // numbers: GAME is logged as 1, the menu opened over a race as 2.
        m_log->push_back("state:" + std::to_string((int)state));
    }
    void onStackEmptied() override { m_log->push_back("emptied"); }
    void onTopMostScreenChanged() override { m_log->push_back("top"); }

private:
    Log* m_log;
};

/** A widget with an engine button, given a focusable id when added (as the real widgets do). */
class ElementWidget : public GUIEngine::Widget
{
public:
    ElementWidget() : Widget(GUIEngine::WT_BUTTON) {}
    void add() override
    {
        // The id has to be taken before the button is made, since the same number serves as the
        // element's id and as its tab order.
        m_id = getNewID();
        m_element = GUIEngine::getGUIEnv()->addButton(core::rect<s32>(0, 0, 10, 10), m_parent, m_id);
        m_element->setTabOrder(m_id);
    }
};

/** A widget that asks for a per-frame update when it is added, and counts the updates. */
class TickingWidget : public GUIEngine::Widget
{
public:
    explicit TickingWidget(int* ticks) : Widget(GUIEngine::WT_NONE), m_ticks(ticks) {}
    void add() override
    {
        // Adding the widget again must not list it twice, or one frame would count as two updates.
        if (!GUIEngine::needsUpdate.contains(this))
            GUIEngine::needsUpdate.push_back(this);
    }
    // The counter lives outside the widget, so it can still be read after the widget has been
    // deleted.
    void update(float) override { (*m_ticks)++; }

private:
    int* m_ticks;
};

// Logs its life-cycle calls under its file name, as in "a.qvrgui.init". The optional button gives
// a test something that can take the focus.
class RecordingScreen : public GUIEngine::Screen
{
public:
    RecordingScreen(const char* file, Log* log, bool with_widget = false)
        : Screen(file), m_log(log), m_with_widget(with_widget)
    {
        // Registers the screen, so that calls taking just a name, such as
        // pushMenu("pause.qvrgui"), can find it.
        GUIEngine::addScreenToList(this);
    }
    void loadedFromFile() override
    {
        m_log->push_back(getName() + ".loaded");
        // Added while loading, not in init(): the widget stays with the loaded screen over several
        // showings, and its engine button is made when the screen is shown.
        if (m_with_widget)
            manualAddWidget(new ElementWidget());
    }
    // This hook appears as ".show" in the expected logs. It runs before the widgets are added, and
    // so before init().
    void beforeAddingWidget() override { m_log->push_back(getName() + ".show"); }
    void init() override { m_log->push_back(getName() + ".init"); }
    void tearDown() override { m_log->push_back(getName() + ".tearDown"); }

private:
    Log* m_log;
    bool m_with_widget;
};

/** A screen of the singleton kind, deleted and made anew by the screen cache. */
class CachedScreen : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<CachedScreen>
{
public:
    CachedScreen() : Screen("cached.qvrgui") {}
    // Static, because the count must survive the deletion of the screen and its widget.
    static int m_ticks;
    void loadedFromFile() override { manualAddWidget(new TickingWidget(&m_ticks)); }
};
int CachedScreen::m_ticks = 0;

class ScreenStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Gives the screens used below a small valid file with one full-size div, so any button on
        // a screen comes from loadedFromFile().
        for (const char* name : {"a", "b", "c", "pause", "cached"})
            m_dirs_data.write(std::string("data/gui/") + name + ".qvrgui",
                              "<qvrgui><div x=\"0\" y=\"0\" width=\"100%\" height=\"100%\"/></qvrgui>");
        TestEnv::startFileManager();
        // The engine's globals are set by hand here, without its full start-up; TearDown() has to
        // set them back to null.
        GUIEngine::Private::g_env = irr_driver->getGUI();
        GUIEngine::Private::g_driver = irr_driver->getVideoDriver();
        GUIEngine::Private::g_state_manager = &m_states;
        // The message list is global. It is emptied before and after a test so that messages do
        // not leak from one test into the next.
        GUIEngine::gui_messages.clear();
        m_a = new RecordingScreen("a.qvrgui", &m_log);
        m_b = new RecordingScreen("b.qvrgui", &m_log);
        m_c = new RecordingScreen("c.qvrgui", &m_log);
        // Just the pause screen gets a button; the focus tests therefore switch to it.
        m_pause = new RecordingScreen("pause.qvrgui", &m_log, true);
    }
    void TearDown() override
    {
        // The engine cleans up while its environment, driver and state manager are still set. The
        // pointers are nulled after that, and the file manager stops last.
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_state_manager = nullptr;
        GUIEngine::gui_messages.clear();
        TestEnv::stopFileManager();
    }

    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
    TestEnv::TempDir m_dirs_data;
    // Members are built in the order of their declaration: the temporary directory must stand
    // before m_dirs, which reads its path, and m_log before m_states, which takes its address.
    TestEnv::GameDirs m_dirs{m_dirs_data.path().string()};
    Log m_log;
    RecordingStateManager m_states{&m_log};
    RecordingScreen* m_a = nullptr;
    RecordingScreen* m_b = nullptr;
    RecordingScreen* m_c = nullptr;
    RecordingScreen* m_pause = nullptr;
};
} // namespace

TEST_F(ScreenStackTest, SettingTheSameStateTellsNobody)
{
    // A new manager is already in MENU, so this first call is no change and logs nothing.
    m_states.setGameState(GUIEngine::MENU);
    EXPECT_TRUE(m_log.empty());
    m_states.setGameState(GUIEngine::GAME);
    m_states.setGameState(GUIEngine::GAME);
    // Two calls with GAME leave one entry: the hook reports changes, not calls.
    EXPECT_EQ("state:1", join(m_log));
}

TEST_F(ScreenStackTest, PushingAScreenTearsTheOldOneDownThenShowsAndInitsTheNewOne)
{
    m_states.resetAndGoToScreen(m_a);
    // Nothing was shown before, so there is no tear-down. The log is cleared after each step to
    // make the next expectation cover that step alone.
    EXPECT_EQ("a.qvrgui.loaded a.qvrgui.show a.qvrgui.init top", join(m_log));
    m_log.clear();

    m_states.pushScreen(m_b);
    // The hook runs twice, before and after init; the state stays in the menus without a call.
    EXPECT_EQ("b.qvrgui.loaded a.qvrgui.tearDown b.qvrgui.show top b.qvrgui.init top", join(m_log));
    EXPECT_EQ(m_b, GUIEngine::getCurrentScreen());
    // The stack holds screen names, the oldest first and the shown one last.
    EXPECT_EQ((std::vector<std::string>{"a.qvrgui", "b.qvrgui"}), m_states.getMenuStack());
    EXPECT_EQ(GUIEngine::MENU, m_states.getGameState());
    m_log.clear();

    m_states.popMenu();
    // a was read once: showing it again does not read its file.
    EXPECT_EQ("b.qvrgui.tearDown a.qvrgui.show a.qvrgui.init top", join(m_log));
    EXPECT_EQ(m_a, GUIEngine::getCurrentScreen());
    m_log.clear();

    m_states.replaceTopMostScreen(m_c);
    // The new file is read while the old screen is still up. Unlike a push, a replacement reports
    // "top" once, and the old name leaves the stack.
    EXPECT_EQ("c.qvrgui.loaded a.qvrgui.tearDown c.qvrgui.show c.qvrgui.init top", join(m_log));
    EXPECT_EQ((std::vector<std::string>{"c.qvrgui"}), m_states.getMenuStack());
    m_log.clear();

    // The last screen popped ends the menus.
    m_states.popMenu();
    // With no screen left to show, "emptied" comes in place of "top".
    EXPECT_EQ("c.qvrgui.tearDown emptied", join(m_log));
    EXPECT_TRUE(m_states.getMenuStack().empty());
}

TEST_F(ScreenStackTest, APauseMenuOverTheRaceGoesBackToTheRace)
{
    m_states.resetAndGoToScreen(m_a);
    // The message would last five seconds and no update runs in between, so the empty list below
    // shows that entering the race removed it.
    GUIEngine::showMessage(L"left over", 5.0f);
    m_log.clear();

    m_states.enterGameState();
    EXPECT_EQ("a.qvrgui.tearDown state:1", join(m_log));
    // "race" is a stack entry without a screen behind it, which is why the current screen is null
    // while the stack is not empty.
    EXPECT_EQ((std::vector<std::string>{"race"}), m_states.getMenuStack());
    EXPECT_EQ(nullptr, GUIEngine::getCurrentScreen());
    EXPECT_TRUE(GUIEngine::gui_messages.empty());
    m_log.clear();

    // Nothing is shown in a race: no tear-down when the pause menu comes.
    m_states.pushMenu("pause.qvrgui");
    // Pushed by name, the screen is read after its show call, whereas pushScreen() reads it first.
    // pushMenu() also logs no init; in the pushScreen() log above, init follows the first "top"
    // and brings a second one.
    EXPECT_EQ("state:2 pause.qvrgui.show pause.qvrgui.loaded top", join(m_log));
    EXPECT_EQ(m_pause, GUIEngine::getCurrentScreen());
    EXPECT_EQ((std::vector<std::string>{"race", "pause.qvrgui"}), m_states.getMenuStack());
    m_log.clear();

    m_states.popMenu();
    // Back on the "race" entry the state returns to 1 and "top" is reported, but no screen is
    // shown or initialised.
    EXPECT_EQ("pause.qvrgui.tearDown state:1 top", join(m_log));
    EXPECT_EQ(nullptr, GUIEngine::getCurrentScreen());
    EXPECT_EQ(GUIEngine::GAME, m_states.getGameState());
    EXPECT_EQ((std::vector<std::string>{"race"}), m_states.getMenuStack());
    m_log.clear();

    // From any state the race is the only entry afterwards.
    m_states.pushScreen(m_b);
    // Two screens now lie on top of the race entry; entering the race must drop both and not add a
    // second "race".
    m_states.pushScreen(m_c);
    m_states.enterGameState();
    EXPECT_EQ((std::vector<std::string>{"race"}), m_states.getMenuStack());
    EXPECT_EQ(GUIEngine::GAME, m_states.getGameState());
}

TEST_F(ScreenStackTest, ASetStackShowsItsTopAndLoadsTheOthersWhenTheyAreShown)
{
    // The null pointer marks the end of the array.
    GUIEngine::Screen* screens[] = {m_a, m_b, m_c, nullptr};
    m_states.resetAndSetStack(screens);
    // Showing reads the file (after the screen was told it is about to be shown).
    EXPECT_EQ("c.qvrgui.show c.qvrgui.loaded c.qvrgui.init top", join(m_log));
    EXPECT_FALSE(m_b->isLoaded());
    m_log.clear();

    m_states.popMenu();
    // b is read at the moment it comes to the top; a, still below it, stays unread.
    EXPECT_EQ("c.qvrgui.tearDown b.qvrgui.show b.qvrgui.loaded b.qvrgui.init top", join(m_log));
    EXPECT_TRUE(m_b->isLoaded());
    EXPECT_FALSE(m_a->isLoaded());
}

TEST_F(ScreenStackTest, PopAndReplaceWithoutACurrentScreenDoNothing)
{
    // An empty stack, and a race with nothing shown.
    for (int i = 0; i < 2; i++)
    {
        SCOPED_TRACE(i);
        if (i == 1)
            m_states.enterGameState();
        // A copy, so the comparison below is against the stack as it was before the two calls. The
        // log is cleared after this because entering the race writes to it.
        const auto stack = m_states.getMenuStack();
        m_log.clear();
        m_states.popMenu();
        m_states.replaceTopMostScreen(m_b);
        EXPECT_TRUE(m_log.empty()) << join(m_log);
        EXPECT_EQ(stack, m_states.getMenuStack());
        EXPECT_EQ(nullptr, GUIEngine::getCurrentScreen());
    }
}

TEST_F(ScreenStackTest, AnUnknownNameStaysOnTheStackAndShowsNothing)
{
    // Starts with a screen on show, so the null current screen below results from the unknown
    // name.
    m_states.resetAndGoToScreen(m_a);
    m_states.pushMenu("nowhere.qvrgui");
    EXPECT_EQ(nullptr, GUIEngine::getCurrentScreen());
    EXPECT_EQ("nowhere.qvrgui", m_states.getMenuStack().back());
}

TEST_F(ScreenStackTest, UnloadingReadsTheFileAgainOnTheNextShowing)
{
    m_states.resetAndGoToScreen(m_a);
    m_states.reshowTopMostMenu();
    // "loaded" appears once although the screen is shown twice: reshowing tears down and shows
    // again without reading the file.
    EXPECT_EQ(
        "a.qvrgui.loaded a.qvrgui.show a.qvrgui.init top a.qvrgui.tearDown a.qvrgui.show a.qvrgui.init top",
        join(m_log));
    m_log.clear();
    m_a->unload();
    EXPECT_FALSE(m_a->isLoaded());
    GUIEngine::reshowCurrentScreen();
    // An unloaded screen is still torn down first; its file is read again between show and init.
    EXPECT_EQ("a.qvrgui.tearDown a.qvrgui.show a.qvrgui.loaded a.qvrgui.init top", join(m_log));
}

TEST_F(ScreenStackTest, ASwitchRestartsTheIdsAndFocusesTheFirstWidgetForPlayerZero)
{
    // The first round reads the pause screen's file, the second shows it already loaded. Both must
    // give the same id.
    for (int round = 0; round < 2; round++)
    {
        SCOPED_TRACE(round);
        GUIEngine::switchToScreen("pause.qvrgui");
        ASSERT_EQ(m_pause, GUIEngine::getCurrentScreen());
        GUIEngine::Widget* first = GUIEngine::getFocusForPlayer(0);
        ASSERT_NE(nullptr, first);
        // Ids start at 100 again with each switch. If they ran on, the second round would find a
        // higher number here.
        EXPECT_EQ(100, first->m_id);
        EXPECT_TRUE(first->isFocusedForPlayer(0));
        EXPECT_EQ(first, GUIEngine::getWidget(100));
        // The next switch removes the elements and the widget forgets its focus.
        GUIEngine::switchToScreen("a.qvrgui");
        // The widget itself still belongs to the loaded screen, so the pointer stays usable; what
        // went away is its engine element.
        EXPECT_EQ(nullptr, first->m_element);
        EXPECT_EQ(nullptr, GUIEngine::getFocusForPlayer(0));
    }
}

TEST_F(ScreenStackTest, PlayerIdsOutsideZeroToThreeAreIgnored)
{
    GUIEngine::switchToScreen("pause.qvrgui");
    GUIEngine::Widget* first = GUIEngine::getFocusForPlayer(0);
    ASSERT_NE(nullptr, first);
    // -1 and 4 are the nearest values outside the range 0 to 3; 1000 lies far beyond it.
    for (int id : {-1, 4, 1000})
    {
        EXPECT_EQ(nullptr, GUIEngine::getFocusForPlayer(id));
        GUIEngine::focusNothingForPlayer(id);
        EXPECT_FALSE(GUIEngine::isFocusedForPlayer(first, id));
    }
    // Clearing the focus for a wrong id must not touch player 0.
    EXPECT_EQ(first, GUIEngine::getFocusForPlayer(0));
}

TEST_F(ScreenStackTest, TheScreenCacheForgetsPerFrameWidgetsBeforeDeletingScreens)
{
    // The counter is static and would otherwise carry over when the test is repeated in one
    // process.
    CachedScreen::m_ticks = 0;
    CachedScreen* first = CachedScreen::getInstance();
    m_states.resetAndGoToScreen(first);
    // Shown: its widget ticks every frame in the menus (not in a race).
    ASSERT_EQ(1u, GUIEngine::needsUpdate.size());
    GUIEngine::update(0.1f);
    EXPECT_EQ(1, CachedScreen::m_ticks);

    GUIEngine::clearScreenCache();
    // The list holds plain pointers to widgets. An entry left behind would make the next update()
    // call a deleted widget.
    EXPECT_TRUE(GUIEngine::needsUpdate.empty());
    EXPECT_TRUE(GUIEngine::g_loaded_screens.empty());
    EXPECT_EQ(nullptr, GUIEngine::getCurrentScreen());
    // Nothing deleted is updated (the sanitizer would see it) and the singleton starts afresh.
    GUIEngine::update(0.1f);
    EXPECT_EQ(1, CachedScreen::m_ticks);
    CachedScreen* again = CachedScreen::getInstance();
    // The cache was empty, so the single entry is the newly made singleton, and it can be found by
    // its file name again.
    EXPECT_EQ(1u, GUIEngine::g_loaded_screens.size());
    EXPECT_EQ(again, GUIEngine::getScreenNamed("cached.qvrgui"));
}
