// WorldWithRank: a world whose karts have race positions, with the start positions as rescue points.
#pragma once

#include "race/world.hpp"

#include <vector>

/** Adds race positions to the world: a table from position to kart. Rescued karts go to the
 *  nearest start position. */
class WorldWithRank : public World
{
public:
    WorldWithRank() = default;

    void init() override;
    /** The kart at race position `p` (1 is first), or null for 0 or a position beyond the table. */
    AbstractKart* getKartAtPosition(unsigned int p) const;
    /** Bracket a recomputation of the positions. */
    void beginSetKartPositions() {}
    void endSetKartPositions() {}
    /** Kart `kart_id` is at `position` (1 based). */
    bool setKartPosition(unsigned int kart_id, unsigned int position);

    unsigned int getNumberOfRescuePositions() const override;
    int getRescuePositionIndex(AbstractKart* kart) override;
    btTransform getRescueTransform(unsigned int index) const override;

protected:
    /** Entry p - 1 is the world id of the kart at position p. */
    std::vector<int> m_position_index;
};
