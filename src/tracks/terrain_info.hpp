// TerrainInfo: what lies below (or above) a position on the loaded track.
#pragma once

#include "utils/vec3.hpp"

class Material;
class TriangleMesh;

/** The result of a ray straight down into the track's collision mesh: the hit point, the surface
 *  normal and the material of the hit triangle, with the material found by the update before.
 *  Every kart keeps one and updates it with its position each frame; projectiles derive from it. */
class TerrainInfo
{
public:
    /** No material yet; nothing is cast. */
    TerrainInfo();
    /** Casts one downward ray from the position into the running world's track. */
    explicit TerrainInfo(const Vec3& pos);
    virtual ~TerrainInfo() = default;

    /** Casts a ray from pos straight down into the running world's track collision mesh (see the
     *  overload). Without a running world, track or mesh, it is as if nothing was hit. */
    virtual void update(const Vec3& pos);
    /** Casts a ray from pos straight down into `mesh`: the previous material becomes the material
     *  before this update; on a hit the hit point, material and normal are those of the nearest
     *  hit, without one the material is none, the normal straight up and the hit point stays. */
    void update(const TriangleMesh& mesh, const Vec3& pos);

    /** Casts a ray 10,000 units straight up from `from` into the running world's graphical-effect
     *  mesh (the surfaces such as water that only give effects): `position` and `material` are
     *  those of that ray test (the material is none without a hit or without such a mesh). */
    static void getSurfaceInfo(const Vec3& from, Vec3* position, const Material** material);
    /** The same ray into the given mesh. */
    static void getSurfaceInfo(const TriangleMesh& mesh, const Vec3& from, Vec3* position,
                               const Material** material);

    /** The slope of the terrain along a heading (radians): negative where the ground rises along
     *  it, positive where it falls; 0 without material (nothing below). */
    float getTerrainPitch(float heading) const;

    const Material* getMaterial() const { return m_material; }
    const Material* getLastMaterial() const { return m_last_material; }
    /** The height of the ground below (the y of the last hit point). */
    float getHoT() const { return m_hit_point.getY(); }
    const Vec3& getHitPoint() const { return m_hit_point; }
    const Vec3& getNormal() const { return m_normal; }

private:
    Vec3 m_hit_point;
    Vec3 m_normal = Vec3(0, 1, 0);
    const Material* m_material = nullptr;
    const Material* m_last_material = nullptr;
};
