// NetworkKart: a kart driven from another machine.
#include "network/network_kart.hpp"

NetworkKart::NetworkKart(const std::string& ident, unsigned int world_kart_id, int position,
                         const btTransform& init_transform, int global_player_id)
    : Kart(ident, world_kart_id, position, init_transform), m_global_player_id(global_player_id)
{
}
