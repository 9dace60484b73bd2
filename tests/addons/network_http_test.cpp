// Tests of the download thread against a local HTTP server: the start-up exchange and its caches,
// redirects, missing include, failed and refused downloads, a stop during a slow transfer,
// cancelling, and the priority order.
#include "addons/network_http.hpp"

#include "addons/addons_manager.hpp"
#include "addons/news_manager.hpp"
#include "addons/request.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "karts/constants_env.hpp"
#include "karts/kart_fixture.hpp"
#include "support/http_test_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
// Runs the download thread against a local test server and checks the files it leaves, the
// settings it changes and the state of the managers. start() launches the exchange: news.xml comes
// first, its include leads to the add-ons list, and addons_manager ends up ready or in error. The
// work happens on another thread, so tests poll through waitFor(). stop() must come before the
// settings are read back and before the managers are deleted. NetworkDownloadTest completes this
// exchange in its set-up and then requests single files.
const char* const ADDONS_LIST = "<addons>\n"
                                "  <kart name=\"Zoom\" id=\"zoom\" revision=\"2\" format=\"1\" status=\"1\" "
                                "file=\"/dl/zoom.zip\"/>\n"
                                "  <track name=\"Loop\" id=\"loop\" revision=\"1\" format=\"1\" status=\"1\"/>\n"
                                "</addons>\n";

// The include is a complete element line and may be empty, which gives news without an add-ons
// list. root_extra lands directly behind an attribute, so it must begin with a space.
std::string newsFile(const std::string& include, const std::string& root_extra = "")
{
    return "<news version=\"1\" mtime=\"1\" frequency=\"3600\"" + root_extra + ">\n" +
           "  <message content=\"Hello racers\"/>\n" + include + "</news>\n";
}

/** Sends the plain HTTP downloads through the proxy `url` while it lives (the environment
 *  variables libcurl reads), and puts the variables back afterwards. */
class ProxyThrough
{
public:
    explicit ProxyThrough(const std::string& url)
    {
        for (Variable& v : m_variables)
        {
            // The value is copied at once, because a later setenv() may invalidate the pointer.
            // Whether the variable existed is kept apart from its text: unset and empty are
            // different states to restore.
            const char* value = std::getenv(v.name);
            v.had = value != nullptr;
            v.old = value ? value : "";
        }
        setenv("http_proxy", url.c_str(), 1);
        // Both spellings can exempt hosts from the proxy, which would send the request to the real
        // address.
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
    }
    // Changes the environment of the whole process, so the download thread has to be stopped
    // before this runs: libcurl reads these variables there.
    ~ProxyThrough()
    {
        for (const Variable& v : m_variables)
        {
            if (v.had)
                setenv(v.name, v.old.c_str(), 1);
            else
                unsetenv(v.name);
        }
    }
    // A copy's destructor would restore the variables while the original still relies on them.
    ProxyThrough(const ProxyThrough&) = delete;
    ProxyThrough& operator=(const ProxyThrough&) = delete;

private:
    struct Variable
    {
        const char* name;
        bool had;
        std::string old;
    };
    Variable m_variables[3] = {{"http_proxy", false, ""}, {"no_proxy", false, ""}, {"NO_PROXY", false, ""}};
};

/** Waits until `done` holds; fails the test naming `what` after the deadline. */
bool waitFor(const std::function<bool()>& done, const char* what, double seconds = 10)
{
    // The steady clock does not jump when the system time is set, so the wait cannot be cut short
    // or prolonged by that.
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds returns without
    // sleeping.
    while (!done())
    {
        if (Clock::now() > deadline)
        {
            // A non-fatal failure, which does not end the test by itself; callers wrap the result
            // in ASSERT_TRUE when going on makes no sense.
            ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
} // namespace

class NetworkHttpTest : public ConstantsEnv::ManagersTest
{
protected:
    void SetUp() override
    {
        ConstantsEnv::ManagersTest::SetUp();
        loadShipped();
        m_saved_internet = UserConfigParams::m_internet_status;
        m_saved_server = UserConfigParams::m_server_addons;
        UserConfigParams::m_internet_status = 1;
        UserConfigParams::m_server_addons = m_server.url() + "/dl/xml";
        // Zero times make the caches count as outdated, so the first exchange downloads both
        // files.
        UserConfigParams::m_news_last_updated = 0;
        UserConfigParams::m_news_frequency = 0;
        UserConfigParams::m_addons_last_updated = 0;
        // Both managers must exist before start(), as the thread passes its results to them.
        news_manager = new NewsManager();
        addons_manager = new AddonsManager();
        m_dir = file_manager->getAddonsDir();
    }
    void TearDown() override
    {
        // The thread has to end before the managers it works with are deleted.
        stop();
        delete addons_manager;
        addons_manager = nullptr;
        delete news_manager;
        news_manager = nullptr;
        UserConfigParams::m_internet_status = m_saved_internet;
        UserConfigParams::m_server_addons = m_saved_server;
        // The exchanges wrote their times and the news frequency into the settings: a later
        // test in the same process (a first start's settings file) expects the defaults.
        UserConfigParams::m_news_last_updated.revertToDefaults();
        UserConfigParams::m_news_frequency.revertToDefaults();
        UserConfigParams::m_addons_last_updated.revertToDefaults();
        ConstantsEnv::ManagersTest::TearDown();
    }

    void start()
    {
        INetworkHttp::create();
        INetworkHttp::m_network_http->startNetworkThread();
    }
    // Can be called again when the thread is already gone, which happens whenever a test stops it
    // itself and TearDown() follows.
    void stop()
    {
        if (INetworkHttp::m_network_http)
            INetworkHttp::m_network_http->stopNetworkThread();
        INetworkHttp::destroy();
    }
    // The cast gives access to the concrete class's download calls. It is useful only between
    // start() and stop(), while the object exists.
    NetworkHttp* http() { return static_cast<NetworkHttp*>(INetworkHttp::m_network_http); }
    // True for success and for failure, so that a failed exchange ends the wait at once; the tests
    // check afterwards which of the two it was.
    bool settled() { return addons_manager->isReady() || addons_manager->hasError(); }

    // As a member it outlives TearDown(), so the server still answers until the thread has been
    // stopped.
    HttpTestServer m_server;
    std::string m_dir;
    int m_saved_internet = 0;
    std::string m_saved_server;
};

TEST_F(NetworkHttpTest, FirstStartDownloadsNewsAndListAndTheNextStartUsesTheCache)
{
    m_server.set("/dl/xml/news.xml", newsFile("  <include file=\"addons.xml\" mtime=\"100\"/>\n"));
    m_server.set("/dl/xml/addons.xml", ADDONS_LIST);
    start();
    ASSERT_TRUE(waitFor([&] { return settled(); }, "the add-ons list"));
    EXPECT_TRUE(addons_manager->isReady());
    EXPECT_EQ(2u, addons_manager->getNumAddons());
    EXPECT_EQ(irr::core::stringw(L"Hello racers"), news_manager->getNextNewsMessage());
    EXPECT_TRUE(fs::exists(m_dir + "news.xml"));
    EXPECT_TRUE(fs::exists(m_dir + "addons.xml"));
    // The download is written under a .part name first; none may remain after a success.
    EXPECT_FALSE(fs::exists(m_dir + "news.xml.part"));
    stop(); // hands the settings back
    // 3600 is the frequency attribute in the root element that newsFile() writes.
    EXPECT_EQ(3600, (int)UserConfigParams::m_news_frequency);
    EXPECT_NE(0, (long)UserConfigParams::m_news_last_updated);
    EXPECT_NE(0, (long)UserConfigParams::m_addons_last_updated);
    EXPECT_EQ(1, m_server.hits("/dl/xml/news.xml"));
    EXPECT_EQ(1, m_server.hits("/dl/xml/addons.xml"));

    // The next start within the news frequency downloads nothing.
    addons_manager->reInit();
    testing::internal::CaptureStdout();
    start();
    ASSERT_TRUE(waitFor([&] { return settled(); }, "the cached add-ons list"));
    // Stopping before the captured text is taken ensures that the thread has finished printing.
    stop();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(addons_manager->isReady());
    // Hits accumulate over the test, so a count that is still 1 means that the second start
    // requested nothing.
    EXPECT_EQ(1, m_server.hits("/dl/xml/news.xml"));
    EXPECT_EQ(1, m_server.hits("/dl/xml/addons.xml"));
    EXPECT_NE(std::string::npos, out.find("Using cached addons.xml")) << out;

    // A reload downloads both again.
    addons_manager->reInit();
    start();
    http()->insertReInit();
    // Both conditions are needed: settled() may already hold from the cached list, and a second
    // hit alone does not mean that the answer was processed.
    ASSERT_TRUE(waitFor([&] { return m_server.hits("/dl/xml/addons.xml") == 2 && settled(); }, "the reload"));
}

TEST_F(NetworkHttpTest, ARedirectTakesEffectForTheListInTheSameExchange)
{
    HttpTestServer other;
    // This server offers no addons.xml, so a list fetched from the old address would fail with a
    // 404 instead of passing unnoticed.
    m_server.set("/dl/xml/news.xml",
                 newsFile("  <include file=\"addons.xml\" mtime=\"5\"/>\n", " redirect=\"" + other.url() + "/new\""));
    other.set("/new/addons.xml", ADDONS_LIST);
    start();
    ASSERT_TRUE(waitFor([&] { return settled(); }, "the add-ons list"));
    EXPECT_TRUE(addons_manager->isReady());
    EXPECT_EQ(1, other.hits("/new/addons.xml"));
    stop();
    EXPECT_EQ(other.url() + "/new", (std::string)UserConfigParams::m_server_addons);
}

TEST_F(NetworkHttpTest, ARedirectThatIsNoServerAddressIsIgnoredAndTheServerKept)
{
    const std::string server = UserConfigParams::m_server_addons;
    // A different scheme, a bracket that is never closed and an address without a host.
    for (const char* redirect : {"file:///etc/", "http://[", "https://"})
    {
        SCOPED_TRACE(redirect);
        // Both files downloaded anew each time.
        UserConfigParams::m_news_last_updated = 0;
        UserConfigParams::m_addons_last_updated = 0;
        m_server.set("/dl/xml/news.xml", newsFile("  <include file=\"addons.xml\" mtime=\"5\"/>\n",
                                                  std::string(" redirect=\"") + redirect + "\""));
        m_server.set("/dl/xml/addons.xml", ADDONS_LIST);
        // The count grows with each pass, so it is the difference that is checked.
        const int hits = m_server.hits("/dl/xml/addons.xml");
        addons_manager->reInit();
        start();
        ASSERT_TRUE(waitFor([&] { return settled(); }, "the add-ons list"));
        EXPECT_TRUE(addons_manager->isReady());
        EXPECT_EQ(hits + 1, m_server.hits("/dl/xml/addons.xml"));
        stop();
        EXPECT_EQ(server, (std::string)UserConfigParams::m_server_addons);
    }
}

TEST_F(NetworkHttpTest, AStoredServerThatDoesNotParseIsResetToTheDefault)
{
    // The default server is reached through the test server as the HTTP proxy: libcurl sends
    // it the whole address, which it serves under that name.
    const std::string default_server = UserConfigParams::m_server_addons.getDefaultValue();
    // A proxy receives the complete URL in the request line, so the page is registered under that
    // instead of under a path.
    m_server.set(default_server + "/news.xml", newsFile("  <include file=\"addons.xml\" mtime=\"5\"/>\n"));
    m_server.set(default_server + "/addons.xml", ADDONS_LIST);
    const ProxyThrough proxy(m_server.url());

    // A broken host, a missing host and an address without a scheme.
    for (const char* stored : {"http://[", "https://", "addons.example/dl/xml"})
    {
        SCOPED_TRACE(stored);
        UserConfigParams::m_server_addons = stored;
        UserConfigParams::m_news_last_updated = 0;
        UserConfigParams::m_addons_last_updated = 0;
        const int hits = m_server.hits(default_server + "/news.xml");
        addons_manager->reInit();
        start();
        // The outcome is kept instead of asserted here, because a failing ASSERT_TRUE would return
        // and destroy the proxy object with the thread still running.
        const bool done = waitFor([&] { return settled(); }, "the add-ons list");
        stop(); // before the proxy variables go
        ASSERT_TRUE(done);
        EXPECT_TRUE(addons_manager->isReady());
        EXPECT_EQ(hits + 1, m_server.hits(default_server + "/news.xml"));
        EXPECT_EQ(default_server, (std::string)UserConfigParams::m_server_addons);
    }
}

TEST_F(NetworkHttpTest, FailuresPutTheManagerIntoItsErrorState)
{
    struct Case
    {
        const char* what;
        std::string news;     // empty: the news file is not found (404)
        bool list_missing;
        // The message the player should find in the news ticker after the failure.
        const wchar_t* ticker;
    } cases[] = {
        {"news 404", "", false, L"The news could not be downloaded from the add-ons server."},
        {"no include", newsFile(""), false, L"The add-ons list could not be downloaded from the add-ons server."},
        {"list 404", newsFile("  <include file=\"addons.xml\" mtime=\"5\"/>\n"), true,
         L"The add-ons list could not be downloaded from the add-ons server."},
        {"server down", "", false,
         L"The add-ons server could not be reached (is the internet connection up?): no news and no add-ons for "
         L"now."},
    };
    for (const Case& c : cases)
    {
        // A new server for each case, so that no page set for an earlier one is still served.
        HttpTestServer server;
        UserConfigParams::m_server_addons = server.url() + "/dl/xml";
        if (std::string(c.what) == "server down")
        {
            // A port that was just closed: the connection is refused at once.
            std::string closed;
            {
                // The inner scope ends the server while its address lives on in the string.
                HttpTestServer gone;
                closed = gone.url();
            }
            UserConfigParams::m_server_addons = closed + "/dl/xml";
        }
        UserConfigParams::m_news_last_updated = 0;
        if (!c.news.empty())
            server.set("/dl/xml/news.xml", c.news);
        if (!c.list_missing)
            server.set("/dl/xml/addons.xml", ADDONS_LIST);
        addons_manager->reInit();
        start();
        ASSERT_TRUE(waitFor([&] { return settled(); }, c.what));
        stop();
        EXPECT_TRUE(addons_manager->hasError()) << c.what;
        EXPECT_EQ(irr::core::stringw(c.ticker), news_manager->getNextNewsMessage()) << c.what;
        // A 404 page never becomes the file.
        if (c.news.empty())
        {
            EXPECT_FALSE(fs::exists(m_dir + "news.xml")) << c.what;
        }
        if (c.list_missing)
        {
            EXPECT_FALSE(fs::exists(m_dir + "addons.xml")) << c.what;
        }
        // Here the news did arrive, but without a list to lead to it must not stay behind as a
        // cache.
        if (std::string(c.what) == "no include")
        {
            EXPECT_FALSE(fs::exists(m_dir + "news.xml")) << c.what;
        }
        // The next case must not find this file. Removing one that does not exist is no error.
        fs::remove(m_dir + "news.xml");
    }
}

class NetworkDownloadTest : public NetworkHttpTest
{
protected:
    void SetUp() override
    {
        NetworkHttpTest::SetUp();
        m_server.set("/dl/xml/news.xml", newsFile("  <include file=\"addons.xml\" mtime=\"5\"/>\n"));
        m_server.set("/dl/xml/addons.xml", ADDONS_LIST);
        start();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests can rely on
        // a completed exchange.
        ASSERT_TRUE(waitFor([&] { return settled(); }, "the start-up exchange"));
    }
    /** Waits for a request the test owns to end and returns its final progress. */
    float finished(Request* r, const char* what)
    {
        // Progress below 0 means failed or cancelled, 1 means complete. After a timeout the value
        // lies in between, so the caller's comparison fails as well.
        waitFor([&] { return r->getProgress() < 0 || r->getProgress() >= 1; }, what);
        return r->getProgress();
    }
};

TEST_F(NetworkDownloadTest, ADownloadLandsUnderItsNameAndAFailureKeepsTheOldFile)
{
    m_server.set("/dl/zoom.zip", std::string(30000, 'z'));
    // With false as the last argument the request stays with the test, which frees it through the
    // unique_ptr.
    std::unique_ptr<Request> ok(http()->downloadFileAsynchron(m_server.url() + "/dl/zoom.zip", "tmp/addon_zoom.zip", 5, false));
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(1.0f, finished(ok.get(), "the archive"));
    EXPECT_EQ(std::string(30000, 'z'), TestEnv::readFile(m_dir + "tmp/addon_zoom.zip"));

    // Relative URLs come from the server; a 404 answer fails and leaves the old file alone.
    KartFixture::writeFile(m_dir + "icons/addon_x.png", "old icon");
    // The relative address is appended to the server setting, giving /dl/xml/icons/x.png, as the
    // hit count below confirms.
    std::unique_ptr<Request> missing(http()->downloadFileAsynchron("icons/x.png", "icons/addon_x.png", 1, false));
    EXPECT_EQ(-1.0f, finished(missing.get(), "the missing icon"));
    EXPECT_EQ("old icon", TestEnv::readFile(m_dir + "icons/addon_x.png"));
    EXPECT_FALSE(fs::exists(m_dir + "icons/addon_x.png.part"));
    EXPECT_EQ(1, m_server.hits("/dl/xml/icons/x.png"));
}

TEST_F(NetworkDownloadTest, RedirectsToOtherSchemesAreRefused)
{
    // The target really exists, so following the redirect would succeed and leave an icon file
    // behind.
    KartFixture::writeFile(m_tmp.str() + "secret.txt", "secret");
    HttpTestServer::Answer to_file;
    to_file.status = 302;
    to_file.location = "file://" + m_tmp.str() + "secret.txt";
    m_server.set("/evil", to_file);
    std::unique_ptr<Request> r(http()->downloadFileAsynchron(m_server.url() + "/evil", "icons/addon_e.png", 1, false));
    EXPECT_EQ(-1.0f, finished(r.get(), "the redirected download"));
    EXPECT_FALSE(fs::exists(m_dir + "icons/addon_e.png"));

    // The same file requested directly, without a redirect: the scheme of the first address is
    // checked too.
    std::unique_ptr<Request> direct(http()->downloadFileAsynchron("file://" + m_tmp.str() + "secret.txt",
                                                                  "icons/addon_f.png", 1, false));
    EXPECT_EQ(-1.0f, finished(direct.get(), "the file URL"));
    EXPECT_FALSE(fs::exists(m_dir + "icons/addon_f.png"));
}

TEST_F(NetworkDownloadTest, CancellingAndStoppingEndASlowTransferQuickly)
{
    HttpTestServer::Answer drip;
    drip.body = std::string(2000, 'd');
    drip.drip_ms = 20; // 40 seconds for the whole body
    m_server.set("/slow.zip", drip);

    std::unique_ptr<Request> r(http()->downloadFileAsynchron(m_server.url() + "/slow.zip", "tmp/slow.zip", 5, false));
    // Waiting for the first bytes ensures that a running transfer is cancelled, not one still in
    // the queue.
    ASSERT_TRUE(waitFor([&] { return r->getProgress() > 0.0f; }, "the first bytes"));
    r->cancel();
    // The wait gives up after 10 seconds, well before the 40 the body needs, so a cancel without
    // effect fails the test.
    EXPECT_EQ(-1.0f, finished(r.get(), "the cancelled download"));
    EXPECT_FALSE(fs::exists(m_dir + "tmp/slow.zip"));
    r.reset();

    // A request handed over to the thread is freed by it (LeakSanitizer checks).
    Request* given = http()->downloadFileAsynchron(m_server.url() + "/slow.zip", "tmp/slow.zip", 5, false);
    ASSERT_TRUE(waitFor([&] { return given->getProgress() > 0.0f; }, "the second download"));
    // A queued icon behind it is dropped by the stop.
    Request* queued = http()->downloadFileAsynchron(m_server.url() + "/none.png", "icons/none.png", 1, true);
    ASSERT_NE(nullptr, queued);
    EXPECT_TRUE(given->handOver());

    // Priority 5 goes ahead of the waiting icon's 1, so the icon is still queued when the stop
    // comes and its address is never requested.
    std::unique_ptr<Request> running(http()->downloadFileAsynchron(m_server.url() + "/slow.zip", "tmp/s2.zip", 5, false));
    ASSERT_TRUE(waitFor([&] { return running->getProgress() > 0.0f; }, "the third download"));
    // The body would take 40 s: the stop must end the transfer long before (the wait's deadline).
    http()->stopNetworkThread();
    EXPECT_EQ(-1.0f, finished(running.get(), "the stopped download"));
    INetworkHttp::destroy();
    EXPECT_EQ(0, m_server.hits("/none.png"));
    EXPECT_TRUE(addons_manager->isReady()); // a stop is no error
}

TEST_F(NetworkHttpTest, IconsOfTheListAreDownloadedAndMarkedReady)
{
    m_server.set("/dl/xml/news.xml", newsFile("  <include file=\"addons.xml\" mtime=\"5\"/>\n"));
    // The first address resolves to /pic.png once the dot segments are gone. The second is
    // relative and has no page, so it ends in a 404.
    m_server.set("/dl/xml/addons.xml", "<addons>\n  <kart id=\"pic\" revision=\"3\" format=\"1\" status=\"1\" "
                                       "image=\"" + m_server.url() + "/img/../../pic.png\"/>\n"
                                       "  <kart id=\"nopic\" revision=\"1\" format=\"1\" status=\"1\" "
                                       "image=\"img/none.png\"/>\n</addons>\n");
    m_server.set("/pic.png", "PNG bytes"); // libcurl removes the dot segments
    start();
    auto ready = [&](const char* id) {
        Synchronised<std::vector<Addon>>& list = addons_manager->getAddonsList();
        // The thread updates the records while the test polls, so the lookup and the reads stay
        // under the list's lock; the pointer is not used after unlocking.
        list.lock();
        const Addon* a = addons_manager->getAddon(id);
        const bool r = a && a->isIconReady() && a->getIconRevision() == 3;
        list.unlock();
        return r;
    };
    ASSERT_TRUE(waitFor([&] { return ready("addon_pic"); }, "the icon"));
    // Saved under a name made from the id, whatever the URL says.
    EXPECT_EQ("PNG bytes", TestEnv::readFile(m_dir + "icons/addon_pic.png"));
    // Waited for before stopping, as a stop drops queued downloads and the missing icon might
    // never be requested.
    ASSERT_TRUE(waitFor([&] { return m_server.hits("/dl/xml/img/none.png") == 1; }, "the missing icon"));
    stop();
    EXPECT_FALSE(fs::exists(m_dir + "icons/addon_nopic.png"));
    EXPECT_FALSE(ready("addon_nopic"));
}
