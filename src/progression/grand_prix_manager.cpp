// GrandPrixManager: the global instance (not built yet).
#include "progression/grand_prix_manager.hpp"

GrandPrixManager* grand_prix_manager = nullptr;
