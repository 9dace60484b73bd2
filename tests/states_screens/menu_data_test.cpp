// The menus' shipped data: every screen file of the menus has the widgets its code looks up, of
// the kind the code asks for (a wrong kind would end the program), and the menu icon generator
// rebuilds the shipped icons byte for byte.
#include "guiengine/abstract_top_level_container.hpp"
#include "guiengine/screen.hpp"
#include "guiengine/widget.hpp"
#include "io/xml_input.hpp"
#include "support/shipped_screen_file.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace GUIEngine;
namespace fs = std::filesystem;

TEST(MenuData, EveryMenuScreenFileHasTheWidgetsItsCodeNeeds)
{
    // Ribbons also stand for tab bars; "any" widgets are divisions here.
    const std::vector<ShippedScreenFile::Need> needs = {
        {"main.qvrgui", "menu_toprow", WT_RIBBON},
        {"main.qvrgui", "menu_bottomrow", WT_RIBBON},
        {"main.qvrgui", "addons", WT_ICON_BUTTON},
        {"main.qvrgui", "info_addons", WT_LABEL},
        {"story_mode_lobby.qvrgui", "gameslots", WT_LIST},
        {"story_mode_lobby.qvrgui", "rememberme", WT_CHECKBOX},
        {"story_mode_lobby.qvrgui", "creategame", WT_BUTTON},
        {"story_mode_lobby.qvrgui", "back", WT_BUTTON},
        {"confirm_dialog.qvrgui", "title", WT_LABEL},
        {"confirm_dialog.qvrgui", "confirm", WT_BUTTON},
        {"confirm_dialog.qvrgui", "cancel", WT_BUTTON},
        {"tutorial_message_dialog.qvrgui", "title", WT_LABEL},
        {"tutorial_message_dialog.qvrgui", "continue", WT_BUTTON},
        {"race_paused_dialog.qvrgui", "backbtn", WT_ICON_BUTTON},
        {"race_paused_dialog.qvrgui", "choiceribbon", WT_RIBBON},
        {"credits.qvrgui", "animated_area", WT_DIV},
        {"credits.qvrgui", "back", WT_BUTTON},
        {"help1.qvrgui", "startTutorial", WT_BUTTON},
    };
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    ShippedScreenFile::expectWidgets(device, needs);
    // The entries of the main menu, in one of its rows.
    PtrVector<Widget> main_menu;
    ShippedScreenFile::parse(device, "main.qvrgui", main_menu);
    Widget* top = ShippedScreenFile::find(main_menu, "menu_toprow");
    Widget* bottom = ShippedScreenFile::find(main_menu, "menu_bottomrow");
    ASSERT_NE(nullptr, top);
    ASSERT_NE(nullptr, bottom);
    EXPECT_GE(bottom->m_children.size(), 3u);
    for (const char* id : {"new", "multiplayer", "story", "startTutorial", "options", "help", "about", "quit", "addons"})
        EXPECT_TRUE(ShippedScreenFile::find(top->m_children, id) != nullptr ||
                    ShippedScreenFile::find(bottom->m_children, id) != nullptr)
            << id;
    main_menu.deleteAll();
    // Every help page has the four tabs and a back button.
    for (int page = 1; page <= 4; page++)
    {
        SCOPED_TRACE(page);
        PtrVector<Widget> widgets;
        ShippedScreenFile::parse(device, "help" + std::to_string(page) + ".qvrgui", widgets);
        Widget* tabs = ShippedScreenFile::find(widgets, "category");
        ASSERT_NE(nullptr, tabs);
        EXPECT_EQ(WT_RIBBON, tabs->getType());
        for (int tab = 1; tab <= 4; tab++)
            EXPECT_NE(nullptr, ShippedScreenFile::find(tabs->m_children, "page" + std::to_string(tab))) << tab;
        EXPECT_NE(nullptr, ShippedScreenFile::find(widgets, "back"));
        widgets.deleteAll();
    }
    // The pause menu's choices are all known to it.
    PtrVector<Widget> pause;
    ShippedScreenFile::parse(device, "race_paused_dialog.qvrgui", pause);
    for (unsigned int i = 0; i < ShippedScreenFile::find(pause, "choiceribbon")->m_children.size(); i++)
    {
        const std::string id = ShippedScreenFile::find(pause, "choiceribbon")->m_children[i]->getID();
        const std::vector<std::string> known = {"exit", "restart", "newrace", "endrace", "options", "help", "selectkart"};
        EXPECT_NE(known.end(), std::find(known.begin(), known.end(), id)) << id;
    }
    pause.deleteAll();
    device->drop();
}

TEST(MenuData, TheIconGeneratorRebuildsTheShippedIcons)
{
    const int files = TestEnv::expectGeneratorReproducesShippedFiles("make-menu-icons.py");
    EXPECT_GT(files, 10);
}
