// What a test process puts back before every test, so that each test starts as in a fresh process.
#pragma once

namespace TestEnv
{
/** Forgets what the game keeps for the life of a process (the language list of the translation
 *  service, the queue of menu messages): a test sees what its own set-up makes, not what an
 *  earlier test of the same process left. Runs before every test of the binary. */
void resetProcessState();
} // namespace TestEnv
