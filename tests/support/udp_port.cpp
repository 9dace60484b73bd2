// A free UDP port for a test's game server, and the wait until the server listens on it.
#include "support/udp_port.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace TestEnv
{
int freeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, which lets the system choose; getsockname then reads
    // the choice back. Closing the socket frees the port for the server.
    bind(s, (const sockaddr*)&a, sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(s, (sockaddr*)&a, &len);
    close(s);
    return ntohs(a.sin_port);
}

bool udpPortBound(int port)
{
    std::ifstream in("/proc/net/udp");
    std::string line;
    char hex[8];
    // Port 8080 becomes ":1F90", the upper-case form that ends the local address in the table.
    std::snprintf(hex, sizeof(hex), ":%04X", port);
    // The first line holds the column titles.
    std::getline(in, line);
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, hex) == 0)
            return true;
    }
    return false;
}

bool waitForUdpPort(int port, int seconds, const std::function<bool()>& give_up)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // An empty give_up is tested before the call, since calling it would throw.
    while (!udpPortBound(port) && !(give_up && give_up()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Checking again counts a port that was bound during the last sleep.
    return udpPortBound(port);
}
} // namespace TestEnv
