// EasterEggHunt: the egg-hunt race mode (not built yet: only the count of found eggs).
#pragma once

#include "race/world.hpp"

class AbstractKart;

/** Not built yet: an egg item tells the hunt when a kart finds it. */
class EasterEggHunt : public World
{
public:
    /** A kart found an egg. Not built yet: the eggs are only counted. */
    virtual void collectedEasterEgg(const AbstractKart* /*kart*/) { m_eggs_collected++; }
    int getEggsCollected() const { return m_eggs_collected; }

private:
    int m_eggs_collected = 0;
};
