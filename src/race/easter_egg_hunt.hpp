// EasterEggHunt: the egg hunt: the eggs of the track's egg file are placed for the difficulty, and
// the hunt ends when every egg has been found.
#pragma once

#include "race/linear_world.hpp"

#include <string>
#include <vector>

class AbstractKart;
class XMLNode;

/**
 * The track loader hands the track's "easter_eggs.xml" to readData, which places the eggs of the
 * chosen difficulty (or the nearest difficulty the file has). The clock counts the time of the
 * hunt, which keeps highscores. There are no laps and no computer drivers.
 */
class EasterEggHunt : public LinearWorld
{
public:
    EasterEggHunt();

    void init() override;
    void reset() override;
    void update(float dt) override;
    void terminateRace() override;
    bool isRaceOver() override;
    bool raceHasLaps() override { return false; }
    float estimateFinishTimeForKart(AbstractKart* kart) override;
    void checkForWrongDirection(unsigned int /*kart_index*/) override {}
    void getKartsDisplayInfo(std::vector<KartDisplayInfo>* info) override;

    /** Reads the egg file and places its eggs for the race's difficulty. A missing file, a file
     *  with another root element or without a difficulty element places no egg (the hunt is
     *  over at once); elements of unknown names are reported and skipped.
     *  @throws std::runtime_error naming the file when it is there but cannot be read or parsed,
     *  or holds no element at all. */
    void readData(const std::string& filename);
    /** Whether an egg file's tree places at least one egg at some difficulty (the track offers
     *  the hunt then); false for a tree that readData ignores. */
    static bool placesEggs(const XMLNode* root);
    /** A kart found an egg. */
    virtual void collectedEasterEgg(const AbstractKart* kart);

    /** Eggs found by all karts. */
    int getEggsCollected() const { return m_eggs_found; }
    /** Eggs found by one kart. */
    int getEggsCollected(unsigned int kart_id) const
    {
        return kart_id < m_eggs_collected.size() ? m_eggs_collected[kart_id] : 0;
    }
    int getNumberOfEggs() const { return m_number_of_eggs; }
    /** The difficulty element whose eggs are placed: the race's difficulty, else the next harder
     *  one the file has, else the next easier one; empty when the file has none. */
    static std::string chooseDifficulty(const std::vector<std::string>& available, int difficulty);

private:
    std::vector<int> m_eggs_collected;
    int m_number_of_eggs = 0;
    int m_eggs_found = 0;
};
