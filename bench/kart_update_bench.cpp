// Benchmark of one kart's own per-frame logic (Kart::update without a physics step): controls,
// engine and gears, nitro, skidding, speed caps, sliding, wheel and model updates, for "pim".
#include "bench_game.hpp"
#include "config/qvr_config.hpp"
#include "io/file_manager.hpp"
#include "karts/kart.hpp"
#include "karts/kart_properties_manager.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void BM_KartUpdateWithoutPhysics(benchmark::State& state)
{
    if (!BenchGame::loadShippedKarts())
    {
        state.SkipWithError("the shipped kart 'pim' did not load");
        return;
    }
    auto kart = std::make_unique<Kart>("pim", 0, 1, btTransform::getIdentity());
    kart->init(RaceManager::KT_AI);
    KartControl& c = kart->getControls();
    int frame = 0;
    for (auto _ : state)
    {
        // Alternate throttle, steering and skidding so that every branch of the update runs.
        c.m_accel = (frame & 64) ? 1.0f : 0.0f;
        c.m_brake = (frame & 192) == 128;
        c.m_steer = (frame & 32) ? 0.7f : -0.3f;
        c.m_skid = (frame & 256) ? KartControl::SC_RIGHT : KartControl::SC_NONE;
        kart->setSpeed(15.0f);
        kart->update(1.0f / 60.0f);
        frame++;
    }
}
} // namespace

BENCHMARK(BM_KartUpdateWithoutPhysics)->Unit(benchmark::kMicrosecond);
