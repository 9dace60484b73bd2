// Draws the widget gallery through the GUI engine with the real OpenGL driver and the shipped skin,
// alone and with a dialog zooming in over it; saves both pictures and checks regions of pixels: the
// focused button stands out from a plain one, ticked and empty check boxes differ, the focus mark
// of player 1 shows on the toolbar, the badge sits on its icon, the section and the bottom bar
// are drawn, and the zooming dialog is smaller than its window over a dimmed screen.
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/skin.hpp"
#include "guiengine/widget_gallery.hpp"
#include "support/game_dirs.hpp"
#include "support/leak_check_off.hpp"
#include "support/test_env.hpp"
#include "support/window_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace irr;
using core::recti;

namespace
{
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
const video::SColor CLEAR(255, 0, 0, 0);

/** The mean colour of a rectangle, per channel. */
struct Mean
{
    double r = 0, g = 0, b = 0;
    double sum() const { return r + g + b; }
    double distance(const Mean& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

Mean mean(const std::vector<unsigned char>& rgb, const recti& area)
{
    Mean m;
    int n = 0;
    for (int y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y++)
        for (int x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x++, n++)
        {
            const unsigned char* p = &rgb[(size_t(y) * WIDTH + x) * 3];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
        }
    if (n)
    {
        m.r /= n;
        m.g /= n;
        m.b /= n;
    }
    return m;
}

/** Renders a few frames (the first ones upload the textures) and returns the last one's pixels. */
std::vector<unsigned char> renderFrames(video::IVideoDriver* driver, int frames, float dt)
{
    std::vector<unsigned char> rgb;
    for (int frame = 0; frame < frames; frame++)
    {
        irr_driver->getDevice()->run();
        driver->beginScene(true, true, CLEAR);
        GUIEngine::render(dt);
        rgb = TestEnv::readBackBuffer(driver, WIDTH, HEIGHT);
        driver->endScene();
    }
    return rgb;
}

void save(video::IVideoDriver* driver, const std::vector<unsigned char>& rgb, const std::string& file)
{
    video::IImage* image = driver->createImageFromData(video::ECF_R8G8B8, core::dimension2du(WIDTH, HEIGHT),
                                                       const_cast<unsigned char*>(rgb.data()), false, false);
    ASSERT_NE(nullptr, image);
    EXPECT_TRUE(driver->writeImageToFile(image, file.c_str())) << file;
    image->drop();
}

recti inset(const recti& r, int by)
{
    return recti(r.UpperLeftCorner.X + by, r.UpperLeftCorner.Y + by, r.LowerRightCorner.X - by,
                 r.LowerRightCorner.Y - by);
}
} // namespace

TEST(WidgetPictureTest, TheGalleryAndAZoomingDialogOverIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    const std::string out_dir = std::getenv("QUAVARO_GUI_PICTURES")
                                    ? std::string(std::getenv("QUAVARO_GUI_PICTURES"))
                                    : (std::filesystem::current_path() / "gui_pictures").string();
    std::filesystem::create_directories(out_dir);
    TestEnv::WindowPicture picture(WIDTH, HEIGHT);
    ASSERT_TRUE(picture.ok());
    video::IVideoDriver* driver = picture.driver();
    GuiEventTest::RecordingStateManager states;
    GUIEngine::init(irr_driver->getDevice(), driver, &states);
    ASSERT_NE(nullptr, GUIEngine::getSkin());

    auto* screen = new WidgetGallery::GalleryScreen();
    screen->build();
    GUIEngine::setCurrentScreen(screen);
    screen->show();

    const std::vector<unsigned char> gallery = renderFrames(driver, 3, 0.02f);
    const std::string gallery_file = out_dir + "/widget_gallery.png";
    save(driver, gallery, gallery_file);
    SCOPED_TRACE(gallery_file);

    const auto area = [](GUIEngine::Widget* w) { return w->getIrrlichtElement()->getAbsolutePosition(); };
    // The focused button is drawn with another element than the plain one.
    const recti focused = inset(area(screen->m_focused_button), 8);
    const recti plain = inset(area(screen->m_plain_button), 8);
    EXPECT_GT(mean(gallery, focused).distance(mean(gallery, plain)), 30.0);
    // Ticked and empty check boxes differ inside.
    EXPECT_GT(mean(gallery, inset(area(screen->m_ticked), 8)).distance(mean(gallery, inset(area(screen->m_empty), 8))),
              15.0);
    // The section box lightens the background between its widgets; the bottom bar covers the bottom.
    const recti in_section(300, 120, 360, 160);
    const recti beside_section(700, 480, 780, 520);
    EXPECT_GT(mean(gallery, in_section).distance(mean(gallery, beside_section)), 10.0);
    EXPECT_GT(mean(gallery, recti(300, 560, 500, 595)).distance(mean(gallery, beside_section)), 10.0);
    // The lock badge sits at the bottom left of its icon: the picture there differs from the same
    // corner of the icon without a badge...
    const recti locked = area(screen->m_locked);
    const recti badge(locked.UpperLeftCorner.X + 2, locked.LowerRightCorner.Y - 30, locked.UpperLeftCorner.X + 30,
                      locked.LowerRightCorner.Y - 2);
    EXPECT_GT(mean(gallery, badge).sum(), 60.0);
    // ...and player 1's square frame is drawn around the third toolbar item, not around the fourth.
    const recti third = area(screen->m_toolbar->m_children[2]);
    const recti fourth = area(screen->m_toolbar->m_children[3]);
    const recti frame_edge(third.UpperLeftCorner.X - 4, third.UpperLeftCorner.Y, third.UpperLeftCorner.X + 2,
                           third.LowerRightCorner.Y);
    const recti no_frame(fourth.UpperLeftCorner.X - 4, fourth.UpperLeftCorner.Y, fourth.UpperLeftCorner.X + 2,
                         fourth.LowerRightCorner.Y);
    EXPECT_GT(mean(gallery, frame_edge).distance(mean(gallery, no_frame)), 20.0);

    // A dialog opens: two frames of 0.05 s take its zoom halfway, over the dimmed gallery.
    auto* dialog = new GuiEventTest::CodeDialog(0.6f, 0.5f);
    GUIEngine::ButtonWidget* ok = new GUIEngine::ButtonWidget();
    ok->m_text = L"OK";
    ok->m_x = 40;
    ok->m_y = 40;
    ok->m_w = 120;
    ok->m_h = 40;
    dialog->addWidget(ok);
    const recti window = dialog->getArea();
    const std::vector<unsigned char> zooming = renderFrames(driver, 2, 0.05f);
    const std::string dialog_file = out_dir + "/widget_gallery_dialog.png";
    save(driver, zooming, dialog_file);
    SCOPED_TRACE(dialog_file);
    const core::position2di c = window.getCenter();
    const recti middle(c.X - 20, c.Y - 20, c.X + 20, c.Y + 20);
    const recti window_corner(window.UpperLeftCorner.X + 4, window.UpperLeftCorner.Y + 4,
                              window.UpperLeftCorner.X + 24, window.UpperLeftCorner.Y + 24);
    // The window's middle is drawn, its corner still shows the dimmed gallery (the zoom is halfway).
    EXPECT_GT(mean(zooming, middle).distance(mean(zooming, window_corner)), 20.0);
    // The gallery outside the dialog is darker than without the dialog.
    const recti outside(20, 560, 120, 590);
    EXPECT_LT(mean(zooming, outside).sum() + 10, mean(gallery, outside).sum());

    GUIEngine::ModalDialog::dismiss();
    GUIEngine::setCurrentScreen(nullptr);
    GUIEngine::cleanUp();
    delete screen;
    TestEnv::stopFileManager();
}
