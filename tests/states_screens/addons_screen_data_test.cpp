// The add-ons screen's shipped data: both screen files have the widgets the code looks up, of the
// kind it asks for, and the row-icon generator rebuilds the shipped icons byte for byte.
#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widget.hpp"
#include "io/xml_input.hpp"
#include "support/shipped_screen_file.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>
#include <vector>

using namespace GUIEngine;

// Compares the shipped add-on screen files with a table of required widgets, and has a generator
// script's output compared with the shipped icons. Both tests only prepare the input and leave the
// comparison to shared helpers: one takes the device and the table, the other takes the script's
// name and gives back a number that must be 5.
TEST(AddonsScreenData, BothScreenFilesHaveTheWidgetsTheCodeNeeds)
{
    // Each row gives the screen file, the widget's name and its type. The file matters as well as
    // the name: "back" is a plain button in addons_screen.qvrgui but an icon button in
    // addons_loading.qvrgui.
    const std::vector<ShippedScreenFile::Need> needs = {
        {"addons_screen.qvrgui", "list_addons", WT_LIST},
        {"addons_screen.qvrgui", "category", WT_RIBBON},
        {"addons_screen.qvrgui", "tab_kart", WT_ICON_BUTTON},
        {"addons_screen.qvrgui", "tab_track", WT_ICON_BUTTON},
        {"addons_screen.qvrgui", "tab_arena", WT_ICON_BUTTON},
        {"addons_screen.qvrgui", "reload", WT_ICON_BUTTON},
        {"addons_screen.qvrgui", "filter_name", WT_TEXTBOX},
        {"addons_screen.qvrgui", "filter_date", WT_SPINNER},
        {"addons_screen.qvrgui", "filter_rating", WT_SPINNER},
        {"addons_screen.qvrgui", "filter_search", WT_BUTTON},
        {"addons_screen.qvrgui", "back", WT_BUTTON},
        {"addons_loading.qvrgui", "icon", WT_ICON_BUTTON},
        {"addons_loading.qvrgui", "name", WT_LABEL},
        {"addons_loading.qvrgui", "description", WT_BUBBLE},
        {"addons_loading.qvrgui", "revision", WT_LABEL},
        {"addons_loading.qvrgui", "rating", WT_RATINGBAR},
        {"addons_loading.qvrgui", "flags", WT_LABEL},
        {"addons_loading.qvrgui", "size", WT_LABEL},
        {"addons_loading.qvrgui", "progress", WT_PROGRESS},
        {"addons_loading.qvrgui", "actions", WT_RIBBON},
        {"addons_loading.qvrgui", "install", WT_ICON_BUTTON},
        {"addons_loading.qvrgui", "uninstall", WT_ICON_BUTTON},
        {"addons_loading.qvrgui", "back", WT_ICON_BUTTON},
    };
    // The null driver opens no window, so the test needs no display. createDevice() hands over a
    // reference, which the drop() after the check gives back.
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    ShippedScreenFile::expectWidgets(device, needs);
    device->drop();
}

TEST(AddonsScreenData, TheIconGeneratorRebuildsTheShippedIcons)
{
    EXPECT_EQ(5, TestEnv::expectGeneratorReproducesShippedFiles("make-addon-icons.py"));
}
