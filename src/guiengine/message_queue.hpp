// Timed messages for the menus, queued by any part of the game, even before the GUI exists.
#pragma once

#include <irrString.h>

#include <vector>

namespace GUIEngine
{
/** One pending menu message. */
struct MenuMessage
{
    /** The text exactly as passed (the caller translates it). */
    irr::core::stringw m_message;
    /** Seconds left to show it. */
    float m_time;
};

/** The pending messages, oldest first; the menus age, draw and drop them. */
extern std::vector<MenuMessage> gui_messages;

/**
 * Queues a message to show for `time` seconds, unless a message with the same text is already
 * pending. Touches nothing but the queue, so it works at start-up before the menus exist.
 */
void showMessage(const irr::core::stringw& message, float time = 5.0f);
} // namespace GUIEngine
