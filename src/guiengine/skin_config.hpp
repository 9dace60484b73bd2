// SkinConfig: the tables of a skin file (element images and named colours) and their reader.
#pragma once

#include "guiengine/box_render_params.hpp"

#include <irrlicht.h>

#include <map>
#include <string>

class XMLNode;

/**
 * Reads ".qvrskin" files into two tables keyed by "type::state" texts: the stretchable box of
 * each widget part and state, and the named colours. Loading adds and overwrites keys and never
 * empties the tables; a key the drawing code asks for that is absent is inserted with a default.
 */
class SkinConfig
{
public:
    static std::map<std::string, GUIEngine::BoxRenderParams> m_render_params;
    static std::map<std::string, irr::video::SColor> m_colors;

    /** Reads the skin file at `file` (a full path). Throws std::runtime_error("Invalid skin file")
     *  when it cannot be read as XML; entries with errors are reported and skipped. */
    static void loadFromFile(const std::string& file);
    /** Reads one "element" node into `m_render_params`. */
    static void parseElement(const XMLNode* node);
};
