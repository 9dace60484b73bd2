// GrandPrixManager: loading the grand-prix files and dropping the ones that cannot be driven.
#include "progression/grand_prix_manager.hpp"

#include "io/file_manager.hpp"
#include "progression/grand_prix_data.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

GrandPrixManager* grand_prix_manager = nullptr;

GrandPrixManager::GrandPrixManager()
{
    if (!file_manager)
        return;
    // The set sorts the names, and this order becomes the order of m_gp_data and so the meaning of
    // the index in getGrandPrixAt.
    std::set<std::string> names;
    file_manager->listFiles(names, "data/grandprix");
    for (const std::string& name : names)
        if (StringUtils::hasSuffix(name, ".grandprix"))
            load("grandprix/" + name);
}

GrandPrixManager::~GrandPrixManager() = default;

void GrandPrixManager::load(const std::string& filename)
{
    try
    {
        // When the constructor throws, push_back is not reached, so the list gains no null or
        // half-read entry.
        m_gp_data.push_back(std::make_unique<GrandPrixData>(filename));
    }
    catch (std::exception& e)
    {
        // Also an unknown element: one broken file never stops the start-up.
        Log::error("GrandPrixManager", "Ignoring GP %s ( %s ) \n", filename.c_str(), e.what());
    }
}

// This must run after the tracks are loaded, or every grand prix that names a track is dropped.
// Dropping one destroys it and shifts later indices, so pointers and indices obtained earlier may
// no longer hold.
void GrandPrixManager::checkConsistency()
{
    m_gp_data.erase(std::remove_if(m_gp_data.begin(), m_gp_data.end(),
                                   [](const std::unique_ptr<GrandPrixData>& gp) { return !gp->checkConsistency(true); }),
                    m_gp_data.end());
}

const GrandPrixData* GrandPrixManager::getGrandPrix(const std::string& id) const
{
    // If two entries share an id, the one loaded first is returned.
    for (const std::unique_ptr<GrandPrixData>& gp : m_gp_data)
        if (gp->getId() == id)
            return gp.get();
    return nullptr;
}
