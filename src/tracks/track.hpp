// Track: one track's description and race scene (not built yet: identifier, music, sun and fog).
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

class MusicInformation;
class Vec3;

/** One track. Not built yet: only its identifier, its music list and the fog and sun values
 *  that the materials' shaders read. */
class Track
{
public:
    /** A track whose track file is `filename`. Not built yet: the file is not read. */
    explicit Track(const std::string& filename);

    const std::string& getIdent() const { return m_ident; }
    /** The full path of the track file "track.xml". */
    const std::string& getFilename() const { return m_filename; }
    /** Appends a music description to the track's music list. */
    void addMusic(MusicInformation* mi) { m_music.push_back(mi); }

    bool isFogEnabled() const { return m_use_fog; }
    float getFogStart() const { return m_fog_start; }
    float getFogEnd() const { return m_fog_end; }
    irr::video::SColor getFogColor() const { return m_fog_color; }
    /** A grid of 256 by 256 ground heights over the bounding box. Not built yet: empty. */
    std::vector<std::vector<float>> buildHeightMap() const { return {}; }
    /** The bounding box of the loaded track. */
    void getAABB(const Vec3** min, const Vec3** max) const
    {
        *min = m_aabb_min;
        *max = m_aabb_max;
    }
    /** The rotation of the sun light node in degrees. */
    const irr::core::vector3df& getSunRotation() const { return m_sun_rotation; }

private:
    std::string m_ident;
    std::string m_filename;
    const Vec3* m_aabb_min = nullptr;
    const Vec3* m_aabb_max = nullptr;
    std::vector<MusicInformation*> m_music;
    bool m_use_fog = false;
    float m_fog_start = 0.0f;
    float m_fog_end = 1000.0f;
    irr::video::SColor m_fog_color{255, 77, 179, 230};
    irr::core::vector3df m_sun_rotation;
};
