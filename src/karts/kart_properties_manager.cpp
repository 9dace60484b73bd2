// KartPropertiesManager: finding, loading, numbering, grouping, choosing and removing karts.
#include "karts/kart_properties_manager.hpp"

#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "network/remote_kart_info.hpp"
#include "progression/unlock_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <stdexcept>

// Keeps the karts in one list whose index is the kart's id and ties the other lists to that index:
// availability and source directory sit at the same position, while the groups and the selection
// store ids. loadKart is where a kart joins these lists, and removeKart has to take it out of them
// and renumber what follows. loadAllKarts appends to what is there, so a reload empties the lists
// first. testAndSetKart goes through kartAvailable, which combines availability, selection and the
// player's locks, whereas selectKartName takes a kart without those checks.
KartPropertiesManager* kart_properties_manager = nullptr;
std::vector<std::string> KartPropertiesManager::m_kart_search_path;

KartPropertiesManager::KartPropertiesManager() = default;

KartPropertiesManager::~KartPropertiesManager()
{
    clearAllKarts();
}

void KartPropertiesManager::addKartSearchDir(const std::string& dir)
{
    // The path is static, so directories can be added before an instance exists. The string is
    // later joined directly with entry names, which is why it must end with '/'.
    m_kart_search_path.push_back(dir);
}

void KartPropertiesManager::clearAllKarts()
{
    // The raw pointers in this list own the karts, so a pointer obtained earlier from getKart or
    // getKartById dangles after this. Groups and selection hold ids into the list and must be
    // emptied with it.
    for (KartProperties* kp : m_karts_properties)
        delete kp;
    m_karts_properties.clear();
    m_selected_karts.clear();
    m_kart_available.clear();
    m_groups.clear();
    m_all_groups.clear();
}

void KartPropertiesManager::unloadAllKarts()
{
    clearAllKarts();
    m_kart_search_path.clear();
}

void KartPropertiesManager::reLoadAllKarts()
{
    // The search path has to survive here, because loadAllKarts reads it again; that is why this
    // does not go through unloadAllKarts.
    clearAllKarts();
    loadAllKarts(false);
}

void KartPropertiesManager::loadAllKarts(bool loading_icon)
{
    // Directories are matched to karts by index and restart at 0 here, so the kart list is
    // expected to be empty already; karts left over from an earlier load would shift the two lists
    // against each other.
    m_all_kart_dirs.clear();
    for (const std::string& search_dir : m_kart_search_path)
    {
        // A search directory may itself be a kart.
        if (loadKart(search_dir))
            continue;

        // The set sorts the entries, so ids within a search directory follow name order and not
        // the order in which the file system lists them.
        std::set<std::string> entries;
        file_manager->listFiles(entries, search_dir, /*is_full_path*/ true);
        for (const std::string& entry : entries)
        {
            if (entry == "." || entry == "..")
                continue;
            // Most failures here are harmless: an entry without a kart.xml, such as a plain file,
            // just returns false and is passed over.
            if (!loadKart(search_dir + entry))
                continue;
            if (loading_icon)
            {
                // loadKart has just succeeded and appends at the end, so back() is the kart of
                // this entry.
                irr::video::ITexture* icon = irr_driver->getTexture(m_karts_properties.back()->getIconFile());
                GUIEngine::addLoadingIcon(icon);
            }
        }
    }
}

bool KartPropertiesManager::loadKart(const std::string& dir)
{
    // A search directory that is itself a kart ends with '/': without it the kart's ident (the
    // folder's name) would come out empty.
    std::string folder = dir;
    // The size test keeps a lone "/" from being stripped to an empty string.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string config_filename = folder + "/kart.xml";
    if (!irr_driver->getDevice()->getFileSystem()->existFile(config_filename.c_str()))
        return false;

    KartProperties* kart_properties = nullptr;
    try
    {
        // If the constructor throws, the language frees the memory of the new expression itself,
        // so the handler has nothing to delete. Nothing has been added to the lists yet either,
        // and loading goes on with the next kart.
        kart_properties = new KartProperties(config_filename);
    }
    catch (const std::exception& err)
    {
        std::cerr << "Giving up loading '" << config_filename << "' : " << err.what() << std::endl;
        return false;
    }

    // Both limits are inclusive. The version is known only after the file has been read, so an
    // unsupported kart is built first and then deleted, before any list refers to it.
    if (kart_properties->getVersion() < qvr_config->m_min_kart_version ||
        kart_properties->getVersion() > qvr_config->m_max_kart_version)
    {
        Log::warn("Kart_Properties_Manager", "Warning: kart '%s' is not supported by this binary, ignored.",
                  kart_properties->getIdent().c_str());
        delete kart_properties;
        return false;
    }

    // The id is taken before the push: with three karts loaded (0 to 2), the new one gets 3. The
    // kart, its availability flag and its directory must all be appended in the same call to stay
    // at the same index.
    const int id = (int)m_karts_properties.size();
    m_karts_properties.push_back(kart_properties);
    m_kart_available.push_back(true);
    for (const std::string& group : kart_properties->getGroups())
    {
        if (std::find(m_all_groups.begin(), m_all_groups.end(), group) == m_all_groups.end())
            m_all_groups.push_back(group);
        m_groups[group].push_back(id);
    }
    m_all_kart_dirs.push_back(dir);
    return true;
}

// Searches in id order, so with duplicate idents the kart loaded first wins. Use getKart where an
// unknown ident is an expected case, since it returns null instead of throwing.
int KartPropertiesManager::getKartId(const std::string& ident) const
{
    for (size_t i = 0; i < m_karts_properties.size(); i++)
    {
        if (m_karts_properties[i]->getIdent() == ident)
            return (int)i;
    }
    throw std::runtime_error("KartPropertiesManager: Couldn't find kart: '" + ident + "'");
}

const KartProperties* KartPropertiesManager::getKart(const std::string& ident) const
{
    for (const KartProperties* kp : m_karts_properties)
    {
        if (kp->getIdent() == ident)
            return kp;
    }
    return nullptr;
}

const KartProperties* KartPropertiesManager::getKartById(int id) const
{
    if (id < 0 || id >= (int)m_karts_properties.size())
        return nullptr;
    return m_karts_properties[id];
}

void KartPropertiesManager::selectKartName(const std::string& ident)
{
    // getKartId throws before the push, so an unknown ident leaves the selection unchanged.
    // Availability, locks and an earlier selection are not looked at here; testAndSetKart does
    // that.
    m_selected_karts.push_back(getKartId(ident));
}

bool KartPropertiesManager::isLocked(const std::string& ident) const
{
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    return slot && slot->isLocked(ident);
}

bool KartPropertiesManager::kartAvailable(int id) const
{
    // This test must come before the indexing below. It also lets the -1 of getKartByGroup be
    // passed straight in, which simply gives false.
    if (id < 0 || id >= (int)m_kart_available.size())
        return false;
    if (!m_kart_available[id])
        return false;
    if (std::find(m_selected_karts.begin(), m_selected_karts.end(), id) != m_selected_karts.end())
        return false;
    return !isLocked(m_karts_properties[id]->getIdent());
}

bool KartPropertiesManager::testAndSetKart(int id)
{
    if (!kartAvailable(id))
        return false;
    m_selected_karts.push_back(id);
    return true;
}

std::vector<std::string> KartPropertiesManager::setUnavailableKarts(const std::vector<std::string>& karts)
{
    std::vector<std::string> disabled;
    for (size_t i = 0; i < m_karts_properties.size(); i++)
    {
        // Karts that are already off are skipped so that the result names just the karts this call
        // switched off. With karts A, B and C, a call with {A, C} returns {B}; a following call
        // with {A} returns {C}.
        if (!m_kart_available[i])
            continue;
        const std::string& ident = m_karts_properties[i]->getIdent();
        if (std::find(karts.begin(), karts.end(), ident) == karts.end())
        {
            m_kart_available[i] = false;
            disabled.push_back(ident);
            Log::error("Kart_Properties_Manager", "Kart '%s' not available on all clients, disabled.",
                       ident.c_str());
        }
    }
    return disabled;
}

void KartPropertiesManager::reEnableKarts(const std::vector<std::string>& karts)
{
    for (size_t i = 0; i < m_karts_properties.size(); i++)
    {
        if (m_kart_available[i])
            continue;
        const std::string& ident = m_karts_properties[i]->getIdent();
        if (std::find(karts.begin(), karts.end(), ident) != karts.end())
        {
            m_kart_available[i] = true;
            Log::info("Kart_Properties_Manager", "Kart '%s' available again.", ident.c_str());
        }
    }
}

std::vector<std::string> KartPropertiesManager::getAllAvailableKarts() const
{
    std::vector<std::string> all;
    for (size_t i = 0; i < m_karts_properties.size(); i++)
    {
        // Only the availability flag counts here: locked karts and karts already taken are listed
        // too.
        if (m_kart_available[i])
            all.push_back(m_karts_properties[i]->getIdent());
    }
    return all;
}

std::vector<int> KartPropertiesManager::getKartsInGroup(const std::string& group) const
{
    // "all" is handled before the lookup, so it covers karts that name no group and needs no entry
    // in m_groups.
    if (group == "all")
    {
        std::vector<int> all;
        for (int i = 0; i < (int)m_karts_properties.size(); i++)
            all.push_back(i);
        return all;
    }
    // Asking for a group no kart names adds no entry for it: an empty entry would hide the
    // group from the group names when a kart naming it is loaded later.
    const auto it = m_groups.find(group);
    return it == m_groups.end() ? std::vector<int>() : it->second;
}

// Compares with the group names the karts themselves give, so "all" has no special meaning here,
// unlike in getKartsInGroup. A negative n never equals the count and ends in -1.
int KartPropertiesManager::getKartByGroup(const std::string& group, int n) const
{
    int count = 0;
    for (size_t i = 0; i < m_karts_properties.size(); i++)
    {
        const std::vector<std::string>& groups = m_karts_properties[i]->getGroups();
        if (std::find(groups.begin(), groups.end(), group) == groups.end())
            continue;
        if (count == n)
            return (int)i;
        count++;
    }
    return -1;
}

void KartPropertiesManager::getRandomKartList(int count, const std::vector<RemoteKartInfo>& existing_karts,
                                              std::vector<std::string>* ai_list)
{
    std::vector<bool> used(m_karts_properties.size(), false);
    std::vector<std::string> taken;
    for (const RemoteKartInfo& info : existing_karts)
        taken.push_back(info.getKartName());
    // Idents already in ai_list count as taken, so the caller can fill the list in several calls
    // without getting the same kart again while unused ones remain.
    taken.insert(taken.end(), ai_list->begin(), ai_list->end());
    for (const std::string& name : taken)
    {
        try
        {
            // An ident that is not installed here, for example one chosen on another machine, only
            // gives a warning; there is no local kart to mark as used.
            used[getKartId(name)] = true;
        }
        catch (const std::runtime_error&)
        {
            std::cerr << "[KartPropertiesManager] getRandomKartList : WARNING, can't find kart '" << name
                      << "'" << std::endl;
        }
    }

    std::vector<std::string> random_karts;
    while (count > 0)
    {
        // Refills the pool whenever it runs dry. The picks made below are not marked in used, so a
        // refill offers the same karts again: with three free karts and a count of 5, the first
        // three picks differ and the last two repeat karts among them.
        if (random_karts.empty())
        {
            std::vector<int> karts = getKartsInGroup(UserConfigParams::m_last_used_kart_group);
            // A group without karts (unknown, or emptied by a removal) falls back to all karts,
            // so that the loop always ends.
            if (karts.empty())
                karts = getKartsInGroup("all");
            if (karts.empty())
                return;
            for (int id : karts)
            {
                if (!used[id] && m_kart_available[id] && !isLocked(m_karts_properties[id]->getIdent()))
                    random_karts.push_back(m_karts_properties[id]->getIdent());
            }
            // No kart passed the filter, so the whole group is offered without it; otherwise the
            // pool would stay empty and the back() below would be invalid.
            if (random_karts.empty())
            {
                for (int id : karts)
                    random_karts.push_back(m_karts_properties[id]->getIdent());
            }
            // Fisher-Yates shuffle: element i swaps with a random position from 0 to i, itself
            // included, so i = 2 picks 0, 1 or 2. The sequence comes from std::rand and thus
            // depends on its seed.
            for (size_t i = 1; i < random_karts.size(); i++)
                std::swap(random_karts[i], random_karts[std::rand() % (i + 1)]);
        }
        ai_list->push_back(random_karts.back());
        random_karts.pop_back();
        count--;
    }
}

void KartPropertiesManager::removeKart(const std::string& ident)
{
    // Throws for an unknown ident before anything is modified.
    const int id = getKartId(ident);
    KartProperties* kp = m_karts_properties[id];

    m_karts_properties.erase(m_karts_properties.begin() + id);
    if (id < (int)m_all_kart_dirs.size())
        m_all_kart_dirs.erase(m_all_kart_dirs.begin() + id);
    m_kart_available.erase(m_kart_available.begin() + id);

    for (const std::string& group : kp->getGroups())
    {
        std::vector<int>& ids = m_groups[group];
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        // A group that loses its last kart leaves both the map and the name list, so getAllGroups
        // does not offer an empty group. The reference ids is invalid once the map entry is
        // erased.
        if (ids.empty())
        {
            m_groups.erase(group);
            m_all_groups.erase(std::remove(m_all_groups.begin(), m_all_groups.end(), group),
                               m_all_groups.end());
        }
    }
    for (auto& group : m_groups)
    {
        for (int& i : group.second)
        {
            // Closes the gap left in the numbering: after removing id 2, a group {0, 3, 5} becomes
            // {0, 2, 4}. The removed id itself was taken out above, so only larger ids need a
            // change.
            if (i > id)
                i--;
        }
    }

    // Deleted only now because the loop above still reads the group names from the kart.
    delete kp;
    // The stored ids refer to the old numbering and could now mean a different kart, so the whole
    // selection is dropped.
    m_selected_karts.clear();
}

void KartPropertiesManager::setHatMeshName(const std::string& name)
{
    // Reaches only the karts loaded at this moment; one loaded later needs another call.
    for (KartProperties* kp : m_karts_properties)
        kp->setHatMeshName(name);
}
