// MainLoop: the global instance.
#include "main_loop.hpp"

MainLoop* main_loop = nullptr;
