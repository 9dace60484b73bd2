// SkidMarks: the dark, fading tyre strips a skidding kart leaves behind its rear wheels.
#pragma once

#include "utils/vec3.hpp"

#include <irrlicht.h>

#include <vector>

class AbstractKart;

/** Each skid with the rear wheels on the ground starts a pair of strips (one per rear wheel)
 *  that grows by one cross-section per frame until the skid ends. Strips fade out; once the
 *  game constants' maximum number of pairs exists the oldest pair is recycled. */
class SkidMarks
{
public:
    /** One strip: a mesh buffer of cross-sections (vertices 2k and 2k+1) joined by quads. */
    class SkidMarkQuads : public irr::scene::SMeshBuffer
    {
    public:
        SkidMarkQuads(const Vec3& left, const Vec3& right, const irr::video::SMaterial& material,
                      float z_offset, const irr::video::SColor* custom_color = nullptr);
        /** Appends a cross-section; `distance` along the strip sets the texture coordinates. */
        void add(const Vec3& left, const Vec3& right, float distance);
        /** Lowers the strip's alpha in steps once enough fade has accumulated. */
        void fade(float f);
        const Vec3& getCenterStart() const { return m_center_start; }

    private:
        float m_z_offset;
        float m_fade = 0.0f;
        irr::video::SColor m_start_color;
        Vec3 m_center_start;
    };

    static const int m_start_alpha = 128;
    static const int m_start_grey = 32;
    static const float m_avoid_z_fighting;

    SkidMarks(const AbstractKart& kart, float width = 0.32f);
    ~SkidMarks();
    SkidMarks(const SkidMarks&) = delete;
    SkidMarks& operator=(const SkidMarks&) = delete;

    /** Per frame: fades every strip, then starts, extends or ends the current pair. */
    void update(float dt, bool force_skid_marks = false, const irr::video::SColor* custom_color = nullptr);
    /** Removes every strip. */
    void reset();
    void adjustFog(bool enabled);

    bool isMarking() const { return m_skid_marking; }
    int getCurrent() const { return m_current; }
    size_t getNumberOfPairs() const { return m_left.size(); }
    SkidMarkQuads* getLeft(size_t i) const { return m_left[i]; }
    SkidMarkQuads* getRight(size_t i) const { return m_right[i]; }
    irr::scene::ISceneNode* getNode(size_t i) const { return m_nodes[i]; }
    const irr::video::SMaterial& getMaterial() const { return *m_material; }

private:
    void stopMarking();

    const AbstractKart& m_kart;
    bool m_skid_marking = false;
    float m_width;
    int m_current = -1;
    irr::video::SMaterial* m_material;
    std::vector<SkidMarkQuads*> m_left;
    std::vector<SkidMarkQuads*> m_right;
    std::vector<irr::scene::ISceneNode*> m_nodes;
};
