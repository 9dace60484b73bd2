// OptionsScreenVideo: resolutions, window switches and the graphics level.
#pragma once

#include "graphics/irr_driver.hpp"
#include "guiengine/screen.hpp"

#include <irrString.h>

#include <string>
#include <vector>

/** The "Graphics" tab, and the screen the options open on. Offers the driver's video modes (plus
 *  a few common sizes), full screen, vsync, frame buffer objects and the remembered window
 *  position; "apply_resolution" asks the driver for the new mode, which it confirms with a
 *  countdown dialog. The "gfx_level" spinner condenses six graphics settings into eight levels.
 *  During a race (opened from the pause menu) the resolution and the level cannot change. */
class OptionsScreenVideo : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<OptionsScreenVideo>
{
public:
    /** One entry of the resolution ribbon. */
    struct Resolution
    {
        irr::core::stringw display_name; // "1024×768"
        std::string code_name;           // "1024x768"
        std::string icon;                // "/gui/screen43.png"
    };

    OptionsScreenVideo();

    void loadedFromFile() override;
    void unloaded() override {}
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;

    /** Shows the level matching the six graphics settings, or "Custom", and refreshes the tooltip. */
    void updateGfxSlider();
    /** The spinner's tooltip: the six current graphics settings, one per line. */
    void updateTooltip();

    /** The aspect icon of a size ("/gui/screen43.png" and so on, "/gui/screen_other.png"). */
    static const char* aspectIcon(int width, int height);
    /** The resolutions offered for the driver's modes and the configured size: every mode in the
     *  driver's order, the configured size when missing, then 800x600, 1024x640 and 1024x768
     *  when not offered yet. */
    static std::vector<Resolution> buildResolutions(const std::vector<IrrDriver::VideoMode>& modes, int width,
                                                    int height);
    /** Writes the preset of a level (1..8) into the six graphics settings; other values do nothing. */
    static void applyGfxLevel(int level);
    /** The lowest level whose preset equals the six graphics settings, 0 when none ("Custom"). */
    static int matchingGfxLevel();
    /** The tooltip text of the graphics level spinner for the current settings. */
    static irr::core::stringw gfxTooltip();
    /** Whether the "gfx_level" spinner shows "Custom" instead of a level. */
    bool showsCustomLevel() const { return m_custom_level; }

private:
    bool m_custom_level = false;
};
