// NetworkHttp: the download thread on libcurl (the queue of requests, the start-up exchange).
#pragma once

#include "addons/inetwork_http.hpp"
#include "addons/request.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

class XMLNode;

/** The download service. When internet use is allowed ("enable_internet" 1 at construction) it
 *  owns a libcurl handle and, once started, one thread that executes queued requests by priority.
 *
 *  The add-on settings the thread uses and changes (the server address and the news and add-ons
 *  times) live in a locked copy here; the main thread takes the changes over with
 *  applySettings() (the main menu does so every frame, destroy() once more at the end). */
class NetworkHttp : public INetworkHttp
{
public:
    NetworkHttp();
    ~NetworkHttp() override;

    void startNetworkThread() override;
    void stopNetworkThread() override;
    void insertReInit() override;
    Request* downloadFileAsynchron(const std::string& url, const std::string& save = "", int priority = 1,
                                   bool manage_memory = true) override;
    void cancelAllDownloads() override;

    /** Queues a request; the queue takes the pointer. */
    void insertRequest(Request* request);
    /** Runs one transfer on the calling thread; returns the libcurl code (0 on success). */
    int downloadFileInternal(Request* request);
    /** The start-up exchange: news, then the add-ons list. Returns 0 or the failing code. */
    int init(bool force);

    /** The URL a request's URL stands for: absolute http(s) URLs unchanged, anything else
     *  relative to the add-ons server. */
    std::string composeURL(const std::string& url) const;
    /** Whether `url` can be the add-ons server: an http or https address with a host, as
     *  libcurl parses it. */
    static bool isServerAddress(const std::string& url);

    /** The add-on settings as the download thread sees them. */
    struct Settings
    {
        std::string server;
        long news_last_updated = 0;
        int news_frequency = 0;
        long addons_last_updated = 0;
    };
    Settings getSettings() const;
    /** Copies the thread's changes of the add-on settings into the user settings (main thread). */
    void applySettings() override;

    /** Largest file a request may fetch: archives (under "tmp/") and anything else. */
    static constexpr int64_t MAX_ARCHIVE_SIZE = 256ll * 1024 * 1024;
    static constexpr int64_t MAX_FILE_SIZE = 16ll * 1024 * 1024;

private:
    static int progressDownload(void* clientp, int64_t dltotal, int64_t dlnow, int64_t ultotal, int64_t ulnow);
    void mainLoop();
    void reInit();
    int loadAddonsList(const XMLNode* xml, const std::string& filename, bool force);
    /** Ends a request that will not run (dropped by REINIT or QUIT): failed, freed when thread-owned. */
    static void dropRequest(Request* request);
    /** Stores the final progress and frees a thread-owned request. */
    static void finishRequest(Request* request, float progress);
    void setServer(const std::string& server);
    void resetServer();

    bool m_enabled = false;
    std::mutex m_queue_mutex;
    std::condition_variable m_queue_signal;
    std::priority_queue<Request*, std::vector<Request*>, Request::Compare> m_queue;
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
    void* m_curl = nullptr;

    mutable std::mutex m_settings_mutex;
    Settings m_settings;
    bool m_settings_changed = false;
};
