// EndController: drives a kart on slowly after it finished the race.
#pragma once

#include "karts/controllers/ai_base_controller.hpp"

/** The driver of a kart that has finished: it keeps the kart rolling slowly along the driveline
 *  (in the arena modes and the egg hunt it brings it to a stop), rescues it when it is stuck, and
 *  for a human player turns the fire action into the next phase of the result display. The
 *  previous controller is kept (the kart owns it) and still hears of new laps. */
class EndController : public AIBaseController
{
public:
    EndController(AbstractKart* kart, StateManager::ActivePlayer* player, Controller* previous);
    ~EndController() override = default;

    void reset() override;
    void update(float dt) override;
    bool isPlayerController() const override { return m_player != nullptr; }
    void action(PlayerAction action, int value) override;
    void newLap(int lap) override;

    Controller* getPreviousController() const { return m_previous_controller; }

private:
    void handleSteering(float dt);
    void handleRescue(float dt);
    void findNonCrashingPoint(Vec3* result);

    float m_time_since_stuck = 0.0f;
    Controller* m_previous_controller;
};
