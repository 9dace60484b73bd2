// IrrDebugDrawer: draws the physics library's debug lines as 3-D lines through the video driver.
#include "physics/irr_debug_drawer.hpp"

#include "graphics/irr_driver.hpp"
#include "karts/abstract_kart.hpp"
#include "race/world.hpp"

namespace
{
/** A colour component from 0 to 1 as a byte: truncated, then its low 8 bits. */
irr::u32 toByte(btScalar component)
{
    return (irr::u32)(int)(component * 255.0f) & 0xff;
}
} // namespace

irr::video::IVideoDriver* IrrDebugDrawer::getVideoDriver() const
{
    if (m_driver)
        return m_driver;
    return irr_driver ? irr_driver->getVideoDriver() : nullptr;
}

void IrrDebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color)
{
    irr::video::IVideoDriver* driver = getVideoDriver();
    if (!driver)
        return;
    const irr::video::SColor colour(255, toByte(color.getX()), toByte(color.getY()), toByte(color.getZ()));
    driver->draw3DLine(irr::core::vector3df(from.getX(), from.getY(), from.getZ()),
                       irr::core::vector3df(to.getX(), to.getY(), to.getZ()), colour);
}

void IrrDebugDrawer::nextDebugMode()
{
    m_mode = (m_mode + 1) % 3;
    World* world = World::m_world;
    if (!world)
        return;
    const bool show_models = (m_mode & 2) == 0;
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        AbstractKart* kart = world->getKart(i);
        if (kart->isEliminated() || !kart->getNode())
            continue;
        kart->getNode()->setVisible(show_models);
    }
}
