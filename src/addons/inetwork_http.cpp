// INetworkHttp: the instance pointer and create()/destroy() live with NetworkHttp (network_http.cpp).
#include "addons/inetwork_http.hpp"
