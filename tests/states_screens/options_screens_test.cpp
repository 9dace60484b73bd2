// The options area: the tab row shared by the six screens, the audio screen, the video screen
// with its resolutions and graphics levels, the custom graphics dialog and the countdown that
// confirms a new resolution.
#include "audio/music_manager.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "options_env.hpp"
#include "states_screens/dialogs/confirm_resolution_dialog.hpp"
#include "states_screens/dialogs/custom_video_settings_dialog.hpp"
#include "states_screens/options_screen_audio.hpp"
#include "states_screens/options_screen_input.hpp"
#include "states_screens/options_screen_input2.hpp"
#include "states_screens/options_screen_players.hpp"
#include "states_screens/options_screen_ui.hpp"

using namespace OptionsTest;

namespace
{
// Adds nothing to the fixture. The separate name keeps the tab, audio, resolution and countdown
// tests free of the graphics cleanup that GraphicsLevelTest runs after each of its tests.
class OptionsTabsTest : public OptionsFixture
{
};

/** Restores the six graphics settings and the filtering after each test. */
class GraphicsLevelTest : public OptionsFixture
{
protected:
    void TearDown() override
    {
        // Preset 4 writes all six settings in one call: effects on, animations 2, and weather,
        // anti-aliasing, post-processing and shaders off. The filtering belongs to no preset, so
        // it is reverted separately.
        OptionsScreenVideo::applyGfxLevel(4);
        UserConfigParams::m_anisotropic.revertToDefaults();
        UserConfigParams::m_trilinear.revertToDefaults();
        // The base class goes last, so the settings are already restored when the fixture takes
        // its own state down.
        OptionsFixture::TearDown();
    }
    // Writes the settings directly, past the screen and its spinner. A test that wants the screen
    // to notice has to call updateGfxSlider() afterwards.
    static void setSix(bool gfx, int anim, bool weather, int aa, bool post, bool shaders)
    {
        UserConfigParams::m_graphical_effects = gfx;
        UserConfigParams::m_show_steering_animations = anim;
        UserConfigParams::m_weather_effects = weather;
        UserConfigParams::m_antialiasing = aa;
        UserConfigParams::m_postprocess_enabled = post;
        UserConfigParams::m_pixel_shaders = shaders;
    }
    /** The text the "gfx_level" spinner shows in its body. */
    static std::wstring levelText()
    {
        // Child 1 of the spinner holds the body text, so at least two children are needed. A
        // missing widget, child or element yields "(none)", which turns up in the failed
        // comparison instead of crashing the run.
        auto* level = widget<GUIEngine::SpinnerWidget>("gfx_level");
        if (level == nullptr || level->m_children.size() < 2 || level->m_children.get(1)->getIrrlichtElement() == nullptr)
            return L"(none)";
        return level->m_children.get(1)->getIrrlichtElement()->getText();
    }
};

// Cuts each wide character down to one char, so it is right for plain ASCII texts such as titles
// and tooltips, but not for a display name containing the multiplication sign.
std::string narrow(const irr::core::stringw& text)
{
    std::string out;
    for (unsigned i = 0; i < text.size(); i++)
        out += (char)text[i];
    return out;
}
} // namespace

TEST_F(OptionsTabsTest, TabsReplaceTheShownScreenAndBackReturnsToTheMainMenu)
{
    UserConfigParams::m_width = 1024;
    UserConfigParams::m_height = 768;
    openOptions();
    // stack() lists the open screens from bottom to top. Two entries mean that the options screen
    // lies directly on the main menu.
    EXPECT_EQ("main.qvrgui options_video.qvrgui", stack());
    EXPECT_EQ("tab_video", selectedTab());

    // The walk picks "tab_controls" twice in a row to show that choosing the tab already shown
    // leaves the stack alone. It ends on "tab_audio", and the check with the unknown id below
    // relies on that.
    const struct
    {
        const char* tab;
        const char* file;
    } walk[] = {{"tab_audio", "options_audio.qvrgui"},     {"tab_ui", "options_ui.qvrgui"},
                {"tab_players", "options_players.qvrgui"}, {"tab_controls", "options_input.qvrgui"},
                {"tab_controls", "options_input.qvrgui"},  {"tab_video", "options_video.qvrgui"},
                {"tab_audio", "options_audio.qvrgui"}};
    for (const auto& step : walk)
    {
        SCOPED_TRACE(step.tab);
        pickTab(step.tab);
        // Exactly two names after each step prove that a tab swaps the top screen. If screens were
        // pushed instead, the stack would grow and "back" would no longer lead straight to the
        // main menu.
        EXPECT_EQ(std::string("main.qvrgui ") + step.file, stack());
        EXPECT_EQ(step.tab, selectedTab());
        // The other tabs carry their tooltips, the own tab none.
        auto* tabs = widget<GUIEngine::RibbonWidget>("options_choice");
        for (unsigned i = 0; i < tabs->m_children.size(); i++)
        {
            GUIEngine::Widget* tab = tabs->m_children.get(i);
            // Both sides are booleans: "this is not the own tab" must equal "has a tooltip". One
            // comparison thus covers the own tab and the four others.
            EXPECT_EQ(tab->m_properties[GUIEngine::PROP_ID] != step.tab, tab->m_has_tooltip)
                << tab->m_properties[GUIEngine::PROP_ID];
        }
    }
    // An id that is no tab changes nothing.
    auto* tabs = widget<GUIEngine::RibbonWidget>("options_choice");
    tabs->select("no_such_tab", 0);
    GUIEngine::getCurrentScreen()->eventCallback(tabs, "options_choice", 0);
    EXPECT_EQ("main.qvrgui options_audio.qvrgui", stack());

    click("back");
    EXPECT_EQ("main.qvrgui", stack());
}

TEST_F(OptionsTabsTest, EveryOptionsScreenHasTheFiveTabsInOrderAndABackButton)
{
    GUIEngine::Screen* screens[] = {OptionsScreenVideo::getInstance(),   OptionsScreenAudio::getInstance(),
                                    OptionsScreenUI::getInstance(),      OptionsScreenPlayers::getInstance(),
                                    OptionsScreenInput::getInstance(),   OptionsScreenInput2::getInstance()};
    for (GUIEngine::Screen* screen : screens)
    {
        SCOPED_TRACE(screen->getName());
        // The screens are checked without being shown. getInstance() hands out shared objects that
        // an earlier test may have loaded already, so the file is read only when needed.
        if (!screen->isLoaded())
            screen->loadFromFile();
        auto* tabs = screen->getWidget<GUIEngine::RibbonWidget>("options_choice");
        ASSERT_NE(nullptr, tabs);
        // Stops this test on a wrong count, because the loop below indexes five children without a
        // check of its own.
        ASSERT_EQ(5u, tabs->m_children.size());
        const char* ids[] = {"tab_video", "tab_audio", "tab_ui", "tab_players", "tab_controls"};
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(ids[i], tabs->m_children.get(i)->m_properties[GUIEngine::PROP_ID]);
        EXPECT_NE(nullptr, screen->getWidget("back"));
    }
}

TEST_F(OptionsTabsTest, TheBindingsScreenKeepsTheControlsTabAndItsBackLeavesTheOptions)
{
    openOptions();
    pickTab("tab_controls");
    auto* devices = widget<GUIEngine::ListWidget>("devices");
    ASSERT_NE(nullptr, devices);
    // The row has to be selected before the click, which then opens the bindings screen on top of
    // the main menu in place of the device list.
    devices->setSelectionID(0);
    click("devices");
    EXPECT_EQ("main.qvrgui options_device.qvrgui", stack());
    // On the bindings screen the controls tab counts as the own tab, so picking it does not go
    // back to the device list. That is the job of "back_to_device_list".
    pickTab("tab_controls");
    EXPECT_EQ("main.qvrgui options_device.qvrgui", stack());
    click("back_to_device_list");
    EXPECT_EQ("main.qvrgui options_input.qvrgui", stack());
    // widget() searches the current screen, and the device list has been swapped out and shown
    // again, so the list is looked up anew after each return.
    devices = widget<GUIEngine::ListWidget>("devices");
    devices->setSelectionID(0);
    click("devices");
    // Escape goes back to the device list, "back" leaves the options.
    StateManager::get()->escapePressed();
    EXPECT_EQ("main.qvrgui options_input.qvrgui", stack());
    devices = widget<GUIEngine::ListWidget>("devices");
    devices->setSelectionID(0);
    click("devices");
    // Any other tab works from the bindings screen as from the rest: it replaces the screen and
    // leaves two entries on the stack.
    pickTab("tab_audio");
    EXPECT_EQ("main.qvrgui options_audio.qvrgui", stack());
    pickTab("tab_controls");
    widget<GUIEngine::ListWidget>("devices")->setSelectionID(0);
    click("devices");
    click("back");
    EXPECT_EQ("main.qvrgui", stack());
}

TEST_F(OptionsTabsTest, TheMainMenuAndThePauseMenuOpenTheVideoTab)
{
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    auto* bottom = widget<GUIEngine::RibbonWidget>("menu_bottomrow");
    ASSERT_NE(nullptr, bottom);
    // Selecting only moves the ribbon's choice. The callback on the next line is what makes the
    // menu act on it.
    bottom->select("options", 0);
    MainMenuScreen::getInstance()->eventCallback(bottom, "menu_bottomrow", 0);
    EXPECT_EQ("main.qvrgui options_video.qvrgui", stack());
    EXPECT_EQ("tab_video", selectedTab());
}

// ---- audio ----

TEST_F(OptionsTabsTest, AudioVolumesShowInTenthsTruncatedAndASpinnerStepStoresTheNewVolume)
{
    // The test creates both managers itself and hands them to the globals. They have to exist
    // before the audio screen is shown and must outlive it, hence the cleanup order at the end.
    music_manager = new MusicManager();
    sfx_manager = new SFXManager();
    const struct
    {
        float stored;
        // Truncation, not rounding: 0.69 gives 6.9 and shows 6, 0.05 gives 0.5 and shows 0. The
        // row 0.7 is the delicate one: 0.7f lies slightly below 0.7, so ten times its value taken
        // in double precision would truncate to 6, while the float product rounds to 7.
        int shown;
    } table[] = {{0.69f, 6}, {0.7f, 7}, {0.0f, 0}, {1.0f, 10}, {0.05f, 0}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.stored);
        sfx_manager->setMasterSFXVolume(row.stored);
        music_manager->setMasterMusicVolume(row.stored);
        // Going back to the main menu and pushing the screen again makes it read the volumes
        // afresh for each row.
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        StateManager::get()->pushScreen(OptionsScreenAudio::getInstance());
        EXPECT_EQ(row.shown, widget<GUIEngine::SpinnerWidget>("sfx_volume")->getValue());
        EXPECT_EQ(row.shown, widget<GUIEngine::SpinnerWidget>("music_volume")->getValue());
    }

    sfx_manager->setMasterSFXVolume(0.69f);
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    StateManager::get()->pushScreen(OptionsScreenAudio::getInstance());
    auto* sfx = widget<GUIEngine::SpinnerWidget>("sfx_volume");
    // The stored 0.69 shows as 6, and one step up makes 7. The volume becomes 7 / 10 = 0.7, not
    // 0.79: the new value comes from the spinner alone and the hidden remainder is lost.
    sfx->setValue(sfx->getValue() + 1);
    click("sfx_volume");
    EXPECT_FLOAT_EQ(0.7f, sfx_manager->getMasterSFXVolume());
    EXPECT_FLOAT_EQ(0.7f, UserConfigParams::m_sfx_volume);
    // The sample exists by now because the volume click above needed it.
    SFXBase* sample = OptionsScreenAudio::getInstance()->getSample();
    ASSERT_NE(nullptr, sample);
    // The sample is made once and reused.
    sfx->setValue(3);
    click("sfx_volume");
    EXPECT_EQ(sample, OptionsScreenAudio::getInstance()->getSample());
    EXPECT_FLOAT_EQ(0.3f, UserConfigParams::m_sfx_volume);

    auto* music = widget<GUIEngine::SpinnerWidget>("music_volume");
    music->setValue(4);
    click("music_volume");
    EXPECT_FLOAT_EQ(0.4f, music_manager->getMasterMusicVolume());
    EXPECT_FLOAT_EQ(0.4f, UserConfigParams::m_music_volume);

    // Leaving the screen writes the settings file.
    click("back");
    // Overwrites the values in memory first, so that 0.3 and 0.4 can reappear only by being read
    // back from the file.
    UserConfigParams::m_sfx_volume = 1.0f;
    UserConfigParams::m_music_volume = 1.0f;
    reloadSettings();
    EXPECT_FLOAT_EQ(0.3f, UserConfigParams::m_sfx_volume);
    EXPECT_FLOAT_EQ(0.4f, UserConfigParams::m_music_volume);

    GUIEngine::cleanUp(); // the screen gives its sample back before the manager goes
    GUIEngine::deallocate();
    delete sfx_manager;
    // The globals are cleared after the delete so that no later code finds a dangling pointer in
    // them.
    sfx_manager = nullptr;
    delete music_manager;
    music_manager = nullptr;
    UserConfigParams::m_sfx_volume.revertToDefaults();
    UserConfigParams::m_music_volume.revertToDefaults();
}

TEST_F(OptionsTabsTest, SwitchingEffectsAndMusicStoresTheSwitchAndToleratesAMissingSample)
{
    sfx_manager = new SFXManager();
    // Without this mapping the screen cannot get its sample, which is why getSample() is expected
    // to stay null after the volume click below.
    sfx_manager->deleteSFXMapping("pre_start_race");
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    StateManager::get()->pushScreen(OptionsScreenAudio::getInstance());

    widget<GUIEngine::CheckBoxWidget>("sfx_enabled")->setState(false);
    click("sfx_enabled");
    EXPECT_FALSE(UserConfigParams::m_sfx);
    // Effects off: the volume still changes; without the sample sound nothing is played.
    auto* sfx = widget<GUIEngine::SpinnerWidget>("sfx_volume");
    // The spinner value 2 has to arrive as 0.2 in the manager even though effects are off and
    // there is no sample to play.
    sfx->setValue(2);
    click("sfx_volume");
    EXPECT_EQ(nullptr, OptionsScreenAudio::getInstance()->getSample());
    EXPECT_FLOAT_EQ(0.2f, sfx_manager->getMasterSFXVolume());
    widget<GUIEngine::CheckBoxWidget>("sfx_enabled")->setState(true);
    click("sfx_enabled");
    EXPECT_TRUE(UserConfigParams::m_sfx);

    // The capture has to begin before the first music click. The whole output is compared, so each
    // click must write exactly one line, with the state after the change.
    testing::internal::CaptureStdout();
    widget<GUIEngine::CheckBoxWidget>("music_enabled")->setState(false);
    click("music_enabled");
    widget<GUIEngine::CheckBoxWidget>("music_enabled")->setState(true);
    click("music_enabled");
    EXPECT_EQ("music state is now 0\nmusic state is now 1\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(UserConfigParams::m_music);

    // Same order as in the volume test: the screens are released first, then the manager they may
    // still refer to.
    GUIEngine::cleanUp();
    GUIEngine::deallocate();
    delete sfx_manager;
    sfx_manager = nullptr;
    UserConfigParams::m_sfx_volume.revertToDefaults();
}

// ---- video ----

TEST(OptionsVideoRules, AspectIconsFollowTheRatio)
{
    // The ratio is matched with some tolerance: 1366 / 768 is 1.7786 and still counts as 16:9,
    // which is 1.7778. It must stay narrow, though: 1024 / 600 is 1.7067, only 0.04 above 5:3, and
    // has to get the "other" icon. A height of 0 gets that icon too and must not end in a division
    // by zero.
    const struct
    {
        int w, h;
        const char* icon;
    } table[] = {{1280, 1024, "/gui/screen54.png"},  {1024, 768, "/gui/screen43.png"},
                 {1280, 800, "/gui/screen1610.png"}, {1440, 900, "/gui/screen1610.png"},
                 {1280, 768, "/gui/screen53.png"},   {1152, 768, "/gui/screen32.png"},
                 {1366, 768, "/gui/screen169.png"},  {1280, 720, "/gui/screen169.png"},
                 {1024, 600, "/gui/screen_other.png"}, {800, 0, "/gui/screen_other.png"}};
    for (const auto& row : table)
        EXPECT_STREQ(row.icon, OptionsScreenVideo::aspectIcon(row.w, row.h)) << row.w << "x" << row.h;
}

TEST(OptionsVideoRules, TheResolutionListAddsTheConfiguredSizeAndThreeCommonOnes)
{
    // Joins the code names with single spaces, so one string comparison checks content, order and
    // duplicates together.
    auto codes = [](const std::vector<OptionsScreenVideo::Resolution>& list) {
        std::string out;
        for (const auto& r : list)
            out += (out.empty() ? "" : " ") + r.code_name;
        return out;
    };
    using VM = IrrDriver::VideoMode;
    // The order is fixed: the driver's modes as they come, then the configured size if it is new,
    // then 800x600, 1024x640 and 1024x768, as far as they are not listed yet.
    EXPECT_EQ("1920x1080 1280x720 1000x700 800x600 1024x640 1024x768",
              codes(OptionsScreenVideo::buildResolutions({{1920, 1080}, {1280, 720}}, 1000, 700)));
    // A configured size that is one of the three is offered once; duplicates of the driver stay.
    EXPECT_EQ("1280x1024 1280x1024 1024x768 800x600 1024x640",
              codes(OptionsScreenVideo::buildResolutions({{1280, 1024}, {1280, 1024}}, 1024, 768)));
    // An empty mode list still offers the configured size and the three.
    EXPECT_EQ("1024x768 800x600 1024x640", codes(OptionsScreenVideo::buildResolutions({}, 1024, 768)));
    EXPECT_EQ("640x480 800x600 1024x640 1024x768", codes(OptionsScreenVideo::buildResolutions({}, 640, 480)));
    // The configured size equals the only driver mode and is not added again, so the list has 1 +
    // 3 = 4 entries.
    const auto list = OptionsScreenVideo::buildResolutions({VM{1280, 800}}, 1280, 800);
    ASSERT_EQ(4u, list.size());
    // The display name uses the multiplication sign, while the code name has a plain "x". The two
    // are not interchangeable when an entry is looked up.
    EXPECT_EQ(irr::core::stringw(L"1280\u00D7800"), list[0].display_name);
    EXPECT_EQ("/gui/screen1610.png", list[0].icon);
    EXPECT_EQ("/gui/screen43.png", list[1].icon);
}

TEST_F(GraphicsLevelTest, LevelPresetsSetTheSixSettingsAndTheSpinnerShowsTheMatchingLevel)
{
    // Each level keeps what the one below has and adds to it: effects at 2, animations 1 at 3 and
    // 2 at 4, weather and shaders at 5, anti-aliasing 2 at 6, post-processing at 7, anti-aliasing
    // 3 at 8.
    const struct
    {
        int level;
        bool gfx;
        int anim;
        bool weather;
        int aa;
        bool post;
        bool shaders;
    } presets[] = {{1, 0, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0, 0}, {3, 1, 1, 0, 0, 0, 0}, {4, 1, 2, 0, 0, 0, 0},
                   {5, 1, 2, 1, 0, 0, 1}, {6, 1, 2, 1, 2, 0, 1}, {7, 1, 2, 1, 2, 1, 1}, {8, 1, 2, 1, 3, 1, 1}};
    openOptions();
    for (const auto& p : presets)
    {
        SCOPED_TRACE(p.level);
        // setValue() only moves the spinner. The click sends the event that applies the preset to
        // the six settings.
        widget<GUIEngine::SpinnerWidget>("gfx_level")->setValue(p.level);
        click("gfx_level");
        EXPECT_EQ(p.gfx, (bool)UserConfigParams::m_graphical_effects);
        EXPECT_EQ(p.anim, (int)UserConfigParams::m_show_steering_animations);
        EXPECT_EQ(p.weather, (bool)UserConfigParams::m_weather_effects);
        EXPECT_EQ(p.aa, (int)UserConfigParams::m_antialiasing);
        EXPECT_EQ(p.post, (bool)UserConfigParams::m_postprocess_enabled);
        EXPECT_EQ(p.shaders, (bool)UserConfigParams::m_pixel_shaders);
        // The way back: the level is worked out from the six settings, so the presets must all
        // differ from each other for this to be unambiguous.
        EXPECT_EQ(p.level, OptionsScreenVideo::matchingGfxLevel());
        EXPECT_FALSE(OptionsScreenVideo::getInstance()->showsCustomLevel());
    }
    // Level 5 and the screen shown again: level 5 with its tooltip.
    widget<GUIEngine::SpinnerWidget>("gfx_level")->setValue(5);
    click("gfx_level");
    pickTab("tab_video");
    EXPECT_EQ(5, widget<GUIEngine::SpinnerWidget>("gfx_level")->getValue());
    EXPECT_EQ("Animated Scenery : Enabled\nWeather Effects : Enabled\nAnimated Characters : All\n"
              "Anti-aliasing (requires restart) : Disabled\nPixel shaders : Enabled\n"
              "Post-processing (motion blur) : Disabled",
              narrow(widget<GUIEngine::SpinnerWidget>("gfx_level")->m_tooltip_text));
    // The range ends at the last preset. "Custom" is a text laid over the spinner and not a ninth
    // value.
    EXPECT_EQ(8, widget<GUIEngine::SpinnerWidget>("gfx_level")->getMax());
}

TEST_F(GraphicsLevelTest, SettingsMatchingNoPresetShowCustomAndKeepTheSpinnerValue)
{
    // Applied before the screen opens, so the spinner starts at 8, the value that has to survive
    // all rows below.
    OptionsScreenVideo::applyGfxLevel(8);
    openOptions();
    EXPECT_EQ(8, widget<GUIEngine::SpinnerWidget>("gfx_level")->getValue());
    // The first row is level 8 without weather, the second level 4 without effects. The last holds
    // values out of range: animations 7 reads "None" and anti-aliasing 9 has an empty text, and
    // neither may index past a list of names.
    const struct
    {
        bool gfx;
        int anim;
        bool weather;
        int aa;
        bool post;
        bool shaders;
        const char* characters;
        const char* antialiasing;
    } table[] = {{1, 2, 0, 3, 1, 1, "All", "x8"},
                 {0, 2, 0, 0, 0, 0, "All", "Disabled"},
                 {1, 1, 1, 1, 0, 0, "Me Only", "x2"},
                 {1, 7, 0, 9, 0, 0, "None", ""}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.characters);
        setSix(row.gfx, row.anim, row.weather, row.aa, row.post, row.shaders);
        // setSix() has changed the settings without the screen knowing, so the spinner text and
        // tooltip are brought up to date here.
        OptionsScreenVideo::getInstance()->updateGfxSlider();
        // 0 is the answer for "no preset matches". It is not a level, as the presets begin at 1.
        EXPECT_EQ(0, OptionsScreenVideo::matchingGfxLevel());
        EXPECT_TRUE(OptionsScreenVideo::getInstance()->showsCustomLevel());
        EXPECT_EQ(L"Custom", levelText());
        EXPECT_EQ(8, widget<GUIEngine::SpinnerWidget>("gfx_level")->getValue());
        const std::string tip = narrow(widget<GUIEngine::SpinnerWidget>("gfx_level")->m_tooltip_text);
        // The line break is part of the search, so the text must end there. For the empty
        // anti-aliasing text of the last row, a search without it would succeed with any value.
        EXPECT_NE(std::string::npos, tip.find(std::string("Animated Characters : ") + row.characters + "\n"));
        EXPECT_NE(std::string::npos,
                  tip.find(std::string("Anti-aliasing (requires restart) : ") + row.antialiasing + "\n"));
    }
    // The next step moves from the kept value.
    auto* level = widget<GUIEngine::SpinnerWidget>("gfx_level");
    // From the kept 8 one step down gives 7. Applying that preset overwrites all six settings,
    // including the out-of-range ones of the last row, so a level matches again.
    level->setValue(level->getValue() - 1);
    click("gfx_level");
    EXPECT_EQ(7, OptionsScreenVideo::matchingGfxLevel());
}

TEST_F(GraphicsLevelTest, TheCustomDialogMapsTheFilteringAndSavesOnClose)
{
    // The degree of anisotropic filtering decides when it is 2, 4, 8 or 16, whatever the trilinear
    // flag says: 4 without trilinear is still 3. Any other degree falls back to the flag, so 3
    // reads as 1 with trilinear and 0 without.
    const struct
    {
        int anisotropic;
        bool trilinear;
        int value;
    } read[] = {{0, false, 0}, {0, true, 1}, {2, true, 2}, {4, false, 3}, {8, true, 4}, {16, true, 5}, {3, true, 1},
                {3, false, 0}};
    for (const auto& row : read)
        EXPECT_EQ(row.value, CustomVideoSettingsialog::filteringValue(row.anisotropic, row.trilinear))
            << row.anisotropic << " " << row.trilinear;
    // Values 1 to 5 all switch trilinear on, so reading 4 without trilinear and writing it back
    // gives 4 with trilinear. Values outside 0 to 5, here 6 and -1, end in the strongest setting.
    const struct
    {
        int value;
        int anisotropic;
        bool trilinear;
    } write[] = {{0, 0, false}, {1, 0, true}, {2, 2, true}, {3, 4, true}, {4, 8, true}, {5, 16, true}, {6, 16, true},
                 {-1, 16, true}};
    for (const auto& row : write)
    {
        CustomVideoSettingsialog::applyFiltering(row.value);
        EXPECT_EQ(row.anisotropic, (int)UserConfigParams::m_anisotropic) << row.value;
        EXPECT_EQ(row.trilinear, (bool)UserConfigParams::m_trilinear) << row.value;
    }

    // Level 8 with the weather switched off in the dialog: "Custom", saved in the file.
    OptionsScreenVideo::applyGfxLevel(8);
    UserConfigParams::m_anisotropic = 3;
    UserConfigParams::m_trilinear = true;
    openOptions();
    click("custom");
    auto* dialog = dynamic_cast<CustomVideoSettingsialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, dialog);
    // The configured degree 3 has no entry of its own, so with trilinear on the spinner shows 1.
    EXPECT_EQ(1, dialog->getWidget<GUIEngine::SpinnerWidget>("filtering")->getValue());
    EXPECT_EQ(3, dialog->getWidget<GUIEngine::SpinnerWidget>("antialiasing")->getValue());
    EXPECT_EQ(2, dialog->getWidget<GUIEngine::SpinnerWidget>("steering_animations")->getValue());
    dialog->getWidget<GUIEngine::CheckBoxWidget>("weather_gfx")->setState(false);
    // Changing a check box is let through and stores nothing special here, while "close" is
    // consumed by the dialog, which then stores its widgets and goes away.
    EXPECT_EQ(GUIEngine::EVENT_LET, dialog->processEvent("weather_gfx"));
    EXPECT_EQ(GUIEngine::EVENT_BLOCK, dialog->processEvent("close"));
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_FALSE(UserConfigParams::m_weather_effects);
    // The filtering was not touched in the dialog, yet closing stores every widget: the shown
    // value 1 is written back as degree 0 with trilinear, replacing the 3.
    EXPECT_EQ(0, (int)UserConfigParams::m_anisotropic);
    EXPECT_TRUE(UserConfigParams::m_trilinear);
    EXPECT_EQ(L"Custom", levelText());

    // Flipped in memory first, so that the reload can yield false only from the saved file.
    UserConfigParams::m_weather_effects = true;
    reloadSettings();
    EXPECT_FALSE(UserConfigParams::m_weather_effects);

    // Escape closes without storing.
    click("custom");
    // The earlier pointer belongs to the dialog that was closed. A new one was opened by the click
    // and has to be fetched.
    dialog = dynamic_cast<CustomVideoSettingsialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, dialog);
    dialog->getWidget<GUIEngine::CheckBoxWidget>("anim_gfx")->setState(false);
    StateManager::get()->escapePressed();
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_TRUE(UserConfigParams::m_graphical_effects);
}

TEST_F(OptionsTabsTest, ApplyingAResolutionAsksTheDriverAndAnUnreadableChoiceChangesNothing)
{
    UserConfigParams::m_width = 1024;
    UserConfigParams::m_height = 768;
    UserConfigParams::m_fullscreen = false;
    openOptions();
    auto* res = widget<GUIEngine::DynamicRibbonWidget>("resolutions");
    ASSERT_NE(nullptr, res);
    // The configured size is preselected when the screen opens.
    EXPECT_EQ("1024x768", res->getSelectionIDString(0));

    // "fullscreen" alone changes no setting, and locks the window-position switch.
    widget<GUIEngine::CheckBoxWidget>("fullscreen")->setState(true);
    click("fullscreen");
    EXPECT_FALSE(UserConfigParams::m_fullscreen);
    EXPECT_FALSE(widget<GUIEngine::CheckBoxWidget>("rememberWinpos")->isActivated());

    // The selection has to succeed, since the click on "apply_resolution" takes the size from it
    // and the fullscreen flag from the check box.
    ASSERT_TRUE(res->setSelection("800x600", 0, false));
    click("apply_resolution");
    EXPECT_EQ(800, (int)UserConfigParams::m_width);
    EXPECT_EQ(600, (int)UserConfigParams::m_height);
    EXPECT_TRUE(UserConfigParams::m_fullscreen);
    // The old size and mode are set aside in the m_prev_ settings. cancelResChange() below takes
    // them from there.
    EXPECT_EQ(1024, (int)UserConfigParams::m_prev_width);
    EXPECT_EQ(768, (int)UserConfigParams::m_prev_height);
    EXPECT_FALSE(UserConfigParams::m_prev_fullscreen);
    EXPECT_EQ(1, irr_driver->getResolutionRequest());
    irr_driver->cancelResChange();
    EXPECT_EQ(1024, (int)UserConfigParams::m_width);
    EXPECT_FALSE(UserConfigParams::m_fullscreen);

    // Nothing selected: the failure is written and nothing changes.
    UserConfigParams::m_width = 1000;
    UserConfigParams::m_height = 700;
    pickTab("tab_video");
    res = widget<GUIEngine::DynamicRibbonWidget>("resolutions");
    testing::internal::CaptureStderr();
    // Clearing the items and refreshing the display leaves the ribbon without a selection, so the
    // click has no size to decode.
    res->clearItems();
    res->updateItemDisplay();
    click("apply_resolution");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Failed to decode resolution : "));
    EXPECT_EQ(1000, (int)UserConfigParams::m_width);
    UserConfigParams::m_width.revertToDefaults();
    UserConfigParams::m_height.revertToDefaults();
    UserConfigParams::m_fullscreen.revertToDefaults();
}

TEST_F(OptionsTabsTest, OpenedFromAPausedRaceTheResolutionAndLevelAreLocked)
{
    openOptionsFromPausedRace();
    // The locks depend on this game state, so without it the checks below would say nothing.
    ASSERT_EQ(GUIEngine::INGAME_MENU, StateManager::get()->getGameState());
    ASSERT_EQ("race options_video.qvrgui", stack());
    for (const char* id : {"resolutions", "fullscreen", "apply_resolution", "gfx_level", "custom"})
        EXPECT_FALSE(widget<GUIEngine::Widget>(id)->isActivated()) << id;
    for (const char* id : {"vsync", "fbos"})
        EXPECT_TRUE(widget<GUIEngine::Widget>(id)->isActivated()) << id;
    // The test flips whatever value it finds and puts it back, so it does not depend on the
    // default.
    const bool vsync = UserConfigParams::m_vsync;
    widget<GUIEngine::CheckBoxWidget>("vsync")->setState(!vsync);
    click("vsync");
    EXPECT_EQ(!vsync, (bool)UserConfigParams::m_vsync);
    UserConfigParams::m_vsync = vsync;
}

// ---- confirming a resolution ----

TEST_F(OptionsTabsTest, TheConfirmationCountsDownAndRevertsWhenTimeRunsOut)
{
    UserConfigParams::m_width = 1024;
    UserConfigParams::m_height = 768;
    openOptions();
    // Makes 800x600 the pending size and 1024x768 the one to return to. This has to come before
    // the dialog, whose countdown decides between the two.
    irr_driver->changeResolution(800, 600, false);
    // The new dialog becomes the current modal dialog by itself and closes itself later, so the
    // test does not delete it.
    auto* dialog = new ConfirmResolutionDialog();
    auto title = [&] { return narrow(dialog->getWidget<GUIEngine::LabelWidget>("title")->getText()); };
    EXPECT_EQ("Confirm resolution within 10 seconds", title());
    // Enter does nothing.
    GUIEngine::ModalDialog::onEnterPressed();
    ASSERT_TRUE(GUIEngine::ModalDialog::isADialogActive());
    std::vector<std::string> seen{title()};
    // 109 frames of 0.1 are 10.9 seconds, and the dialog must still be open: the title "0 seconds"
    // gets its full second too. Counting from 10 to 0 gives the 11 titles expected below, and
    // frame 110 closes the dialog.
    for (int frame = 0; frame < 109; frame++)
    {
        dialog->onUpdate(0.1f);
        // Has to stop the test, because title() reads a widget of the dialog and must not be
        // called once that is gone.
        ASSERT_TRUE(GUIEngine::ModalDialog::isADialogActive()) << frame;
        if (seen.back() != title())
            seen.push_back(title());
    }
    EXPECT_EQ(11u, seen.size());
    EXPECT_EQ("Confirm resolution within 0 seconds", seen.back());
    dialog->onUpdate(0.1f);
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    EXPECT_EQ(1024, (int)UserConfigParams::m_width);
    EXPECT_EQ(768, (int)UserConfigParams::m_height);
    EXPECT_EQ(1024, (int)UserConfigParams::m_prev_width);
    EXPECT_EQ(2, irr_driver->getResolutionRequest());
    UserConfigParams::m_width.revertToDefaults();
    UserConfigParams::m_height.revertToDefaults();
}

TEST_F(OptionsTabsTest, AcceptOrEscapeKeepTheNewResolutionCancelRevertsIt)
{
    UserConfigParams::m_width = 1024;
    UserConfigParams::m_height = 768;
    openOptions();
    for (const char* how : {"accept", "escape", "cancel"})
    {
        SCOPED_TRACE(how);
        // Reset on each round: after "accept" the size is still 800x600, and changeResolution()
        // would otherwise remember that as the previous one.
        UserConfigParams::m_width = 1024;
        UserConfigParams::m_height = 768;
        irr_driver->changeResolution(800, 600, false);
        auto* dialog = new ConfirmResolutionDialog();
        // Escape arrives through the state manager, the two buttons as events of the dialog, which
        // must consume them.
        if (std::string(how) == "escape")
            StateManager::get()->escapePressed();
        else
            EXPECT_EQ(GUIEngine::EVENT_BLOCK, dialog->processEvent(how));
        EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
        const bool kept = std::string(how) != "cancel";
        EXPECT_EQ(kept ? 800 : 1024, (int)UserConfigParams::m_width);
        EXPECT_EQ(kept ? 600 : 768, (int)UserConfigParams::m_height);
        // The remembered size is the same whether the change was kept or undone.
        EXPECT_EQ(1024, (int)UserConfigParams::m_prev_width);
    }
    UserConfigParams::m_width.revertToDefaults();
    UserConfigParams::m_height.revertToDefaults();
}
