// Track: one track's description and race scene (not built yet: identifier, music, sun and fog).
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

class MusicInformation;

/** One track. Not built yet: only its identifier, its music list and the fog and sun values
 *  that the materials' shaders read. */
class Track
{
public:
    const std::string& getIdent() const { return m_ident; }
    /** Appends a music description to the track's music list. */
    void addMusic(MusicInformation* mi) { m_music.push_back(mi); }

    bool isFogEnabled() const { return m_use_fog; }
    float getFogStart() const { return m_fog_start; }
    float getFogEnd() const { return m_fog_end; }
    irr::video::SColor getFogColor() const { return m_fog_color; }
    /** The rotation of the sun light node in degrees. */
    const irr::core::vector3df& getSunRotation() const { return m_sun_rotation; }

private:
    std::string m_ident;
    std::vector<MusicInformation*> m_music;
    bool m_use_fog = false;
    float m_fog_start = 0.0f;
    float m_fog_end = 1000.0f;
    irr::video::SColor m_fog_color{255, 77, 179, 230};
    irr::core::vector3df m_sun_rotation;
};
