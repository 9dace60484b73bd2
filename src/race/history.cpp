// History: the global instance.
#include "race/history.hpp"

History* history = nullptr;
