// Test helpers of the widget tests: a font whose every character is 10 x 10 pixels, an element that
// records the events its children send, and the GUI engine's globals over a null device.
#pragma once

#include "guiengine/engine.hpp"
#include "guiengine/widget.hpp"

#include <irrlicht.h>

#include <string>
#include <vector>

namespace WidgetTest
{
using namespace irr;

/** Every character is 10 pixels wide and the font 10 pixels high; drawn texts are recorded. */
class FixedFont : public gui::IGUIFont
{
public:
    static constexpr int CHAR_W = 10;
    static constexpr int CHAR_H = 10;
    struct Drawn
    {
        core::stringw text;
        core::rect<s32> position;
        video::SColor color;
    };
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color, bool = false,
              bool = false, const core::rect<s32>* = nullptr) override
    {
        drawn.push_back({text, position, color});
    }
    core::dimension2d<u32> getDimension(const wchar_t* text) const override
    {
        return core::dimension2d<u32>(text ? u32(wcslen(text)) * CHAR_W : 0, CHAR_H);
    }
    s32 getCharacterFromPos(const wchar_t* text, s32 pixel_x) const override
    {
        const s32 index = pixel_x / CHAR_W;
        return text && pixel_x >= 0 && index < s32(wcslen(text)) ? index : -1;
    }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

    std::vector<Drawn> drawn;
};

/** An element that records the GUI event types (and key events, as -1) that reach it. */
class RecordingParent : public gui::IGUIElement
{
public:
    RecordingParent(gui::IGUIEnvironment* env, const core::rect<s32>& rect)
        : gui::IGUIElement(gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, rect)
    {
    }
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType == EET_GUI_EVENT)
            events.push_back(int(event.GUIEvent.EventType));
        else if (event.EventType == EET_KEY_INPUT_EVENT)
            events.push_back(-1);
        return false;
    }
    std::vector<int> events;
};

/** The GUI engine's normal and small fonts replaced by fixed fonts for a test's life (normal: 10
 *  pixels a character, as every FixedFont), the old ones put back at the end. The fonts are static
 *  and held once more, so that the engine never deletes them: labels keep them until the tear-down. */
struct FixedGuiFonts
{
    FixedGuiFonts()
    {
        static const bool held = (normalFont().grab(), smallFont().grab(), true);
        (void)held;
        GUIEngine::Private::g_font = &normalFont();
        GUIEngine::Private::g_small_font = &smallFont();
    }
    ~FixedGuiFonts()
    {
        GUIEngine::Private::g_font = m_old_font;
        GUIEngine::Private::g_small_font = m_old_small;
    }
    FixedGuiFonts(const FixedGuiFonts&) = delete;
    FixedGuiFonts& operator=(const FixedGuiFonts&) = delete;

    static FixedFont& normalFont()
    {
        static FixedFont font;
        return font;
    }
    static FixedFont& smallFont()
    {
        static FixedFont font;
        return font;
    }

private:
    gui::IGUIFont* m_old_font = GUIEngine::Private::g_font;
    gui::IGUIFont* m_old_small = GUIEngine::Private::g_small_font;
};

/** A clipboard in memory. */
class MemoryClipboard : public IOSOperator
{
public:
    const core::stringc& getOperatingSystemVersion() const override { return m_version; }
    void copyToClipboard(const c8* text) const override { m_text = text ? text : ""; }
    const c8* getTextFromClipboard() const override { return m_text.c_str(); }
    bool getProcessorSpeedMHz(u32*) const override { return false; }
    bool getSystemMemory(u32*, u32*) const override { return false; }

    mutable std::string m_text;

private:
    core::stringc m_version;
};

/** The GUI engine's device, driver and environment over a null device; the focus table emptied
 *  and the id counters reset. The skin's font is a FixedFont. */
class NullWidgetGui
{
public:
    NullWidgetGui(unsigned int w = 800, unsigned int h = 600)
    {
        m_device = createDevice(video::EDT_NULL, core::dimension2du(w, h));
        GUIEngine::Private::g_device = m_device;
        GUIEngine::Private::g_driver = m_device->getVideoDriver();
        GUIEngine::Private::g_env = m_device->getGUIEnvironment();
        m_device->getGUIEnvironment()->getSkin()->setFont(&font);
        m_old_font = GUIEngine::Private::g_font;
        m_old_title_font = GUIEngine::Private::g_title_font;
        m_old_height = GUIEngine::Private::font_height;
        GUIEngine::Private::g_font = &font;
        GUIEngine::Private::g_title_font = &font;
        GUIEngine::Private::font_height = FixedFont::CHAR_H;
        for (int i = 0; i < GUIEngine::MAX_PLAYER_COUNT; i++)
            GUIEngine::Private::g_focus_for_player[i] = nullptr;
        GUIEngine::Widget::resetIDCounters();
        font.grab(); // lives on the stack: never let the engine delete it
    }
    ~NullWidgetGui()
    {
        for (int i = 0; i < GUIEngine::MAX_PLAYER_COUNT; i++)
            GUIEngine::Private::g_focus_for_player[i] = nullptr;
        GUIEngine::setWithinATextBox(false);
        GUIEngine::needsUpdate.clearWithoutDeleting();
        GUIEngine::Private::g_font = m_old_font;
        GUIEngine::Private::g_title_font = m_old_title_font;
        GUIEngine::Private::font_height = m_old_height;
        GUIEngine::Private::g_device = nullptr;
        GUIEngine::Private::g_driver = nullptr;
        GUIEngine::Private::g_env = nullptr;
        m_device->drop();
    }
    NullWidgetGui(const NullWidgetGui&) = delete;
    NullWidgetGui& operator=(const NullWidgetGui&) = delete;

    gui::IGUIEnvironment* env() const { return m_device->getGUIEnvironment(); }

    FixedFont font;

private:
    IrrlichtDevice* m_device;
    gui::IGUIFont* m_old_font;
    gui::IGUIFont* m_old_title_font;
    int m_old_height;
};

/** A key event; `ch` is the character the key types (0 for none). */
inline SEvent keyEvent(EKEY_CODE key, wchar_t ch = 0, bool ctrl = false, bool shift = false, bool down = true)
{
    SEvent e{};
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput.Key = key;
    e.KeyInput.Char = ch;
    e.KeyInput.Control = ctrl;
    e.KeyInput.Shift = shift;
    e.KeyInput.PressedDown = down;
    return e;
}

inline SEvent mouseEvent(EMOUSE_INPUT_EVENT type, s32 x, s32 y)
{
    SEvent e{};
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput.Event = type;
    e.MouseInput.X = x;
    e.MouseInput.Y = y;
    return e;
}
} // namespace WidgetTest
