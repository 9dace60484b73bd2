// AddonsManager: the global instance (not built yet).
#include "addons/addons_manager.hpp"

AddonsManager* addons_manager = nullptr;
