// Test helper: the game's constants and the repository's shipped karts as the game's managers while
// the object lives; both are gone again when it goes, also after a failed assertion.
#pragma once

#include "config/qvr_config.hpp"
#include "karts/kart_properties_manager.hpp"
#include "support/test_env.hpp"

namespace TestEnv
{
class ShippedKarts
{
public:
    ShippedKarts()
    {
        qvr_config = new QVRConfig();
        qvr_config->load(repositoryDataDir() + "/qvr_config.xml");
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
    }
    ~ShippedKarts()
    {
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
    }
    ShippedKarts(const ShippedKarts&) = delete;
    ShippedKarts& operator=(const ShippedKarts&) = delete;
};
} // namespace TestEnv
