// KartChoice: which karts exist and random karts for the computer drivers.
#include "race/kart_choice.hpp"

#include "karts/kart_properties_manager.hpp"

namespace KartChoice
{
bool isKnownKart(const std::string& ident)
{
    return kart_properties_manager && kart_properties_manager->getKart(ident) != nullptr;
}

void getRandomKartList(int count, const std::vector<RemoteKartInfo>& players,
                       std::vector<std::string>* ai_list)
{
    if (kart_properties_manager && count > 0)
        kart_properties_manager->getRandomKartList(count, players, ai_list);
}
} // namespace KartChoice
