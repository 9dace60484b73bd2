// Test helper: a world with karts that stand where the test puts them, and a lap course on a ring driveline.
#pragma once

#include "karts/abstract_kart.hpp"
#include "race/linear_world.hpp"
#include "support/driveline_text.hpp"
#include "tests/support/test_world.hpp"

#include <string>
#include <vector>

namespace CheckTestWorld
{
const double PI = 3.141592653589793;
const float RADIUS = 100.0f;

/** A kart without physics that stands where the test puts it. */
class CheckKart : public TestDoubles::StillKart
{
public:
    explicit CheckKart(unsigned int id) : StillKart(id) {}
};

/** Adds karts to a world, which deletes them. */
template <typename Base> class WorldWithKarts : public Base
{
public:
    ~WorldWithKarts() override
    {
        for (AbstractKart* kart : this->m_karts)
            delete kart;
    }
    AbstractKart* addKart(bool player = false)
    {
        AbstractKart* kart = new CheckKart((unsigned int)this->m_karts.size());
        this->m_karts.push_back(kart);
        if (player)
            this->m_player_karts.push_back(kart);
        return kart;
    }
};

/** A lap-race world that records the laps reported to it. */
class TestWorld : public WorldWithKarts<LinearWorld>
{
public:
    void newLap(unsigned int kart_index) override { laps.push_back(kart_index); }
    std::vector<unsigned int> laps;
};

/** A world that is not a lap race. */
using OtherWorld = WorldWithKarts<World>;

/** A radial line across the ring at `angle`, as "p1"/"p2" attributes of three numbers. */
inline std::string radialLine(double angle, float y = 0.0f, float half = 6.0f)
{
    return "p1=\"" + TestEnv::vecText(TestEnv::ringPoint(angle, RADIUS - half, y)) + "\" p2=\"" +
           TestEnv::vecText(TestEnv::ringPoint(angle, RADIUS + half, y)) + "\"";
}

// The lap course: lap line L (0) activates A (1), A activates B (2), B activates L again.
inline std::string course()
{
    return "<checks>"
           "<check-lap kind=\"lap\" other-ids=\"1\"/>"
           "<check-line kind=\"activate\" active=\"false\" other-ids=\"2\" " +
           radialLine(2 * PI / 3) +
           "/>"
           "<check-line kind=\"activate\" active=\"false\" other-ids=\"0\" " +
           radialLine(4 * PI / 3) + "/></checks>";
}
} // namespace CheckTestWorld
