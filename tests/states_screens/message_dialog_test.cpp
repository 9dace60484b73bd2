// Message dialogs: the buttons of each type, the listener's calls (and none on Escape), the owned
// listener's single deletion, a listener that closes the dialog from its call, the race's pause
// while a dialog is open, and the tutorial's hint.
#include "states_screens/dialogs/message_dialog.hpp"

#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "karts/abstract_kart.hpp"
#include "menu_env.hpp"
#include "states_screens/dialogs/tutorial_message_dialog.hpp"

#include <string>
#include <vector>

using namespace MenuTest;

namespace
{
/** Records its calls; overrides only what it is told to, like the game's listeners. */
class RecordingListener : public MessageDialog::IConfirmDialogListener
{
public:
    // The log belongs to the caller and must outlive the listener, because the destructor still
    // writes to it.
    RecordingListener(std::vector<std::string>* log, bool confirm_closes = true)
        : m_log(log), m_confirm_closes(confirm_closes)
    {
    }
    // Puts the deletion into the same log as the calls, so a test can check that it happens once
    // and also where it falls among them.
    ~RecordingListener() override { m_log->push_back("listener deleted"); }
    void onConfirm() override
    {
        // Logged before the dialog is closed, so the entry marks the start of the call and the one
        // below its end. Anything logged in between would have happened while the listener was
        // still running.
        m_log->push_back("confirm");
        if (m_confirm_closes)
            GUIEngine::ModalDialog::dismiss();
        // Still inside the call after the dialog was closed: the listener must be alive.
        m_log->push_back("confirm returned " + std::to_string(m_calls++));
    }
    // Seconds become whole milliseconds, cut off rather than rounded: 0.25 gives "update 250".
    void onDialogUpdate(float dt) override { m_log->push_back("update " + std::to_string((int)(dt * 1000))); }

private:
    std::vector<std::string>* m_log;
    bool m_confirm_closes;
    // Read before it is incremented, so the first call logs "confirm returned 0". Being a member,
    // it also makes the listener use its own memory after the dialog was closed.
    int m_calls = 0;
};

// Flattens the log so that one comparison checks the entries, their order and their number. An
// empty log gives "", which the tests read as "the listener heard nothing".
std::string join(const std::vector<std::string>& log)
{
    std::string out;
    for (const std::string& entry : log)
        out += (out.empty() ? "" : ", ") + entry;
    return out;
}

class MessageDialogTest : public MenuFixture
{
protected:
    // Searches the dialog that is open at this moment, so one must be open. The result may be
    // null, which is why the type test asserts on it first.
    GUIEngine::ButtonWidget* button(const char* id)
    {
        return GUIEngine::ModalDialog::getCurrent()->getWidget<GUIEngine::ButtonWidget>(id);
    }
    // Kept in the fixture, not in the test body: TearDown dismisses a dialog left open, and an
    // owned listener deleted then can still write its last entry.
    std::vector<std::string> m_log;
};
} // namespace

TEST_F(MessageDialogTest, EachTypeShowsItsButtons)
{
    struct Case
    {
        MessageDialog::MessageDialogType type;
        bool confirm_shown;
        const wchar_t* confirm_text;
        const wchar_t* cancel_text;
        bool cancel_focused;
    };
    // With the OK type the visible button is "cancel", relabelled OK and focused. "confirm" keeps
    // its text but is deactivated, so the row expects false together with L"Confirm".
    const Case cases[] = {
        {MessageDialog::MESSAGE_DIALOG_OK, false, L"Confirm", L"OK", true},
        {MessageDialog::MESSAGE_DIALOG_CONFIRM, true, L"Confirm", L"Cancel", false},
        {MessageDialog::MESSAGE_DIALOG_OK_CANCEL, true, L"OK", L"Cancel", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int)c.type);
        new MessageDialog(L"Hello there", c.type, nullptr, false);
        auto* title = GUIEngine::ModalDialog::getCurrent()->getWidget<GUIEngine::LabelWidget>("title");
        ASSERT_NE(nullptr, title);
        EXPECT_EQ(irr::core::stringw(L"Hello there"), title->getText());
        // Both widgets exist for every type; a button that is not offered is found but
        // deactivated, never null.
        ASSERT_NE(nullptr, button("confirm"));
        ASSERT_NE(nullptr, button("cancel"));
        EXPECT_EQ(c.confirm_shown, button("confirm")->isActivated());
        EXPECT_EQ(irr::core::stringw(c.confirm_text), button("confirm")->getText());
        EXPECT_EQ(irr::core::stringw(c.cancel_text), button("cancel")->getText());
        EXPECT_EQ(c.cancel_focused, button("cancel")->isFocusedForPlayer(0));
        GUIEngine::ModalDialog::dismiss();
    }
}

TEST_F(MessageDialogTest, WithoutListenerEitherButtonClosesTheDialog)
{
    for (const char* id : {"confirm", "cancel"})
    {
        SCOPED_TRACE(id);
        // Each button needs a new dialog, since the event closes the one it is sent to. The
        // pointer must not be used after that.
        auto* dialog = new MessageDialog(L"Text", MessageDialog::MESSAGE_DIALOG_CONFIRM, nullptr, false);
        EXPECT_EQ(GUIEngine::EVENT_BLOCK, dialog->processEvent(id));
        EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    }
    auto* dialog = new MessageDialog(L"Text");
    // The title is not a button, so its event is passed on and the dialog stays open. TearDown
    // closes it.
    EXPECT_EQ(GUIEngine::EVENT_LET, dialog->processEvent("title"));
    EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
}

TEST_F(MessageDialogTest, TheOkButtonOfAnOkOnlyDialogIsTheCancelButton)
{
    // This listener lives on the stack, so the dialog is given false for ownership; with true it
    // would delete an object that was not allocated with new.
    RecordingListener listener(&m_log);
    auto* dialog = new MessageDialog(L"Text", MessageDialog::MESSAGE_DIALOG_OK, &listener, false);
    dialog->processEvent("cancel");
    // The default onCancel closed it; onConfirm was not called.
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ("", join(m_log));
}

TEST_F(MessageDialogTest, AnOwnedListenerIsDeletedOnceAfterItsCallReturns)
{
    // The last argument, true, hands the listener to the dialog, and the test keeps no pointer to
    // it.
    auto* dialog =
        new MessageDialog(L"Text", MessageDialog::MESSAGE_DIALOG_CONFIRM, new RecordingListener(&m_log), true);
    dialog->onUpdate(0.25f);
    dialog->processEvent("confirm");
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // The order is the point: onConfirm closes the dialog itself, yet "listener deleted" comes
    // after "confirm returned 0". Deleting the listener along with the dialog would pull it away
    // in the middle of its own call.
    EXPECT_EQ("update 250, confirm, confirm returned 0, listener deleted", join(m_log));
}

TEST_F(MessageDialogTest, AListenerThatKeepsTheDialogOpenIsNotDeleted)
{
    auto* dialog = new MessageDialog(L"Text", MessageDialog::MESSAGE_DIALOG_CONFIRM,
                                     new RecordingListener(&m_log, false), true);
    dialog->processEvent("confirm");
    EXPECT_TRUE(GUIEngine::ModalDialog::isADialogActive());
    // The dialog is still open and may call its listener again, so the deletion has to wait for
    // the dismissal below.
    EXPECT_EQ("confirm, confirm returned 0", join(m_log));
    GUIEngine::ModalDialog::dismiss();
    EXPECT_EQ("confirm, confirm returned 0, listener deleted", join(m_log));
}

TEST_F(MessageDialogTest, EscapeClosesWithoutTellingTheListener)
{
    RecordingListener listener(&m_log);
    new MessageDialog(L"Text", MessageDialog::MESSAGE_DIALOG_CONFIRM, &listener, false);
    // Goes through the state manager as the key does, not through processEvent, so no button is
    // involved.
    StateManager::get()->escapePressed();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ("", join(m_log));
}

TEST_F(MessageDialogTest, ADialogOverARacePausesItAndClosingItResumes)
{
    // startRace also puts the GUI into the game state; with the menu state a dialog leaves the
    // world alone, as the next test shows.
    PhaseWorld* world = startRace();
    new MessageDialog(L"Text");
    // Only a request so far: it takes effect in a world update, and this test runs none.
    EXPECT_TRUE(world->isPauseRequested());
    GUIEngine::ModalDialog::dismiss();
    // Opened and closed between two updates: the requests cancel each other.
    EXPECT_FALSE(world->isPauseRequested());
    EXPECT_FALSE(world->isUnpauseRequested());

    // A dialog replacing another keeps the race paused.
    new MessageDialog(L"First");
    // Replaces the first dialog while it is open. Closing the first must not leave the race
    // resumed, and the single dismissal below is enough to withdraw the pause.
    new MessageDialog(L"Second");
    EXPECT_TRUE(world->isPauseRequested());
    GUIEngine::ModalDialog::dismiss();
    EXPECT_FALSE(world->isPauseRequested());
}

TEST_F(MessageDialogTest, ADialogInTheMenusTouchesNoWorld)
{
    // The world is set by hand because startRace would enter the game state, and this test needs a
    // world while the menus are showing.
    m_world = std::make_unique<PhaseWorld>();
    World::m_world = m_world.get();
    ASSERT_EQ(GUIEngine::MENU, StateManager::get()->getGameState());
    new MessageDialog(L"Text");
    EXPECT_FALSE(m_world->isPauseRequested());
    GUIEngine::ModalDialog::dismiss();
    EXPECT_FALSE(m_world->isUnpauseRequested());
}

TEST_F(MessageDialogTest, TheTutorialHintShowsItsTextAndPausesOnlyWhenAsked)
{
    PhaseWorld* world = startRace();
    auto* hint = new TutorialMessageDialog(L"Accelerate with the up key", true);
    auto* title = hint->getWidget<GUIEngine::LabelWidget>("title");
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(irr::core::stringw(L"Accelerate with the up key"), title->getText());
    auto* next = hint->getWidget<GUIEngine::ButtonWidget>("continue");
    ASSERT_NE(nullptr, next);
    EXPECT_TRUE(next->isFocusedForPlayer(0));
    EXPECT_TRUE(world->isPauseRequested());
    // An event from the text leaves the hint open, so the pointer is still good for the next line;
    // "continue" then closes it.
    EXPECT_EQ(GUIEngine::EVENT_LET, hint->processEvent("title"));
    EXPECT_EQ(GUIEngine::EVENT_BLOCK, hint->processEvent("continue"));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_FALSE(world->isPauseRequested());
    EXPECT_FALSE(world->isUnpauseRequested());

    // The rescue hint leaves the race running, before and after.
    new TutorialMessageDialog(L"Press rescue", false);
    // The race was never asked to pause, so closing the hint must not ask it to resume either.
    EXPECT_FALSE(world->isPauseRequested());
    GUIEngine::ModalDialog::dismiss();
    EXPECT_FALSE(world->isUnpauseRequested());
}
