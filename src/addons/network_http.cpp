// NetworkHttp: the download thread, one libcurl transfer at a time, and the start-up exchange
// with the add-ons server (news file, then the add-ons list).
#include "addons/network_http.hpp"

#include "addons/addon.hpp"
#include "addons/addons_manager.hpp"
#include "addons/news_manager.hpp"
#include "config/user_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "utils/constants.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace
{
// The ticker's texts when the exchange with the add-ons server fails. They are set on the
// download thread in English and translated by the news manager where the ticker shows them.
const char* const SERVER_UNREACHABLE =
    N_("The add-ons server could not be reached (is the internet connection up?): no news and no add-ons for now.");
const char* const NEWS_NOT_DOWNLOADED = N_("The news could not be downloaded from the add-ons server.");
const char* const LIST_NOT_DOWNLOADED = N_("The add-ons list could not be downloaded from the add-ons server.");

/** Whether a transfer failed before any server answered: no address for its name, no connection,
 *  or no answer in time. */
bool serverUnreachable(int status)
{
    // An HTTP error such as 404 does not count here: the server did answer, so init() picks one of
    // the "could not be downloaded" texts instead. A transfer ended by the low-speed limit of
    // downloadFileInternal() reports the time-out code as well.
    return status == CURLE_COULDNT_RESOLVE_PROXY || status == CURLE_COULDNT_RESOLVE_HOST ||
           status == CURLE_COULDNT_CONNECT || status == CURLE_OPERATION_TIMEDOUT;
}

/** What the progress callback needs: the service (for the abort-all flag) and the request. */
struct Transfer
{
    // Points at the service's own m_abort, so one store there also ends a transfer that is already
    // running.
    std::atomic<bool>* abort;
    Request* request;
    // In bytes.
    int64_t limit;
    // Set by progressDownload() when the limit is passed. libcurl reports the same code for that
    // stop as for a cancellation, so downloadFileInternal() needs this flag to tell them apart.
    bool too_large;
};

long now() { return (long)time(nullptr); }

bool logAddons() { return UserConfigParams::logAddons(); }

// Turns the exception of an unreadable file into a null pointer, so that a bad download cannot
// unwind through the download thread.
std::unique_ptr<XMLNode> readXml(const std::string& path)
{
    try
    {
        return std::unique_ptr<XMLNode>(new XMLNode(path));
    }
    catch (const std::exception& e)
    {
        Log::warn("NetworkHttp", "Cannot read '%s': %s", path.c_str(), e.what());
        return nullptr;
    }
}

// The error_code overload does not throw: a path that cannot be examined counts as no file, which
// makes the callers download it.
bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
} // namespace

// ----------------------------------------------------------------------------
INetworkHttp* INetworkHttp::m_network_http = nullptr;

// An earlier service is deleted first; its destructor joins the thread and releases libcurl before
// the new one sets libcurl up again.
void INetworkHttp::create()
{
    delete m_network_http;
    m_network_http = new NetworkHttp();
}

void INetworkHttp::destroy()
{
    // The settings changed by the thread live inside the service, so they have to be copied out
    // before it is deleted.
    if (m_network_http)
        m_network_http->applySettings();
    delete m_network_http;
    m_network_http = nullptr;
}

// ----------------------------------------------------------------------------
NetworkHttp::NetworkHttp()
{
    // Copied even when internet use is off, so getSettings() gives the user's values in both
    // cases.
    m_settings.server = UserConfigParams::m_server_addons;
    m_settings.news_last_updated = UserConfigParams::m_news_last_updated;
    m_settings.news_frequency = UserConfigParams::m_news_frequency;
    m_settings.addons_last_updated = UserConfigParams::m_addons_last_updated;
    // The setting is only ever changed between destroy() and the next create(), so it is read once.
    if (UserConfigParams::m_internet_status != 1)
        return;
    // Global set-up happens here, before this service has a thread. The destructor undoes it when
    // m_curl is set; the failure branch below undoes it at once.
    curl_global_init(CURL_GLOBAL_ALL);
    m_curl = curl_easy_init();
    if (m_curl == nullptr)
    {
        Log::error("NetworkHttp", "Could not set up libcurl: nothing will be downloaded.");
        curl_global_cleanup();
        return;
    }
    m_enabled = true;
    // The first exchange is queued now but does not run until startNetworkThread() is called.
    m_queue.push(new Request(Request::INIT, 9999, true));
}

NetworkHttp::~NetworkHttp()
{
    // Not joinable means the thread was never started; the queue may still hold the INIT request
    // then, and the loop further down frees it.
    if (m_thread.joinable())
    {
        // A thread nobody asked to stop would never end: ask now.
        {
            std::lock_guard<std::mutex> lock(m_queue_mutex);
            // A priority queue cannot be searched in place, so it is emptied into a vector to look
            // for a QUIT and then filled again.
            bool has_quit = false;
            std::vector<Request*> kept;
            while (!m_queue.empty())
            {
                has_quit |= m_queue.top()->getCommand() == Request::QUIT;
                kept.push_back(m_queue.top());
                m_queue.pop();
            }
            for (Request* r : kept)
                m_queue.push(r);
            if (!has_quit)
            {
                // Without the flag a running transfer would go on to its end and hold up the join
                // below.
                m_abort.store(true);
                m_queue.push(new Request(Request::QUIT, 9999, true));
            }
        }
        // Signalled after the lock is released, because the thread needs that mutex to look at the
        // queue.
        m_queue_signal.notify_all();
        m_thread.join();
    }
    while (!m_queue.empty())
    {
        dropRequest(m_queue.top());
        m_queue.pop();
    }
    // Comes after the join, since the thread uses this handle for its transfers.
    if (m_curl)
    {
        curl_easy_cleanup((CURL*)m_curl);
        curl_global_cleanup();
    }
}

// ----------------------------------------------------------------------------
void NetworkHttp::startNetworkThread()
{
    // A second call while the thread exists does nothing. After a failed start m_thread is still
    // not joinable, so a later call can try again.
    if (!m_enabled || m_thread.joinable())
        return;
    try
    {
        m_thread = std::thread([this] { mainLoop(); });
    }
    catch (const std::system_error& e)
    {
        printf("[addons] Warning: could not create thread, error=%d.\n", e.code().value());
    }
}

// Asks the thread to end but does not wait for it; the join is in the destructor. The abort comes
// first, so that a running transfer returns and the thread gets back to the queue to find the
// QUIT.
void NetworkHttp::stopNetworkThread()
{
    if (!m_enabled)
        return;
    cancelAllDownloads();
    if (logAddons())
        printf("[addons] Inserting QUIT request.\n");
    insertRequest(new Request(Request::QUIT, 9999, true));
}

// The work is done by reInit() on the download thread; this call returns at once.
void NetworkHttp::insertReInit()
{
    if (!m_enabled)
        return;
    if (logAddons())
        printf("[addons] Inserting reInit request.\n");
    insertRequest(new Request(Request::REINIT, 9999, true));
}

// Returns null when the service is off or the name is refused. With manage_memory set, the thread
// frees the request when it is done, perhaps before this call returns, so a caller that wants to
// follow the progress passes false and keeps the request.
Request* NetworkHttp::downloadFileAsynchron(const std::string& url, const std::string& save, int priority,
                                            bool manage_memory)
{
    if (!m_enabled)
        return nullptr;
    // Local names are chosen by the game; a URL used as a name keeps only a plain base name.
    std::string name = save.empty() ? StringUtils::getBasename(url) : save;
    // The name is later placed below the add-ons directory. A leading slash or ".." anywhere is
    // refused, so "tmp/a.zip" passes while "../a.zip" and even "a..zip" do not.
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
    {
        Log::warn("NetworkHttp", "Refusing to save a download as '%s'.", name.c_str());
        return nullptr;
    }
    if (logAddons())
        printf("[addons] Download asynchron '%s' as '%s'.\n", url.c_str(), name.c_str());
    Request* request = new Request(Request::DOWNLOAD, priority, manage_memory, url, name);
    insertRequest(request);
    return request;
}

// Sets the flag that progressDownload() reads during a transfer and downloadFileInternal() reads
// before one; the queue itself is left as it is.
void NetworkHttp::cancelAllDownloads()
{
    if (logAddons())
        printf("[addons] Requesting cancellation of download.\n");
    m_abort.store(true);
}

void NetworkHttp::insertRequest(Request* request)
{
    {
        std::lock_guard<std::mutex> lock(m_queue_mutex);
        m_queue.push(request);
    }
    // Signalled outside the lock, so the woken thread does not have to wait for the mutex straight
    // away.
    m_queue_signal.notify_one();
}

// ----------------------------------------------------------------------------
void NetworkHttp::dropRequest(Request* request)
{
    // finish() has to run in any case, as it stores the failure that a waiting caller looks for. A
    // DOWNLOAD owned by its caller stays alive; commands have no such owner and are deleted here.
    if (request->finish(-1.0f) || request->getCommand() != Request::DOWNLOAD)
        delete request;
}

void NetworkHttp::finishRequest(Request* request, float progress)
{
    // The request may be gone after this call, so callers must not touch it again.
    if (request->finish(progress))
        delete request;
}

// ----------------------------------------------------------------------------
void NetworkHttp::mainLoop()
{
    // The lock is held whenever the queue is examined; it is given up while waiting and while a
    // request runs.
    std::unique_lock<std::mutex> lock(m_queue_mutex);
    while (true)
    {
        // A loop and not a single test, because a condition variable may wake without a signal.
        while (m_queue.empty())
        {
            if (logAddons())
                printf("[addons] No request, sleeping.\n");
            m_queue_signal.wait(lock);
        }
        // The QUIT is left in the queue; the loop after this one frees it together with whatever
        // is still waiting.
        if (m_queue.top()->getCommand() == Request::QUIT)
            break;
        Request* request = m_queue.top();
        m_queue.pop();
        if (logAddons())
        {
            if (request->getCommand() == Request::DOWNLOAD)
                printf("[addons] Executing download '%s' to '%s' priority %d.\n", request->getURL().c_str(),
                       request->getSavePath().c_str(), request->getPriority());
            else
                printf("[addons] Executing command '%d' priority %d.\n", (int)request->getCommand(),
                       request->getPriority());
        }
        // Released for the length of the work: other threads can queue requests during a long
        // download, and reInit() locks this same mutex itself.
        lock.unlock();
        switch (request->getCommand())
        {
        // The codes of reInit() and init() are not needed here, since a failure reaches the player
        // through the news manager's error message.
        case Request::REINIT:
            reInit();
            delete request;
            break;
        case Request::INIT:
            init(false);
            delete request;
            break;
        case Request::DOWNLOAD:
        {
            // downloadFileInternal stores the final progress; a thread-owned request is freed here.
            const int result = downloadFileInternal(request);
            (void)result;
            break;
        }
        default:
            delete request;
            break;
        }
        lock.lock();
    }
    if (logAddons())
        printf("[addons] Network exiting.\n");
    // Requests that will not run any more are ended as failed, so that a caller polling one of
    // them sees an end.
    while (!m_queue.empty())
    {
        dropRequest(m_queue.top());
        m_queue.pop();
    }
}

// ----------------------------------------------------------------------------
void NetworkHttp::reInit()
{
    if (addons_manager)
        addons_manager->reInit();
    // Collected under the lock and ended after it, which keeps the time the queue is blocked
    // short.
    std::vector<Request*> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queue_mutex);
        std::vector<Request*> keep;
        while (!m_queue.empty())
        {
            Request* r = m_queue.top();
            m_queue.pop();
            // A QUIT that arrived meanwhile must still end the thread.
            if (r->getCommand() == Request::QUIT)
                keep.push_back(r);
            else
                dropped.push_back(r);
        }
        for (Request* r : keep)
            m_queue.push(r);
    }
    for (Request* r : dropped)
        dropRequest(r);
    if (logAddons())
        printf("[addons] Xml files deleted, re-initialising addon manager.\n");
    // Forced, so that neither the age of the news file nor the list's mtime lets an old copy be
    // used.
    init(true);
}

// ----------------------------------------------------------------------------
std::string NetworkHttp::composeURL(const std::string& url) const
{
    // An "ftp:" address is passed on unchanged too, but the protocol list in
    // downloadFileInternal() makes libcurl refuse it. Otherwise the text is appended to the
    // current server: "news.xml" with server S becomes "S/news.xml".
    if (url.compare(0, 5, "http:") == 0 || url.compare(0, 6, "https:") == 0 || url.compare(0, 4, "ftp:") == 0)
        return url;
    return getSettings().server + "/" + url;
}

bool NetworkHttp::isServerAddress(const std::string& url)
{
    // The parser of libcurl itself is used, so the answer agrees with what a later transfer makes
    // of the address.
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return false;
    bool ok = false;
    // No scheme is guessed: "host/dl/xml" is no address.
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    {
        // libcurl allocates both strings. They start as null because the second look-up is skipped
        // if the first fails, and curl_free() accepts null.
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        {
            // Schemes are compared in lower case, so "HTTP" is accepted like "http".
            std::string s(scheme);
            for (char& c : s)
                c = (char)std::tolower((unsigned char)c);
            ok = (s == "http" || s == "https") && host[0] != '\0';
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    return ok;
}

// libcurl calls this repeatedly during a transfer, on the thread that runs it. A result other than
// 0 makes curl_easy_perform() stop with CURLE_ABORTED_BY_CALLBACK.
int NetworkHttp::progressDownload(void* clientp, int64_t dltotal, int64_t dlnow, int64_t, int64_t)
{
    Transfer* t = static_cast<Transfer*>(clientp);
    if (t->abort->load() || t->request->isCancelled())
    {
        if (logAddons())
            printf(t->abort->load() ? "[addons] Global abort of downloads.\n" : "[addons] Cancel this download.\n");
        return 1;
    }
    // Both numbers are tested: the announced size stops an oversized file early, and the received
    // bytes catch a server that announces no size.
    if (dlnow > t->limit || dltotal > t->limit)
    {
        t->too_large = true;
        return 1;
    }
    float f;
    // With 50 of 200 bytes the progress is 0.25. With no announced size it stays 0, and with
    // everything received it is 0.99, because 1.0 is stored by downloadFileInternal() after the
    // file has its final name.
    if (dltotal > dlnow)
    {
        f = (float)dlnow / (float)dltotal;
        // Rounding to float can reach 1 too early: 99999999 of 100000000 gives exactly 1.0.
        if (f >= 1.0f)
            f = 0.99f;
    }
    else
        f = dltotal == 0 ? 0.0f : 0.99f;
    t->request->setProgress(f);
    return 0;
}

// ----------------------------------------------------------------------------
int NetworkHttp::downloadFileInternal(Request* request)
{
    const std::string full = file_manager ? file_manager->getAddonsFile(request->getSavePath()) : request->getSavePath();
    const std::string url = composeURL(request->getURL());
    if (logAddons())
        printf("[addons] Downloading '%s' as '%s'.\n", url.c_str(), request->getSavePath().c_str());
    // Each way out of this function from here on calls finishRequest() exactly once, which stores
    // the result and may free the request.
    if (m_curl == nullptr)
    {
        finishRequest(request, -1.0f);
        return CURLE_FAILED_INIT;
    }
    // Catches a request cancelled while it waited in the queue, before a file is created for it.
    if (m_abort.load() || request->isCancelled())
    {
        finishRequest(request, -1.0f);
        return CURLE_ABORTED_BY_CALLBACK;
    }
    CURL* curl = (CURL*)m_curl;
    // Written under a second name first, so a failed transfer leaves an earlier copy of the file
    // untouched and nobody reads a half-written one.
    const std::string part = full + ".part";
    FILE* fout = fopen(part.c_str(), "wb");
    if (fout == nullptr)
    {
        printf("[addons] Can't open '%s' for writing, ignored.\n", part.c_str());
        finishRequest(request, -1.0f);
        return CURLE_WRITE_ERROR;
    }
    // The place a file is saved to selects its limit: "tmp/a.zip" may have 256 MiB, "news.xml" 16
    // MiB.
    const bool archive = request->getSavePath().compare(0, 4, "tmp/") == 0;
    Transfer transfer{&m_abort, request, archive ? MAX_ARCHIVE_SIZE : MAX_FILE_SIZE, false};
    const std::string agent = std::string("Quavaro/") + Constants::GAME_VERSION + " (Linux)";

    // The handle is shared by successive transfers; the reset clears the options of the last one
    // but keeps open connections for reuse.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Only plain and secure HTTP, also after a redirect (no file:, ftp:, ...).
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Makes answers of 400 and above fail, so that an error page is not saved as the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for time-outs, which does not go together with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Lets libcurl refuse a file whose announced size is too large; progressDownload() also counts
    // what actually arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)transfer.limit);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, fout);
    // fwrite has the signature libcurl expects. A short count, as on a full disk, ends the
    // transfer with a write error.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, fwrite);
    // The plus sign turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt() needs. It can capture nothing, so the transfer's data comes in through
    // the first argument.
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, +[](void* p, curl_off_t a, curl_off_t b, curl_off_t c,
                                                         curl_off_t d) {
        return progressDownload(p, (int64_t)a, (int64_t)b, (int64_t)c, (int64_t)d);
    });
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // The progress callback is off by default; without this line neither cancelling nor the size
    // limit in it would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // Gives up when fewer than 10 bytes per second arrive for 20 seconds. No limit is set on the
    // total time, so a slow but steady archive can finish.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 10L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 20L);

    CURLcode status = curl_easy_perform(curl);
    long http_code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &http_code);
    // Buffered data may be written as late as this, so a failing close means an incomplete file
    // and counts as a write error below.
    const bool closed = fclose(fout) == 0;
    // Covers what CURLOPT_FAILONERROR lets through, for example a 304 without a body.
    if (status == CURLE_OK && (http_code < 200 || http_code > 299))
        status = CURLE_HTTP_RETURNED_ERROR;
    if (status == CURLE_OK && !closed)
        status = CURLE_WRITE_ERROR;
    // Replaces the abort code, which init() would take for a cancellation and pass over without a
    // message.
    if (transfer.too_large)
        status = CURLE_FILESIZE_EXCEEDED;
    if (status != CURLE_OK)
    {
        if (status != CURLE_ABORTED_BY_CALLBACK)
            printf("[addons] Problems downloading file - return code %d.\n", (int)status);
        std::remove(part.c_str());
        finishRequest(request, -1.0f);
        return status;
    }
    if (logAddons())
        printf("[addons] Download successful.\n");
    std::error_code ec;
    // Both names are in the same directory, so on Linux the rename replaces an older file in one
    // step.
    std::filesystem::rename(part, full, ec);
    if (ec)
    {
        if (logAddons())
            printf("[addons] Could not rename downloaded file!\n");
        std::remove(part.c_str());
        finishRequest(request, -1.0f);
        return CURLE_WRITE_ERROR;
    }
    // Must precede finishRequest(), which may free the request; also, whoever waits for progress
    // 1.0 then finds the add-on already notified.
    request->notifyAddon();
    finishRequest(request, 1.0f);
    return CURLE_OK;
}

// ----------------------------------------------------------------------------
NetworkHttp::Settings NetworkHttp::getSettings() const
{
    // Returns a copy, so the caller can go on reading it after the lock is gone.
    std::lock_guard<std::mutex> lock(m_settings_mutex);
    return m_settings;
}

void NetworkHttp::applySettings()
{
    std::lock_guard<std::mutex> lock(m_settings_mutex);
    // Nothing is written without a change, which keeps the call cheap enough for each frame and
    // leaves the user settings alone.
    if (!m_settings_changed)
        return;
    UserConfigParams::m_server_addons = m_settings.server;
    UserConfigParams::m_news_last_updated = m_settings.news_last_updated;
    UserConfigParams::m_news_frequency = m_settings.news_frequency;
    UserConfigParams::m_addons_last_updated = m_settings.addons_last_updated;
    m_settings_changed = false;
}

// Changes the locked copy alone, because this runs on the download thread; the user setting
// follows with applySettings().
void NetworkHttp::setServer(const std::string& server)
{
    std::lock_guard<std::mutex> lock(m_settings_mutex);
    m_settings.server = server;
    m_settings_changed = true;
}

void NetworkHttp::resetServer()
{
    setServer(UserConfigParams::m_server_addons.getDefaultValue());
}

// ----------------------------------------------------------------------------
int NetworkHttp::init(bool force)
{
    // Clears the text of an earlier failure, which would otherwise hide the news in the ticker.
    if (news_manager)
        news_manager->setErrorMessage(L"");
    // A server address that does not parse (kept from an older news file or edited by hand)
    // would fail every download and stay: back to the default, as after a failed look-up.
    if (!isServerAddress(getSettings().server))
    {
        Log::warn("NetworkHttp",
                  "The add-ons server '%s' is no http or https address with a host: using '%s'.",
                  getSettings().server.c_str(), UserConfigParams::m_server_addons.getDefaultValue().c_str());
        resetServer();
    }
    const std::string news_path = file_manager ? file_manager->getAddonsFile("news.xml") : "news.xml";
    // Taken after the possible reset above, and used for the age test without holding the lock.
    Settings s = getSettings();
    // With a last update at 1000000 and a frequency of 86400 the file is fetched again from
    // 1086401 on. It is also fetched if it was never updated, if forced, or if it is missing.
    const bool download = s.news_last_updated == 0 || (int32_t)(s.news_last_updated + s.news_frequency) < (int32_t)now() ||
                          force || !fileExists(news_path);
    if (download && logAddons())
        printf("[addons] Downloading list.\n");

    int status = 0;
    const char* error_text = nullptr;
    auto markUpdated = [this] {
        std::lock_guard<std::mutex> lock(m_settings_mutex);
        m_settings.news_last_updated = now();
        m_settings_changed = true;
    };
    if (download)
    {
        // These requests live on the stack and are marked as not owned by the thread, so that
        // finishRequest() does not delete them.
        Request news(Request::DOWNLOAD, 9999, false, "news.xml", "news.xml");
        status = downloadFileInternal(&news);
        // The stored server name may no longer exist, so one more attempt is made with the default
        // server. It needs a new request, since the first one is already finished.
        if (status == CURLE_COULDNT_RESOLVE_HOST)
        {
            resetServer();
            Request again(Request::DOWNLOAD, 9999, false, "news.xml", "news.xml");
            status = downloadFileInternal(&again);
        }
        if (status != 0)
            error_text = serverUnreachable(status) ? SERVER_UNREACHABLE : NEWS_NOT_DOWNLOADED;
        else
            markUpdated();
    }

    std::unique_ptr<XMLNode> xml;
    if (error_text == nullptr)
    {
        xml = readXml(news_path);
        int version = 0;
        int mtime = 0, frequency = 0;
        const bool valid = xml && xml->get("version", &version) && version == 1 && xml->get("mtime", &mtime) &&
                           xml->get("frequency", &frequency);
        // The file arrived or was cached but is not usable news of version 1; it is fetched once
        // more from the default server.
        if (!valid)
        {
            resetServer();
            Request again(Request::DOWNLOAD, 9999, false, "news.xml", "news.xml");
            const int r = downloadFileInternal(&again);
            // Other failures are not final: the transfer left the earlier file in place, and the
            // read below tries it again.
            if (r == 0)
                markUpdated();
            else if (r == CURLE_ABORTED_BY_CALLBACK)
                return r;
            xml = readXml(news_path);
        }
        if (xml)
        {
            // Apply the redirect before the add-ons list is fetched, so a relative list URL
            // already comes from the new server.
            const std::string redirect = NewsManager::getRedirect(xml.get());
            if (!redirect.empty())
            {
                if (logAddons())
                    printf("[Addons] Current server: %s\n[Addons] New server: %s\n", getSettings().server.c_str(),
                           redirect.c_str());
                setServer(redirect);
            }
        }
        if (news_manager)
        {
            // Called before the settings lock is taken, so this lock is not held while the news
            // manager works. A negative result means the file names no frequency, and the old one
            // stays.
            const int f = news_manager->updateNews(xml.get(), news_path);
            std::lock_guard<std::mutex> lock(m_settings_mutex);
            if (f >= 0)
                m_settings.news_frequency = f;
            m_settings.news_last_updated = now();
            m_settings_changed = true;
        }
        // A news file that names no list gives 7 as well: only a list that was asked for can
        // have failed for want of a connection.
        std::string list_file;
        if (const XMLNode* include = xml ? xml->getNode("include") : nullptr)
            include->get("file", &list_file);
        status = xml ? loadAddonsList(xml.get(), news_path, force) : 7;
        if (status != 0)
            error_text = !list_file.empty() && serverUnreachable(status) ? SERVER_UNREACHABLE : LIST_NOT_DOWNLOADED;
    }
    if (error_text == nullptr)
        return 0;
    // A cancelled exchange is no error to show: the player or the shutdown asked for it.
    if (status == CURLE_ABORTED_BY_CALLBACK)
        return status;
    if (addons_manager)
        addons_manager->setErrorState();
    if (news_manager)
        news_manager->setErrorMessage(irr::core::stringw(error_text));
    if (logAddons())
        printf("[addons] %s\n", error_text);
    return status;
}

// ----------------------------------------------------------------------------
int NetworkHttp::loadAddonsList(const XMLNode* xml, const std::string& filename, bool force)
{
    std::string file;
    long long mtime = 0;
    bool has_mtime = false;
    const XMLNode* include = xml->getNode("include");
    if (include)
    {
        include->get("file", &file);
        has_mtime = include->get("mtime", &mtime) != 0;
    }
    // Without the name of a list the news file is useless; removing it makes the next init()
    // download it again.
    if (file.empty())
    {
        std::error_code ec;
        std::filesystem::remove(filename, ec);
        if (news_manager)
            news_manager->addNewsMessage(L"Can't access qvraddons server...");
        return 7;
    }
    const std::string list_path = file_manager ? file_manager->getAddonsFile("addons.xml") : "addons.xml";
    // Without an mtime the server says nothing about its list: fetch it.
    const bool cached = has_mtime && (int32_t)(uint32_t)(uint64_t)mtime <= (int32_t)getSettings().addons_last_updated &&
                        !force && fileExists(list_path);
    Log::info("NetworkHttp", cached ? "Using cached addons.xml" : "Downloading updated addons.xml");
    if (!cached)
    {
        Request request(Request::DOWNLOAD, 9999, false, file, "addons.xml");
        const int status = downloadFileInternal(&request);
        if (status != 0)
        {
            if (status != CURLE_ABORTED_BY_CALLBACK)
                printf("[addons] Error on download addons.xml: %d\n", status);
            return status;
        }
        // Locked after the download and not around it: downloadFileInternal() reads the server
        // through getSettings(), which takes this same mutex and would block forever.
        std::lock_guard<std::mutex> lock(m_settings_mutex);
        m_settings.addons_last_updated = now();
        m_settings_changed = true;
    }
    std::unique_ptr<XMLNode> list = readXml(list_path);
    if (!list)
        return CURLE_READ_ERROR;
    // release() hands the tree to the add-ons manager; without a manager the unique_ptr frees it
    // here.
    if (addons_manager)
        addons_manager->initOnline(list.release());
    if (logAddons())
        printf("[addons] Addons manager list downloaded\n");
    return 0;
}
