// The add-on dialog and the user-interface options against a local add-ons server, with the GUI
// engine on the null device: the dialog's buttons under the arrow keys, a kart add-on downloaded,
// installed and removed through the dialog, and the internet switch and the language change
// while a download runs (the suite runs under AddressSanitizer: a leak or a freed request used
// by the thread fails it).
#include "addons/addons_manager.hpp"
#include "addons/inetwork_http.hpp"
#include "addons/news_manager.hpp"
#include "addons/request.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/progress_bar_widget.hpp"
#include "io/file_manager.hpp"
#include "options_env.hpp"
#include "states_screens/addons_screen.hpp"
#include "states_screens/dialogs/addons_loading.hpp"
#include "states_screens/options_screen_ui.hpp"
#include "support/http_test_server.hpp"
#include "support/kart_addon_archive.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace OptionsTest;

namespace
{
const char* const ZIP_PATH = "/dl/zippy.zip";

/** Calls `step` until `done` holds; fails naming `what` after the deadline. */
bool waitFor(const std::function<bool()>& done, const std::string& what, double seconds = 60,
             const std::function<void()>& step = nullptr)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (Clock::now() > deadline)
        {
            ADD_FAILURE() << "timed out after " << seconds << " s waiting for " << what;
            return false;
        }
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string narrowText(const irr::core::stringw& text)
{
    std::string out;
    for (unsigned i = 0; i < text.size(); i++)
        out += (char)text[i];
    return out;
}

void press(PlayerAction action)
{
    GUIEngine::EventHandler::get()->processGUIAction(action, 0, Input::MAX_VALUE, Input::IT_KEYBOARD, 0);
}

class AddonsDownloadTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        translations = new Translations();
        m_saved_server = UserConfigParams::m_server_addons;
        UserConfigParams::m_internet_status = 1;
        UserConfigParams::m_server_addons = m_server.url() + "/dl/xml";
        UserConfigParams::m_news_last_updated = 0;
        UserConfigParams::m_addons_last_updated = 0;
        m_archive = KartAddonArchive::build("bruno", "Zippy");
        m_server.set("/dl/xml/news.xml", KartAddonArchive::news());
        m_server.set("/dl/xml/addons.xml",
                     KartAddonArchive::list("zippy", "Zippy", m_server.url() + ZIP_PATH, m_archive.size()));
        news_manager = new NewsManager();
        addons_manager = new AddonsManager();
    }
    void TearDown() override
    {
        GUIEngine::ModalDialog::dismiss();
        if (INetworkHttp::m_network_http)
            INetworkHttp::m_network_http->stopNetworkThread();
        INetworkHttp::destroy();
        delete addons_manager;
        addons_manager = nullptr;
        delete news_manager;
        news_manager = nullptr;
        delete translations;
        translations = nullptr;
        UserConfigParams::m_internet_status = 2;
        UserConfigParams::m_server_addons = m_saved_server;
        UserConfigParams::m_language.revertToDefaults();
        // The downloads wrote their times and the news frequency into the settings.
        UserConfigParams::m_news_last_updated.revertToDefaults();
        UserConfigParams::m_news_frequency.revertToDefaults();
        UserConfigParams::m_addons_last_updated.revertToDefaults();
        OptionsFixture::TearDown();
    }

    /** Starts the download thread and waits for the add-ons list from the server. */
    void startAndWaitForList()
    {
        INetworkHttp::create();
        INetworkHttp::m_network_http->startNetworkThread();
        ASSERT_TRUE(waitFor([] { return addons_manager->isReady() || addons_manager->hasError(); },
                            "the add-ons list"));
        ASSERT_TRUE(addons_manager->isReady());
    }
    /** The archive answer: sent in pieces of `bytes` every `ms` milliseconds. */
    void dripArchive(int ms, size_t bytes)
    {
        HttpTestServer::Answer answer;
        answer.body = m_archive;
        answer.drip_ms = ms;
        answer.drip_bytes = bytes;
        m_server.set(ZIP_PATH, answer);
    }
    static AddonsLoading* dialog() { return dynamic_cast<AddonsLoading*>(GUIEngine::ModalDialog::getCurrent()); }
    static std::string actionChosen()
    {
        auto* actions = dialog() ? dialog()->getWidget<GUIEngine::RibbonWidget>("actions") : nullptr;
        return actions ? actions->getSelectionIDString(0) : "(no dialog)";
    }
    /** Opens the add-ons screen and the dialog of its first row, as the player does. */
    void openDialogOfFirstRow()
    {
        StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
        StateManager::get()->pushScreen(AddonsScreen::getInstance());
        auto* list = widget<GUIEngine::ListWidget>("list_addons");
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(1u, list->getItems().size());
        list->setSelectionID(0);
        click("list_addons");
        ASSERT_NE(nullptr, dialog());
        ASSERT_EQ("addon_zippy", dialog()->getAddon().getId());
    }

    HttpTestServer m_server;
    std::string m_archive;
    std::string m_saved_server;
};
} // namespace

TEST_F(AddonsDownloadTest, ArrowsMoveAlongTheDialogButtonsWithoutChoosingAndReturnChooses)
{
    dripArchive(0, 1);
    startAndWaitForList();
    openDialogOfFirstRow();
    // "back" has the focus at first; the arrows walk the bar (round at its ends) and start nothing.
    EXPECT_EQ("back", actionChosen());
    EXPECT_EQ(dialog()->getWidget("actions"), GUIEngine::getFocusForPlayer(0));
    press(PA_MENU_LEFT);
    EXPECT_EQ("install", actionChosen());
    press(PA_MENU_RIGHT);
    EXPECT_EQ("back", actionChosen());
    press(PA_MENU_RIGHT);
    EXPECT_EQ("install", actionChosen());
    ASSERT_NE(nullptr, dialog());
    EXPECT_FALSE(dialog()->isDownloading());
    EXPECT_EQ(0, m_server.hits(ZIP_PATH));

    // Return on "install": the archive comes down, the kart is unpacked and the dialog closes.
    press(PA_MENU_SELECT);
    ASSERT_NE(nullptr, dialog());
    EXPECT_TRUE(dialog()->isDownloading());
    ASSERT_TRUE(waitFor([] { return dialog() == nullptr; }, "the download and install", 60,
                        [] { if (dialog()) dialog()->onUpdate(0.02f); }));
    const std::string dir = file_manager->getAddonsDir() + "karts/zippy";
    EXPECT_TRUE(fs::exists(dir + "/kart.xml"));
    EXPECT_FALSE(fs::exists(file_manager->getAddonsFile("tmp/addon_zippy.zip")));
    EXPECT_EQ("main.qvrgui addons_screen.qvrgui", stack());

    // The same row again: now "uninstall" and "back"; Left reaches "uninstall", Return removes it.
    auto* list = widget<GUIEngine::ListWidget>("list_addons");
    list->setSelectionID(0);
    click("list_addons");
    ASSERT_NE(nullptr, dialog());
    EXPECT_EQ(nullptr, dialog()->getWidget("install"));
    press(PA_MENU_LEFT);
    EXPECT_EQ("uninstall", actionChosen());
    press(PA_MENU_SELECT);
    EXPECT_EQ(nullptr, dialog());
    EXPECT_FALSE(fs::exists(dir));
    Synchronised<std::vector<Addon>>& records = addons_manager->getAddonsList();
    records.lock();
    EXPECT_FALSE(addons_manager->getAddon("addon_zippy")->isInstalled());
    records.unlock();
}

TEST_F(AddonsDownloadTest, EscapeDuringADownloadClosesAtOnceAndInstallsNothing)
{
    dripArchive(50, 1024); // about 14 s for the archive
    startAndWaitForList();
    openDialogOfFirstRow();
    press(PA_MENU_LEFT);
    press(PA_MENU_SELECT);
    ASSERT_TRUE(waitFor([&] { return m_server.hits(ZIP_PATH) == 1; }, "the archive's request"));
    dialog()->onUpdate(0.02f);
    EXPECT_TRUE(dialog()->getWidget<GUIEngine::ProgressBarWidget>("progress")->isVisible());
    press(PA_MENU_CANCEL);
    EXPECT_EQ(nullptr, dialog());
    EXPECT_EQ("main.qvrgui addons_screen.qvrgui", stack());
    // The thread drops the transfer: the next request (a reload) is served soon after.
    const int news = m_server.hits("/dl/xml/news.xml");
    INetworkHttp::m_network_http->insertReInit();
    EXPECT_TRUE(waitFor([&] { return m_server.hits("/dl/xml/news.xml") > news; }, "the reload after the cancel", 10));
    EXPECT_FALSE(fs::exists(file_manager->getAddonsDir() + "karts/zippy"));
}

TEST_F(AddonsDownloadTest, TheInternetSwitchDuringADownloadStopsAndRestartsTheThreadTwentyTimes)
{
    dripArchive(20, 64); // a minute for the whole archive: far longer than the test may take
    startAndWaitForList();
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    StateManager::get()->pushScreen(OptionsScreenVideo::getInstance());
    pickTab("tab_ui");
    for (int i = 0; i < 20; i++)
    {
        SCOPED_TRACE(i);
        // A download the thread owns (as an icon's) and a queued one behind it. Being served
        // shows that the thread of the last switch runs.
        INetworkHttp::m_network_http->downloadFileAsynchron(m_server.url() + ZIP_PATH, "tmp/a.zip", 5, true);
        INetworkHttp::m_network_http->downloadFileAsynchron(m_server.url() + ZIP_PATH, "tmp/b.zip", 1, true);
        ASSERT_TRUE(waitFor([&] { return m_server.hits(ZIP_PATH) > i; }, "the download on the running thread"));

        // Off: the transfer aborts and the thread ends within the switch (a thread that had to
        // finish the transfer first would take a minute).
        const auto off_started = Clock::now();
        widget<GUIEngine::CheckBoxWidget>("enable-internet")->setState(false);
        click("enable-internet");
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - off_started).count(), 30.0);
        EXPECT_EQ(2, (int)UserConfigParams::m_internet_status);
        ASSERT_NE(nullptr, INetworkHttp::m_network_http);
        EXPECT_EQ(nullptr, INetworkHttp::m_network_http->downloadFileAsynchron(m_server.url() + ZIP_PATH));

        widget<GUIEngine::CheckBoxWidget>("enable-internet")->setState(true);
        click("enable-internet");
        EXPECT_EQ(1, (int)UserConfigParams::m_internet_status);
        ASSERT_NE(nullptr, INetworkHttp::m_network_http);
    }
    // The last thread still serves; the queued second downloads were dropped, never started.
    INetworkHttp::m_network_http->downloadFileAsynchron(m_server.url() + ZIP_PATH, "tmp/a.zip", 5, true);
    ASSERT_TRUE(waitFor([&] { return m_server.hits(ZIP_PATH) > 20; }, "the download on the last thread"));
    EXPECT_EQ(21, m_server.hits(ZIP_PATH));
}

TEST_F(AddonsDownloadTest, TheLanguageChangeDuringADownloadStopsAndRestartsTheThreadTwentyTimes)
{
    TestEnv::ScopedEnv language("LANGUAGE", std::nullopt);
    UserConfigParams::m_language = "system";
    dripArchive(20, 64);
    startAndWaitForList();
    StateManager::get()->resetAndGoToScreen(MainMenuScreen::getInstance());
    StateManager::get()->pushScreen(OptionsScreenVideo::getInstance());
    pickTab("tab_ui");
    for (int i = 0; i < 20; i++)
    {
        const char* code = i % 2 == 0 ? "de" : "system";
        SCOPED_TRACE(std::to_string(i) + " " + code);
        INetworkHttp::m_network_http->downloadFileAsynchron(m_server.url() + ZIP_PATH, "tmp/a.zip", 5, true);
        ASSERT_TRUE(waitFor([&] { return m_server.hits(ZIP_PATH) > i; }, "the download on the running thread"));

        // The language list's own event; the change itself runs on the next frame.
        auto* list = widget<GUIEngine::ListWidget>("language");
        list->setSelectionID(list->getItemID(code));
        click("language");
        OptionsScreenUI::getInstance()->onUpdate(0.0f);
        EXPECT_EQ("main.qvrgui options_ui.qvrgui", stack());
        EXPECT_EQ(code, (std::string)UserConfigParams::m_language);
        ASSERT_NE(nullptr, INetworkHttp::m_network_http);
        const std::string back = narrowText(widget<GUIEngine::ButtonWidget>("back")->getText());
        EXPECT_EQ(i % 2 == 0, back != "Back") << back;
    }
    INetworkHttp::m_network_http->downloadFileAsynchron(m_server.url() + ZIP_PATH, "tmp/a.zip", 5, true);
    ASSERT_TRUE(waitFor([&] { return m_server.hits(ZIP_PATH) > 20; }, "the download on the last thread"));
}
