// CheckCannon: reading a cannon and starting a kart's flight.
#include "tracks/check_cannon.hpp"

#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/cannon_animation.hpp"
#include "race/world.hpp"
#include "tracks/ipo.hpp"
#include "tracks/quad_graph.hpp"

#include <cstdio>
#include <stdexcept>

// Loads a target line and a curve on top of the launch line, and turns a crossing into a flight.
// The base class reads the launch line and detects the crossing, and trigger starts the animation.
// The constructor throws when the target line or curve is missing, so trigger can clone the curve
// without a null check.
CheckCannon::CheckCannon(const XMLNode& node, unsigned int index) : CheckLine(node, index)
{
    if (!node.get("target-p1", &m_target_left) || !node.get("target-p2", &m_target_right))
    {
        printf("CheckCannon has no target line specified.\n");
        throw std::runtime_error("Cannon " + std::to_string(index) + " in '" + node.getFilename() +
                                 "' has no target line ('target-p1' and 'target-p2').");
    }
    const XMLNode* curve = node.getNode("curve");
    if (!curve)
        throw std::runtime_error("Cannon " + std::to_string(index) + " in '" + node.getFilename() +
                                 "' has no 'curve' to fly along.");
    const bool reverse = QuadGraph::m_quad_graph && QuadGraph::m_quad_graph->isReverse();
    m_curve = std::make_unique<Ipo>(*curve, 25.0f, reverse);
}

// Defined here because destroying the unique_ptr needs the full Ipo type, which the header only
// forward declares.
CheckCannon::~CheckCannon() = default;

void CheckCannon::trigger(unsigned int kart_index)
{
    World* world = World::m_world;
    if (!world || kart_index >= world->getNumKarts())
        return;
    AbstractKart* kart = world->getKart(kart_index);
    // A kart already under an animation keeps it, so no second flight starts on top.
    if (kart->getKartAnimation())
        return;
    // The animation attaches itself to the kart and owns its copy of the curve.
    new CannonAnimation(kart, m_curve->clone());
}
