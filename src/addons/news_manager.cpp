// NewsManager: the global instance (not built yet).
#include "addons/news_manager.hpp"

NewsManager* news_manager = nullptr;
