// Challenge: one player's state of one challenge (not built yet: the challenge it belongs to).
#pragma once

#include "utils/no_copy.hpp"

class ChallengeData;

/** A player's progress in one challenge, kept by the game slot. Not built yet: only the link to
 *  the challenge's description, which the kart reads at its finish to choose its end animation;
 *  the progression subsystem adds the solved state per difficulty. */
class Challenge : public NoCopy
{
public:
    /** `data` is not owned (the unlock manager owns every challenge's description). */
    explicit Challenge(const ChallengeData* data) : m_data(data) {}
    virtual ~Challenge() = default;

    const ChallengeData* getData() const { return m_data; }

private:
    const ChallengeData* m_data;
};
