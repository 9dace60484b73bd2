// KartFactory: the karts and controllers a world creates.
#include "race/kart_factory.hpp"

#include "karts/abstract_kart.hpp"
#include "physics/bt_kart.hpp"

#include <stdexcept>

namespace KartFactory
{
// The kart class is not built yet: a race of real karts cannot start (the race manager reports
// it); worlds for tests and tools create their own karts.
AbstractKart* createKart(const std::string& ident, unsigned int, int, const btTransform&)
{
    throw std::runtime_error("Kart '" + ident + "' cannot be created: karts are not built yet.");
}

// The player's and the computer's drivers are not built yet: such karts have no driver and
// stand at the start.
Controller* createPlayerController(AbstractKart*, int)
{
    return nullptr;
}

Controller* createAIController(AbstractKart*)
{
    return nullptr;
}

void releaseBrakes(const std::vector<AbstractKart*>& karts)
{
    for (AbstractKart* kart : karts)
        if (kart->getVehicle())
            kart->getVehicle()->setAllBrakes(0);
}
} // namespace KartFactory
