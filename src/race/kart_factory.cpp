// KartFactory: the karts and controllers a world creates.
#include "race/kart_factory.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/kart.hpp"
#include "physics/bt_kart.hpp"


namespace KartFactory
{
AbstractKart* createKart(const std::string& ident, unsigned int world_kart_id, int position,
                         const btTransform& init_transform)
{
    return new Kart(ident, world_kart_id, position, init_transform);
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
