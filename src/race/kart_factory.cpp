// KartFactory: the karts and controllers a world creates.
#include "race/kart_factory.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/controllers/player_controller.hpp"
#include "karts/controllers/skidding_ai.hpp"
#include "karts/kart.hpp"
#include "physics/bt_kart.hpp"
#include "states_screens/state_manager.hpp"

namespace KartFactory
{
AbstractKart* createKart(const std::string& ident, unsigned int world_kart_id, int position,
                         const btTransform& init_transform)
{
    return new Kart(ident, world_kart_id, position, init_transform);
}

Controller* createPlayerController(AbstractKart* kart, int local_player_id)
{
    // The active player of that local id drives; the same index chooses its camera.
    StateManager::ActivePlayer* player = StateManager::get()->getActivePlayer(local_player_id);
    return new PlayerController(kart, player, (unsigned int)local_player_id);
}

Controller* createAIController(AbstractKart* kart)
{
    return new SkiddingAI(kart);
}

void releaseBrakes(const std::vector<AbstractKart*>& karts)
{
    for (AbstractKart* kart : karts)
        if (kart->getVehicle())
            kart->getVehicle()->setAllBrakes(0);
}
} // namespace KartFactory
