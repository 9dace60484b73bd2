// OverWorld: the story mode's hub, where the player drives to the challenges and starts them.
#pragma once

#include "race/world_with_rank.hpp"
#include "utils/vec3.hpp"

#include <vector>

struct OverworldChallenge;

/**
 * The hub of the story mode on the track "overworld": one player drives freely (no start
 * sequence, no timer, unlimited nitro) to the challenge orbs and starts a challenge with fire;
 * the tutorial orb starts the tutorial, the garage leads to the kart selection. Leaving a
 * challenge comes back here, next to the orb that was used (the race manager keeps the spot).
 */
class OverWorld : public WorldWithRank
{
public:
    /** Squared horizontal distance below which the kart is at a challenge entry. */
    static constexpr float CHALLENGE_REACH_SQ = 20.0f;

    OverWorld();
    /** Keeps kart 0's position in the race manager for the next enterOverWorld. */
    ~OverWorld() override;

    /** Sets up the race manager for the hub (one player with the current profile on the first
     *  keyboard, the last used kart) and starts it; a saved position from the last visit puts
     *  the kart at the start point nearest to it. */
    static void enterOverWorld();

    /** The entries of the list the kart at `kart_xyz` can start: horizontally within reach, and
     *  not behind a locked force field. In list order. */
    static std::vector<const OverworldChallenge*> challengesInReach(const std::vector<OverworldChallenge>& list,
                                                                    const Vec3& kart_xyz);
    /** The heading (radians about the vertical axis) that looks from `from` towards `to`. */
    static float headingTowards(const Vec3& from, const Vec3& to);

    void update(float dt) override;
    bool isRaceOver() override { return false; }
    void createRaceGUI() override;
    std::string getIdent() const override;
    bool raceHasLaps() override { return false; }
    void onMouseClick(int x, int y) override;
    bool shouldDrawTimer() const override { return false; }
    void onFirePressed(Controller* controller) override;
    bool useChecklineRequirements() const override { return false; }

    /** The garage's trigger: the next update leaves for the kart selection. */
    void scheduleReturnToGarage() { m_return_to_garage = true; }
    bool isReturnToGarageScheduled() const { return m_return_to_garage; }

    /** Puts kart 0 at the start point nearest to `xyz` (facing like that start). */
    void moveKartNear(const Vec3& xyz);

private:
    bool m_return_to_garage = false;
};
