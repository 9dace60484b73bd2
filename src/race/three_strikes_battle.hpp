// ThreeStrikesBattle: the battle in an arena: three lives per kart, shown as spare tires; the last
// kart left wins.
#pragma once

#include "race/linear_world.hpp"
#include "race/world_with_rank.hpp"
#include "utils/vec3.hpp"

#include <string>
#include <vector>

class TrackObject;

namespace irr
{
namespace scene
{
class IMesh;
class ISceneNode;
} // namespace scene
} // namespace irr

/**
 * Every kart starts with three lives, two of them shown as spare tires on its back. A hit costs a
 * life and throws a tire off; a kart without lives is eliminated and throws its wheels. The battle
 * ends when one kart is left or every player is out (a single player drives on without end). Only
 * players take part: there is no computer driver for battles.
 */
class ThreeStrikesBattle : public WorldWithRank
{
public:
    struct BattleInfo
    {
        int m_lives = 3;
    };
    /** The lives of every kart at a moment of the battle (for the result screen). */
    struct BattleEvent
    {
        float m_time = 0.0f;
        std::vector<BattleInfo> m_kart_info;
    };

    ThreeStrikesBattle();
    ~ThreeStrikesBattle() override;

    void init() override;
    void reset() override;
    void update(float dt) override;
    void terminateRace() override;
    bool isRaceOver() override;
    bool raceHasLaps() override { return false; }
    bool useFastMusicNearEnd() const override { return false; }
    int getRescuePositionIndex(AbstractKart* kart) override;
    /** A kart was hit (by an item, a projectile or a rescue it asked for): it loses a life. */
    void kartHit(unsigned int kart_id) override;
    /** Mounts the two spare tires on a kart's scene node. */
    virtual void kartAdded(AbstractKart* kart, irr::scene::ISceneNode* node);
    /** The icon texts: every kart's lives, coloured green, yellow, red and grey as they go. */
    void getKartsDisplayInfo(std::vector<LinearWorld::KartDisplayInfo>* info);
    /** Positions by lives; the eliminated karts follow, the last one out first. */
    void updateKartRanks();

    int getKartLives(unsigned int kart_id) const { return m_kart_info[kart_id].m_lives; }
    const std::vector<BattleEvent>& getBattleHistory() const { return m_battle_history; }
    /** The thrown tires and wheels lying in the arena. */
    size_t getThrownObjectCount() const { return m_tires.size(); }
    /** Objects still to throw: 0 none, 1 one tire, 5 down to 2 the four wheels. */
    int getTiresToInsert() const { return m_insert_tire; }

    /** The start position farthest (summed horizontal distance) from the other karts that are
     *  not eliminated, skipping starts with such a kart within 5 units; when every start has one
     *  that close, the farthest start regardless. -1 without start positions. */
    static int farthestStart(const std::vector<Vec3>& starts, const std::vector<Vec3>& others);

protected:
    /** Whether a kart's spare tire node ("tire1" or "tire2") is shown; false without one. */
    bool isTireVisible(unsigned int kart_id, const char* name) const;

private:
    void recordEvent();
    void setTireVisible(AbstractKart* kart, const char* name, bool visible);

    std::vector<BattleInfo> m_kart_info;
    irr::scene::IMesh* m_tire = nullptr;
    int m_insert_tire = 0;
    Vec3 m_tire_position;
    Vec3 m_tire_offsets[4];
    float m_tire_radius[4] = {0, 0, 0, 0};
    std::string m_tire_dir;
    std::vector<TrackObject*> m_tires;
    float m_tire_rotation = 0.0f;
    std::vector<BattleEvent> m_battle_history;
};
