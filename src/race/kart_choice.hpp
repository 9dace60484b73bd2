// KartChoice: the race set-up's questions about the installed karts, answered by the kart manager.
#pragma once

#include "network/remote_kart_info.hpp"

#include <string>
#include <vector>

/** Whether karts exist and which karts the computer drivers get; without a kart properties
 *  manager no kart is known and none is chosen. */
namespace KartChoice
{
/** Whether the kart properties manager knows a kart with this ident. */
bool isKnownKart(const std::string& ident);
/** Appends `count` randomly chosen karts that no player drives (the kart manager's choice). */
void getRandomKartList(int count, const std::vector<RemoteKartInfo>& players,
                       std::vector<std::string>* ai_list);
} // namespace KartChoice
