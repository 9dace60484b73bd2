// INetworkHttp: creating and deleting the download service (not built yet: no thread).
#include "addons/inetwork_http.hpp"

INetworkHttp* INetworkHttp::m_network_http = nullptr;

void INetworkHttp::create()
{
    delete m_network_http;
    m_network_http = new INetworkHttp();
}

void INetworkHttp::destroy()
{
    delete m_network_http;
    m_network_http = nullptr;
}
