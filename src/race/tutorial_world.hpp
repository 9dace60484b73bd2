// TutorialWorld: the tutorial, a standard race whose rescues return to the nearest start point.
#pragma once

#include "race/standard_race.hpp"

/** The tutorial: pausing (its dialogs pause the world) keeps the music playing, and a rescued
 *  kart goes back to the nearest start position (the track places them along its course). */
class TutorialWorld : public StandardRace
{
public:
    TutorialWorld();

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
