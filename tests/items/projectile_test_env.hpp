// Test helper for projectiles and attachments: a generated flat track with physics, model-free
// karts, the shipped projectile tuning and models, and the projectile manager stepped after the
// karts and the physics as the world does.
#pragma once

#include "graphics/irr_driver.hpp"
#include "items/attachment_manager.hpp"
#include "items/bowling.hpp"
#include "items/cake.hpp"
#include "items/flyable.hpp"
#include "items/item_manager.hpp"
#include "items/plunger.hpp"
#include "items/projectile_manager.hpp"
#include "items/rubber_ball.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/kart_fixture.hpp"
#include "karts/kart_test_env.hpp"

#include <fstream>
#include <sstream>

namespace ProjectileTestEnv
{
using namespace KartTestEnv;

class ProjectileTest : public KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        makeTrack();
        loadKinds();
        // A loadable kart type (with its box model) of the game's default properties.
        const std::string dir = m_dirs.tmp().str() + "karts/box";
        KartFixture::writeKart(dir, "", KartFixture::rootAttributes("Box"));
        m_properties.emplace_back(new KartProperties(dir + "/kart.xml"));
        m_kart_type = m_properties.back().get();
        projectile_manager = new ProjectileManager();
        ItemManager::create();
    }
    void TearDown() override
    {
        delete projectile_manager;
        projectile_manager = nullptr;
        ItemManager::destroy();
        KartTest::TearDown();
    }

    /** The shipped "powerup.xml" tuning with the shipped models, as the powerup manager hands
     *  them to each kind. */
    void loadKinds()
    {
        std::ifstream in(TestEnv::repositoryDataDir() + "/powerup.xml");
        std::stringstream text;
        text << in.rdbuf();
        m_powerups = parse(text.str());
        ASSERT_TRUE(m_powerups);
        for (unsigned int i = 0; i < m_powerups->getNumNodes(); i++)
        {
            const XMLNode* node = m_powerups->getNode(i);
            std::string name, model;
            node->get("name", &name);
            if (!node->get("model", &model))
                continue;
            irr::scene::IMesh* mesh = irr_driver->getMesh(TestEnv::repositoryDataDir() + "/models/" + model);
            ASSERT_NE(mesh, nullptr) << model;
            if (name == "cake")
                Cake::init(*node, mesh);
            else if (name == "bowling")
                Bowling::init(*node, mesh);
            else if (name == "plunger")
                Plunger::init(*node, mesh);
            else if (name == "rubber-ball")
                RubberBall::init(*node, mesh);
        }
    }

    /** A kart at (x, 0.5, z) heading `heading` radians from +z towards +x, settled briefly. */
    Kart* kartAt(float x, float z, float heading = 0.0f)
    {
        return addKart(at(btVector3(x, 0.5f, z), btQuaternion(btVector3(0, 1, 0), heading)), m_kart_type);
    }
    /** One frame as the world runs it: karts, physics, then the projectiles. */
    void frame(float dt = kStep)
    {
        step(dt);
        projectile_manager->update(dt);
    }
    void runFrames(float seconds)
    {
        const int n = (int)std::lround(seconds / kStep);
        for (int i = 0; i < n; i++)
            frame();
    }
    static bool exploded(const AbstractKart* kart)
    {
        return kart->getKartAnimation() && kart->getKartAnimation()->getName() == "ExplosionAnimation";
    }

    std::unique_ptr<XMLNode> m_powerups;
    const KartProperties* m_kart_type = nullptr;
};
} // namespace ProjectileTestEnv
