// A part of a kart model whose animation and texture scrolling follow the kart's speed.
#include "karts/speed_weighted_object.hpp"

#include "io/xml_node.hpp"
#include "utils/log.hpp"

// Keeps the factors of a speed-weighted model part, using -99 as the mark for unset: construction
// sets it, loading replaces it where the XML has an attribute, and checkAllSet() stops the program
// if one is left.
SpeedWeightedObject::Properties::Properties()
{
    m_strength_factor = -99.0f;
    m_speed_factor = -99.0f;
    m_texture_speed_x = -99.0f;
    m_texture_speed_y = -99.0f;
}

void SpeedWeightedObject::Properties::loadFromXMLNode(const XMLNode* xml_node)
{
    xml_node->get("strength-factor", &m_strength_factor);
    xml_node->get("speed-factor", &m_speed_factor);
    xml_node->get("texture-speed-x", &m_texture_speed_x);
    xml_node->get("texture-speed-y", &m_texture_speed_y);
}

void SpeedWeightedObject::Properties::checkAllSet() const
{
    const struct
    {
        float value;
        const char* label;
    } factors[] = {
        {m_strength_factor, "speed-weighted strength-factor"},
        {m_speed_factor, "speed-weighted speed-factor"},
        {m_texture_speed_x, "speed-weighted texture speed X"},
        {m_texture_speed_y, "speed-weighted texture speed Y"},
    };
    for (const auto& f : factors)
    {
        // Exactly -99 counts as unset while -98.5 passes; written as a negated comparison, the
        // test rejects NaN too.
        if (!(f.value > -99.0f))
            Log::fatal("SpeedWeightedObject", "Missing default value for '%s'.", f.label);
    }
}
