// Benchmark of the idle menu's frame: a screen file on a 1024 × 768 window, drawn by IrrDriver::update
// as the menu loop draws it, nothing changing between frames. The main menu's focus glow pulses, so
// it draws a frame in each of the halo's steps; the help page has nothing moving and leaves its idle
// frames undrawn, which its pair (every frame asked to be drawn) compares with. Mesa's software
// renderer is asked to work in the calling thread, so that the CPU time per frame includes the
// rasteriser's: at the menus' 35 frames a second, 7.1 ms of CPU per frame is a quarter of a core.
// Needs an X display (DISPLAY).
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/redraw.hpp"
#include "guiengine/gui_event_fixture.hpp"
#include "guiengine/screen.hpp"
#include "io/file_manager.hpp"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

using namespace irr;

namespace
{
/** The window, the GUI engine and a screen shown; torn down on destruction. */
class MenuWindow
{
public:
    MenuWindow(int width, int height, const char* screen_file) : m_screen(screen_file)
    {
        setenv("LP_NUM_THREADS", "0", 1);
        setenv("QUAVARO_DATADIR", std::filesystem::path(QUAVARO_SOURCE_DATADIR).parent_path().c_str(), 1);
        static char program[] = "quavaro_bench";
        static char* argv[] = {program, nullptr};
        UserConfigParams::m_width = width;
        UserConfigParams::m_height = height;
        m_own_managers = irr_driver == nullptr;
        if (m_own_managers)
        {
            irr_driver = new IrrDriver();
            file_manager = new FileManager(argv);
        }
        irr_driver->initDevice();
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), &m_states);
        GUIEngine::setCurrentScreen(&m_screen);
        m_screen.addWidgets();
        // The first frames upload the textures.
        for (int i = 0; i < 3; i++)
            irr_driver->update(1.0f / 35.0f);
    }
    ~MenuWindow()
    {
        GUIEngine::setCurrentScreen(nullptr);
        m_screen.unload();
        GUIEngine::cleanUp();
        if (m_own_managers)
        {
            delete file_manager;
            file_manager = nullptr;
            delete irr_driver;
            irr_driver = nullptr;
        }
    }
    bool loaded() { return m_screen.getWidgets().size() > 0; }

private:
    GuiEventTest::RecordingStateManager m_states;
    GUIEngine::Screen m_screen;
    bool m_own_managers = false;
};

/** Frames of an idle screen; `every_frame_drawn` asks each frame to be drawn. */
void idleMenuFrames(benchmark::State& state, const char* screen_file, bool every_frame_drawn)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("needs an X display");
        return;
    }
    MenuWindow window(1024, 768, screen_file);
    if (!window.loaded())
    {
        state.SkipWithError("the screen file did not load");
        return;
    }
    const unsigned long drawn_before = GUIEngine::getDrawnFrameCount();
    for (auto _ : state)
    {
        if (every_frame_drawn)
            GUIEngine::requestRedraw();
        irr_driver->update(1.0f / 35.0f);
    }
    // The share of one core that the menu takes at its capped 35 frames a second.
    state.counters["core_share_at_35fps"] =
        benchmark::Counter(state.iterations() / 35.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["drawn_share"] =
        double(GUIEngine::getDrawnFrameCount() - drawn_before) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_MenuFrame_IdleMainMenu1024x768(benchmark::State& state)
{
    idleMenuFrames(state, "main.qvrgui", false);
}
BENCHMARK(BM_MenuFrame_IdleMainMenu1024x768)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MenuFrame_IdleHelpPage1024x768(benchmark::State& state)
{
    idleMenuFrames(state, "help1.qvrgui", false);
}
BENCHMARK(BM_MenuFrame_IdleHelpPage1024x768)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MenuFrame_IdleHelpPageEveryFrameDrawn1024x768(benchmark::State& state)
{
    idleMenuFrames(state, "help1.qvrgui", true);
}
BENCHMARK(BM_MenuFrame_IdleHelpPageEveryFrameDrawn1024x768)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
} // namespace
