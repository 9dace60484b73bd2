// Draws every element of the shipped skin in each state with the real OpenGL driver, laid out on
// one sheet at a wide and a small size, saves the picture and checks that each box has ink in its
// middle and keeps its corners inside its cell.
#include "guiengine/skin.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/skin_config.hpp"
#include "guiengine/skin_widget_container.hpp"
#include "io/file_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace irr;
using core::rect;

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
const video::SColor BACKGROUND(255, 96, 96, 110);

struct Cell
{
    std::string key;
    rect<s32> box;
    GUIEngine::SkinWidgetContainer cache;
};

bool ink(const std::vector<unsigned char>& rgb, int x, int y)
{
    const unsigned char* p = &rgb[(size_t(y) * WIDTH + x) * 3];
    return std::abs(p[0] - int(BACKGROUND.getRed())) + std::abs(p[1] - int(BACKGROUND.getGreen())) +
               std::abs(p[2] - int(BACKGROUND.getBlue())) >
           30;
}

double inkShare(const std::vector<unsigned char>& rgb, rect<s32> r)
{
    r.clipAgainst(rect<s32>(0, 0, WIDTH, HEIGHT));
    int inked = 0, all = 0;
    for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; y++)
        for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; x++, all++)
            inked += ink(rgb, x, y);
    return all ? double(inked) / all : 0.0;
}
} // namespace

TEST(SkinPictureTest, EveryElementDrawsCrispBoxesInItsCell)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const std::string out_dir = std::getenv("QUAVARO_SKIN_PICTURES")
                                    ? std::string(std::getenv("QUAVARO_SKIN_PICTURES"))
                                    : (std::filesystem::current_path() / "skin_pictures").string();
    TestEnv::WindowPicture picture(WIDTH, HEIGHT);
    ASSERT_TRUE(picture.ok());
    video::IVideoDriver* driver = picture.driver();
    GUIEngine::Private::g_driver = driver;
    SkinConfig::m_render_params.clear();
    GUIEngine::Skin* skin = new GUIEngine::Skin(irr_driver->getGUI()->getSkin());

    // Two sizes per element: wide and low (stretched borders and body), and small and square.
    std::vector<Cell> cells;
    int x = 10, y = 16;
    for (const auto& [key, params] : SkinConfig::m_render_params)
    {
        for (int size = 0; size < 2; size++)
        {
            const int w = size == 0 ? 110 : 40, h = size == 0 ? 50 : 40;
            if (x + w + 10 > WIDTH)
            {
                x = 10;
                y += 50 + 30;
            }
            cells.push_back({key, rect<s32>(x, y, x + w, y + h), {}});
            x += w + 24;
        }
    }
    ASSERT_LT(y + 50 + 10, HEIGHT) << "the sheet is too small for the skin";

    std::vector<unsigned char> rgb;
    for (int frame = 0; frame < 2; frame++) // the first frame uploads the textures
    {
        driver->beginScene(true, true, BACKGROUND);
        driver->enableMaterial2D(true);
        for (Cell& cell : cells)
            skin->drawBoxFromStretchableTexture(&cell.cache, cell.box,
                                                SkinConfig::m_render_params.at(cell.key));
        driver->enableMaterial2D(false);
        rgb = TestEnv::readBackBuffer(driver, WIDTH, HEIGHT);
        driver->endScene();
    }

    std::filesystem::create_directories(out_dir);
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(WIDTH, HEIGHT),
                                                       rgb.data(), false, false);
    ASSERT_NE(nullptr, image);
    const std::string file = out_dir + "/skin.png";
    EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
    image->drop();

    for (const Cell& cell : cells)
    {
        SCOPED_TRACE(cell.key);
        // Halos, focus frames and the star strip are partly see-through; every other element covers
        // its middle.
        const bool see_through = cell.key.find("Halo") != std::string::npos || cell.key == "rating::neutral";
        const rect<s32> middle(cell.box.getCenter() - core::position2di(6, 6),
                               cell.box.getCenter() + core::position2di(6, 6));
        if (!see_through)
            EXPECT_GT(inkShare(rgb, middle), 0.5);
        else
            EXPECT_GT(inkShare(rgb, cell.box), 0.1);
        // Nothing spills far outside the cell: the gaps between cells stay background.
        const rect<s32> gap(cell.box.LowerRightCorner.X + 8, cell.box.UpperLeftCorner.Y,
                            cell.box.LowerRightCorner.X + 16, cell.box.LowerRightCorner.Y);
        EXPECT_LT(inkShare(rgb, gap), 0.05);
    }

    skin->drop();
    GUIEngine::Private::g_driver = nullptr;
    SkinConfig::m_render_params.clear();
    SkinConfig::m_colors.clear();
    TestEnv::stopFileManager();
}
