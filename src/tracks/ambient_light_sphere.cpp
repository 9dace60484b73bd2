// AmbientLightSphere: which karts count, and the blend of the camera's ambient light.
#include "tracks/ambient_light_sphere.hpp"

#include "graphics/camera.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "tracks/track.hpp"

#include <algorithm>
#include <cmath>

AmbientLightSphere::AmbientLightSphere(const XMLNode& node, unsigned int index)
    : CheckSphere(node, index), m_ambient_color(255, 0, 255, 0), m_track_color(255, 120, 120, 120)
{
    float inner = 1.0f;
    node.get("inner-radius", &inner);
    m_inner_radius2 = inner * inner;
    node.get("color", &m_ambient_color);
}

void AmbientLightSphere::reset(const Track& track)
{
    CheckSphere::reset(track);
    m_track_color = track.getDefaultAmbientColor();
}

void AmbientLightSphere::update(float dt)
{
    CheckStructure::update(dt);
    // The light follows each camera's kart every frame from where it is now: the enter and leave
    // tests above only run while the sphere is active for the kart, and a trigger deactivates it.
    for (Camera* camera : Camera::m_all_cameras)
    {
        const AbstractKart* kart = camera->getKart();
        if (!kart)
            continue;
        const float d = (kart->getXYZ() - getCenter()).length2();
        if (!(d < getRadius2()))
            continue;
        if (d < m_inner_radius2)
        {
            camera->setAmbientLight(m_ambient_color);
            continue;
        }
        const float r = getRadius2(), i = m_inner_radius2;
        // An inner radius not below the radius leaves no band to blend over.
        float f = r - i > 0.0f ? (r - d) / (r - i) : 0.0f;
        f = std::min(1.0f, std::max(0.0f, f));
        auto mix = [f](unsigned int t, unsigned int s)
        { return (unsigned int)std::floor(t * (1.0f - f) + s * f + 0.5f); };
        const irr::video::SColor& t = m_track_color;
        const irr::video::SColor& s = m_ambient_color;
        camera->setAmbientLight(
            irr::video::SColor(mix(t.getAlpha(), s.getAlpha()), mix(t.getRed(), s.getRed()),
                               mix(t.getGreen(), s.getGreen()), mix(t.getBlue(), s.getBlue())));
    }
}

bool AmbientLightSphere::isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index)
{
    for (const Camera* camera : Camera::m_all_cameras)
    {
        const AbstractKart* kart = camera->getKart();
        if (kart && kart->getWorldKartId() == kart_index)
            return CheckSphere::isTriggered(old_pos, new_pos, kart_index);
    }
    return false;
}
