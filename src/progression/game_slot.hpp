// GameSlot: one player's story-mode progress (challenge states, locked features, trophy points).
#pragma once

#include "race/race_manager.hpp"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class Challenge;
class ChallengeData;

/** Trophy points of a challenge solved at easy, medium and hard. */
extern const int CHALLENGE_POINTS[RaceManager::DIFFICULTY_COUNT];

/**
 * The story-mode progress of one player profile: the state of every challenge, the features
 * (karts, tracks, grand prix, race modes, difficulties) still locked for the player, the trophy
 * points, the challenge being played, the first-time flag and a remembered kart. Owned by the
 * unlock manager, which creates, loads and saves the slots.
 */
class GameSlot
{
public:
    explicit GameSlot(const std::string& player_id);
    ~GameSlot();
    GameSlot(const GameSlot&) = delete;
    GameSlot& operator=(const GameSlot&) = delete;

    /** Adds the state of one challenge (the slot owns it), replacing one with the same id. */
    void addChallenge(std::unique_ptr<Challenge> challenge);

    /** Whether a feature (a track, grand-prix, kart, race-mode or difficulty id) is locked. */
    bool isLocked(const std::string& feature) const { return m_locked_features.count(feature) > 0; }
    /** An empty id clears the current challenge; an id the slot does not know clears it too. */
    void setCurrentChallenge(const std::string& challenge_id);
    /** Recomputes the points, the solved counts, the locked features and the active states. */
    void computeActive();
    /** Gives the rewards of `c` solved at difficulty `d`; with `do_save` the progress file is written. */
    void unlockFeature(Challenge* c, RaceManager::Difficulty d, bool do_save);
    /** Locks every reward of the challenge. */
    void lockFeature(const Challenge* c);
    /** The end of a race: solves the current challenge when the race fulfilled it. */
    void raceFinished();
    /** The end of a grand prix: solves the current challenge when the grand prix fulfilled it. */
    void grandPrixFinished();
    /** Writes the slot's lines of the progress file; `name` goes into a comment. */
    void save(std::ostream& out, const std::string& name) const;

    const std::string& getPlayerId() const { return m_player_id; }
    const std::string& getKartIdent() const { return m_kart_ident; }
    void setKartIdent(const std::string& ident) { m_kart_ident = ident; }
    bool isFirstTime() const { return m_first_time; }
    void setFirstTime(bool first_time) { m_first_time = first_time; }
    int getPoints() const { return m_points; }
    int getNumEasySolved() const { return m_num_easy; }
    int getNumMediumSolved() const { return m_num_medium; }
    int getNumHardSolved() const { return m_num_hard; }
    const std::vector<const ChallengeData*>& getRecentlyUnlocked() const { return m_recently_unlocked; }
    /** Forgets the challenges completed since their reward was last shown. */
    void clearRecentlyUnlocked() { m_recently_unlocked.clear(); }
    /** Every challenge's state, by challenge id. */
    const std::map<std::string, std::unique_ptr<Challenge>>& getChallengeState() const { return m_challenges_state; }
    /** The state of one challenge, or null. */
    Challenge* getChallenge(const std::string& id) const;
    /** The challenge being played, or null for an ordinary race or grand prix. */
    const Challenge* getCurrentChallenge() const { return m_current_challenge; }
    /** Whether the challenge is solved at easy, medium or hard (false for an unknown id). */
    bool isSolvedAtAnyDifficulty(const std::string& challenge_id) const;

private:
    /** Solves the current challenge at `d` and saves; a harder win, which shows no reward,
     *  recomputes the points and what they open at once. */
    void solveCurrentChallenge(RaceManager::Difficulty d);

    std::string m_kart_ident;
    std::string m_player_id;
    std::map<std::string, bool> m_locked_features;
    std::vector<const ChallengeData*> m_recently_unlocked;
    std::map<std::string, std::unique_ptr<Challenge>> m_challenges_state;
    Challenge* m_current_challenge = nullptr;
    int m_points = 0;
    bool m_first_time = true;
    int m_num_easy = 0;
    int m_num_medium = 0;
    int m_num_hard = 0;
};
