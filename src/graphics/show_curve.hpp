// ShowCurve: a flat-coloured tube of quads along a list of points, or a circle, in the scene.
#pragma once

#include "utils/vec3.hpp"

#include <irrlicht.h>

/** A display aid: a tube of width × height cross-sections joined by quads, drawn in one colour. */
class ShowCurve
{
public:
    ShowCurve(float width, float height, const irr::video::SColor& color = irr::video::SColor(77, 0, 179, 0));
    ~ShowCurve();
    ShowCurve(const ShowCurve&) = delete;
    ShowCurve& operator=(const ShowCurve&) = delete;

    /** Appends a cross-section at `pnt` and joins it to the previous one. */
    void addPoint(const Vec3& pnt);
    /** Removes every point. */
    void clear();
    /** Replaces the curve by a ring of 40 points around `center`, 0.2 above it. */
    void makeCircle(const Vec3& center, float radius);
    void setVisible(bool visible);
    bool isVisible() const;
    void setPosition(const Vec3& xyz);
    /** `heading` in radians. */
    void setHeading(float heading);

    irr::scene::IMeshSceneNode* getSceneNode() const { return m_scene_node; }
    irr::scene::IMeshBuffer* getBuffer() const { return m_buffer; }

private:
    void addEmptyMesh();

    irr::scene::IMeshSceneNode* m_scene_node = nullptr;
    irr::scene::IMesh* m_mesh = nullptr;
    irr::scene::IMeshBuffer* m_buffer = nullptr;
    float m_width;
    float m_height;
    irr::video::SColor m_color;
};
