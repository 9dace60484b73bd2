// OptionsScreenVideo: resolutions, window switches and the graphics level.
#include "states_screens/options_screen_video.hpp"

#include "config/user_config.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "states_screens/dialogs/custom_video_settings_dialog.hpp"
#include "states_screens/options_screen_tabs.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
// The presets of the eight graphics levels; entry i is level i + 1.
const bool GFX[] = {false, true, true, true, true, true, true, true};
// The arrays are read side by side, one column per level. Level 1 has everything off, level 2 adds
// the scenery effects, 3 and 4 raise the character animations to 1 and 2, 5 adds weather and pixel
// shaders, 6 anti-aliasing, 7 post-processing, and 8 the highest anti-aliasing. No two columns are
// equal, so matchingGfxLevel() can tell the levels apart; a changed preset must keep it so.
const int GFX_ANIM_KARTS[] = {0, 0, 1, 2, 2, 2, 2, 2};
const bool GFX_WEATHER[] = {false, false, false, false, true, true, true, true};
// These are setting values, not sample counts: gfxTooltip() shows 2 as "x4" and 3 as "x8".
const int GFX_ANTIALIAS[] = {0, 0, 0, 0, 0, 2, 2, 3};
const bool GFX_POSTPROCESSING[] = {false, false, false, false, false, false, true, true};
const bool GFX_PIXEL_SHADERS[] = {false, false, false, false, true, true, true, true};
// Bounds the loops and range checks over the presets, so it has to equal the length of each array.
// loadedFromFile() gives the spinner the same limit as text.
const int GFX_LEVEL_AMOUNT = 8;

// Builds the ribbon's internal id for a size. init() uses it again to find the configured size,
// and eventCallback() parses it back into two numbers, so all three depend on the plain "x"
// between them.
std::string codeName(int width, int height)
{
    // Two ints of up to 11 characters each, the "x" and the terminator need 24 bytes at most.
    char name[32];
    std::snprintf(name, sizeof(name), "%ix%i", width, height);
    return name;
}

// For the eye only: it has a real multiplication sign, which the parsing in eventCallback() would
// not accept, so this text must not serve as an id.
irr::core::stringw displayName(int width, int height)
{
    irr::core::stringw name;
    name += width;
    name += L"\u00D7";
    name += height;
    return name;
}

/** One line of the graphics level's tooltip: the translated format with its value filled in, then
 *  reordered for display (reordering the format first would turn a right-to-left language's "%s"
 *  around, and the value would not be filled in). */
irr::core::stringw tooltipLine(const char* format, const irr::core::stringw& value)
{
    return _(format, value);
}

const wchar_t* enabledText(bool on)
{
    // Static so that the returned pointer outlives the call. The next call overwrites the text, so
    // a caller has to copy it first; gfxTooltip() does, as each result becomes a stringw argument
    // of its own line.
    static irr::core::stringw text;
    text = on ? _("Enabled") : _("Disabled");
    return text.c_str();
}

bool inRace()
{
    // INGAME_MENU is the state of a menu opened over a race, as opposed to the main menu's
    // screens.
    return StateManager::get()->getGameState() == GUIEngine::INGAME_MENU;
}

void saveSettings()
{
    if (user_config != nullptr)
        user_config->saveConfig();
}

/** The rows of check boxes hold pairs of a box, a gap and the label that names the box, in the
 *  screen file's order. A label drawn right to left (translated into such a language) is
 *  right-aligned in its rectangle, so it would stand beside the next pair's box: it moves to the
 *  pair's left end instead, and the box to its right end, where the reader meets it first. The
 *  pairs keep their places in the row. */
void pairBoxesWithRightToLeftLabels(PtrVector<GUIEngine::Widget>& widgets)
{
    for (unsigned int n = 0; n < widgets.size(); n++)
    {
        PtrVector<GUIEngine::Widget>& row = widgets.get(n)->m_children;
        // Goes down first, so rows nested at any depth are handled, whatever the layout of the
        // widget around them.
        pairBoxesWithRightToLeftLabels(row);
        if (widgets.get(n)->m_properties[GUIEngine::PROP_LAYOUT] != "horizontal-row")
            continue;
        // Written as i + 2 < size() because size() - 2 would wrap round for a row of fewer than
        // two widgets.
        for (unsigned int i = 0; i + 2 < row.size(); i++)
        {
            GUIEngine::Widget* box = row.get(i);
            GUIEngine::Widget* gap = row.get(i + 1);
            GUIEngine::Widget* label = row.get(i + 2);
            if (box->getType() != GUIEngine::WT_CHECKBOX || label->getType() != GUIEngine::WT_LABEL ||
                !label->m_text_rtl)
                continue;
            // With a box at x 100 and 40 wide, a gap of 10 and a label of 200, the label moves to
            // 100, the gap to 300 and the box to 310. The pair still ends at 350, so its
            // neighbours need no move. The sum starts from the box's laid-out place: a second run
            // over the same layout would start at 310 and push the pair to the right.
            const int left = box->m_x;
            label->m_x = left;
            gap->m_x = left + label->m_w;
            box->m_x = gap->m_x + gap->m_w;
        }
    }
}
} // namespace

OptionsScreenVideo::OptionsScreenVideo() : Screen("options_video.qvrgui", true) {}

const char* OptionsScreenVideo::aspectIcon(int width, int height)
{
    struct Aspect
    {
        float ratio;
        const char* icon;
    };
    static const Aspect ASPECTS[] = {{1.25f, "/gui/screen54.png"},   {1.3333334f, "/gui/screen43.png"},
                                     {1.6f, "/gui/screen1610.png"},  {1.6666666f, "/gui/screen53.png"},
                                     {1.5f, "/gui/screen32.png"},    {1.7777778f, "/gui/screen169.png"}};
    // Keeps a zero height out of the division below.
    if (height <= 0)
        return "/gui/screen_other.png";
    const float ratio = (float)width / (float)height;
    for (const Aspect& aspect : ASPECTS)
    {
        const float difference = std::fabs(ratio - aspect.ratio);
        // The tolerance takes in sizes that miss their nominal ratio slightly: 1366x768 gives
        // 1.7786, which is within 0.01 of 1.7778. The listed ratios lie more than 0.06 apart, so
        // at most one can match and their order does not matter. 1024x600 gives 1.7067, matches
        // none and gets the fallback icon.
        if ((double)difference < 0.01)
            return aspect.icon;
    }
    return "/gui/screen_other.png";
}

std::vector<OptionsScreenVideo::Resolution>
OptionsScreenVideo::buildResolutions(const std::vector<IrrDriver::VideoMode>& modes, int width, int height)
{
    std::vector<Resolution> out;
    bool found_config = false, found_800 = false, found_1024_640 = false, found_1024_768 = false;
    // Each added size updates all four flags, whichever step it came from, so a later step sees
    // what the earlier ones put in. A null icon means that it is worked out from the ratio.
    auto add = [&](int w, int h, const char* icon) {
        out.push_back({displayName(w, h), codeName(w, h), icon ? icon : aspectIcon(w, h)});
        found_config |= (w == width && h == height);
        found_800 |= (w == 800 && h == 600);
        found_1024_640 |= (w == 1024 && h == 640);
        found_1024_768 |= (w == 1024 && h == 768);
    };
    for (const IrrDriver::VideoMode& mode : modes)
        add(mode.width, mode.height, nullptr);
    // Comes before the common sizes so that it can stand in for one of them. With the single mode
    // 1280x720 and a configured 800x600, the list becomes 1280x720, 800x600, 1024x640, 1024x768,
    // and 800x600 appears once.
    if (!found_config)
        add(width, height, nullptr);
    if (!found_800)
        add(800, 600, "/gui/screen43.png");
    if (!found_1024_640)
        add(1024, 640, "/gui/screen1610.png");
    if (!found_1024_768)
        add(1024, 768, "/gui/screen43.png");
    return out;
}

void OptionsScreenVideo::applyGfxLevel(int level)
{
    // Guards the array index: level 0, which matchingGfxLevel() returns for "Custom", would
    // otherwise read entry -1.
    if (level < 1 || level > GFX_LEVEL_AMOUNT)
        return;
    const int i = level - 1;
    UserConfigParams::m_graphical_effects = GFX[i];
    UserConfigParams::m_show_steering_animations = GFX_ANIM_KARTS[i];
    UserConfigParams::m_weather_effects = GFX_WEATHER[i];
    UserConfigParams::m_antialiasing = GFX_ANTIALIAS[i];
    UserConfigParams::m_postprocess_enabled = GFX_POSTPROCESSING[i];
    UserConfigParams::m_pixel_shaders = GFX_PIXEL_SHADERS[i];
}

int OptionsScreenVideo::matchingGfxLevel()
{
    for (int i = 0; i < GFX_LEVEL_AMOUNT; i++)
    {
        // All six settings have to agree. Level 5 with the weather switched off matches nothing,
        // since level 4 has no pixel shaders and level 5 wants the weather, so the result is 0. A
        // setting added to applyGfxLevel() has to be compared here as well.
        if (UserConfigParams::m_graphical_effects == GFX[i] &&
            UserConfigParams::m_show_steering_animations == GFX_ANIM_KARTS[i] &&
            UserConfigParams::m_weather_effects == GFX_WEATHER[i] &&
            UserConfigParams::m_antialiasing == GFX_ANTIALIAS[i] &&
            UserConfigParams::m_postprocess_enabled == GFX_POSTPROCESSING[i] &&
            UserConfigParams::m_pixel_shaders == GFX_PIXEL_SHADERS[i])
            return i + 1;
    }
    return 0;
}

irr::core::stringw OptionsScreenVideo::gfxTooltip()
{
    irr::core::stringw characters;
    // The cast turns the configuration parameter into a plain int for the switch. Values other
    // than 1 and 2 read as "None".
    switch ((int)UserConfigParams::m_show_steering_animations)
    {
    case 2: characters = _("All"); break;
    case 1: characters = _("Me Only"); break;
    default: characters = _("None"); break;
    }
    irr::core::stringw antialiasing;
    switch ((int)UserConfigParams::m_antialiasing)
    {
    case 0: antialiasing = _("Disabled"); break;
    case 1: antialiasing = L"x2"; break;
    case 2: antialiasing = L"x4"; break;
    case 3: antialiasing = L"x8"; break;
    default: break;
    }
    irr::core::stringw text;
    // N_ only marks the format for the translators; tooltipLine() does the translation together
    // with the value.
    text += tooltipLine(N_("Animated Scenery : %s"), enabledText(UserConfigParams::m_graphical_effects));
    text += L"\n";
    text += tooltipLine(N_("Weather Effects : %s"), enabledText(UserConfigParams::m_weather_effects));
    text += L"\n";
    text += tooltipLine(N_("Animated Characters : %s"), characters);
    text += L"\n";
    text += tooltipLine(N_("Anti-aliasing (requires restart) : %s"), antialiasing);
    text += L"\n";
    text += tooltipLine(N_("Pixel shaders : %s"), enabledText(UserConfigParams::m_pixel_shaders));
    text += L"\n";
    text += tooltipLine(N_("Post-processing (motion blur) : %s"), enabledText(UserConfigParams::m_postprocess_enabled));
    return text;
}

void OptionsScreenVideo::loadedFromFile()
{
    // The levels are entries 1..8 of the presets, whatever the file says.
    if (GUIEngine::Widget* level = getWidget("gfx_level"))
        level->m_properties[GUIEngine::PROP_MAX_VALUE] = "8";
    // Runs after every layout of the file (a new language or window size loads it again).
    pairBoxesWithRightToLeftLabels(getWidgets());
}

void OptionsScreenVideo::init()
{
    Screen::init();
    OptionsTabs::setUp(this, "tab_video");

    auto* apply = getWidget<GUIEngine::ButtonWidget>("apply_resolution");
    auto* level = getWidget<GUIEngine::SpinnerWidget>("gfx_level");
    auto* vsync = getWidget<GUIEngine::CheckBoxWidget>("vsync");
    auto* fbos = getWidget<GUIEngine::CheckBoxWidget>("fbos");
    auto* full = getWidget<GUIEngine::CheckBoxWidget>("fullscreen");
    auto* winpos = getWidget<GUIEngine::CheckBoxWidget>("rememberWinpos");
    auto* res = getWidget<GUIEngine::DynamicRibbonWidget>("resolutions");
    GUIEngine::Widget* custom = getWidget("custom");
    // The widgets needed below are all checked before the first is touched, so a screen file
    // lacking one leaves the rest as loaded. "custom" is not among them, which is why the loops
    // over the locked widgets test for null.
    if (apply == nullptr || level == nullptr || vsync == nullptr || fbos == nullptr || full == nullptr ||
        winpos == nullptr || res == nullptr)
        return;

    vsync->setState(UserConfigParams::m_vsync);
    fbos->setState(UserConfigParams::m_fbo);
    full->setState(UserConfigParams::m_fullscreen);
    winpos->setState(UserConfigParams::m_remember_window_location);
    // A window position means nothing in full screen, so the box is open only in windowed mode;
    // the "fullscreen" event keeps to the same rule.
    if (UserConfigParams::m_fullscreen)
        winpos->setDeactivated();
    else
        winpos->setActivated();

    GUIEngine::Widget* locked[] = {res, full, apply, level, custom};
    const bool in_race = inRace();
    // Undoes the lock that an earlier showing during a race left on the same widgets. It comes
    // before they are filled, and the new lock comes after, so the ribbon and the spinner are
    // active while they get their values.
    if (!in_race)
        for (GUIEngine::Widget* w : locked)
            if (w != nullptr)
                w->setActivated();

    res->clearItems();
    // Stands in when there is no driver; the ribbon then offers just the configured size and the
    // common ones.
    static const std::vector<IrrDriver::VideoMode> no_modes;
    const std::vector<Resolution> list = buildResolutions(irr_driver ? irr_driver->getVideoModes() : no_modes,
                                                          UserConfigParams::m_width, UserConfigParams::m_height);
    for (const Resolution& r : list)
        res->addItem(r.display_name, r.code_name, r.icon);
    res->updateItemDisplay();
    const std::string current = codeName(UserConfigParams::m_width, UserConfigParams::m_height);
    // buildResolutions() adds the configured size when the driver lacks it, and both sides take
    // their id from codeName(), so the entry is expected to be there; a failure is only logged.
    if (!res->setSelection(current, 0, false, true))
        std::cerr << "[OptionsScreenVideo] Cannot find resolution '" << current << "'" << std::endl;

    updateGfxSlider();

    // During a race the mode and the level stay as they are; vsync and the rest apply later.
    if (in_race)
        for (GUIEngine::Widget* w : locked)
            if (w != nullptr)
                w->setDeactivated();
}

void OptionsScreenVideo::tearDown()
{
    // The handlers and the level presets write to memory alone, so the settings reach the disk
    // here.
    Screen::tearDown();
    saveSettings();
}

void OptionsScreenVideo::updateGfxSlider()
{
    auto* level = getWidget<GUIEngine::SpinnerWidget>("gfx_level");
    if (level == nullptr)
        return;
    const int match = matchingGfxLevel();
    // Kept in a member because the spinner shows a text instead of a number in this case;
    // showsCustomLevel() reports it.
    m_custom_level = match == 0;
    if (match > 0)
        level->setValue(match);
    else
        level->setCustomText(_("Custom"));
    // The tooltip lists the same six settings, so it is renewed whenever the level is matched
    // again.
    updateTooltip();
}

void OptionsScreenVideo::updateTooltip()
{
    if (GUIEngine::Widget* level = getWidget("gfx_level"))
    {
        level->m_tooltip_text = gfxTooltip();
        level->m_has_tooltip = true;
    }
}

void OptionsScreenVideo::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    // Returns at once when handled, since the call may have replaced this screen with another.
    if (OptionsTabs::handleEvent(this, name))
        return;
    if (name == "custom")
    {
        new CustomVideoSettingsialog(0.8f, 0.8f); // the GUI engine owns it from now on
    }
    else if (name == "apply_resolution")
    {
        auto* res = getWidget<GUIEngine::DynamicRibbonWidget>("resolutions");
        auto* full = getWidget<GUIEngine::CheckBoxWidget>("fullscreen");
        if (res == nullptr || full == nullptr)
            return;
        const std::string selected = res->getSelectionIDString(0);
        int w = -1, h = -1;
        // "1024x768" gives two numbers, 1024 and 768. An empty or malformed id yields fewer than
        // two, and the mode stays as it is.
        if (std::sscanf(selected.c_str(), "%ix%i", &w, &h) != 2 || w == -1 || h == -1)
        {
            std::cerr << "Failed to decode resolution : " << selected << std::endl;
            return;
        }
        // The full screen box is read here, at the moment of applying; ticking it does not write
        // the setting by itself.
        if (irr_driver != nullptr)
            irr_driver->changeResolution(w, h, full->getState());
    }
    else if (name == "gfx_level")
    {
        if (auto* level = getWidget<GUIEngine::SpinnerWidget>("gfx_level"))
            applyGfxLevel(level->getValue());
        // Matches the settings again after the preset is written, which clears the "Custom" state
        // and renews the tooltip.
        updateGfxSlider();
    }
    else if (name == "vsync")
    {
        // Only the stored setting changes here; tearDown() saves it. The two boxes below work the
        // same way.
        if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("vsync"))
            UserConfigParams::m_vsync = box->getState();
    }
    else if (name == "fbos")
    {
        if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("fbos"))
            UserConfigParams::m_fbo = box->getState();
    }
    else if (name == "rememberWinpos")
    {
        if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("rememberWinpos"))
            UserConfigParams::m_remember_window_location = box->getState();
    }
    else if (name == "fullscreen")
    {
        auto* full = getWidget<GUIEngine::CheckBoxWidget>("fullscreen");
        auto* winpos = getWidget<GUIEngine::CheckBoxWidget>("rememberWinpos");
        if (full == nullptr || winpos == nullptr)
            return;
        // Follows the box and not the stored setting, so the window position box reacts before the
        // new mode is applied. The next init() goes by the stored setting again.
        if (full->getState())
            winpos->setDeactivated();
        else
            winpos->setActivated();
    }
}
