// KartPropertiesManager: the kart search path.
#include "karts/kart_properties_manager.hpp"

KartPropertiesManager* kart_properties_manager = nullptr;
std::vector<std::string> KartPropertiesManager::m_kart_search_path;

void KartPropertiesManager::addKartSearchDir(const std::string& dir)
{
    m_kart_search_path.push_back(dir);
}

void KartPropertiesManager::unloadAllKarts()
{
}

void KartPropertiesManager::loadAllKarts(bool /*loading_icon*/)
{
}
