// Timed messages for the menus, queued by any part of the game, even before the GUI exists.
#include "guiengine/message_queue.hpp"

namespace GUIEngine
{
std::vector<MenuMessage> gui_messages;

void showMessage(const irr::core::stringw& message, float time)
{
    for (const MenuMessage& pending : gui_messages)
    {
        if (pending.m_message == message)
            return;
    }
    gui_messages.push_back(MenuMessage{message, time});
}
} // namespace GUIEngine
