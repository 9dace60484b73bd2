// TerrainInfo: rays straight down into the track's collision mesh and up into its effect surfaces.
#include "tracks/terrain_info.hpp"

#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <cmath>

namespace
{
/** The y that a downward ray ends at: far below any track. */
constexpr float RAY_BOTTOM = -100000.0f;
/** How far the upward ray into the effect surfaces reaches. */
constexpr float SURFACE_RAY_LENGTH = 10000.0f;

/** The running world's track, or none. */
const Track* runningTrack()
{
    return World::m_world ? World::m_world->getTrack() : nullptr;
}
} // namespace

TerrainInfo::TerrainInfo() = default;

TerrainInfo::TerrainInfo(const Vec3& pos)
{
    // The constructor casts through this class's own update, not a derived one.
    TerrainInfo::update(pos);
}

void TerrainInfo::update(const Vec3& pos)
{
    const Track* track = runningTrack();
    const TriangleMesh* mesh = track ? track->getTriangleMesh() : nullptr;
    if (mesh)
    {
        update(*mesh, pos);
        return;
    }
    m_last_material = m_material;
    m_material = nullptr;
    m_normal = Vec3(0, 1, 0);
}

void TerrainInfo::update(const TriangleMesh& mesh, const Vec3& pos)
{
    m_last_material = m_material;
    btVector3 to(pos);
    to.setY(RAY_BOTTOM);
    btVector3 hit = m_hit_point;
    btVector3 normal;
    if (mesh.castRay(pos, to, &hit, &m_material, &normal))
    {
        m_hit_point = Vec3(hit);
        m_normal = Vec3(normal);
    }
    else
    {
        m_material = nullptr;
        m_normal = Vec3(0, 1, 0);
    }
}

void TerrainInfo::getSurfaceInfo(const Vec3& from, Vec3* position, const Material** material)
{
    const Track* track = runningTrack();
    const TriangleMesh* mesh = track ? track->getGFXEffectMesh() : nullptr;
    if (mesh)
    {
        getSurfaceInfo(*mesh, from, position, material);
        return;
    }
    *material = nullptr;
}

void TerrainInfo::getSurfaceInfo(const TriangleMesh& mesh, const Vec3& from, Vec3* position,
                                 const Material** material)
{
    btVector3 to(from);
    to.setY(to.getY() + SURFACE_RAY_LENGTH);
    btVector3 hit = *position;
    mesh.castRay(from, to, &hit, material);
    *position = Vec3(hit);
}

float TerrainInfo::getTerrainPitch(float heading) const
{
    if (!m_material)
        return 0.0f;
    const float dot = std::sin(heading) * m_normal.getX() + std::cos(heading) * m_normal.getZ();
    // A normal that is not quite unit length must not take acos out of its domain.
    const float clamped = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
    return float(M_PI / 2.0) - std::acos(clamped);
}
