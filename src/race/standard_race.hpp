// StandardRace: the world of a normal race and of a time trial.
#pragma once

#include "race/linear_world.hpp"

/** A normal race (or a time trial): over when every human participant has finished. */
class StandardRace : public LinearWorld
{
public:
    StandardRace();

    /** Every human participant (local and remote) has finished; AI karts do not keep it going. */
    bool isRaceOver() override;
    std::string getIdent() const override;
    /** In a time trial every kart starts with as many zippers as the race has laps. */
    void getDefaultCollectibles(int* collectible_type, int* amount) override;
    /** Ends the race at once: AI karts finish with estimated times, unfinished players are
     *  placed last and eliminated, and the results are shown without delay. */
    void endRaceEarly() override;
    /** No bonus boxes in a time trial. */
    bool haveBonusBoxes() const override;
};
