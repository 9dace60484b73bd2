// OptionsTabs: the tab row and the back button shared by every options screen.
#include "states_screens/options_screen_tabs.hpp"

#include "guiengine/screen.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "states_screens/options_screen_audio.hpp"
#include "states_screens/options_screen_input.hpp"
#include "states_screens/options_screen_players.hpp"
#include "states_screens/options_screen_ui.hpp"
#include "states_screens/options_screen_video.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/translation.hpp"

namespace
{
// Ties the options screens together by their shared ribbon. A screen calls setUp() from its init()
// to mark its own tab, then hands its events to handleEvent() before looking at them itself; there
// screenForTab() turns the selected id into the screen that replaces the shown one. Tab pairs such
// an id with its untranslated tooltip.
struct Tab
{
    const char* id;
    const char* tooltip;
};
// The order of the tabs in every options screen file.
const Tab TABS[] = {{"tab_video", "Graphics"},
                    {"tab_audio", "Audio"},
                    {"tab_ui", "User Interface"},
                    {"tab_players", "Players"},
                    {"tab_controls", "Controls"}};
} // namespace

namespace OptionsTabs
{
void setUp(GUIEngine::Screen* screen, const char* own_tab)
{
    GUIEngine::RibbonWidget* tabs = screen->getWidget<GUIEngine::RibbonWidget>("options_choice");
    if (tabs == nullptr)
        return;
    tabs->select(own_tab, 0);
    const int count = (int)tabs->m_children.size();
    // Entry i of TABS is matched to child i of the ribbon by position alone, so a tab moved in a
    // screen file has to move in TABS too, or it gets its neighbour's tooltip. A ribbon with three
    // tabs ends the loop at i = 3.
    for (int i = 0; i < 5 && i < count; i++)
    {
        if (std::string(TABS[i].id) == own_tab)
            continue;
        GUIEngine::Widget* tab = tabs->m_children.get(i);
        // TABS holds the English text; translating it at each call lets the tooltip follow the
        // language in use.
        tab->m_tooltip_text = _(TABS[i].tooltip);
        tab->m_has_tooltip = true;
    }
}

GUIEngine::Screen* screenForTab(const std::string& tab_id)
{
    if (tab_id == "tab_video")
        return OptionsScreenVideo::getInstance();
    if (tab_id == "tab_audio")
        return OptionsScreenAudio::getInstance();
    if (tab_id == "tab_ui")
        return OptionsScreenUI::getInstance();
    if (tab_id == "tab_players")
        return OptionsScreenPlayers::getInstance();
    if (tab_id == "tab_controls")
        return OptionsScreenInput::getInstance();
    return nullptr;
}

bool handleEvent(GUIEngine::Screen* screen, const std::string& name, const char* ignored_tab)
{
    if (name == "back")
    {
        StateManager::get()->escapePressed();
        return true;
    }
    // False leaves the event to the calling screen. From here on the result is true even when
    // nothing is opened, so the caller stops looking.
    if (name != "options_choice")
        return false;
    GUIEngine::RibbonWidget* tabs = screen->getWidget<GUIEngine::RibbonWidget>("options_choice");
    if (tabs == nullptr)
        return true;
    const std::string selection = tabs->getSelectionIDString(0);
    if (ignored_tab != nullptr && selection == ignored_tab)
        return true;
    // The own tab replaces the screen by itself too: it is torn down (saving) and shown afresh.
    if (GUIEngine::Screen* next = screenForTab(selection))
        StateManager::get()->replaceTopMostScreen(next);
    return true;
}
} // namespace OptionsTabs
