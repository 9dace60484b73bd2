// Tests of the check structures that need no loaded track: reading them, binding ids, lines, spheres.
#include "tracks/check_manager.hpp"

#include "graphics/camera.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/cannon_animation.hpp"
#include "race/linear_world.hpp"
#include "race/soccer_world.hpp"
#include "support/driveline_text.hpp"
#include "tracks/check_cannon.hpp"
#include "tracks/check_lap.hpp"
#include "tracks/check_line.hpp"
#include "tracks/check_sphere.hpp"
#include "tracks/check_test_world.hpp"
#include "tracks/driveline_builder.hpp"
#include "tracks/ipo.hpp"
#include "tracks/quad_graph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace CheckTestWorld;

class CheckTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_checks.reset();
        m_world.reset();
        m_graph.reset();
    }
    void makeRing(bool reverse = false)
    {
        m_graph = DrivelineBuilder::build(TestEnv::ringQuads(200, RADIUS), std::nullopt, reverse);
    }
    void load(const std::string& checks)
    {
        m_checks = std::make_unique<CheckManager>();
        auto xml = TestEnv::parseXmlText(checks, "scene.xml");
        m_checks->load(*xml);
    }

    std::unique_ptr<QuadGraph> m_graph;
    std::unique_ptr<TestWorld> m_world = std::make_unique<TestWorld>();
    std::unique_ptr<CheckManager> m_checks;
};

