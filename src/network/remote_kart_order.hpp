// The order of participants in a LAN race: by host, then by local player.
#pragma once

#include "network/remote_kart_info.hpp"

/** Ordered by host id, then local id: the server's players first, each machine's in local order.
 *  Kart and name take no part. */
inline bool operator<(const RemoteKartInfo& a, const RemoteKartInfo& b)
{
    return a.getHostId() < b.getHostId() ||
           (a.getHostId() == b.getHostId() && a.getLocalPlayerId() < b.getLocalPlayerId());
}
