// TutorialWorld: the tutorial, a standard race whose rescues return to the nearest start point.
#pragma once

#include "race/standard_race.hpp"

/** The tutorial: pausing (its dialogs pause the world) keeps the music playing, and a rescued
 *  kart goes back to the nearest start position (the track places them along its course). */
class TutorialWorld : public StandardRace
{
public:
    TutorialWorld();

    /** Sets up and starts the tutorial race: the current player alone on the first keyboard, in
     *  their default kart, with nothing left over from a challenge or an earlier race (its
     *  challenge flag, computer kart override, super power, players). With `from_overworld`
     *  the tutorial's end leads back to the story's hub. */
    static void startTutorial(bool from_overworld);

    unsigned int getNumberOfRescuePositions() const override
    {
        return WorldWithRank::getNumberOfRescuePositions();
    }
    int getRescuePositionIndex(AbstractKart* kart) override
    {
        return WorldWithRank::getRescuePositionIndex(kart);
    }
    btTransform getRescueTransform(unsigned int index) const override
    {
        return WorldWithRank::getRescueTransform(index);
    }
};
