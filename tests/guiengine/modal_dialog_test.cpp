// Modal dialogs: their place in the window, the input mode and pointer they keep and give back,
// one dialog at a time, reading a dialog from a screen file, clearing it, and dialogs closed or
// replaced from their own event handling (deleted only after the event, so sanitizer-clean).
#include "guiengine/modaldialog.hpp"

#include "graphics/irr_driver.hpp"
#include "gui_event_fixture.hpp"
#include "input/input_manager.hpp"
#include "input/input_test_env.hpp"
#include "io/file_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace GUIEngine;
using namespace GuiEventTest;
namespace fs = std::filesystem;

namespace
{
// Writes a rectangle as "x0,y0 x1,y1", the form used in the expected values, so a failed
// comparison shows all four coordinates.
std::string rectText(const irr::core::recti& r)
{
    return std::to_string(r.UpperLeftCorner.X) + "," + std::to_string(r.UpperLeftCorner.Y) + " " +
           std::to_string(r.LowerRightCorner.X) + "," + std::to_string(r.LowerRightCorner.Y);
}

/** A dialog whose own event handling closes it, or opens another dialog in its place, and then
 *  goes on using its members as dialog code does. */
class SelfClosingDialog : public CodeDialog
{
public:
    // The log goes to the base class too, which is what puts "dialog deleted" into the same list
    // as this class's own entries and makes their order comparable.
    SelfClosingDialog(std::vector<std::string>* log, bool replace)
        : CodeDialog(0.5f, 0.5f, LOCATION_CENTER, log), m_replace(replace), m_log(log)
    {
    }
    EventPropagation processEvent(const std::string& source) override
    {
        // Opening a dialog while this one is current replaces it, so both branches close this
        // dialog in the middle of its own event.
        if (m_replace)
            m_next = new CodeDialog(0.3f, 0.3f, LOCATION_CENTER, m_log);
        else
            ModalDialog::dismiss();
        // Still running inside the closed dialog: its members must be alive.
        m_handled.push_back(source);
        // Reads a member vector and the dialog's width after the close. If the dialog were deleted
        // at once, this would touch freed memory, and the "handled" entry would come after "dialog
        // deleted".
        m_log->push_back("handled " + m_handled.back() + " by " + std::to_string(getWidth()));
        return EVENT_BLOCK;
    }
    // The way in for the return key. It does not pass through processEvent(), so m_handled is
    // still empty and the entry says "0 before".
    void onEnterPressedInternal() override
    {
        ModalDialog::dismiss();
        m_log->push_back("enter handled, " + std::to_string(m_handled.size()) + " before");
    }
    CodeDialog* m_next = nullptr;

private:
    bool m_replace;
    std::vector<std::string>* m_log;
    // A vector with memory of its own, so using it after a premature delete is something the
    // sanitizer can catch.
    std::vector<std::string> m_handled;
};

/** Records the order of the loading hooks. */
class FileDialog : public ModalDialog
{
public:
    FileDialog(const char* file, std::vector<std::string>* log) : ModalDialog(0.5f, 0.5f), m_log(log)
    {
        // Called from this constructor and not the base's: the hooks below are virtual and reach
        // this class only once the base part is built, and they need m_log to be set.
        loadFromFile(file);
    }
    void loadedFromFile() override { m_log->push_back("loaded " + std::to_string(m_widgets.size())); }
    void beforeAddingWidgets() override
    {
        // Looks at the button's width to show that the layout is already worked out when this hook
        // runs; -1 would mean the button was not found.
        m_log->push_back("before adding, ok width " +
                         std::to_string(getWidget("ok") ? getWidget("ok")->m_w : -1));
    }
    void init() override { m_log->push_back("init"); }

private:
    std::vector<std::string>* m_log;
};

/** The game's folders, graphics driver, file and input managers, and a GUI on a 1024 × 768 null
 *  device. */
class ModalDialogTest : public InputTestEnv::InputTest
{
protected:
    // The base fixture comes first, then the input manager, then the GUI, since a dialog uses the
    // input manager to switch modes. TearDown goes the opposite way.
    void SetUp() override
    {
        InputTest::SetUp();
        // Keeps what the input manager prints while it is built out of the test's output.
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        // Starts in the game mode, so that a dialog's switch to the menu mode and back can be
        // seen.
        input_manager->setMode(InputManager::IDM_IN_GAME);
        m_gui = std::make_unique<NullGui>(1024, 768, &m_states, &m_screen);
    }
    void TearDown() override
    {
        // The GUI goes while the input manager still exists: a test may leave a dialog open, and
        // closing it gives the input mode back.
        m_gui.reset();
        delete input_manager;
        input_manager = nullptr;
        InputTest::TearDown();
    }
    /** The number of engine elements under the environment's root. */
    static size_t rootChildren() { return getGUIEnv()->getRootGUIElement()->getChildren().size(); }

    // The log, the screen and the state manager are declared before m_gui, which was given
    // pointers to the latter two, so they outlive it.
    std::vector<std::string> m_log;
    RecordingScreen m_screen;
    RecordingStateManager m_states;
    std::unique_ptr<NullGui> m_gui;
};
} // namespace

TEST_F(ModalDialogTest, TheWindowIsAFractionOfTheScreenCentredOrAtTheBottom)
{
    struct Case
    {
        float w, h;
        int location;
        const char* area;
    };
    // Sizes are cut to whole pixels: 0.4 of 768 is 307. Centred, half of each size is taken from
    // the middle, so the top is 384 - 153 = 231 and the bottom 231 + 307 = 538. At the bottom, the
    // window ends 15 pixels above the screen's edge, at 753, whatever its height: 753 - 307 = 446,
    // and for a quarter of the height 753 - 192 = 561.
    const Case cases[] = {
        {0.5f, 0.4f, LOCATION_CENTER, "256,231 768,538"},
        {0.5f, 0.4f, LOCATION_BOTTOM, "256,446 768,753"},
        {0.85f, 0.25f, LOCATION_BOTTOM, "77,561 947,753"},
        {1.0f, 1.0f, LOCATION_CENTER, "0,0 1024,768"},
        {0.5f, 0.4f, 7, "0,0 0,0"}, // no such place
    };
    for (const Case& c : cases)
    {
        auto* dialog = new CodeDialog(c.w, c.h, (ModalDialogLocation)c.location);
        EXPECT_EQ(c.area, rectText(dialog->getArea())) << c.w << " x " << c.h << " at " << c.location;
        EXPECT_EQ(dialog->getArea().getWidth(), dialog->getWidth());
        EXPECT_EQ(dialog->getArea().getHeight(), dialog->getHeight());
        ASSERT_NE(nullptr, dialog->getIrrlichtElement());
        if (dialog->getWidth() > 0) // the engine gives an empty window one pixel
        {
            EXPECT_EQ(c.area, rectText(dialog->getIrrlichtElement()->getAbsolutePosition()));
        }
        // Closes the dialog before the next case, which would otherwise open by replacing this
        // one.
        ModalDialog::dismiss();
    }
}

TEST_F(ModalDialogTest, ADialogSwitchesToTheMenusAndGivesBackTheModeAndThePointer)
{
    // Hidden first, so the dialog has to show the pointer and there is a state to give back.
    irr_driver->hidePointer();
    const size_t before = rootChildren();
    auto* dialog = new CodeDialog();
    EXPECT_TRUE(ModalDialog::isADialogActive());
    EXPECT_EQ(dialog, ModalDialog::getCurrent());
    EXPECT_EQ(dialog, modalWindow);
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
    EXPECT_TRUE(irr_driver->isPointerShown());
    EXPECT_EQ(before + 1, rootChildren()); // the modal screen holding the window

    ModalDialog::dismiss();
    EXPECT_FALSE(ModalDialog::isADialogActive());
    EXPECT_EQ(nullptr, modalWindow);
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_IN_GAME));
    EXPECT_FALSE(irr_driver->isPointerShown());
    EXPECT_EQ(before, rootChildren());

    // With the pointer shown, it stays shown; dismissing nothing does nothing.
    irr_driver->showPointer();
    // The pointer is not kept: an open dialog belongs to ModalDialog, and dismiss() deletes it.
    new CodeDialog();
    ModalDialog::dismiss();
    EXPECT_TRUE(irr_driver->isPointerShown());
    ModalDialog::dismiss();
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_IN_GAME));
}

TEST_F(ModalDialogTest, OpeningASecondDialogDestroysTheFirst)
{
    // Only the first dialog gets the log, so a "dialog deleted" entry can come from no other.
    new CodeDialog(0.5f, 0.5f, LOCATION_CENTER, &m_log);
    testing::internal::CaptureStdout();
    auto* second = new CodeDialog(0.3f, 0.3f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("GUIEngine: Showing a modal dialog while the previous one is still "
                                          "open. Destroying the previous dialog."))
        << out;
    EXPECT_EQ(std::vector<std::string>{"dialog deleted"}, m_log);
    EXPECT_EQ(second, ModalDialog::getCurrent());
    // The second one found the game mode the first one gave back.
    ModalDialog::dismiss();
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_IN_GAME));
}

TEST_F(ModalDialogTest, AReplacedDialogStillHidesThePointerAgainAtTheEnd)
{
    irr_driver->hidePointer();
    new CodeDialog();
    testing::internal::CaptureStdout();
    new CodeDialog(0.3f, 0.3f);
    testing::internal::GetCapturedStdout();
    // The second dialog opened when the first had already made the pointer visible. It must still
    // inherit the hidden state from before the first one, or the pointer would stay on screen at
    // the end.
    EXPECT_TRUE(irr_driver->isPointerShown());
    ModalDialog::dismiss();
    EXPECT_FALSE(irr_driver->isPointerShown());
}

TEST_F(ModalDialogTest, ADialogClosedByItsOwnEventIsDeletedAfterTheEvent)
{
    auto* dialog = new SelfClosingDialog(&m_log, false);
    Widget* ok = dialog->addWidget(new NavButton("ok"));
    // The click goes through the real event handler, as the delayed deletion takes place around
    // its handling of the event and not in the dialog.
    EXPECT_TRUE(
        EventHandler::get()->OnEvent(guiEvent(irr::gui::EGET_BUTTON_CLICKED, ok->getIrrlichtElement())));
    // The order is the point: the handler finishes first, still reading the width 512 (half of
    // 1024), and the deletion follows. By the time OnEvent() returns, both have happened.
    EXPECT_EQ((std::vector<std::string>{"handled ok by 512", "dialog deleted"}), m_log);
    EXPECT_FALSE(ModalDialog::isADialogActive());
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_IN_GAME));

    // The same through the return key of an edit box.
    m_log.clear();
    auto* again = new SelfClosingDialog(&m_log, false);
    Widget* field = again->addWidget(new NavButton("field"));
    // An edit box's return key leads to onEnterPressedInternal() instead of processEvent(). The
    // event type decides that, so a plain button can serve as the field.
    EventHandler::get()->OnEvent(guiEvent(irr::gui::EGET_EDITBOX_ENTER, field->getIrrlichtElement()));
    EXPECT_EQ((std::vector<std::string>{"enter handled, 0 before", "dialog deleted"}), m_log);
    EXPECT_FALSE(ModalDialog::isADialogActive());
}

TEST_F(ModalDialogTest, ADialogReplacedFromItsOwnEventIsDeletedAfterTheEvent)
{
    auto* dialog = new SelfClosingDialog(&m_log, true);
    Widget* ok = dialog->addWidget(new NavButton("ok"));
    testing::internal::CaptureStdout();
    EventHandler::get()->OnEvent(guiEvent(irr::gui::EGET_BUTTON_CLICKED, ok->getIrrlichtElement()));
    testing::internal::GetCapturedStdout();
    // The replacement writes to the same log, so a single "dialog deleted" shows that the old
    // dialog went and the new one did not.
    EXPECT_EQ((std::vector<std::string>{"handled ok by 512", "dialog deleted"}), m_log);
    ASSERT_TRUE(ModalDialog::isADialogActive());
    // 0.3 of 1024 is 307, which tells the replacement from the first dialog with its 512.
    EXPECT_EQ(307, ModalDialog::getCurrent()->getWidth());
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_MENU));
    ModalDialog::dismiss();
    // The game mode from before the first dialog has passed through the replacement.
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_IN_GAME));
}

TEST_F(ModalDialogTest, EscapeThroughTheStateManagerClosesTheDialog)
{
    new CodeDialog(0.5f, 0.5f, LOCATION_CENTER, &m_log);
    // The cancel action is sent to the event handler, which hands it to the state manager: its
    // count of one escape and the deleted dialog show both ends of that path.
    EventHandler::get()->processGUIAction(PA_MENU_CANCEL, 0, 32768, Input::IT_KEYBOARD, 0);
    EXPECT_EQ(1, m_states.escapes);
    EXPECT_EQ(std::vector<std::string>{"dialog deleted"}, m_log);
    EXPECT_FALSE(ModalDialog::isADialogActive());
}

TEST_F(ModalDialogTest, ClearWindowEmptiesTheDialogAndGivesItAFreshWindow)
{
    auto* dialog = new CodeDialog();
    dialog->addWidget(new NavButton("a"));
    irr::gui::IGUIElement* old_window = dialog->getIrrlichtElement();
    // A reference of the test's own keeps the old window in memory after clearWindow(). Without it
    // the parent could not be read, and a new window at the same address would look like the old
    // one.
    old_window->grab();
    dialog->clearWindow();
    EXPECT_EQ(0u, dialog->getWidgets().size());
    ASSERT_NE(nullptr, dialog->getIrrlichtElement());
    EXPECT_NE(old_window, dialog->getIrrlichtElement());
    EXPECT_EQ(nullptr, old_window->getParent()); // removed from the environment
    EXPECT_EQ("256,231 768,538", rectText(dialog->getIrrlichtElement()->getAbsolutePosition()));
    EXPECT_TRUE(ModalDialog::isADialogActive());
    // Gives back the reference taken above, now that the old window is no longer looked at.
    old_window->drop();
}

TEST_F(ModalDialogTest, ADialogReadsItsScreenFileLaysItOutAndAddsIt)
{
    fs::create_directories(file_manager->getGUIDir());
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the dialog reads it.
    std::ofstream(file_manager->getGUIDir() + "test_dialog.qvrgui")
        << "<qvrgui>\n  <label id=\"title\" width=\"100%\" text=\"Hello\"/>\n"
           "  <button id=\"ok\" width=\"50%\" text=\"OK\"/>\n</qvrgui>\n";
    auto* dialog = new FileDialog("test_dialog.qvrgui", &m_log);
    // The hooks run in this order: both widgets are read, the layout gives the button half of the
    // dialog's 512 pixels, and init() comes after the widgets are added.
    EXPECT_EQ((std::vector<std::string>{"loaded 2", "before adding, ok width 256", "init"}), m_log);
    ASSERT_NE(nullptr, dialog->getWidget("title"));
    EXPECT_EQ(dialog->getIrrlichtElement(), dialog->getWidget("title")->m_parent);
    ModalDialog::dismiss();

    // A file that cannot be opened leaves the dialog open and empty.
    m_log.clear();
    testing::internal::CaptureStderr();
    auto* empty = new FileDialog("missing_dialog.qvrgui", &m_log);
    EXPECT_EQ("Cannot open file missing_dialog.qvrgui\n", testing::internal::GetCapturedStderr());
    // None of the three hooks runs when the file cannot be read.
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(0u, empty->getWidgets().size());
    // This dialog is left open on purpose of the check; the fixture's TearDown takes it down with
    // the GUI.
    EXPECT_EQ(empty, ModalDialog::getCurrent());
}

TEST_F(ModalDialogTest, TheGuiTearDownClosesAnOpenDialogBeforeTheInputManagerGoes)
{
    new CodeDialog(0.5f, 0.5f, LOCATION_CENTER, &m_log);
    // Called while the input manager is alive, so the closing dialog can give the game mode back,
    // which the last check reads.
    GUIEngine::cleanUp();
    EXPECT_EQ(std::vector<std::string>{"dialog deleted"}, m_log);
    EXPECT_FALSE(ModalDialog::isADialogActive());
    EXPECT_TRUE(input_manager->isInMode(InputManager::IDM_IN_GAME));
}
