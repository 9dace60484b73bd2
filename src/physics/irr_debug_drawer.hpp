// IrrDebugDrawer: draws the physics library's debug lines as 3-D lines through the video driver.
#pragma once

#include <LinearMath/btIDebugDraw.h>
#include <irrlicht.h>

/** The physics debug view. Mode 0 draws nothing; mode 1 draws the wireframes of every collision
 *  shape and the karts' wheel rays; mode 2 does the same and hides the kart models so that their
 *  shapes can be seen. A debug key steps through the modes (nextDebugMode). */
class IrrDebugDrawer : public btIDebugDraw
{
public:
    /** Mode 0. Lines go to `driver`, or, without one, to the graphics driver's video driver. */
    explicit IrrDebugDrawer(irr::video::IVideoDriver* driver = nullptr) : m_driver(driver) {}
    ~IrrDebugDrawer() override = default;

    /** One line in the colour (components 0 to 1) with full alpha. */
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    /** The library's mode is derived from the drawer's own mode, so setting it does nothing. */
    void setDebugMode(int) override {}
    /** The library's wireframe mode while drawing is on, else 0. */
    int getDebugMode() const override { return m_mode == 0 ? DBG_NoDebug : DBG_DrawWireframe; }

    /** Steps to the next mode (0, 1, 2, 0, ...) and shows or hides the models of the running
     *  world's karts that are still in the race. */
    void nextDebugMode();
    /** The drawer's own mode, 0 to 2. */
    int getMode() const { return m_mode; }

    /** The driver the lines go to. */
    irr::video::IVideoDriver* getVideoDriver() const;
    /** Sends the lines to another driver (null: the graphics driver's). */
    void setVideoDriver(irr::video::IVideoDriver* driver) { m_driver = driver; }

private:
    int m_mode = 0;
    irr::video::IVideoDriver* m_driver;
};
