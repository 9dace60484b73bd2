// Benchmarks of measuring, laying out and drawing a 200-character line with the game's normal font,
// against the engine's built-in font doing the same on the same (window-less) device.
#include "bench_game.hpp"

#include "guiengine/scalable_font.hpp"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

namespace
{
/** A menu-like line of 200 characters: German and French words, digits and punctuation. */
const irr::core::stringw& line()
{
    static const irr::core::stringw text = []
    {
        irr::core::stringw t;
        const irr::core::stringw words = L"Größere Übung: Fußball für Käfer, à Noël 12:34 — où ? ";
        while (t.size() < 200)
            t += words;
        return t.subString(0, 200);
    }();
    return text;
}

irr::gui::ScalableFont* normalFont()
{
    static irr::gui::ScalableFont* font = []
    {
        BenchGame::setUpManagers();
        auto* f = new irr::gui::ScalableFont(irr_driver->getGUI(), file_manager->getFontFile("QvrFont.xml"));
        f->setScale(0.8f);
        return f;
    }();
    return font;
}

const irr::core::rect<irr::s32> BOX(0, 0, 4000, 60);

void BM_ScalableFontMeasure200(benchmark::State& state)
{
    irr::gui::ScalableFont* font = normalFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(font->getDimension(line().c_str()));
}
BENCHMARK(BM_ScalableFontMeasure200);

void BM_ScalableFontLayout200(benchmark::State& state)
{
    irr::gui::ScalableFont* font = normalFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(font->layoutText(line(), BOX, true, true));
}
BENCHMARK(BM_ScalableFontLayout200);

void BM_ScalableFontDraw200(benchmark::State& state)
{
    irr::gui::ScalableFont* font = normalFont();
    font->draw(line(), BOX, irr::video::SColor(255, 255, 255, 255), true, true); // loads the textures
    for (auto _ : state)
        font->draw(line(), BOX, irr::video::SColor(255, 255, 255, 255), true, true);
}
BENCHMARK(BM_ScalableFontDraw200);

// The bare engine: its built-in bitmap font on the same device.
void BM_EngineFontMeasure200(benchmark::State& state)
{
    normalFont();
    irr::gui::IGUIFont* font = irr_driver->getGUI()->getBuiltInFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(font->getDimension(line().c_str()));
}
BENCHMARK(BM_EngineFontMeasure200);

void BM_EngineFontDraw200(benchmark::State& state)
{
    normalFont();
    irr::gui::IGUIFont* font = irr_driver->getGUI()->getBuiltInFont();
    for (auto _ : state)
        font->draw(line(), BOX, irr::video::SColor(255, 255, 255, 255), true, true);
}
BENCHMARK(BM_EngineFontDraw200);
} // namespace
