// CustomVideoSettingsialog: the six graphics settings one by one, and the texture filtering.
#pragma once

#include "guiengine/modaldialog.hpp"

/** Opened by the video options' "custom" button. "close" stores the settings, saves the settings
 *  file and updates the graphics level shown on the video screen; Escape closes without storing. */
class CustomVideoSettingsialog : public GUIEngine::ModalDialog
{
public:
    CustomVideoSettingsialog(const float percent_width, const float percent_height);
    ~CustomVideoSettingsialog() override;

    GUIEngine::EventPropagation processEvent(const std::string& event_source) override;
    void beforeAddingWidgets() override;

    /** The "filtering" value (0 bilinear .. 5 anisotropic x16) of the stored filtering settings. */
    static int filteringValue(int anisotropic, bool trilinear);
    /** Stores a "filtering" value in the filtering settings; values outside 0..5 change nothing. */
    static void applyFiltering(int value);
};
