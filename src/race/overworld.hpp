// OverWorld: the story mode's hub, where the player drives to the challenges and starts them.
#pragma once

#include "race/world_with_rank.hpp"
#include "utils/vec3.hpp"

#include <functional>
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
    /** The entry whose icon on the hub's mini-map covers the window point (x, y), or null. Each
     *  icon is `icon_size` pixels wide at its entry's mini-map point (`to_map`) on the map whose
     *  left and lower edges are given; the `hovered` entry's icon is drawn larger and counts at
     *  that size. The tutorial has no icon. Where icons overlap the last in list order wins, as
     *  for the display's hover. */
    static const OverworldChallenge* challengeAt(const std::vector<OverworldChallenge>& list,
                                                 const std::function<Vec3(const Vec3&)>& to_map, int map_left,
                                                 int map_bottom, int icon_size, const OverworldChallenge* hovered,
                                                 int x, int y);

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
    /** Puts kart 0 at the start point nearest to the entry, facing it (a click on its icon). */
    void moveKartToChallenge(const OverworldChallenge& challenge);

private:
    bool m_return_to_garage = false;
};
