// AddonsManager: the list of add-ons known from the server and those installed, and installing them.
#pragma once

#include "addons/addon.hpp"
#include "utils/synchronised.hpp"

#include <string>
#include <vector>

class XMLNode;

/** The add-ons known from the add-ons server and those installed (one instance, `addons_manager`).
 *  The list is shared with the download thread: callers on the main thread hold `getAddonsList()`'s
 *  lock around getNumAddons/getAddonAt while the thread may run. */
class AddonsManager
{
public:
    /** The state of the add-ons list: not merged yet, ready, or failed. */
    enum STATE_TYPE
    {
        STATE_NOT_READY = 0,
        STATE_INIT = STATE_NOT_READY,
        STATE_READY = 1,
        STATE_ERROR = 2
    };

    /** Loads "addons_installed.xml" from the add-ons directory. */
    AddonsManager();
    /** Saves the installed add-ons once more. */
    ~AddonsManager();
    AddonsManager(const AddonsManager&) = delete;
    AddonsManager& operator=(const AddonsManager&) = delete;

    /** Back to STATE_NOT_READY before the download thread repeats the start-up exchange. */
    void reInit() { m_state.setAtomic(STATE_NOT_READY); }
    /** Merges the server's "addons.xml" (root element) with the installed list; takes ownership
     *  of the tree and deletes it. Ends in STATE_READY. */
    void initOnline(const XMLNode* xml);
    /** Queues icon downloads for records whose cached icon is missing or old. */
    void downloadIcons();
    /** Marks the records whose kart or track was loaded from the add-ons directory as installed. */
    void checkInstalledAddons();
    /** Writes "addons_installed.xml" (through a temporary file). Returns false when it could not. */
    bool saveInstalled();

    /** Unpacks the downloaded archive of `addon` and loads its kart or track. False (with the
     *  reason in `error`) when the archive is refused, cannot be unpacked or the content does not load. */
    bool install(const Addon& addon, std::string* error = nullptr);
    /** Removes the installed files and unloads the kart or track. */
    bool uninstall(const Addon& addon);

    /** The first record with this id, or null (no lock taken). */
    const Addon* getAddon(const std::string& id) const;
    /** The index of the first record with this id, or -1 (no lock taken). */
    int getAddonIndex(const std::string& id) const;

    STATE_TYPE getState() const { return (STATE_TYPE)m_state.getAtomic(); }
    bool isReady() const { return getState() == STATE_READY; }
    bool hasError() const { return getState() == STATE_ERROR; }
    void setErrorState() { m_state.setAtomic(STATE_ERROR); }
    unsigned int getNumAddons() const { return (unsigned int)m_addons_list.getData().size(); }
    const Addon& getAddonAt(unsigned int i) const { return m_addons_list.getData()[i]; }
    /** The list with its lock, for readers on the main thread. */
    Synchronised<std::vector<Addon>>& getAddonsList() { return m_addons_list; }

    /** The path of the installed-add-ons file. */
    const std::string& getInstalledFile() const { return m_file_installed; }

private:
    /** Appends the records of the installed-add-ons file; the caller holds the list lock. */
    void loadInstalledAddons();
    /** Removes the cached icon file of `icon_name` when it exists. */
    void removeCachedIcon(const std::string& icon_name) const;
    /** True when `path` is `dir` or lies inside it after resolving "." and ".." and links. */
    static bool isInside(const std::string& path, const std::string& dir);

    mutable Synchronised<std::vector<Addon>> m_addons_list;
    std::string m_file_installed;
    Synchronised<int> m_state;
};

/** The add-ons manager, or null before start-up has created it. */
extern AddonsManager* addons_manager;
