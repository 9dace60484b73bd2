// Shadow: the simple shadow of a kart, a transparent textured square just above the ground.
#pragma once

#include <irrlicht.h>

/** A textured, transparent square under a kart, a child of the kart's node so that it follows
 *  the kart. */
class Shadow
{
public:
    /** `scale`: half the side of the square; the offsets move it along the kart's x and z. */
    Shadow(irr::video::ITexture* texture, irr::scene::ISceneNode* node, float scale = 1.0f,
           float x_offset = 0.0f, float y_offset = 0.0f);
    ~Shadow();
    Shadow(const Shadow&) = delete;
    Shadow& operator=(const Shadow&) = delete;

    void enableShadow();
    void disableShadow();

    irr::scene::ISceneNode* getNode() const { return m_node; }
    irr::scene::IMesh* getMesh() const { return m_mesh; }

private:
    irr::scene::ISceneNode* m_node = nullptr;
    irr::scene::IMesh* m_mesh = nullptr;
    irr::scene::ISceneNode* m_parent_kart_node = nullptr;
};
