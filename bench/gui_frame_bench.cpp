// Benchmark of one menu frame of the widget gallery (every kind of widget on an 800 × 600 window)
// drawn through the GUI engine with the shipped skin, against the engine drawing the same elements
// with its own built-in skin. Needs an X display (DISPLAY).
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/widget_gallery.hpp"
#include "io/file_manager.hpp"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <cstdlib>
#include <filesystem>

using namespace irr;

namespace
{
/** The window, the GUI engine and the gallery shown; torn down on destruction. */
class GalleryWindow
{
public:
    GalleryWindow()
    {
        setenv("QUAVARO_DATADIR", std::filesystem::path(QUAVARO_SOURCE_DATADIR).parent_path().c_str(), 1);
        static char program[] = "quavaro_bench";
        static char* argv[] = {program, nullptr};
        UserConfigParams::m_width = 800;
        UserConfigParams::m_height = 600;
        m_own_managers = irr_driver == nullptr;
        if (m_own_managers)
        {
            irr_driver = new IrrDriver();
            file_manager = new FileManager(argv);
        }
        irr_driver->initDevice();
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), &m_states);
        m_screen = new WidgetGallery::GalleryScreen();
        m_screen->build();
        GUIEngine::setCurrentScreen(m_screen);
        m_screen->show();
        // The first frames upload the textures.
        for (int i = 0; i < 3; i++)
            frame();
    }
    ~GalleryWindow()
    {
        GUIEngine::setCurrentScreen(nullptr);
        GUIEngine::cleanUp();
        delete m_screen;
        if (m_own_managers)
        {
            delete file_manager;
            file_manager = nullptr;
            delete irr_driver;
            irr_driver = nullptr;
        }
    }
    void frame()
    {
        video::IVideoDriver* driver = irr_driver->getVideoDriver();
        irr_driver->getDevice()->run();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        GUIEngine::render(0.016f);
        driver->endScene();
    }

private:
    GuiEventTest::RecordingStateManager m_states;
    WidgetGallery::GalleryScreen* m_screen = nullptr;
    bool m_own_managers = false;
};

void BM_GuiFrame_WidgetGalleryWithSkin(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("needs an X display");
        return;
    }
    GalleryWindow window;
    for (auto _ : state)
        window.frame();
}
BENCHMARK(BM_GuiFrame_WidgetGalleryWithSkin)->Unit(benchmark::kMicrosecond);

void BM_GuiFrame_SameElementsBareEngineSkin(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("needs an X display");
        return;
    }
    GalleryWindow window;
    gui::IGUIEnvironment* env = GUIEngine::getGUIEnv();
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    gui::IGUISkin* ours = env->getSkin();
    ours->grab();
    gui::IGUISkin* bare = env->createSkin(gui::EGST_WINDOWS_METALLIC);
    env->setSkin(bare);
    bare->drop();
    for (auto _ : state)
    {
        irr_driver->getDevice()->run();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        env->drawAll();
        driver->endScene();
    }
    env->setSkin(ours);
    ours->drop();
}
BENCHMARK(BM_GuiFrame_SameElementsBareEngineSkin)->Unit(benchmark::kMicrosecond);
} // namespace
