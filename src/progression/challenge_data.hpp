// ChallengeData: one challenge of the story mode (not built yet: what the overworld's orbs read).
#pragma once

#include <string>

/** The description of one challenge. Not built yet: only what the overworld's challenge orbs and
 *  force fields read (the kind, the track and the trophy requirement) and the result test a kart
 *  asks for at its finish; the progression subsystem reads the rest from the challenge files. */
class ChallengeData
{
public:
    explicit ChallengeData(const std::string& id) : m_id(id) {}
    virtual ~ChallengeData() = default;

    /** Whether the race that has just ended fulfils the challenge. Not built yet: no challenge
     *  requirements are read, so no race fulfils one. */
    virtual bool isChallengeFulfilled() const { return false; }

    const std::string& getId() const { return m_id; }
    /** Whether the challenge is a grand prix (it has no single track). */
    bool isGrandPrix() const { return m_grand_prix; }
    void setGrandPrix(bool grand_prix) { m_grand_prix = grand_prix; }
    /** The identifier of the challenge's track. */
    const std::string& getTrackId() const { return m_track_id; }
    void setTrackId(const std::string& track_id) { m_track_id = track_id; }
    /** The trophy points a player needs before the challenge opens. */
    int getNumTrophies() const { return m_num_trophies; }
    void setNumTrophies(int trophies) { m_num_trophies = trophies; }

private:
    std::string m_id;
    bool m_grand_prix = false;
    std::string m_track_id;
    int m_num_trophies = 0;
};
