// SkinConfig: reading a skin file's elements and colours.
#include "guiengine/skin_config.hpp"

#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

// Turns the XML of a skin file into two static lookup tables, one of box records and one of
// colours, both keyed by "type::state". Loading walks the children of the root node once: element
// nodes are parsed into box records with their texture and drawn areas, colour nodes are stored
// directly. The tables belong to the class and not to an object, and loading adds to them without
// clearing, so entries from an earlier load stay until the same key is written again.
std::map<std::string, GUIEngine::BoxRenderParams> SkinConfig::m_render_params;
std::map<std::string, irr::video::SColor> SkinConfig::m_colors;

namespace
{
// Limits a border share to 0..1, so 1.7 becomes 1 and -0.2 becomes 0. The NaN test has to come
// first, because std::clamp compares with < and would hand a NaN straight back.
float outPortion(float value, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, 0.0f, 1.0f);
}
} // namespace

// Builds one box record and stores it under its key. A node without type or image is logged and
// dropped before anything is stored; the other attributes are optional and start from the values
// set here.
void SkinConfig::parseElement(const XMLNode* node)
{
    std::string type;
    if (!node->get("type", &type))
    {
        Log::error("skin", "All elements must have a type\n");
        return;
    }
    // An element that names no state is filed as neutral, so type "button" alone gives the key
    // "button::neutral".
    std::string state = "neutral";
    node->get("state", &state);
    std::string image;
    if (!node->get("image", &image))
    {
        Log::error("skin", "All elements must have an image\n");
        return;
    }

    int left_border = 0, right_border = 0, top_border = 0, bottom_border = 0;
    node->get("left_border", &left_border);
    node->get("right_border", &right_border);
    node->get("top_border", &top_border);
    node->get("bottom_border", &bottom_border);
    float hborder_out_portion = 0.5f, vborder_out_portion = 1.0f;
    node->get("hborder_out_portion", &hborder_out_portion);
    node->get("vborder_out_portion", &vborder_out_portion);
    bool preserve_h_aspect_ratios = false;
    node->get("preserve_h_aspect_ratios", &preserve_h_aspect_ratios);
    std::string areas;
    node->get("areas", &areas);

    GUIEngine::BoxRenderParams params;
    params.m_left_border = left_border;
    params.m_right_border = right_border;
    params.m_top_border = top_border;
    params.m_bottom_border = bottom_border;
    // Shares of a border: anything outside 0..1 is the nearest end, and a value that is no
    // number keeps the default.
    params.m_hborder_out_portion = outPortion(hborder_out_portion, params.m_hborder_out_portion);
    params.m_vborder_out_portion = outPortion(vborder_out_portion, params.m_vborder_out_portion);
    params.m_preserve_h_aspect_ratios = preserve_h_aspect_ratios;

    // Without a driver or file manager the texture stays null, yet the record is still stored with
    // its borders and areas.
    irr::video::ITexture* texture = nullptr;
    if (irr_driver && file_manager)
        texture = irr_driver->getTexture(file_manager->getGUIDir() + "skins/" + image, false, false, true);
    params.setTexture(texture);

    // A missing or empty list means all five areas. A text such as "body left" sets just those two
    // bits, and one that holds none of the lower-case words leaves the mask at 0.
    if (areas.empty())
    {
        params.m_areas = GUIEngine::BoxRenderParams::BODY | GUIEngine::BoxRenderParams::LEFT |
                         GUIEngine::BoxRenderParams::RIGHT | GUIEngine::BoxRenderParams::TOP |
                         GUIEngine::BoxRenderParams::BOTTOM;
    }
    else
    {
        // Words are found anywhere in the text, whatever separates them.
        params.m_areas = 0;
        if (areas.find("body") != std::string::npos)
            params.m_areas |= GUIEngine::BoxRenderParams::BODY;
        if (areas.find("top") != std::string::npos)
            params.m_areas |= GUIEngine::BoxRenderParams::TOP;
        if (areas.find("bottom") != std::string::npos)
            params.m_areas |= GUIEngine::BoxRenderParams::BOTTOM;
        if (areas.find("left") != std::string::npos)
            params.m_areas |= GUIEngine::BoxRenderParams::LEFT;
        if (areas.find("right") != std::string::npos)
            params.m_areas |= GUIEngine::BoxRenderParams::RIGHT;
    }
    // A later element with the same type and state replaces the earlier one, so order in the file
    // matters.
    m_render_params[type + "::" + state] = params;
}

// Throws std::runtime_error before either table is touched when no usable root is found. After
// that, a bad entry is logged and skipped while the rest still load.
void SkinConfig::loadFromFile(const std::string& file)
{
    // Owns the whole tree until the function returns; the child nodes are only borrowed, and the
    // tables keep no pointer to them.
    std::unique_ptr<XMLNode> root(file_manager ? file_manager->createXMLTree(file) : nullptr);
    // The reader keeps what it can of broken markup; a file without any element is no skin file.
    if (!root || root->getName().empty())
    {
        Log::error("skin", "Could not read XML file '%s'.", file.c_str());
        throw std::runtime_error("Invalid skin file");
    }

    const unsigned int count = root->getNumNodes();
    for (unsigned int i = 0; i < count; i++)
    {
        const XMLNode* node = root->getNode(i);
        if (node->getName() == "element")
        {
            parseElement(node);
        }
        else if (node->getName() == "color")
        {
            std::string type;
            if (!node->get("type", &type))
            {
                Log::error("skin", "All elements must have a type\n");
                continue;
            }
            std::string state = "neutral";
            node->get("state", &state);
            // Colour parts left out give opaque black. SColor takes alpha first, hence the a, r,
            // g, b order below.
            int r = 0, g = 0, b = 0, a = 255;
            node->get("r", &r);
            node->get("g", &g);
            node->get("b", &b);
            node->get("a", &a);
            // Each component keeps its low eight bits: 256 is 0 and -1 is 255.
            m_colors[type + "::" + state] = irr::video::SColor(unsigned(a) & 0xFF, unsigned(r) & 0xFF,
                                                               unsigned(g) & 0xFF, unsigned(b) & 0xFF);
        }
        else
        {
            Log::error("skin", "Unknown node in XML file '%s'.", node->getName().c_str());
        }
    }
}
