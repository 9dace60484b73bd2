// NetworkKart: the kart of a player on another machine, driven by the controls received for it.
#pragma once

#include "karts/controllers/controller.hpp"
#include "karts/kart.hpp"

/** A kart whose control record comes from the network instead of a local controller. */
class NetworkKart : public Kart
{
public:
    NetworkKart(const std::string& ident, unsigned int world_kart_id, int position,
                const btTransform& init_transform, int global_player_id);
    ~NetworkKart() override = default;

    /** Replaces the whole control record; the kart's next update drives with it. */
    void setControl(const KartControl& control) { setControls(control); }
    bool isNetworkKart() const { return true; }
    int getGlobalPlayerId() const { return m_global_player_id; }

private:
    int m_global_player_id;
};

/** The controller of a kart driven from another machine: it decides nothing itself, so the
 *  received control record stays as it was set, and it says that it is a network controller so
 *  that received controls are accepted for its kart. */
class NetworkController : public Controller
{
public:
    explicit NetworkController(AbstractKart* kart) : Controller(kart) { m_controller_name = "Network"; }
    bool isNetworkController() const override { return true; }
};
