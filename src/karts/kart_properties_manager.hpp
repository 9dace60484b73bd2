// KartPropertiesManager: the registry of all karts and the directories they are loaded from.
#pragma once

#include <string>
#include <vector>

class KartPropertiesManager
{
public:
    /** Appends a directory (ending with '/') to the kart search path; duplicates are kept. */
    static void addKartSearchDir(const std::string& dir);
    /** The directories the karts are loaded from, in the order they were added. */
    static const std::vector<std::string>& getKartSearchPath() { return m_kart_search_path; }
    /** Unloads every kart (not built yet: no kart is loaded so far). */
    void unloadAllKarts();
    /** Loads every kart of the search path, with a loading icon per kart when asked (not built yet). */
    void loadAllKarts(bool loading_icon);

private:
    static std::vector<std::string> m_kart_search_path;
};

extern KartPropertiesManager* kart_properties_manager;
