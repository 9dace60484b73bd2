// Stars: the ring of stars that circles over a kart for a while after it was hit.
#pragma once

#include <irrlicht.h>

#include <vector>

/** Seven small star billboards under a kart's node that turn around a centre point, bob up and
 *  down, grow in over the first second and shrink away over the last one. */
class Stars
{
public:
    static constexpr int STAR_AMOUNT = 7;
    static constexpr float STAR_SIZE = 0.4f;
    static constexpr float RADIUS = 0.7f;
    /** The smallest billboard size: the engine turns a size of 0 into 1. */
    static constexpr float MIN_SIZE = 0.01f;

    /** `parent`: the kart's node; `center`: the circle's centre relative to it. */
    Stars(irr::scene::ISceneNode* parent, const irr::core::vector3df& center);
    ~Stars();
    Stars(const Stars&) = delete;
    Stars& operator=(const Stars&) = delete;

    /** Shows the stars for `time` seconds, growing in from nothing. */
    void showFor(float time);
    /** Ends the effect at the next update. */
    void reset();
    void update(float dt);

    bool isEnabled() const { return m_enabled; }
    float getRemainingTime() const { return m_remaining_time; }
    /** The radius used by the last update (0 before any). */
    float getRadius() const { return m_radius; }
    const std::vector<irr::scene::IBillboardSceneNode*>& getNodes() const { return m_nodes; }

private:
    std::vector<irr::scene::IBillboardSceneNode*> m_nodes;
    irr::scene::ISceneNode* m_parent_kart_node;
    irr::core::vector3df m_center;
    bool m_enabled = false;
    float m_fade_in_time = 0.0f;
    float m_remaining_time = 0.0f;
    float m_radius = 0.0f;
};
