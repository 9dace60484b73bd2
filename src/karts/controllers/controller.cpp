// Controller: what drives a kart.
#include "karts/controllers/controller.hpp"

#include "karts/abstract_kart.hpp"

// Keeps a direct pointer to the kart's control record, or null without a kart.
Controller::Controller(AbstractKart* kart, StateManager::ActivePlayer* player)
    : m_kart(kart), m_controls(kart ? &kart->getControls() : nullptr), m_player(player)
{
}
