// TextureFiltering: the texture filtering the materials get on the current video driver.
#include "graphics/texture_filtering.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"

#include <algorithm>
#include <cctype>

bool TextureFiltering::isSoftwareRenderer(const std::string& gl_renderer)
{
    // The lower-case copy makes the search independent of case; the lambda takes unsigned char
    // because tolower is undefined for negative values.
    std::string name = gl_renderer;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Mesa's CPU rasterizers and the generic names under which software OpenGL reports itself.
    static const char* const software[] = {"llvmpipe",    "softpipe",   "swrast", "software rasterizer",
                                           "gdi generic", "swiftshader"};
    // A part of the string is enough, as renderer strings often carry more details after the name.
    // An empty string matches nothing.
    for (const char* s : software)
    {
        if (name.find(s) != std::string::npos)
            return true;
    }
    return false;
}

int TextureFiltering::anisotropy(int wanted)
{
    if (irr_driver && irr_driver->isSoftwareRenderer())
        return 0;
    return std::max(0, wanted);
}

void TextureFiltering::applyPlayerFiltering(irr::video::SMaterial* m)
{
    // On a software rasterizer this is 0 whatever the setting, which leads to the trilinear
    // branch.
    const int level = anisotropy(UserConfigParams::m_anisotropic);
    if (level > 0)
    {
        // The layer field is 8 bits wide, so the level is capped: 300 would otherwise wrap to 44.
        for (irr::u32 i = 0; i < irr::video::MATERIAL_MAX_TEXTURES; i++)
            m->TextureLayer[i].AnisotropicFilter = irr::u8(std::min(level, 255));
    }
    else if (UserConfigParams::m_trilinear)
    {
        for (irr::u32 i = 0; i < irr::video::MATERIAL_MAX_TEXTURES; i++)
            m->TextureLayer[i].TrilinearFilter = true;
    }
}
