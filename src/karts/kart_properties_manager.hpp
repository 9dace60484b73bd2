// KartPropertiesManager: the registry of all installed karts, their groups and the directories they come
// from.
#pragma once

#include "utils/no_copy.hpp"

#include <map>
#include <string>
#include <vector>

class KartProperties;
class RemoteKartInfo;

/** Finds kart directories below the kart search path, loads one KartProperties per kart and
 *  numbers them (a kart's id is its index, in loading order), groups them by the kart groups
 *  their files name, and answers which kart has an ident, which karts form a group, which may
 *  still be chosen and which the computer drivers get. One instance, `kart_properties_manager`,
 *  exists from start-up to shut-down. Main thread only. */
class KartPropertiesManager : public NoCopy
{
public:
    KartPropertiesManager();
    /** Deletes every kart; the search path stays. */
    ~KartPropertiesManager();

    /** Appends a directory (ending with '/') to the kart search path; duplicates are kept. */
    static void addKartSearchDir(const std::string& dir);
    /** The directories the karts are loaded from, in the order they were added. */
    static const std::vector<std::string>& getKartSearchPath() { return m_kart_search_path; }

    /** Loads every kart of the search path: a search directory that is itself a kart, else each
     *  of its entries in name order. With `loading_icon` each kart found as an entry adds its
     *  icon to the loading screen. A broken kart is skipped with an error naming it. */
    void loadAllKarts(bool loading_icon = true);
    /** Loads the kart in `dir` (without a trailing '/'); true when it joined the registry. */
    bool loadKart(const std::string& dir);
    /** Deletes every kart and empties the groups, selection, availability and the search path;
     *  the caller adds the search directories again before loading. */
    void unloadAllKarts();
    /** Deletes every kart and loads them again from the same search path, without icons. */
    void reLoadAllKarts();
    /** Removes and deletes one kart; later karts' ids drop by one and the selection is emptied.
     *  @throws std::runtime_error for an ident no kart has (nothing changes then). */
    void removeKart(const std::string& ident);

    /** The id of the first kart with this ident.
     *  @throws std::runtime_error when no kart has it. */
    int getKartId(const std::string& ident) const;
    /** The first kart with this ident, or null. */
    const KartProperties* getKart(const std::string& ident) const;
    /** The kart with this id, or null outside the registry. */
    const KartProperties* getKartById(int id) const;
    unsigned int getNumberOfKarts() const { return (unsigned int)m_karts_properties.size(); }
    /** The directory each kart was loaded from, by id. */
    const std::vector<std::string>& getAllKartDirs() const { return m_all_kart_dirs; }
    /** The group names, in the order a loaded kart first named them. */
    const std::vector<std::string>& getAllGroups() const { return m_all_groups; }

    /** Marks the kart as taken by a player. @throws std::runtime_error for an unknown ident. */
    void selectKartName(const std::string& ident);
    /** Whether the kart exists, is available on every machine, is not taken and is not locked. */
    bool kartAvailable(int id) const;
    /** kartAvailable, and when it holds the kart becomes taken. */
    bool testAndSetKart(int id);
    /** Disables every kart whose ident is not in `karts` (the karts all LAN machines have).
     *  Returns the idents it disabled now (not those that were already off). */
    std::vector<std::string> setUnavailableKarts(const std::vector<std::string>& karts);
    /** Makes the named karts available again (a LAN machine that lacked them has left); idents
     *  of karts that are not installed are ignored. */
    void reEnableKarts(const std::vector<std::string>& karts);
    /** The idents of the karts every machine has, in id order. */
    std::vector<std::string> getAllAvailableKarts() const;

    /** The ids of a group's karts in id order; "all" gives every kart. */
    std::vector<int> getKartsInGroup(const std::string& group) const;
    /** The id of the n-th kart (from 0, in id order) of a group, -1 when there are not that many. */
    int getKartByGroup(const std::string& group, int n) const;

    /** Appends `count` kart idents for computer drivers to `ai_list`: karts of the last used
     *  group that no player and no earlier AI has and that are available, in random order; when
     *  more are asked for than there are, the group is offered again. Always ends: a group
     *  without karts falls back to all karts, and with no kart at all nothing is added. */
    void getRandomKartList(int count, const std::vector<RemoteKartInfo>& existing_karts,
                           std::vector<std::string>* ai_list);

    /** Gives the model of every loaded kart the hat mesh `name`. */
    void setHatMeshName(const std::string& name);

private:
    /** Whether the current player's game slot locks the kart (nothing locks without a slot). */
    bool isLocked(const std::string& ident) const;
    /** Deletes every kart and empties the lists, keeping the search path. */
    void clearAllKarts();

    static std::vector<std::string> m_kart_search_path;

    std::vector<KartProperties*> m_karts_properties;
    std::vector<std::string> m_all_kart_dirs;
    std::vector<std::string> m_all_groups;
    std::map<std::string, std::vector<int>> m_groups;
    std::vector<int> m_selected_karts;
    std::vector<bool> m_kart_available;
};

extern KartPropertiesManager* kart_properties_manager;
