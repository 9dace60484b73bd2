// Benchmarks of one split-screen frame: a generated scene of about 50,000 triangles seen by 4 (and by
// 2) cameras, drawn through IrrDriver::update, against the bare engine drawing the same scene into the
// same viewports. Needs an X display (DISPLAY).
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "karts/abstract_kart.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "tests/support/test_world.hpp"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

using namespace irr;

namespace
{
constexpr u32 BUFFERS = 50;
constexpr u32 GRID = 22; // 22 × 22 quads: 968 triangles per buffer, 48,400 in all
// The first frames of a new window build the renderer's shaders and touch fresh memory, and the
// first window of the process pays most (some 40 ms against 20 for the next one on llvmpipe): both
// sides draw these frames untimed, so that the side run first is not charged for them.
constexpr int WARM_UP_FRAMES = 10;

/** A kart that only stands somewhere. */
class StandingKart : public TestDoubles::StillKart
{
public:
    StandingKart(unsigned int id, const Vec3& position) : StillKart(id)
    {
        setTrans(btTransform(btQuaternion(btVector3(0, 1, 0), 0.6f * id), position));
    }
};

class BenchWorld : public World
{
public:
    void addKart(AbstractKart* kart) { m_karts.push_back(kart); }
};

/** Rolling ground of 50 coloured grid buffers around the origin. */
scene::SMesh* makeScene()
{
    scene::SMesh* mesh = new scene::SMesh();
    for (u32 b = 0; b < BUFFERS; b++)
    {
        scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
        buffer->Material.Lighting = false;
        const f32 ox = f32(b % 10) * GRID - 5.0f * GRID, oz = f32(b / 10) * GRID - 2.5f * GRID;
        const video::SColor color(255, 60 + (b * 37) % 190, 90 + (b * 53) % 160, 80);
        for (u32 z = 0; z <= GRID; z++)
        {
            for (u32 x = 0; x <= GRID; x++)
                buffer->Vertices.push_back(video::S3DVertex(ox + x, f32((x * 7 + z * 3) % 5) * 0.2f, oz + z,
                                                            0, 1, 0, color, x / f32(GRID), z / f32(GRID)));
        }
        for (u32 z = 0; z < GRID; z++)
        {
            for (u32 x = 0; x < GRID; x++)
            {
                const u16 i = u16(z * (GRID + 1) + x);
                for (u16 k :
                     {i, u16(i + GRID + 1), u16(i + 1), u16(i + 1), u16(i + GRID + 1), u16(i + GRID + 2)})
                    buffer->Indices.push_back(k);
            }
        }
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

/** The window, the scene, a race world with one kart and one camera per player; torn down on
 *  destruction. */
class SplitScreenRace
{
public:
    explicit SplitScreenRace(int players)
    {
        UserConfigParams::m_width = 1024;
        UserConfigParams::m_height = 768;
        irr_driver = new IrrDriver();
        irr_driver->initDevice();
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(players);
        scene::SMesh* mesh = makeScene();
        irr_driver->getSceneManager()->addMeshSceneNode(mesh);
        mesh->drop();
        m_world = std::make_unique<BenchWorld>();
        for (int i = 0; i < players; i++)
        {
            m_karts.push_back(std::make_unique<StandingKart>(i, Vec3(f32(i * 10 - 15), 1, f32(-i * 8))));
            m_world->addKart(m_karts.back().get());
            Camera* camera = new Camera(i, m_karts.back().get());
            Camera::m_all_cameras.push_back(camera);
            // Let each camera settle behind its kart.
            for (int k = 0; k < 100; k++)
                camera->update(0.05f);
        }
        irr_driver->reset();
    }
    ~SplitScreenRace()
    {
        m_world.reset(); // with its cameras
        m_karts.clear();
        delete race_manager;
        race_manager = nullptr;
        delete irr_driver;
        irr_driver = nullptr;
    }

private:
    std::vector<std::unique_ptr<StandingKart>> m_karts;
    std::unique_ptr<BenchWorld> m_world;
};

/** One frame as the game draws it. */
void gameFrame()
{
    irr_driver->update(0.016f);
}

/** One frame as the bare engine draws it: the scene once per camera's viewport. */
void bareFrame()
{
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    scene::ISceneManager* smgr = irr_driver->getSceneManager();
    irr_driver->getDevice()->run();
    driver->beginScene(true, true, video::SColor(255, 100, 101, 140));
    for (const Camera* camera : Camera::m_all_cameras)
    {
        smgr->setActiveCamera(camera->getCameraSceneNode());
        driver->setViewPort(camera->getViewport());
        smgr->drawAll();
    }
    driver->setViewPort(core::recti(0, 0, 1024, 768));
    driver->endScene();
}

/** The frames of one side of a pair, with the players' cameras, timed after the warm-up. */
void runFrames(benchmark::State& state, int players, void (*frame)())
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("needs an X display");
        return;
    }
    SplitScreenRace race(players);
    for (int i = 0; i < WARM_UP_FRAMES; i++)
        frame();
    for (auto _ : state)
        frame();
    state.counters["triangles_per_frame"] = irr_driver->getVideoDriver()->getPrimitiveCountDrawn();
}

void BM_Frame_FourCamerasThroughUpdate(benchmark::State& state)
{
    runFrames(state, 4, gameFrame);
}
BENCHMARK(BM_Frame_FourCamerasThroughUpdate)->Unit(benchmark::kMillisecond);

void BM_Frame_FourViewportsBareEngine(benchmark::State& state)
{
    runFrames(state, 4, bareFrame);
}
BENCHMARK(BM_Frame_FourViewportsBareEngine)->Unit(benchmark::kMillisecond);

/** Both sides of a pair in one window, frame by frame in turn (each side first every other
 *  time): a machine whose load changes during the run slows both alike, which two benchmarks run
 *  one after the other do not see. Reports each side's mean frame time and their ratio. */
void runAlternating(benchmark::State& state, int players)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("needs an X display");
        return;
    }
    SplitScreenRace race(players);
    for (int i = 0; i < WARM_UP_FRAMES; i++)
    {
        gameFrame();
        bareFrame();
    }
    using Clock = std::chrono::steady_clock;
    // The wall time of a frame is mostly the software rasterizer's threads and the X server,
    // which vary by a few per cent from frame to frame on a busy machine; the calling thread's
    // own processor time holds what the game adds to the engine's drawing, with less of that.
    auto thread_ms = []
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
    };
    struct Side
    {
        double wall_ms = 0.0;
        double thread_ms = 0.0;
    };
    auto timed = [&](void (*frame)(), Side* side)
    {
        const Clock::time_point start = Clock::now();
        const double thread_start = thread_ms();
        frame();
        side->thread_ms += thread_ms() - thread_start;
        side->wall_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    Side game, bare;
    bool game_first = true;
    for (auto _ : state)
    {
        if (game_first)
        {
            timed(gameFrame, &game);
            timed(bareFrame, &bare);
        }
        else
        {
            timed(bareFrame, &bare);
            timed(gameFrame, &game);
        }
        game_first = !game_first;
    }
    const double frames = double(state.iterations());
    state.counters["game_ms"] = game.wall_ms / frames;
    state.counters["bare_ms"] = bare.wall_ms / frames;
    state.counters["game_over_bare"] = bare.wall_ms > 0.0 ? game.wall_ms / bare.wall_ms : 0.0;
    state.counters["game_thread_ms"] = game.thread_ms / frames;
    state.counters["bare_thread_ms"] = bare.thread_ms / frames;
    state.counters["thread_game_over_bare"] = bare.thread_ms > 0.0 ? game.thread_ms / bare.thread_ms : 0.0;
    state.counters["triangles_per_frame"] = irr_driver->getVideoDriver()->getPrimitiveCountDrawn();
}

void BM_Frame_FourCamerasAlternatingWithBare(benchmark::State& state)
{
    runAlternating(state, 4);
}
BENCHMARK(BM_Frame_FourCamerasAlternatingWithBare)->Unit(benchmark::kMillisecond);

// The two-player split screen: two viewports, one above the other.
void BM_Frame_TwoCamerasThroughUpdate(benchmark::State& state)
{
    runFrames(state, 2, gameFrame);
}
BENCHMARK(BM_Frame_TwoCamerasThroughUpdate)->Unit(benchmark::kMillisecond);

void BM_Frame_TwoViewportsBareEngine(benchmark::State& state)
{
    runFrames(state, 2, bareFrame);
}
BENCHMARK(BM_Frame_TwoViewportsBareEngine)->Unit(benchmark::kMillisecond);

void BM_Frame_TwoCamerasAlternatingWithBare(benchmark::State& state)
{
    runAlternating(state, 2);
}
BENCHMARK(BM_Frame_TwoCamerasAlternatingWithBare)->Unit(benchmark::kMillisecond);
} // namespace
