// Stars: the ring of stars that circles over a kart for a while after it was hit.
#include "graphics/stars.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"

#include <algorithm>
#include <cmath>

namespace
{
/** A billboard size: the engine would show a zero-sized billboard at size 1. */
irr::core::dimension2df starSize(float s)
{
    const float size = std::max(Stars::MIN_SIZE, s);
    return irr::core::dimension2df(size, size);
}

// update uses 1 - m_fade_in_time directly as the growth factor, so that formula has to change
// along with any value other than 1.
const float FADE_IN_TIME = 1.0f;
/** Fraction of a turn of the circle per second of remaining time (one turn every 4 s). */
const float TURNS_PER_SECOND = 0.25f;

/** The fractional part, truncated towards zero. */
float fraction(float x)
{
    return x - std::trunc(x);
}
} // namespace

// ----------------------------------------------------------------------------------------------
Stars::Stars(irr::scene::ISceneNode* parent, const irr::core::vector3df& center)
    : m_parent_kart_node(parent), m_center(center)
{
    irr::video::ITexture* texture =
        irr_driver ? irr_driver->getTexture("starparticle.png", false, false, true) : nullptr;
    Material* star_material =
        material_manager ? material_manager->getMaterial("starparticle.png", false, false, true, true)
                         : nullptr;
    // Without a driver the node list stays empty; the timers still run, and the loops over the
    // stars do nothing.
    if (!irr_driver)
        return;

    for (int n = 0; n < STAR_AMOUNT; n++)
    {
        irr::scene::IBillboardSceneNode* billboard =
            irr_driver->addBillboard(irr::core::dimension2df(STAR_SIZE, STAR_SIZE), texture, parent, false);
        // A billboard that could not be made is left out, so m_nodes may hold fewer than
        // STAR_AMOUNT entries and loops must go by its size.
        if (!billboard)
            continue;
        if (star_material)
        {
            star_material->setMaterialProperties(&billboard->getMaterial(0), nullptr);
            for (irr::u32 i = 0; i < billboard->getMaterialCount(); i++)
                billboard->getMaterial(i).setTexture(0, star_material->getTexture());
        }
        billboard->setVisible(false);
        m_nodes.push_back(billboard);
    }
}

// ----------------------------------------------------------------------------------------------
Stars::~Stars()
{
    // Removing a node from its parent releases it. The parent is used here, so the kart's node
    // must still exist when the stars are destroyed.
    for (irr::scene::IBillboardSceneNode* node : m_nodes)
        if (m_parent_kart_node)
            m_parent_kart_node->removeChild(node);
        else
            node->remove();
}

// ----------------------------------------------------------------------------------------------
void Stars::showFor(float time)
{
    // A call while stars are showing restarts the effect, including the growing in.
    m_enabled = true;
    m_remaining_time = time;
    m_fade_in_time = FADE_IN_TIME;
    for (irr::scene::IBillboardSceneNode* node : m_nodes)
    {
        node->setVisible(true);
        node->setSize(starSize(MIN_SIZE));
    }
    // Places the stars at once, so they do not appear for a frame where the last effect left them.
    // A negative time ends the effect right here.
    update(0.0f);
}

// ----------------------------------------------------------------------------------------------
void Stars::reset()
{
    // The stars stay visible and isEnabled stays true until update sees the negative time; a
    // showFor before that overrides the reset.
    m_remaining_time = -1.0f;
}

// ----------------------------------------------------------------------------------------------
void Stars::update(float dt)
{
    if (!m_enabled)
        return;

    m_remaining_time -= dt;
    if (m_remaining_time < 0.0f)
    {
        m_enabled = false;
        for (irr::scene::IBillboardSceneNode* node : m_nodes)
            node->setVisible(false);
        return;
    }

    for (size_t n = 0; n < m_nodes.size(); n++)
    {
        // Spaces the stars evenly and turns them as the time runs down. With 5 s left, star 3 has
        // 3/7 + 0.25 = 0.679 of a turn, about 244 degrees.
        const float phase =
            fraction((float)n / (float)STAR_AMOUNT + fraction(TURNS_PER_SECOND * m_remaining_time));
        const float angle = 2.0f * irr::core::PI * phase;

        // Growing in takes precedence over shrinking, so an effect shorter than a second never
        // reaches full size. With 0.25 s of it left the factor is 0.75, giving size 0.3 and radius
        // 0.525.
        if (m_fade_in_time > 0.0f)
        {
            const float s = 1.0f - m_fade_in_time;
            m_nodes[n]->setSize(starSize(STAR_SIZE * s));
            m_radius = RADIUS * s;
        }
        else if (m_remaining_time < 1.0f)
        {
            // The remaining time is itself the factor, falling from 1 to 0 over the last second.
            m_nodes[n]->setSize(starSize(STAR_SIZE * m_remaining_time));
            m_radius = RADIUS * m_remaining_time;
        }
        else
        {
            m_radius = RADIUS;
        }

        // The circle lies flat in x and z; the height swings by up to a quarter of the radius, and
        // adding the angle puts the stars at different heights.
        const irr::core::vector3df offset(m_radius * std::cos(angle),
                                          m_radius * 0.25f * std::cos(4.0f * m_remaining_time + angle),
                                          m_radius * std::sin(angle));
        m_nodes[n]->setPosition(m_center + offset);
    }

    // Counted down after the placement, so the first pass from showFor still sees the full second
    // and starts at factor 0.
    if (m_fade_in_time > 0.0f)
        m_fade_in_time -= dt;
}
