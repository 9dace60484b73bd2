// A part of a kart model whose animation and texture scrolling follow the kart's speed.
#pragma once

#include "utils/vec3.hpp"

#include <string>

class XMLNode;
namespace irr
{
namespace scene
{
class IAnimatedMesh;
class IAnimatedMeshSceneNode;
} // namespace scene
} // namespace irr

/** One speed-weighted part of a kart model (an antenna, a flag, a scrolling exhaust). */
struct SpeedWeightedObject
{
    /** The factors of a speed-weighted part. A value at or below -99 is unset: a part takes
     *  the kart's defaults for it. */
    struct Properties
    {
        Properties();

        /** Reads "strength-factor", "speed-factor", "texture-speed-x" and "texture-speed-y",
         *  each only when present. */
        void loadFromXMLNode(const XMLNode* xml_node);

        /** Ends the program through Log::fatal naming the first unset factor. */
        void checkAllSet() const;

        float m_strength_factor;
        float m_speed_factor;
        float m_texture_speed_x;
        float m_texture_speed_y;
    };

    SpeedWeightedObject() = default;

    irr::scene::IAnimatedMesh* m_model = nullptr;
    irr::scene::IAnimatedMeshSceneNode* m_node = nullptr;
    Vec3 m_position;
    std::string m_name;
    float m_texture_offset[2] = {0.0f, 0.0f};
    Properties m_properties;
};
