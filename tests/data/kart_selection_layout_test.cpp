// The kart selection with one, two and four players, laid out in a window with the shipped screen
// file, skin, fonts, karts and catalogs at 640x480, 1024x768 and 1920x1080, in English, German,
// French and Hebrew. The players are the ones a new game has: "unnamed player" first, every other
// player on the guest profile. Every text a player's panel shows (the name in its spinner, the kart's
// name, the "... is ready" line) is measured with the font it is drawn in: it must lie inside its
// box, its panel and the window, and over no arrow or device icon of the spinner.
#include "config/player_profile.hpp"
#include "config/user_config.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "input/gamepad_config.hpp"
#include "input/gamepad_device.hpp"
#include "input/keyboard_config.hpp"
#include "input/keyboard_device.hpp"
#include "shipped_gui.hpp"
#include "states_screens/kart_selection.hpp"
#include "states_screens/kart_selection_env.hpp"
#include "states_screens/player_kart_widget.hpp"
#include "support/shipped_karts.hpp"

#include <IGUIStaticText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace irr;

namespace
{
using ShippedGuiEnv::Case;
using ShippedGuiEnv::ShippedGui;

std::string str(const core::recti& r)
{
    std::ostringstream out;
    out << r.UpperLeftCorner.X << "," << r.UpperLeftCorner.Y << ".." << r.LowerRightCorner.X << ","
        << r.LowerRightCorner.Y;
    return out.str();
}

bool inside(const core::recti& inner, const core::recti& outer)
{
    return inner.UpperLeftCorner.X >= outer.UpperLeftCorner.X && inner.UpperLeftCorner.Y >= outer.UpperLeftCorner.Y &&
           inner.LowerRightCorner.X <= outer.LowerRightCorner.X && inner.LowerRightCorner.Y <= outer.LowerRightCorner.Y;
}

bool overlap(const core::recti& a, const core::recti& b)
{
    return a.UpperLeftCorner.X < b.LowerRightCorner.X && b.UpperLeftCorner.X < a.LowerRightCorner.X &&
           a.UpperLeftCorner.Y < b.LowerRightCorner.Y && b.UpperLeftCorner.Y < a.LowerRightCorner.Y;
}

core::recti rectOf(const GUIEngine::Widget* w)
{
    return core::recti(w->m_x, w->m_y, w->m_x + w->m_w, w->m_y + w->m_h);
}

/** An element's rectangle in the window, from the relative places of it and its parents (the engine
 *  brings its own absolute places up to date only as it draws). */
core::recti placeOf(const gui::IGUIElement* element)
{
    core::recti r = element->getRelativePosition();
    for (const gui::IGUIElement* p = element->getParent(); p && p->getParent(); p = p->getParent())
        r += p->getRelativePosition().UpperLeftCorner;
    return r;
}

/** Where a static text's lines are drawn, in window coordinates, measured with the font it is drawn
 *  in: a wrapped text is broken at spaces into its width the way the engine breaks it; the lines
 *  are centred both ways in the element (every text of a panel is). */
core::recti drawnText(const gui::IGUIStaticText* text)
{
    const core::recti r = placeOf(text);
    gui::IGUIFont* font = text->getOverrideFont() ? text->getOverrideFont() : GUIEngine::getFont();
    const core::stringw all = text->getText();
    const core::stringw lines =
        text->isWordWrapEnabled() ? GUIEngine::LayoutManager::wrapForDisplay(font, all, r.getWidth()) : all;
    int width = 0, count = 0;
    u32 start = 0;
    for (u32 i = 0; i <= lines.size(); i++)
        if (i == lines.size() || lines[i] == L'\n')
        {
            width = std::max(width, int(font->getDimension(lines.subString(start, i - start).c_str()).Width));
            start = i + 1;
            count++;
        }
    const int height = count * int(font->getDimension(L"X").Height);
    const core::vector2di middle = r.getCenter();
    return core::recti(middle.X - width / 2, middle.Y - height / 2, middle.X + (width - width / 2),
                       middle.Y + (height - height / 2));
}

/** A static text's text for a message, its lines parted by " | ". */
std::string shown(const gui::IGUIStaticText* text)
{
    std::string out = Translations::wideToUtf8(text->getText());
    for (size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at))
        out.replace(at, 1, " | ");
    return out;
}

/** The device icon the skin draws on a spinner: past its left arrow, over the bottom edge, as high
 *  as the spinner up to 50 pixels (0.43 of a higher one, at most the image's own height), as wide
 *  as the image's proportions make it. */
core::recti deviceIcon(const GUIEngine::Widget* spinner)
{
    const char* file = (spinner->m_badges & GUIEngine::BADGE_GAMEPAD) ? "gamepad.png" : "keyboard.png";
    video::ITexture* texture = GUIEngine::getDriver()->getTexture((file_manager->getGUIDir() + file).c_str());
    if (!texture || texture->getSize().Height == 0)
        return core::recti();
    const core::dimension2du size = texture->getSize();
    int h = spinner->m_h;
    if (h > 50)
        h = std::min(int(h * 0.43f), int(size.Height));
    const int w = int(float(size.Width) / float(size.Height) * h);
    const int x0 = spinner->m_x + spinner->m_badge_x_shift;
    const int y1 = spinner->m_y + spinner->m_h;
    return core::recti(x0, y1 - h, x0 + w, y1);
}

class KartSelectionLayout : public ShippedGui, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        start(GetParam());
        if (!m_started)
            return;
        m_karts.emplace();
        m_players.emplace();
        // The profiles of a new game: the player's own (named like this without a user name in
        // the environment) and the guest, whose name is translated.
        KartSelectionEnv::SavedPlayers::add(L"unnamed player", false);
        KartSelectionEnv::SavedPlayers::add(_LTR("Guest"), true);
    }
    void TearDown() override
    {
        if (m_started)
        {
            GUIEngine::cleanUp();
            GUIEngine::deallocate();
            StateManager::deallocate();
            m_karts.reset();
            m_players.reset();
        }
        ShippedGui::TearDown();
    }

    /** Opens the screen and lets `players` players join, the first with the keyboard, the others
     *  with a gamepad, a second keyboard and another gamepad; the panels are given time to arrive. */
    KartSelectionScreen* open(bool multiplayer, int players)
    {
        KartSelectionScreen* screen = KartSelectionEnv::openKartSelection(multiplayer);
        InputDevice* devices[] = {m_kb[0].get(), m_pad[0].get(), m_kb[1].get(), m_pad[1].get()};
        for (int n = 0; n < players; n++)
            EXPECT_TRUE(screen->playerJoin(devices[n], n == 0)) << "player " << n;
        for (int frame = 0; frame < 20; frame++)
            screen->onUpdate(0.05f);
        irr_driver->update(0.05f);
        return screen;
    }

    /** What lies where it should not in one panel (the ready text once the player confirmed). */
    void checkPanel(const std::string& where, PlayerKartWidget* panel, std::vector<std::string>& problems)
    {
        const core::recti window(0, 0, GetParam().w, GetParam().h);
        const core::recti box = rectOf(panel);
        auto report = [&](const std::string& what) { problems.push_back(where + ": " + what); };
        if (!inside(box, window))
            report("the panel " + str(box) + " runs off the window");

        if (PlayerNameSpinner* spinner = panel->getPlayerIDSpinner(); spinner && spinner->isVisible())
        {
            const core::recti r = rectOf(spinner);
            if (!inside(r, box) || !inside(r, window))
                report("the name spinner " + str(r) + " runs out of its panel " + str(box) + " or the window");
            ASSERT_EQ(3u, spinner->m_children.size());
            auto* body = static_cast<gui::IGUIStaticText*>(spinner->m_children[1]->getIrrlichtElement());
            gui::IGUIElement* left = spinner->m_children[0]->getIrrlichtElement();
            gui::IGUIElement* right = spinner->m_children[2]->getIrrlichtElement();
            ASSERT_NE(nullptr, body);
            ASSERT_NE(nullptr, left);
            ASSERT_NE(nullptr, right);
            const core::recti text = drawnText(body);
            const std::string name = "the name \"" + shown(body) + "\" at " + str(text);
            // A short name (two fifths of the panel) shows whole: the arrows and the icon leave
            // it that much.
            const PlayerProfile* profile = panel->getAssociatedPlayer()->getProfile();
            const int full = int(GUIEngine::getFont()->getDimension(profile->getName().c_str()).Width);
            if (core::stringw(body->getText()).findFirst(L'\u2026') >= 0 && full * 5 <= box.getWidth() * 2)
                report(name + " is shortened, though the whole name is only " + std::to_string(full) +
                       " px wide in a panel of " + std::to_string(box.getWidth()));
            if (!inside(text, r))
                report(name + " runs out of its spinner " + str(r));
            if (overlap(text, placeOf(left)))
                report(name + " lies over the left arrow " + str(placeOf(left)));
            if (overlap(text, placeOf(right)))
                report(name + " lies over the right arrow " + str(placeOf(right)));
            if (spinner->m_badges & (GUIEngine::BADGE_KEYBOARD | GUIEngine::BADGE_GAMEPAD))
            {
                const core::recti icon = deviceIcon(spinner);
                if (overlap(text, icon))
                    report(name + " lies over the device icon " + str(icon));
                if (!inside(icon, r))
                    report("the device icon " + str(icon) + " lies outside its spinner " + str(r));
            }
        }

        GUIEngine::LabelWidget* kart_name = panel->getKartNameLabel();
        if (auto* text = static_cast<gui::IGUIStaticText*>(kart_name->getIrrlichtElement()))
        {
            const core::recti drawn = drawnText(text);
            if (!inside(drawn, rectOf(kart_name)) || !inside(drawn, box))
                report("the kart's name \"" + shown(text) + "\" at " + str(drawn) +
                       " runs out of its box " + str(rectOf(kart_name)));
        }

        if (const gui::IGUIStaticText* ready = panel->getReadyText())
        {
            const core::recti own = placeOf(ready);
            const core::recti drawn = drawnText(ready);
            const std::string line = "the line \"" + shown(ready) + "\" at " + str(drawn);
            if (!inside(drawn, own))
                report(line + " runs out of its box " + str(own));
            if (!inside(drawn, box) || !inside(drawn, window))
                report(line + " runs out of its panel " + str(box) + " or the window");
            if (overlap(drawn, rectOf(panel->getModelView())))
                report(line + " lies over the kart " + str(rectOf(panel->getModelView())));
        }
    }

    void checkScreen(const std::string& where, KartSelectionScreen* screen, std::vector<std::string>& problems)
    {
        for (unsigned int n = 0; n < screen->m_kart_widgets.size(); n++)
        {
            checkPanel(where + " panel " + std::to_string(n), screen->m_kart_widgets[n], problems);
            for (unsigned int m = n + 1; m < screen->m_kart_widgets.size(); m++)
                if (overlap(rectOf(screen->m_kart_widgets[n]), rectOf(screen->m_kart_widgets[m])))
                    problems.push_back(where + ": panels " + std::to_string(n) + " and " + std::to_string(m) +
                                       " overlap");
        }
    }

    std::optional<TestEnv::ShippedKarts> m_karts;
    std::optional<KartSelectionEnv::SavedPlayers> m_players;
    KeyboardConfig m_kc[2];
    GamepadConfig m_pc[2] = {GamepadConfig("Pad A", 6, 12), GamepadConfig("Pad B", 6, 12)};
    std::unique_ptr<KeyboardDevice> m_kb[2] = {std::make_unique<KeyboardDevice>(&m_kc[0]),
                                               std::make_unique<KeyboardDevice>(&m_kc[1])};
    std::unique_ptr<GamePadDevice> m_pad[2] = {std::make_unique<GamePadDevice>(0, "Pad A", 6, 12, &m_pc[0]),
                                               std::make_unique<GamePadDevice>(1, "Pad B", 6, 12, &m_pc[1])};
};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.language) + "_" + std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}
} // namespace

TEST_P(KartSelectionLayout, EveryNameAndReadyLineFitsItsPanelWithOneTwoAndFourPlayers)
{
    const Case& c = GetParam();
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    const core::dimension2du granted = irr_driver->getVideoDriver()->getScreenSize();
    if (int(granted.Width) != c.w || int(granted.Height) != c.h)
        GTEST_SKIP() << "the display granted a window of " << granted.Width << "x" << granted.Height << " only";
    struct Players
    {
        bool multiplayer;
        int count;
    };
    std::vector<std::string> problems;
    for (const Players& p : {Players{false, 1}, Players{true, 1}, Players{true, 2}, Players{true, 4}})
    {
        const std::string where = size + " " + c.language + ", " + std::to_string(p.count) +
                                  (p.multiplayer ? " in multiplayer" : " alone");
        KartSelectionScreen* screen = open(p.multiplayer, p.count);
        ASSERT_EQ(size_t(p.count), screen->m_kart_widgets.size()) << where;
        checkScreen(where, screen, problems);
        if (std::getenv("QUAVARO_GUI_PICTURES"))
            picture("kart_selection-" + std::to_string(p.count) + (p.multiplayer ? "m" : "") + "-" + c.language +
                    "-" + size);
        // Each confirms: the name spinner gives way to the ready line.
        for (unsigned int n = 0; n < screen->m_kart_widgets.size(); n++)
            screen->m_kart_widgets[n]->markAsReady();
        irr_driver->update(0.05f);
        checkScreen(where + ", ready", screen, problems);
        if (std::getenv("QUAVARO_GUI_PICTURES"))
            picture("kart_selection-ready-" + std::to_string(p.count) + (p.multiplayer ? "m" : "") + "-" +
                    c.language + "-" + size);
    }
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " layout faults:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, KartSelectionLayout,
                         testing::Values(Case{"en", 640, 480}, Case{"en", 1024, 768}, Case{"en", 1920, 1080},
                                         Case{"de", 640, 480}, Case{"de", 1024, 768}, Case{"de", 1920, 1080},
                                         Case{"fr", 640, 480}, Case{"fr", 1024, 768}, Case{"fr", 1920, 1080},
                                         Case{"he", 640, 480}, Case{"he", 1024, 768}, Case{"he", 1920, 1080}),
                         caseName);
