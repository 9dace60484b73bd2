// Tests of the queue of timed menu messages.
#include "guiengine/message_queue.hpp"

#include <gtest/gtest.h>

namespace
{
TEST(MessageQueueTest, QueuesInOrderAndIgnoresAPendingText)
{
    GUIEngine::gui_messages.clear();
    GUIEngine::showMessage(L"first", 10.0f);
    GUIEngine::showMessage(L"second", 5.0f);
    GUIEngine::showMessage(L"first", 3.0f); // already pending: keeps the first one's time
    GUIEngine::showMessage(L"First", 2.0f); // texts compare exactly

    ASSERT_EQ(GUIEngine::gui_messages.size(), 3u);
    EXPECT_EQ(GUIEngine::gui_messages[0].m_message, irr::core::stringw(L"first"));
    EXPECT_EQ(GUIEngine::gui_messages[0].m_time, 10.0f);
    EXPECT_EQ(GUIEngine::gui_messages[1].m_message, irr::core::stringw(L"second"));
    EXPECT_EQ(GUIEngine::gui_messages[1].m_time, 5.0f);
    EXPECT_EQ(GUIEngine::gui_messages[2].m_message, irr::core::stringw(L"First"));

    // Once the message has gone, the same text can be raised again.
    GUIEngine::gui_messages.erase(GUIEngine::gui_messages.begin());
    GUIEngine::showMessage(L"first", 1.0f);
    ASSERT_EQ(GUIEngine::gui_messages.size(), 3u);
    EXPECT_EQ(GUIEngine::gui_messages[2].m_time, 1.0f);
    GUIEngine::gui_messages.clear();
}
} // namespace
