// Test helper for tests that start networked games: a free UDP port for a server, and the wait
// until a game's server listens on it.
#pragma once

#include <functional>

namespace TestEnv
{
/** A UDP port nobody uses now (the system's choice for a socket bound to port 0). */
int freeUdpPort();
/** Whether some process listens on UDP `port` (read from /proc, without touching the port). */
bool udpPortBound(int port);
/** Waits (polling every 100 ms) until some process listens on UDP `port`, for at most `seconds`,
 *  and stops early once `give_up` says so (a server that ended will never listen). Whether the
 *  port is bound at the end. */
bool waitForUdpPort(int port, int seconds, const std::function<bool()>& give_up = {});
} // namespace TestEnv
