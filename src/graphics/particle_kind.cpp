// ParticleKind: reading a particle file and finding the material of its particle image.
#include "graphics/particle_kind.hpp"

#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>

// Fields start with the defaults in the class, so an absent optional element leaves its values as
// they are. Errors are thrown from the constructor, so no caller ever holds a half-read kind.
ParticleKind::ParticleKind(const std::string& file, bool shared_materials) : m_name(file)
{
    // Owns the whole tree, which is freed on the throwing paths too. The child node pointers below
    // are used only while it lives.
    std::unique_ptr<XMLNode> xml(file_manager->createXMLTree(file));
    if (!xml)
        throw std::runtime_error("[ParticleKind] Cannot find file " + file);
    if (xml->getName() != "particles")
        throw std::runtime_error("[ParticleKind] No <particles> main node in " + file);

    std::string emitter_shape = "point";
    xml->get("emitter", &emitter_shape);
    if (emitter_shape == "point")
    {
        m_shape = EMIT_POINT;
    }
    else if (emitter_shape == "box")
    {
        m_shape = EMIT_BOX;
        xml->get("box_x", &m_box_x);
        xml->get("box_y", &m_box_y);
        xml->get("box_z", &m_box_z);
    }
    else if (emitter_shape == "sphere")
    {
        m_shape = EMIT_SPHERE;
        xml->get("radius", &m_sphere_radius);
    }
    else
    {
        std::fprintf(stderr, "[ParticleKind] <particles> main node has unknown value for attribute 'emitter'\n");
        // An unknown shape is only warned about and becomes a point emitter, unlike the missing
        // elements below, which throw.
        m_shape = EMIT_POINT;
    }

    // A file without direction or spread describes no effect: it is refused rather than shown
    // with made-up values.
    const XMLNode* spreading = xml->getNode("spreading");
    if (!spreading)
        throw std::runtime_error("[ParticleKind] No <spreading> node in " + file);
    spreading->get("angle", &m_angle_spread);

    const XMLNode* velocity = xml->getNode("velocity");
    if (!velocity)
        throw std::runtime_error("[ParticleKind] No <velocity> node in " + file);
    velocity->get("x", &m_velocity_x);
    velocity->get("y", &m_velocity_y);
    velocity->get("z", &m_velocity_z);

    if (const XMLNode* material = xml->getNode("material"))
    {
        material->get("file", &m_material_file);
        // Only a <material> element without a file name is refused. The element itself may be
        // absent, since a <materials> block can name the image instead.
        if (m_material_file.empty())
            throw std::runtime_error("[ParticleKind] <material> tag has invalid 'file' attribute");
    }

    if (const XMLNode* rate = xml->getNode("rate"))
    {
        rate->get("min", &m_min_rate);
        rate->get("max", &m_max_rate);
        rate->get("decay_rate", &m_emission_decay_rate);
    }
    if (const XMLNode* lifetime = xml->getNode("lifetime"))
    {
        lifetime->get("min", &m_lifetime_min);
        lifetime->get("max", &m_lifetime_max);
    }
    if (const XMLNode* size = xml->getNode("size"))
    {
        size->get("min", &m_min_size);
        size->get("max", &m_max_size);
        // Both reads are done before the results are combined. Joined directly with ||, a found x
        // factor would skip reading the y factor.
        const bool x = size->get("x-increase-factor", &m_scale_affector_factor_x) != 0;
        const bool y = size->get("y-increase-factor", &m_scale_affector_factor_y) != 0;
        m_has_scale_affector = x || y;
    }
    if (const XMLNode* color = xml->getNode("color"))
    {
        color->get("min", &m_min_start_color);
        color->get("max", &m_max_start_color);
    }
    if (const XMLNode* fadeout = xml->getNode("fadeout"))
        fadeout->get("time", &m_fadeout_time);
    if (const XMLNode* gravity = xml->getNode("gravity"))
    {
        gravity->get("strength", &m_gravity_strength);
        gravity->get("only-force-time", &m_force_lost_to_gravity_time);
    }
    if (const XMLNode* fade_away = xml->getNode("fade-away"))
    {
        fade_away->get("start", &m_fade_away_start);
        fade_away->get("end", &m_fade_away_end);
    }

    // Read after <material> on purpose of order: an image found here replaces the file name set
    // there.
    if (const XMLNode* materials = xml->getNode("materials"))
    {
        // The block's last entry names the particle image.
        const Material* last = nullptr;
        if (shared_materials)
        {
            last = material_manager->addSharedMaterialBlock(materials, file);
        }
        else
        {
            // The count before and after shows whether the block added anything. Going from 40 to
            // 43 materials, the last entry is index 42. With no growth, that index would belong to
            // an unrelated material, so last stays null and the earlier file name stands.
            const unsigned int before = material_manager->getNumMaterials();
            material_manager->pushTempMaterial(materials, file);
            if (material_manager->getNumMaterials() > before)
                last = material_manager->getMaterialAt(material_manager->getNumMaterials() - 1);
        }
        if (last)
            m_material_file = last->getTexFname();
    }
}

// Looks the material up by name on every call instead of keeping a pointer, so the result follows
// what the material manager holds at that moment.
Material* ParticleKind::getMaterial() const
{
    if (!material_manager->hasMaterial(m_material_file))
    {
        std::fprintf(stderr,
                     "[ParticleKind] WARNING: particle image '%s' does not appear in the list of currently "
                     "known materials\n",
                     m_material_file.c_str());
        // Callers must handle null; ParticleEmitter::setParticleType then shows a substitute
        // texture.
        return nullptr;
    }
    Material* material = material_manager->getMaterial(m_material_file, false, false, true, true);
    // A known material without a texture throws, while an unknown material above only warns.
    // Callers therefore get either null or a material whose texture is loaded.
    if (!material->getTexture())
        throw std::runtime_error("[ParticleKind] Cannot locate file " + m_material_file);
    return material;
}
