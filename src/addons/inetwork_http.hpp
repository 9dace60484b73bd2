// INetworkHttp: the background download service for news and add-ons (not built yet: no thread).
#pragma once

/** The download service; the one instance is `m_network_http`, made for the current internet
 *  setting. Not built yet: no thread is started, nothing is downloaded. */
class INetworkHttp
{
public:
    /** The download service, or null. */
    static INetworkHttp* m_network_http;

    virtual ~INetworkHttp() = default;
    /** Creates the service for the current internet setting. */
    static void create();
    /** Deletes the service (stop its thread first). */
    static void destroy();

    /** Starts the download thread. Not built yet: there is none. */
    virtual void startNetworkThread() {}
    /** Asks the download thread to end. Not built yet: there is none. */
    virtual void stopNetworkThread() {}
};
