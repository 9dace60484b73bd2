// NetworkManager: the global instance (not built yet).
#include "network/network_manager.hpp"

NetworkManager* network_manager = nullptr;
