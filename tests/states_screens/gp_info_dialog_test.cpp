// The grand-prix dialog without a window: broken grand prix, start versus continue versus Return,
// the screenshot cycle and an unknown id.
#include "states_screens/dialogs/gp_info_dialog.hpp"

#include "config/user_config.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "progression/progress_env.hpp"
#include "progression/saved_grand_prix.hpp"
#include "race/race_manager.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
class GPInfoDialogTest : public ProgressEnv::ProgressTest
{
protected:
    // The grand prix file must exist before startManagers(), because the grand prix manager finds
    // its files when it is created. The race manager is then set to one local player and two
    // karts, the set-up that saveRun() copies.
    void SetUp() override
    {
        ProgressTest::SetUp();
        write("grandprix/good.grandprix", "<quavaro_grand_prix name=\"Good\"><track id=\"alpha\" laps=\"1\"/>"
                                          "<track id=\"beta\" laps=\"1\"/></quavaro_grand_prix>");
        startManagers();
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumKarts(2);
    }
    // Closes the dialog a test may have left open while the managers still exist. The saved runs
    // are in a static list, so without clearing it a run from one test would be offered in the
    // next. The global race manager pointer is reset so that nothing later uses the deleted
    // object.
    void TearDown() override
    {
        GUIEngine::ModalDialog::dismiss();
        UserConfigParams::m_saved_grand_prix_list.deleteAll();
        delete race_manager;
        race_manager = nullptr;
        ProgressTest::TearDown();
    }
    /** A saved run of "good" for this set-up (no active player: the empty player id). */
    void saveRun()
    {
        std::vector<RaceManager::KartStatus> karts;
        for (const char* k : {"kart_a", "kart_b"})
            karts.emplace_back(k, 0, -1, -1, 0, RaceManager::KT_AI);
        // Difficulty comes from the race manager and the two karts match setNumKarts(2), so the
        // run fits the current set-up until a test changes it.
        UserConfigParams::m_saved_grand_prix_list.push_back(
            new SavedGrandPrix("", "good", race_manager->getDifficulty(), 1, 1, karts));
    }
};
} // namespace

TEST_F(GPInfoDialogTest, ContinueIsOfferedOnlyForASavedRunOfTheSameSetUp)
{
    {
        auto* fresh = new GPInfoDialog("good", 0.8f, 0.7f);
        EXPECT_FALSE(fresh->isBroken());
        EXPECT_FALSE(fresh->offersContinue());
        EXPECT_EQ(GUIEngine::EVENT_LET, fresh->processEvent("continue")) << "no saved run, nothing to continue";
        EXPECT_EQ(fresh, GUIEngine::ModalDialog::getCurrent());
        // Closed before the run is saved, so that the next dialog is built with the run already in
        // the list.
        GUIEngine::ModalDialog::dismiss();
    }
    saveRun();
    auto* dialog = new GPInfoDialog("good", 0.8f, 0.7f);
    EXPECT_TRUE(dialog->offersContinue());
    GUIEngine::ModalDialog::dismiss();

    // Another kart count is another set-up.
    race_manager->setNumKarts(3);
    // The saved run has two karts and the race manager now asks for three, so the same id alone is
    // not enough for a match.
    dialog = new GPInfoDialog("good", 0.8f, 0.7f);
    EXPECT_FALSE(dialog->offersContinue());
}

TEST_F(GPInfoDialogTest, ABrokenGrandPrixCannotStartByButtonNorByReturn)
{
    write("grandprix/odd.grandprix", "<quavaro_grand_prix name=\"Odd\"><track id=\"alpha\" laps=\"1\"/>"
                                     "<track id=\"nowhere\" laps=\"1\"/></quavaro_grand_prix>");
    // The manager built in SetUp() does not know the file just written, so a new one has to read
    // the directory again.
    delete grand_prix_manager;
    grand_prix_manager = new GrandPrixManager(); // not checked: the broken file stays listed
    saveRun();
    auto* dialog = new GPInfoDialog("odd", 0.8f, 0.7f);
    EXPECT_TRUE(dialog->isBroken());
    EXPECT_FALSE(dialog->offersContinue());
    EXPECT_EQ(GUIEngine::EVENT_LET, dialog->processEvent("cannot_start"));
    EXPECT_EQ(GUIEngine::EVENT_LET, dialog->processEvent("start"));
    // Return takes its own way to the current dialog, without a button event, so it is tested
    // apart from the two buttons above.
    GUIEngine::ModalDialog::onEnterPressed();
    EXPECT_EQ(dialog, GUIEngine::ModalDialog::getCurrent()) << "the dialog stays open";
    EXPECT_EQ(RaceManager::MAJOR_MODE_SINGLE, race_manager->getMajorMode()) << "no grand prix started";
}

TEST_F(GPInfoDialogTest, AnUnknownIdClosesTheDialogAtOnce)
{
    // No dialog is current once the constructor returns, so the new pointer is not kept and must
    // not be used.
    new GPInfoDialog("missing", 0.8f, 0.7f);
    EXPECT_EQ(nullptr, GUIEngine::ModalDialog::getCurrent());
}

TEST_F(GPInfoDialogTest, TheScreenshotChangesEveryOneAndAHalfSecondsAndWraps)
{
    auto* dialog = new GPInfoDialog("good", 0.8f, 0.7f);
    GUIEngine::IconButtonWidget* shot = dialog->getScreenshotButton();
    ASSERT_NE(nullptr, shot);
    const std::string first = GPInfoDialog::screenshotFor("good", 0);
    // If both tracks had the same picture, the checks below could not tell a change from no
    // change.
    ASSERT_NE(first, GPInfoDialog::screenshotFor("good", 1)) << "the two tracks show different pictures";
    EXPECT_EQ(first, shot->m_properties[GUIEngine::PROP_ICON]);
    dialog->onUpdate(1.0f);
    EXPECT_EQ(first, shot->m_properties[GUIEngine::PROP_ICON]) << "still the first track after 1 s";
    dialog->onUpdate(1.0f);
    EXPECT_EQ(GPInfoDialog::screenshotFor("good", 1), shot->m_properties[GUIEngine::PROP_ICON]);
    // The updates add up to 1, 2 and 3.5 seconds. This last step is a full 1.5 seconds, enough for
    // another change whether or not the half second left over before is carried on; with two
    // tracks, index 1 is followed by 0.
    dialog->onUpdate(1.5f);
    EXPECT_EQ(first, shot->m_properties[GUIEngine::PROP_ICON]) << "after the last track the first again";
    // Outside the list: the help picture.
    const std::string help = GPInfoDialog::screenshotFor("good", 5);
    // Only the end of the path is compared, since the directory in front of it depends on where
    // the data lies.
    EXPECT_EQ("gui/main_help.png", help.substr(help.size() - std::string("gui/main_help.png").size()));
}
