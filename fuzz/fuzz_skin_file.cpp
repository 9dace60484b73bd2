// Fuzz target: arbitrary bytes read as a skin file, then every element it gave drawn as a box.
#include "fuzz/fuzz_game_folder.hpp"
#include "fuzz/fuzz_target.hpp"

#include "guiengine/engine.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/skin_widget_container.hpp"

#include <irrlicht.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

QUAVARO_FUZZ_TARGET(skin_file)
{
    if (size > (1u << 16))
        return 0; // a whole skin fits in far less
    // Images are looked up in the shipped skins folder and stay in the driver's texture cache.
    static const std::string folder = FuzzGameFolder::folder("fuzz_skin_file", "skins");
    const std::string path = folder + "skin.qvrskin";
    FuzzGameFolder::writeBytes(path, data, size);

    // The skin tables are shared by the whole program: each input starts from empty ones and the
    // tables (and the drawing driver) are put back afterwards.
    auto saved_params = std::move(SkinConfig::m_render_params);
    auto saved_colors = std::move(SkinConfig::m_colors);
    SkinConfig::m_render_params.clear();
    SkinConfig::m_colors.clear();
    irr::video::IVideoDriver* saved_driver = GUIEngine::Private::g_driver;
    GUIEngine::Private::g_driver = irr_driver->getVideoDriver();
    {
        FuzzTargets::QuietLog quiet(Log::LL_FATAL);
        try
        {
            SkinConfig::loadFromFile(path);
        }
        catch (const std::exception&)
        {
            // An unreadable file is refused; whatever was read before stays drawable.
        }
        const irr::core::rect<irr::s32> sizes[] = {{10, 10, 200, 50}, {0, 0, 1280, 1024}, {5, 5, 6, 6}};
        for (auto& [name, params] : SkinConfig::m_render_params)
        {
            for (const auto& dest : sizes)
            {
                for (bool flip : {false, true})
                {
                    GUIEngine::SkinWidgetContainer owner;
                    params.m_vertical_flip = flip;
                    GUIEngine::Skin::drawBoxFromStretchableTexture(&owner, dest, params, flip);
                }
            }
        }
    }
    GUIEngine::Private::g_driver = saved_driver;
    SkinConfig::m_render_params = std::move(saved_params);
    SkinConfig::m_colors = std::move(saved_colors);
    std::remove(path.c_str());
    return 0;
}
