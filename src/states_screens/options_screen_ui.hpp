// OptionsScreenUI: skin, language, internet use, frame rate and the minimal race display.
#pragma once

#include "guiengine/screen.hpp"

#include <string>
#include <vector>

/** The "User Interface" tab. A skin change reloads the skin at once. A language change rebuilds
 *  the translations and every screen, leaving the main menu with this screen above it; it runs
 *  at the next frame, after the event that asked for it has returned, because it deletes every
 *  screen and engine element (this one included). The internet switch stops the download thread
 *  and creates it anew for the new setting. */
class OptionsScreenUI : public GUIEngine::Screen, public GUIEngine::ScreenSingleton<OptionsScreenUI>
{
public:
    OptionsScreenUI();

    void loadedFromFile() override;
    void unloaded() override {}
    void init() override;
    void tearDown() override;
    void eventCallback(GUIEngine::Widget* widget, const std::string& name, const int player_id) override;
    /** Carries out a language change asked for by the list (see the class comment). */
    void onUpdate(float dt) override;

    /** The skin files found when the screen file was loaded, in the spinner's order. */
    const std::vector<std::string>& getSkins() const { return m_skins; }
    /** Whether a language change waits for the next frame. */
    bool languageChangePending() const { return !m_pending_language.empty(); }

    /** Switches the translations to `language` ("system" or a code) and rebuilds the screen stack
     *  to [main menu, user-interface options]. Deletes every screen: call it from no screen's
     *  member that goes on afterwards. */
    static void changeLanguage(const std::string& language);
    /** Stops and deletes the download service, stores the new internet setting and starts a new
     *  service for it. */
    static void switchInternet(bool allowed);

private:
    std::vector<std::string> m_skins;
    std::string m_pending_language;
};
