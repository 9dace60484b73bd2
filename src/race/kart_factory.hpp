// KartFactory: the karts and controllers a world creates, in one place.
#pragma once

#include <LinearMath/btTransform.h>

#include <string>
#include <vector>

class AbstractKart;
class Controller;

/** Makes the karts of a race and their drivers. */
namespace KartFactory
{
/** A new kart of kind `ident` with world id `world_kart_id` at start `position` (1 based). */
AbstractKart* createKart(const std::string& ident, unsigned int world_kart_id, int position,
                         const btTransform& init_transform);
/** The driver of local player `local_player_id`'s kart. */
Controller* createPlayerController(AbstractKart* kart, int local_player_id);
/** The computer driver of a kart. */
Controller* createAIController(AbstractKart* kart);
/** Releases the brakes of every kart (the start). */
void releaseBrakes(const std::vector<AbstractKart*>& karts);
} // namespace KartFactory
