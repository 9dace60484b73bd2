// OptionsScreenUI: skin, language, internet use, frame rate and the minimal race display.
#include "states_screens/options_screen_ui.hpp"

#include "addons/inetwork_http.hpp"
#include "config/user_config.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "io/file_manager.hpp"
#include "states_screens/main_menu_screen.hpp"
#include "states_screens/options_screen_tabs.hpp"
#include "states_screens/state_manager.hpp"
#include "tinygettext/language.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <cstdlib>
#include <iostream>
#include <set>

// Offers the interface settings and applies them as the player changes them. loadedFromFile()
// collects the skins once per load of the screen file, init() copies the stored settings into the
// widgets at each showing, eventCallback() writes changes back into UserConfigParams, and
// tearDown() saves them. A language choice takes a longer path: eventCallback() only notes it in
// m_pending_language, and onUpdate() hands it to changeLanguage(), which deletes this screen and
// pushes a new one.
OptionsScreenUI::OptionsScreenUI() : Screen("options_ui.qvrgui", true) {}

void OptionsScreenUI::loadedFromFile()
{
    auto* skins = getWidget<GUIEngine::SpinnerWidget>("skinchoice");
    if (skins == nullptr)
        return;
    skins->m_properties[GUIEngine::PROP_WRAP_AROUND] = "true";
    // Both lists start empty because the screen file can be loaded again; a spinner value is an
    // index into m_skins, so labels and paths have to stay in step.
    m_skins.clear();
    skins->clearLabels();

    // The set hands the paths over sorted and without duplicates, so the same files give the same
    // spinner order at every load.
    std::set<std::string> files;
    if (file_manager != nullptr)
        file_manager->listFiles(files, file_manager->getGUIDir() + "skins", /*is_full_path*/ true);
    for (const std::string& path : files)
        if (path.find(".qvrskin") != std::string::npos)
            m_skins.push_back(path);
    if (m_skins.empty())
    {
        std::cerr << "WARNING: could not find a single skin, make sure that the data files are correctly installed"
                  << std::endl;
        skins->setDeactivated();
        return;
    }
    for (const std::string& path : m_skins)
    {
        // A path ending in "skins/blue.qvrskin" is shown as "blue"; eventCallback() puts the
        // extension back when it stores the choice.
        const std::string label = StringUtils::removeExtension(StringUtils::getBasename(path));
        irr::core::stringw wide;
        // Widened byte by byte: unsigned char keeps 0xE9 at 233 where a signed char would turn
        // negative. eventCallback() narrows each character back to the same byte.
        for (unsigned char c : label)
            wide += (wchar_t)c;
        skins->addLabel(wide);
    }
    skins->m_properties[GUIEngine::PROP_MIN_VALUE] = "0";
    // The highest index, so three skins give the range 0 to 2. The early return above keeps an
    // empty list from wrapping size() - 1 round to a huge number.
    skins->m_properties[GUIEngine::PROP_MAX_VALUE] = std::to_string(m_skins.size() - 1);
}

void OptionsScreenUI::init()
{
    Screen::init();
    OptionsTabs::setUp(this, "tab_ui");
    const bool in_race = StateManager::get()->getGameState() == GUIEngine::INGAME_MENU;

    if (auto* fps = getWidget<GUIEngine::CheckBoxWidget>("showfps"))
        fps->setState(UserConfigParams::m_display_fps);
    if (auto* internet = getWidget<GUIEngine::CheckBoxWidget>("enable-internet"))
        internet->setState(UserConfigParams::m_internet_status == 1);
    if (auto* minimal = getWidget<GUIEngine::CheckBoxWidget>("minimal-racegui"))
    {
        minimal->setState(UserConfigParams::m_minimal_race_gui);
        // The screen object outlives one showing, so the box is set both ways: one locked during a
        // race has to open up again when the screen is next shown from the main menu.
        if (in_race)
            minimal->setDeactivated();
        else
            minimal->setActivated();
    }

    if (auto* skins = getWidget<GUIEngine::SpinnerWidget>("skinchoice"))
    {
        int found = -1;
        for (size_t i = 0; i < m_skins.size(); i++)
        {
            // The setting holds a bare file name with its extension, while m_skins holds full
            // paths, hence the comparison by base name.
            if (StringUtils::getBasename(m_skins[i]) == (std::string)UserConfigParams::m_skin_file)
            {
                found = (int)i;
                break;
            }
        }
        if (found >= 0)
        {
            skins->setValue(found);
        }
        else
        {
            std::cerr << "WARNING: couldn't find current skin in the list of skins!!" << std::endl;
            skins->setValue(0);
            GUIEngine::reloadSkin();
        }
    }

    if (auto* languages = getWidget<GUIEngine::ListWidget>("language"))
    {
        // init() runs at each showing, and without this the rows would pile up.
        languages->clear();
        languages->addItem("system", _("System Language"));
        if (translations != nullptr)
        {
            for (const std::string& code : translations->getLanguageList())
            {
                // The code and the language's English name, in every language: "de (German)".
                const std::string english = tinygettext::Language::from_name(code).get_name();
                languages->addItem(code, Translations::utf8ToWide(code + " (" + english + ")"));
            }
        }
        // Rows are found by internal name, "system" or a language code, which is also what
        // changeLanguage() stores. A negative result means no such row, and the list is then left
        // without a new selection.
        const int row = languages->getItemID(UserConfigParams::m_language);
        if (row >= 0)
            languages->setSelectionID(row);
        // Changing the language resets the screen stack to the main menu, which would take the
        // player out of the running race.
        if (in_race)
            languages->setDeactivated();
        else
            languages->setActivated();
    }
}

void OptionsScreenUI::tearDown()
{
    // The event handlers change the settings in memory only; leaving the screen is what writes
    // them to disk.
    Screen::tearDown();
    if (user_config != nullptr)
        user_config->saveConfig();
}

void OptionsScreenUI::switchInternet(bool allowed)
{
    // The old thread is stopped and waited for before the setting changes under it.
    if (INetworkHttp::m_network_http != nullptr)
    {
        INetworkHttp::m_network_http->stopNetworkThread();
        INetworkHttp::destroy();
    }
    // 1 stands for allowed and 2 for refused; init() ticks the box for 1 alone. The value is
    // stored before create() so that the new service comes up under the new setting.
    UserConfigParams::m_internet_status = allowed ? 1 : 2;
    INetworkHttp::create();
    if (INetworkHttp::m_network_http != nullptr)
        INetworkHttp::m_network_http->startNetworkThread();
}

void OptionsScreenUI::changeLanguage(const std::string& language)
{
    // The download thread may translate or read the environment: it is stopped while both change.
    const bool had_network = INetworkHttp::m_network_http != nullptr;
    // Remembered because the pointer no longer tells after destroy(): a service is started again
    // at the end only if there was one before.
    if (had_network)
    {
        INetworkHttp::m_network_http->stopNetworkThread();
        INetworkHttp::destroy();
    }

    // The environment is changed between the old and the new Translations, so the new object is
    // built with the chosen language already in place. For "system" the variable is removed
    // instead of set.
    delete translations;
    translations = nullptr;
    if (language == "system")
        unsetenv("LANGUAGE");
    else
        setenv("LANGUAGE", language.c_str(), 1);
    translations = new Translations();

    // Every screen is built again in the new language; the stack becomes the main menu alone.
    StateManager* manager = StateManager::get();
    if (manager->getGameState() != GUIEngine::GAME)
    {
        // The shown screen gets its tearDown() while it and its widgets still exist;
        // clearScreenCache() comes after it.
        if (GUIEngine::Screen* current = GUIEngine::getCurrentScreen())
            current->tearDown();
    }
    GUIEngine::clearScreenCache();
    manager->resetAndGoToScreen(MainMenuScreen::getInstance());

    // The fonts outlast the translations they were set up for, so their text direction is
    // refreshed for the new language. The cast skips fonts of another class.
    for (irr::gui::IGUIFont* font : {GUIEngine::getFont(), GUIEngine::getTitleFont(), GUIEngine::getSmallFont()})
        if (auto* scalable = dynamic_cast<irr::gui::ScalableFont*>(font))
            scalable->updateRTL();

    // Stored after the old screen's tearDown(), whose save still wrote the previous language; the
    // save below records the new one.
    UserConfigParams::m_language = language;
    if (user_config != nullptr)
        user_config->saveConfig();

    if (had_network)
    {
        INetworkHttp::create();
        if (INetworkHttp::m_network_http != nullptr)
            INetworkHttp::m_network_http->startNetworkThread();
    }
    // The former instance went with the cache, so getInstance() supplies a new one, and the player
    // lands on the same tab in the new language.
    manager->pushScreen(OptionsScreenUI::getInstance());
}

void OptionsScreenUI::onUpdate(float /*dt*/)
{
    if (m_pending_language.empty())
        return;
    // A copy is needed: changeLanguage() takes a reference, and the member is cleared on the next
    // line and later destroyed with the screen.
    const std::string language = m_pending_language;
    m_pending_language.clear();
    // Deletes this screen: nothing of it is used after the call.
    changeLanguage(language);
}

void OptionsScreenUI::eventCallback(GUIEngine::Widget* /*widget*/, const std::string& name, const int /*player_id*/)
{
    if (OptionsTabs::handleEvent(this, name))
        return;
    if (name == "skinchoice")
    {
        auto* skins = getWidget<GUIEngine::SpinnerWidget>("skinchoice");
        if (skins == nullptr || m_skins.empty())
            return;
        const irr::core::stringw label = skins->getStringValue();
        std::string narrow;
        for (unsigned i = 0; i < label.size(); i++)
            narrow += (char)label[i];
        UserConfigParams::m_skin_file = narrow + ".qvrskin";
        GUIEngine::reloadSkin();
    }
    else if (name == "showfps")
    {
        if (auto* fps = getWidget<GUIEngine::CheckBoxWidget>("showfps"))
            UserConfigParams::m_display_fps = fps->getState();
    }
    else if (name == "enable-internet")
    {
        if (auto* internet = getWidget<GUIEngine::CheckBoxWidget>("enable-internet"))
            switchInternet(internet->getState());
    }
    else if (name == "minimal-racegui")
    {
        // Flipped instead of read from the box; the two agree because init() sets the box from
        // this setting.
        UserConfigParams::m_minimal_race_gui = !UserConfigParams::m_minimal_race_gui;
    }
    else if (name == "language")
    {
        auto* languages = getWidget<GUIEngine::ListWidget>("language");
        if (languages == nullptr || languages->getSelectionID() < 0)
            return;
        // Done at the next frame: the change deletes the widget whose event is running.
        m_pending_language = languages->getSelectionInternalName();
    }
}
