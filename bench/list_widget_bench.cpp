// Benchmarks of a list of 1,000 rows (an add-ons list): one sort by a header click (the rows put
// back in the new order) and one frame of the GUI with the list shown, in the game's normal font.
#include "bench_game.hpp"

#include "guiengine/engine.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/widgets/list_widget.hpp"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
struct Row
{
    std::string id;
    irr::core::stringw name;
};

/** The list shown over the window-less device with 1,000 rows, and the rows' data. */
struct ShownList
{
    GUIEngine::ListWidget list;
    std::vector<Row> rows;
    bool descending = false;

    ShownList()
    {
        BenchGame::setUpManagers();
        irr::gui::IGUIEnvironment* env = irr_driver->getGUI();
        auto* font = new irr::gui::ScalableFont(env, file_manager->getFontFile("QvrFont.xml"));
        font->setScale(0.8f);
        env->getSkin()->setFont(font);
        font->drop();
        GUIEngine::Private::g_driver = irr_driver->getVideoDriver();
        GUIEngine::Private::g_env = env;
        GUIEngine::Private::g_font = font;
        GUIEngine::Private::font_height = int(font->getDimension(L"X").Height);

        list.m_properties[GUIEngine::PROP_ID] = "addons";
        list.m_x = 20;
        list.m_y = 20;
        list.m_w = 700;
        list.m_h = 500;
        list.addColumn(L"Add-on name", 2);
        list.addColumn(L"Updated date", 1);
        list.add();
        for (int i = 0; i < 1000; i++)
        {
            // Names in no particular order, as a server sends them.
            const int k = (i * 7919) % 1000;
            rows.push_back({"addon" + std::to_string(k), irr::core::stringw(L"Kart number ") + irr::core::stringw(k)});
        }
        refill();
    }
    void refill()
    {
        list.clear();
        for (const Row& r : rows)
            list.addItem(r.id, r.name);
    }
    /** What a screen does on a header click: sort its rows by name and put them back. */
    void sortByName()
    {
        descending = !descending;
        std::sort(rows.begin(), rows.end(), [this](const Row& a, const Row& b)
                  { return descending ? b.name < a.name : a.name < b.name; });
        refill();
    }
};

ShownList& shown()
{
    static ShownList* s = new ShownList();
    return *s;
}

void BM_List1000SortOnHeaderClick(benchmark::State& state)
{
    ShownList& s = shown();
    for (auto _ : state)
    {
        s.list.transmitEvent(&s.list, "addons_column_0", 0);
        s.sortByName();
    }
    state.counters["rows"] = s.list.getItemCount();
}
BENCHMARK(BM_List1000SortOnHeaderClick)->Unit(benchmark::kMicrosecond);

void BM_List1000Frame(benchmark::State& state)
{
    ShownList& s = shown();
    s.list.setSelectionID(600); // scrolled into the middle
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();
    for (auto _ : state)
    {
        driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
        irr_driver->getGUI()->drawAll();
        driver->endScene();
    }
}
BENCHMARK(BM_List1000Frame)->Unit(benchmark::kMicrosecond);
} // namespace
