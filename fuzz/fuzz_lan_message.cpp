// Fuzz entry point: a LAN packet from a peer through the reader of its type.
#include "fuzz/fuzz_target.hpp"

#include "network/kart_control_message.hpp"
#include "network/race_info_message.hpp"
#include "network/race_state.hpp"
#include "network/setup_messages.hpp"

#include "network/net_test_world.hpp"

#include <enet/enet.h>

QUAVARO_FUZZ_TARGET(lan_message)
{
    FuzzTargets::QuietLog quiet;
    // A running world of four karts, one of them driven from the network, for the readers that
    // apply what they read.
    NetTest::KartsWorld world(4);
    world.kart(2)->makeRemote();
    const int type = size > 0 ? data[0] : 0;
    ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
    try
    {
        switch (type)
        {
        case Message::MSG_CONNECT:
            ConnectMessage{packet};
            break;
        case Message::MSG_KART_SELECTION:
        {
            // The same type carries the kart list (to a client) and a choice (to the server).
            ENetPacket* copy = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
            try
            {
                KartListMessage{copy};
            }
            catch (const MessageError&)
            {
            }
            CharacterSelectedMessage{packet};
            break;
        }
        case Message::MSG_KART_CONFIRM:
            CharacterConfirmMessage{packet};
            break;
        case Message::MSG_RACE_INFO:
            RaceInfoMessage{packet};
            break;
        case Message::MSG_KART_UPDATE:
            KartUpdateMessage{packet};
            break;
        case Message::MSG_KART_CONTROL:
            KartControlMessage(packet, {2, 1});
            break;
        case Message::MSG_RACE_STATE:
        {
            RaceState state(4);
            state.receive(packet);
            break;
        }
        case Message::MSG_RACE_RESULT:
            RaceResultMessage(packet, 4).apply();
            break;
        case Message::MSG_RESULT_ACK:
            ResultAckMessage{packet};
            break;
        default:
            // Race start, world loaded, unknown types: only the type byte is looked at.
            Message(packet, (Message::MessageType)(type == 6 ? 6 : 5));
            break;
        }
    }
    catch (const MessageError&)
    {
        // Refused with a message: the expected end of most inputs.
    }
    return 0;
}
