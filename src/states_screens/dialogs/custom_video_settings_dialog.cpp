// CustomVideoSettingsialog: the six graphics settings one by one, and the texture filtering.
#include "states_screens/dialogs/custom_video_settings_dialog.hpp"

#include "config/user_config.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "states_screens/options_screen_video.hpp"
#include "utils/translation.hpp"

// Copies the stored graphics settings into the widgets before they are added and writes them back
// when "close" is chosen; until then the settings are untouched. Most widgets map to one setting,
// but the filtering spinner stands for two, anisotropy and trilinear. filteringValue and
// applyFiltering translate between them and must stay each other's inverse, in step with the order
// of the spinner's labels.
CustomVideoSettingsialog::CustomVideoSettingsialog(const float percent_width, const float percent_height)
    : ModalDialog(percent_width, percent_height)
{
    loadFromFile("custom_video_settings.qvrgui");
}

CustomVideoSettingsialog::~CustomVideoSettingsialog() = default;

// Anisotropy takes precedence over the trilinear flag: (8, false) gives 4. An anisotropy outside
// the listed ones, such as 0 or 3, falls back to the flag and gives 1 or 0.
int CustomVideoSettingsialog::filteringValue(int anisotropic, bool trilinear)
{
    switch (anisotropic)
    {
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    case 16: return 5;
    default: return trilinear ? 1 : 0;
    }
}

void CustomVideoSettingsialog::applyFiltering(int value)
{
    // Indexed by the spinner value. Entries 0 and 1 are both without anisotropy and differ only in
    // the trilinear flag set below.
    static const int ANISOTROPIC[] = {0, 0, 2, 4, 8, 16};
    // Keeps the index inside the six-entry table.
    if (value < 0 || value > 5)
        return;
    UserConfigParams::m_anisotropic = ANISOTROPIC[value];
    // Every value but 0 turns trilinear on. Value 4 stores anisotropy 8 with trilinear, which
    // filteringValue turns back into 4.
    UserConfigParams::m_trilinear = value != 0;
}

void CustomVideoSettingsialog::beforeAddingWidgets()
{
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("anim_gfx"))
        box->setState(UserConfigParams::m_graphical_effects);
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("weather_gfx"))
        box->setState(UserConfigParams::m_weather_effects);
    if (auto* steering = getWidget<GUIEngine::SpinnerWidget>("steering_animations"))
    {
        // Cleared first so that labels already present do not shift the new ones. The position of
        // a label is the number stored: 1 is "Human players only".
        steering->clearLabels();
        steering->addLabel(_("Disabled"));
        steering->addLabel(_("Human players only"));
        steering->addLabel(_("Enabled for all"));
        steering->setValue(UserConfigParams::m_show_steering_animations);
    }
    if (auto* filtering = getWidget<GUIEngine::SpinnerWidget>("filtering"))
    {
        // The order must match ANISOTROPIC and filteringValue: "Anisotropic x8" is the fifth
        // label, so its value is 4.
        filtering->clearLabels();
        filtering->addLabel(_("Bilinear"));
        filtering->addLabel(_("Trilinear"));
        filtering->addLabel(_("Anisotropic x2"));
        filtering->addLabel(_("Anisotropic x4"));
        filtering->addLabel(_("Anisotropic x8"));
        filtering->addLabel(_("Anisotropic x16"));
        filtering->setValue(filteringValue(UserConfigParams::m_anisotropic, UserConfigParams::m_trilinear));
    }
    if (auto* aa = getWidget<GUIEngine::SpinnerWidget>("antialiasing"))
    {
        aa->clearLabels();
        aa->addLabel(_("Disabled"));
        aa->addLabel(L"x2");
        aa->addLabel(L"x4");
        aa->addLabel(L"x8");
        // The setting holds the label's position, not the factor: x4 is stored as 2. A label
        // inserted in between would change the meaning of saved settings.
        aa->setValue(UserConfigParams::m_antialiasing);
    }
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("postprocessing"))
        box->setState(UserConfigParams::m_postprocess_enabled);
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("pixelshaders"))
        box->setState(UserConfigParams::m_pixel_shaders);
}

GUIEngine::EventPropagation CustomVideoSettingsialog::processEvent(const std::string& event_source)
{
    if (event_source != "close")
        return GUIEngine::EVENT_LET;
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("anim_gfx"))
        UserConfigParams::m_graphical_effects = box->getState();
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("weather_gfx"))
        UserConfigParams::m_weather_effects = box->getState();
    if (auto* aa = getWidget<GUIEngine::SpinnerWidget>("antialiasing"))
        UserConfigParams::m_antialiasing = aa->getValue();
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("postprocessing"))
        UserConfigParams::m_postprocess_enabled = box->getState();
    if (auto* steering = getWidget<GUIEngine::SpinnerWidget>("steering_animations"))
        UserConfigParams::m_show_steering_animations = steering->getValue();
    if (auto* box = getWidget<GUIEngine::CheckBoxWidget>("pixelshaders"))
        UserConfigParams::m_pixel_shaders = box->getState();
    // One spinner value sets both the anisotropy and the trilinear flag.
    if (auto* filtering = getWidget<GUIEngine::SpinnerWidget>("filtering"))
        applyFiltering(filtering->getValue());
    // Saved after the last setting is stored, so the file holds the whole set.
    if (user_config != nullptr)
        user_config->saveConfig();
    // Closing deletes this dialog: nothing of it is used afterwards.
    ModalDialog::dismiss();
    // Reached through the screen's own instance, as the dialog is gone, and after the new values
    // are stored, so the level shown can follow them.
    OptionsScreenVideo::getInstance()->updateGfxSlider();
    return GUIEngine::EVENT_BLOCK;
}
