// Test helpers for items: the shipped item meshes and game constants on the engine's null device,
// an optional straight driveline, and karts that record what they collect.
#pragma once

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "race/race_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "support/test_world.hpp"
#include "tracks/driveline_builder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ItemEnv
{
/** A kart that stands where it is put and records every item it is told about. */
class CollectingKart : public TestDoubles::StillKart
{
public:
    explicit CollectingKart(unsigned int id = 0) : StillKart(id) {}
    void collectedItem(Item* item, int add_info) override
    {
        collected.push_back(item->getType());
        infos.push_back(add_info);
    }
    bool isShielded() const override { return shielded; }
    /** The kart stands at `xyz`. */
    void at(const Vec3& xyz)
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(xyz);
        setTrans(t);
    }

    std::vector<Item::ItemType> collected;
    std::vector<int> infos;
    bool shielded = false;
};

/** The shipped game constants and item meshes over the repository's data; a race manager; the
 *  item manager, with a driveline when the test asks for one. */
class ItemTest : public ::testing::Test
{
protected:
    ItemTest() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()) {}

    void SetUp() override
    {
        TestEnv::startFileManager();
        file_manager->reInit();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        race_manager = new RaceManager();
        ItemManager::loadDefaultItemMeshes();
    }
    void TearDown() override
    {
        ItemManager::destroy();
        m_graph.reset();
        ItemManager::removeTextures();
        delete race_manager;
        race_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }
    /** The item manager on a straight road of `quads` quads 10 long and 8 wide along +z (none: no
     *  driveline). */
    ItemManager* manager(unsigned int quads = 0)
    {
        if (quads)
            m_graph = DrivelineBuilder::build(DrivelineBuilder::road(quads), std::nullopt);
        ItemManager::create();
        return ItemManager::get();
    }
    /** One frame of the items. */
    static void step(float dt) { ItemManager::get()->update(dt); }

private:
    TestEnv::GameDirs m_dirs;
    std::unique_ptr<QuadGraph> m_graph;
};
} // namespace ItemEnv
