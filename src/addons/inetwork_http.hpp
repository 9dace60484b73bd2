// INetworkHttp: the background download service for news and add-ons.
#pragma once

#include <string>

class Request;

/** The download service; the one instance is `m_network_http`, made for the current internet
 *  setting (a NetworkHttp). Its thread runs only while "enable_internet" is 1. */
class INetworkHttp
{
public:
    /** The download service, or null. */
    static INetworkHttp* m_network_http;

    virtual ~INetworkHttp() = default;
    /** Creates the service for the current internet setting. */
    static void create();
    /** Deletes the service (waits for its thread, which stopNetworkThread asked to end). */
    static void destroy();

    /** Starts the download thread (only when internet use is allowed). */
    virtual void startNetworkThread() {}
    /** Asks the download thread to end: the running transfer aborts, queued requests are dropped. */
    virtual void stopNetworkThread() {}
    /** Queues a repeat of the start-up exchange with fresh downloads. */
    virtual void insertReInit() {}
    /** Queues a download of `url` (absolute, or relative to the add-ons server) into the add-ons
     *  directory as `save` (the URL when empty). With `manage_memory` the thread frees the request
     *  when it is done; otherwise the caller deletes it after its progress reached 1 or -1.
     *  Returns null when no download can happen (internet use not allowed). */
    virtual Request* downloadFileAsynchron(const std::string& /*url*/, const std::string& /*save*/ = "",
                                           int /*priority*/ = 1, bool /*manage_memory*/ = true)
    {
        return nullptr;
    }
    /** Makes the running transfer abort. */
    virtual void cancelAllDownloads() {}
    /** Copies the add-on settings the download thread changed (server address, news and list
     *  times) into the user settings; called on the main thread. */
    virtual void applySettings() {}
};
