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

private:
    static std::vector<std::string> m_kart_search_path;
};
