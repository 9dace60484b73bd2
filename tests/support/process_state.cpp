// Puts back before every test what the game keeps for the life of a process.
#include "support/process_state.hpp"

#include "guiengine/message_queue.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

namespace TestEnv
{
void resetProcessState()
{
    Translations::forgetLanguageList();
    // A message queued where no menu showed it (a race that could not start, a broken settings
    // file) would stay up in the next test's menus, which draw whole frames while one is up.
    GUIEngine::gui_messages.clear();
}
} // namespace TestEnv

namespace
{
class ResetBeforeEveryTest : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { TestEnv::resetProcessState(); }
};

// Registered while the binary starts, before main runs the tests; GoogleTest owns the listener.
const bool g_registered = []
{
    testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEveryTest);
    return true;
}();
} // namespace
