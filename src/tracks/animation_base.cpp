// AnimationBase: reading the curves of an animated object and running them.
#include "tracks/animation_base.hpp"

#include "io/xml_node.hpp"
#include "tracks/ipo.hpp"
#include "utils/vec3.hpp"

// Loads animation curves from XML or takes over a single ready curve, then drives them all from
// one clock, which update advances while playing and reset rewinds together with the curves.
AnimationBase::AnimationBase(const XMLNode& node)
{
    float fps = 25.0f;
    node.get("fps", &fps);
    for (unsigned int i = 0; i < node.getNumNodes(); i++)
        m_all_ipos.push_back(new Ipo(*node.getNode(i), fps, false));
    m_playing = m_all_ipos.size() > 0;
    reset();
}

AnimationBase::AnimationBase(Ipo* ipo)
{
    m_all_ipos.push_back(ipo);
    reset();
}

AnimationBase::~AnimationBase() = default;

void AnimationBase::reset()
{
    m_current_time = 0.0f;
    for (Ipo* ipo : m_all_ipos)
        ipo->reset();
}

void AnimationBase::update(float dt, Vec3* xyz, Vec3* hpr, Vec3* scale)
{
    if (!m_playing)
        return;
    m_current_time += dt;
    // Curves receive the accumulated time, not the step: two updates of 0.1 evaluate them at 0.1,
    // then 0.2.
    for (Ipo* ipo : m_all_ipos)
        ipo->update(m_current_time, xyz, hpr, scale);
}
