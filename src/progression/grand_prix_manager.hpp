// GrandPrixManager: every grand-prix definition of the data directory (not built yet: none).
#pragma once

#include <string>

class GrandPrixData;

/** The grand-prix definitions (one instance, `grand_prix_manager`). Not built yet: no grand prix
 *  files are read, so there is none. */
class GrandPrixManager
{
public:
    /** Checks that the tracks of every grand prix exist. Not built yet: there is none. */
    void checkConsistency() {}
    /** The grand prix with this identifier, or null. Not built yet: always null. */
    const GrandPrixData* getGrandPrix(const std::string& /*id*/) const { return nullptr; }
    /** The number of grand prix, in load order. Not built yet: none. */
    unsigned int getNumberOfGrandPrix() const { return 0; }
    /** The grand prix at a place of the load order, or null. Not built yet: always null. */
    const GrandPrixData* getGrandPrixByIndex(unsigned int /*index*/) const { return nullptr; }
};

/** The grand-prix manager, or null before start-up has created it. */
extern GrandPrixManager* grand_prix_manager;
