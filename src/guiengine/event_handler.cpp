// EventHandler: routes the engine's input events to the input manager and its log messages to the
// game's log.
#include "guiengine/event_handler.hpp"

#include "graphics/irr_driver.hpp"
#include "input/input_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/log.hpp"

#include <cstring>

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

bool EventHandler::OnEvent(const irr::SEvent& event)
{
    using namespace irr;
    if (event.EventType == EET_LOG_TEXT_EVENT)
    {
        // Only the engine's warnings and errors reach the log.
        const ELOG_LEVEL level = event.LogEvent.Level;
        if (level < ELL_WARNING || level == ELL_NONE || !event.LogEvent.Text)
            return true;
        if (std::strcmp(event.LogEvent.Text, "Unsupported texture format") == 0)
            return true;
        const std::string texture_error = irr_driver ? irr_driver->getTextureErrorMessage() : std::string();
        if (level == ELL_WARNING)
        {
            if (!texture_error.empty())
                Log::warn("EventHandler", "%s", texture_error.c_str());
            Log::warn("Irrlicht", "%s", event.LogEvent.Text);
        }
        else
        {
            if (!texture_error.empty())
                Log::error("EventHandler", "%s", texture_error.c_str());
            Log::error("Irrlicht", "%s", event.LogEvent.Text);
        }
        return true;
    }

    const bool in_game = StateManager::get() && StateManager::get()->getGameState() == GAME;
    const bool input_event = event.EventType == EET_KEY_INPUT_EVENT || event.EventType == EET_JOYSTICK_INPUT_EVENT ||
                             (in_game && event.EventType == EET_MOUSE_INPUT_EVENT);
    if (!input_event)
        return false; // the engine's GUI handles the mouse in the menus
    if (event.EventType == EET_MOUSE_INPUT_EVENT)
    {
        m_mouse_x = event.MouseInput.X;
        m_mouse_y = event.MouseInput.Y;
    }
    if (!input_manager)
        return false;
    // The input manager answers whether the engine's GUI should see the event as well.
    return !input_manager->input(event);
}
} // namespace GUIEngine
