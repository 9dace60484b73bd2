// Test helpers of the race displays: fonts and a video driver that record what is drawn, over the
// repository's data, and a race of place karts without track.
#pragma once

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/gui_test_support.hpp"
#include "guiengine/scalable_font.hpp"
#include "io/file_manager.hpp"
#include "race/race_manager.hpp"
#include "race/race_test_doubles.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "tinygettext/std_file_system.hpp"
#include "utils/translation.hpp"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HudTest
{
using namespace irr;

/** The repository's catalog of a language ("en": none) as the game's translations while the
 *  object lives; the previous service comes back when it goes. */
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const std::string& code) : m_language("LANGUAGE", code) { translations = &m_translations; }
    ~ScopedLanguage() { translations = m_before; }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    TestEnv::ScopedEnv m_language;
    TestEnv::ScopedEnv m_lang{"LANG", std::nullopt};
    Translations m_translations{TestEnv::repositoryDataDir() + "/po", std::make_unique<TinyGettextTest::StdFileSystem>()};
    Translations* m_before = translations;
};

/** One text drawn by a recording font. */
struct DrawnText
{
    std::wstring text;
    core::recti rect;
    video::SColor color;
    bool hcenter;
    bool vcenter;
    const void* font;
    /** A clipping rectangle was given. */
    bool clipped = false;
};

/** A font that records what it draws and measures every character 10 pixels wide. */
class RecordingFont : public gui::IGUIFont
{
public:
    RecordingFont(std::vector<DrawnText>* log, u32 height) : m_log(log), m_height(height) {}
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color, bool hcenter,
              bool vcenter, const core::rect<s32>* clip) override
    {
        m_log->push_back({text.c_str(), position, color, hcenter, vcenter, this, clip != nullptr});
    }
    core::dimension2d<u32> getDimension(const wchar_t* text) const override
    {
        return core::dimension2d<u32>(10 * (u32)std::wcslen(text), m_height);
    }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

private:
    std::vector<DrawnText>* m_log;
    u32 m_height;
};

/** A line of text as it was drawn: the text, the rectangle it was given, the box it covers (as
 *  the font lays it out: right-aligned in a right-to-left language), the font and the font's scale
 *  when it was drawn. */
struct Line
{
    std::wstring text;
    core::recti rect;
    core::recti box;
    float scale;
    const gui::IGUIFont* font;
};

/** The game's font (read from its description file) that records each text it draws with the
 *  box the text covers at the scale it is drawn at. */
class RecordingScalableFont : public gui::ScalableFont
{
public:
    /** `name` tells this font's sprite bank from the menus' one: another path to the same file. */
    RecordingScalableFont(std::vector<Line>* log, float scale, const char* name)
        : ScalableFont(GUIEngine::getGUIEnv(), fontPath(name)), m_log(log)
    {
        setScale(scale);
        setKerningHeight(-5);
    }
    using ScalableFont::draw;
    // The race display draws through the call with the right-to-left switch, which lays the text
    // out through this one.
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color, bool hcenter,
              bool vcenter, const core::rect<s32>* clip) override
    {
        const core::dimension2du size = getDimension(text.c_str());
        const std::vector<GlyphPlacement> glyphs = layoutText(text, position, hcenter, vcenter);
        core::position2di at = position.UpperLeftCorner;
        if (!glyphs.empty())
        {
            // The layout puts the first glyph after its underhang, which the text's width counts.
            bool fallback = false;
            at = glyphs.front().m_position - core::position2di(getAreaFromCharacter(text[0], &fallback).underhang, 0);
        }
        m_log->push_back({text.c_str(), position, core::recti(at, core::dimension2di((s32)size.Width, (s32)size.Height)),
                          getScale(), this});
        ScalableFont::draw(text, position, color, hcenter, vcenter, clip);
    }

private:
    static std::string fontPath(const char* name)
    {
        const std::string file = file_manager->getFontFile("QvrFont.xml");
        const size_t slash = file.rfind('/');
        return file.substr(0, slash) + "/" + name + file.substr(slash);
    }
    std::vector<Line>* m_log;
};

/** Records images, rectangles and triangle fans on a screen of a chosen size. */
class HudDriver : public GuiTest::ImageRecordingDriver
{
public:
    struct Fan
    {
        std::vector<video::S3DVertex> vertices;
        std::vector<u16> indices;
        u32 triangles;
        const video::ITexture* texture;
    };
    HudDriver(video::IVideoDriver* inner, u32 w, u32 h) : ImageRecordingDriver(inner), m_size(w, h) {}
    const core::dimension2d<u32>& getScreenSize() const override { return m_size; }
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override { return m_size; }
    void setMaterial(const video::SMaterial& material) override
    {
        m_texture = material.getTexture(0);
        ImageRecordingDriver::setMaterial(material);
    }
    void draw2DVertexPrimitiveList(const void* vertices, u32 count, const void* indices, u32 primitives,
                                   video::E_VERTEX_TYPE, scene::E_PRIMITIVE_TYPE, video::E_INDEX_TYPE) override
    {
        const auto* v = static_cast<const video::S3DVertex*>(vertices);
        const auto* i = static_cast<const u16*>(indices);
        m_fans.push_back({std::vector<video::S3DVertex>(v, v + count), std::vector<u16>(i, i + count), primitives,
                          m_texture});
    }
    void clear()
    {
        m_images.clear();
        m_rects.clear();
        m_fans.clear();
    }
    std::vector<Fan> m_fans;

private:
    core::dimension2d<u32> m_size;
    const video::ITexture* m_texture = nullptr;
};

/** The graphics driver and file manager over the repository's data, the material manager, the
 *  recording driver and fonts in the GUI engine's place, and a race manager whose normal race is a
 *  race of place karts without track. */
class Env : public ::testing::Test
{
protected:
    static constexpr int FONT_H = 20;
    static constexpr int SMALL_H = 14;
    static constexpr int TITLE_H = 30;

    void SetUp() override
    {
        TestEnv::startFileManager();
        // The search lists of textures and models, as after the window opened.
        file_manager->reInit();
        m_driver = std::make_unique<HudDriver>(irr_driver->getVideoDriver(), 1024, 768);
        UserConfigParams::m_width = 1024;
        UserConfigParams::m_height = 768;
        GUIEngine::Private::g_driver = m_driver.get();
        GUIEngine::Private::g_font = &m_font;
        GUIEngine::Private::g_small_font = &m_small;
        GUIEngine::Private::g_title_font = &m_title;
        GUIEngine::Private::g_large_font = &m_large;
        GUIEngine::Private::font_height = FONT_H;
        GUIEngine::Private::small_font_height = SMALL_H;
        GUIEngine::Private::title_font_height = TITLE_H;
        material_manager = new MaterialManager();
        race_manager = new RaceManager();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE,
                                      [] { return new RaceDoubles::BareRace(); });
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_TUTORIAL, [] { return new RaceDoubles::BareRace(); });
    }
    void TearDown() override
    {
        delete World::m_world;
        delete race_manager;
        race_manager = nullptr;
        delete material_manager;
        material_manager = nullptr;
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_font = nullptr;
        GUIEngine::Private::g_small_font = nullptr;
        GUIEngine::Private::g_title_font = nullptr;
        GUIEngine::Private::g_large_font = nullptr;
        GUIEngine::Private::font_height = 0;
        GUIEngine::Private::small_font_height = 0;
        GUIEngine::Private::title_font_height = 0;
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
        UserConfigParams::m_minimal_race_gui.revertToDefaults();
        TestEnv::stopFileManager();
    }

    /** A single race of `karts` place karts, the last `players` of them players' (each with a
     *  camera), on a track of that name, with the given laps and mode. */
    RaceDoubles::BareRace* startRace(int karts, int players, const std::string& track = "meadow", int laps = 3,
                                     RaceManager::MinorRaceModeType mode = RaceManager::MINOR_MODE_NORMAL_RACE)
    {
        race_manager->setMinorMode(mode);
        race_manager->setNumLocalPlayers((unsigned int)players);
        race_manager->setNumPlayers(players);
        for (int i = 0; i < players; i++)
            race_manager->setPlayerKart((unsigned int)i, RemoteKartInfo(i, "p" + std::to_string(i), L"Ann", 0));
        race_manager->setNumKarts(karts);
        std::vector<std::string> ai;
        for (int i = 0; i < karts - players; i++)
            ai.push_back("ai" + std::to_string(i));
        race_manager->setAIKartList(ai);
        race_manager->setTrack(track);
        race_manager->setNumLaps(laps);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        race_manager->startNew(false);
        auto* world = static_cast<RaceDoubles::BareRace*>(World::m_world);
        for (int p = 0; p < players; p++)
            Camera::m_all_cameras.push_back(new Camera(p, world->getPlayerKart((unsigned int)p)));
        return world;
    }

    /** The game's race display on a race, initialised and reset as a race start does. */
    static RaceGUI* display(RaceDoubles::BareRace* world)
    {
        RaceGUI* gui = new RaceGUI();
        world->setRaceGUI(gui);
        gui->init();
        gui->reset();
        return gui;
    }

    /** The texts drawn with a font, in order. */
    std::vector<DrawnText> textsOf(const gui::IGUIFont* font) const
    {
        std::vector<DrawnText> out;
        for (const DrawnText& t : m_texts)
            if (t.font == font)
                out.push_back(t);
        return out;
    }
    /** Whether a text was drawn (any font). */
    const DrawnText* find(const std::wstring& text) const
    {
        for (const DrawnText& t : m_texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
    /** The images that show a texture. */
    std::vector<GuiTest::ImageRecordingDriver::Image> imagesOf(const video::ITexture* texture) const
    {
        std::vector<GuiTest::ImageRecordingDriver::Image> out;
        for (const auto& image : m_driver->m_images)
            if (texture && image.texture == texture)
                out.push_back(image);
        return out;
    }
    video::ITexture* texture(const std::string& name) const
    {
        Material* m = material_manager->getMaterial(name, false, false, true, true);
        return m ? m->getTexture() : nullptr;
    }
    void clearRecords()
    {
        m_texts.clear();
        m_driver->clear();
    }

    TestEnv::ScopedEnv m_no_display{"DISPLAY", std::nullopt};
    TestEnv::GameDirs m_dirs{std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()};
    std::vector<DrawnText> m_texts;
    RecordingFont m_font{&m_texts, FONT_H};
    RecordingFont m_small{&m_texts, SMALL_H};
    RecordingFont m_title{&m_texts, TITLE_H};
    RecordingFont m_large{&m_texts, 28};
    std::unique_ptr<HudDriver> m_driver;
};

/** The environment with the GUI engine started on a recording driver of a chosen size and the
 *  game's own fonts, recording each line they draw, in the place of the menus' fonts. */
class GameFontsEnv : public Env
{
protected:
    /** Starts the GUI engine on a w x h recording driver; the menus' normal and small fonts (and
     *  with `large` the large one) are replaced by recording ones at the menus' scale. */
    void startGameFonts(unsigned int w, unsigned int h, bool large)
    {
        m_driver = std::make_unique<HudDriver>(irr_driver->getVideoDriver(), w, h);
        UserConfigParams::m_width = (int)w;
        UserConfigParams::m_height = (int)h;
        GUIEngine::init(irr_driver->getDevice(), m_driver.get(), &m_states);
        m_gui_started = true;
        GUIEngine::getFontScales(w, h, &m_menu_scale, nullptr);
        m_normal = new RecordingScalableFont(&m_lines, m_menu_scale, ".");
        m_small_font = new RecordingScalableFont(&m_lines, m_menu_scale * 0.8f, "./.");
        m_large_font = large ? new RecordingScalableFont(&m_lines, m_menu_scale * 1.4f, "././.") : nullptr;
        m_menu_fonts = {GUIEngine::Private::g_font, GUIEngine::Private::g_small_font, GUIEngine::Private::g_large_font};
        GUIEngine::Private::g_font = m_normal;
        GUIEngine::Private::g_small_font = m_small_font;
        if (m_large_font)
            GUIEngine::Private::g_large_font = m_large_font;
    }
    /** One frame of the race display at its current time, in place of what was recorded before. */
    void drawFrame(RaceGUI* gui)
    {
        clearRecords();
        m_lines.clear();
        for (Camera* camera : Camera::m_all_cameras)
            gui->renderPlayerView(camera, 0.0f);
        gui->renderGlobal(0.0f);
    }
    /** Deletes the race that runs and its cameras. */
    static void endWorld()
    {
        delete World::m_world;
        World::m_world = nullptr;
        for (Camera* camera : Camera::m_all_cameras)
            delete camera;
        Camera::m_all_cameras.clear();
    }
    /** Gives the menus their fonts back and stops the GUI engine of `startGameFonts`, if it runs. */
    void stopGameFonts()
    {
        if (!m_gui_started)
            return;
        GUIEngine::Private::g_font = m_menu_fonts[0];
        GUIEngine::Private::g_small_font = m_menu_fonts[1];
        GUIEngine::Private::g_large_font = m_menu_fonts[2];
        for (RecordingScalableFont* font : {m_normal, m_small_font, m_large_font})
            if (font)
                font->drop();
        m_large_font = nullptr;
        m_gui_started = false;
        GUIEngine::cleanUp();
        GUIEngine::deallocate();
        GUIEngine::Private::g_state_manager = nullptr;
        GUIEngine::Private::g_env = nullptr;
        GUIEngine::Private::g_device = nullptr;
        irr_driver->getDevice()->setEventReceiver(nullptr);
    }

    /** The menus' scale of the normal font for the window drawn. */
    float m_menu_scale = 0.0f;
    GuiTest::QuietStateManager m_states;
    bool m_gui_started = false;
    std::vector<Line> m_lines;
    RecordingScalableFont* m_normal = nullptr;
    RecordingScalableFont* m_small_font = nullptr;
    RecordingScalableFont* m_large_font = nullptr;
    std::vector<gui::IGUIFont*> m_menu_fonts;
};
} // namespace HudTest
