// EventHandler: not built yet; only the single instance exists.
#include "guiengine/event_handler.hpp"

namespace GUIEngine
{
namespace
{
EventHandler* g_handler = nullptr;
} // namespace

EventHandler* EventHandler::get()
{
    static EventHandler built_in;
    return g_handler ? g_handler : &built_in;
}

void EventHandler::set(EventHandler* handler)
{
    g_handler = handler;
}
} // namespace GUIEngine
