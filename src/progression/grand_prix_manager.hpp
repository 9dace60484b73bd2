// GrandPrixManager: every grand-prix definition of the data directory.
#pragma once

#include "utils/no_copy.hpp"

#include <memory>
#include <string>
#include <vector>

class GrandPrixData;

/** The grand-prix definitions of "data/grandprix", in file-name order (the order the menus show
 *  them); one instance, `grand_prix_manager`. Broken files are left out with their message. */
class GrandPrixManager : public NoCopy
{
public:
    /** Reads every ".grandprix" file of the data directory's "grandprix" folder. */
    GrandPrixManager();
    ~GrandPrixManager();

    /** Reads one file (relative to the data directory) and appends it; a broken file is logged
     *  and left out. */
    void load(const std::string& filename);
    /** Drops every grand prix that names a track which is not installed. */
    void checkConsistency();
    /** The grand prix with exactly this id, or null. */
    const GrandPrixData* getGrandPrix(const std::string& id) const;
    unsigned int getNumberOfGrandPrix() const { return (unsigned int)m_gp_data.size(); }
    const GrandPrixData* getGrandPrixAt(unsigned int i) const { return i < m_gp_data.size() ? m_gp_data[i].get() : nullptr; }
    const GrandPrixData* getGrandPrixByIndex(unsigned int i) const { return getGrandPrixAt(i); }

private:
    std::vector<std::unique_ptr<GrandPrixData>> m_gp_data;
};

/** The grand-prix manager, or null before start-up has created it. */
extern GrandPrixManager* grand_prix_manager;
