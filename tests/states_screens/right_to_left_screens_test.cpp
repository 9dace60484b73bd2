// Menus in Hebrew as a player reads them, with the shipped catalogs, fonts, skin and screen files on
// the real OpenGL driver: the grand prix of the track screen named in display order (drawn as the
// font draws that order), each check box of the graphics options beside the label that names it
// at every size (and in German, read the other way), and the key-binding lines reading the action
// first, then its key.
#include "../data/hebrew_story_gui.hpp"

#include "config/player_profile.hpp"
#include "guiengine/event_handler.hpp"
#include "guiengine/scalable_font.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "input/keyboard_config.hpp"
#include "progression/grand_prix_data.hpp"
#include "states_screens/options_screen_input2.hpp"
#include "states_screens/options_screen_video.hpp"
#include "states_screens/tracks_screen.hpp"
#include "support/visual_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace irr;
using ShippedGuiEnv::Case;

namespace
{
std::string utf8(const std::wstring& text)
{
    return Translations::wideToUtf8(text.c_str());
}

/** A message id translated (in reading order) and put in display order by FriBidi itself. */
std::wstring shown(const char* id)
{
    return TestEnv::visualOrder(translations->translate(id).c_str());
}

/** The horizontal extent [first, second) of characters [from, from + count) of a text as the
 *  font lays it out in the rectangle, vertically centred (a tab or a line break places no glyph);
 *  `top`, when given, receives the line's top. */
std::pair<int, int> glyphSpan(gui::ScalableFont* font, const core::stringw& text, const core::recti& rect,
                              u32 from, u32 count, int* top = nullptr)
{
    const std::vector<gui::ScalableFont::GlyphPlacement> glyphs = font->layoutText(text, rect, false, true);
    if (top)
        *top = glyphs.empty() ? rect.UpperLeftCorner.Y : glyphs.front().m_position.Y;
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    u32 glyph = 0;
    for (u32 i = 0; i < text.size() && glyph < glyphs.size(); i++)
    {
        if (text[i] == L'\t' || text[i] == L'\n' || text[i] == L'\r')
            continue;
        if (i >= from && i < from + count)
        {
            const wchar_t one[2] = {text[i], 0};
            left = std::min(left, glyphs[glyph].m_position.X);
            right = std::max(right, glyphs[glyph].m_position.X + int(font->getDimension(one).Width));
        }
        glyph++;
    }
    return {left, right};
}

/** The story data in Hebrew at 1024x768, with Ann as the current player. */
class HebrewScreens : public ShippedGuiEnv::HebrewStoryGui
{
protected:
    void SetUp() override
    {
        HebrewStoryGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PlayerProfile* ann = new PlayerProfile(L"Ann");
        UserConfigParams::m_all_players.push_back(ann);
        unlock_manager->setCurrentGameSlotId(ann->getUniqueId());
        unlock_manager->createSlotsIfNeeded();
    }
    void TearDown() override
    {
        ShippedGui::TearDown();
        UserConfigParams::m_all_players.deleteAll();
    }

    /** One frame of the GUI as the window shows it, with `also` drawn over it, read back as RGB. */
    template <typename Also> static std::vector<unsigned char> frame(Also also)
    {
        video::IVideoDriver* driver = irr_driver->getVideoDriver();
        const core::dimension2du size = driver->getScreenSize();
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        GUIEngine::render(0.0f);
        also();
        std::vector<unsigned char> rgb = TestEnv::readBackBuffer(driver, int(size.Width), int(size.Height));
        driver->endScene();
        return rgb;
    }
    /** The pixels of a rectangle that differ from the background picture: where a text is drawn. */
    static std::vector<bool> ink(const std::vector<unsigned char>& picture,
                                 const std::vector<unsigned char>& background, const core::recti& area)
    {
        const int width = int(irr_driver->getVideoDriver()->getScreenSize().Width);
        std::vector<bool> out;
        for (int y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y++)
            for (int x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x++)
            {
                const size_t at = (size_t(y) * width + x) * 3;
                int difference = 0;
                for (int c = 0; c < 3; c++)
                    difference += std::abs(int(picture[at + c]) - int(background[at + c]));
                out.push_back(difference > 200);
            }
        return out;
    }
    /** How well two ink masks of a rectangle `width` pixels wide match: the smaller of the share
     *  of each one's pixels that the other has within one pixel of the same row (1 when both are
     *  empty). A glyph may land a pixel apart when the text is drawn through another path. */
    static double overlap(const std::vector<bool>& a, const std::vector<bool>& b, int width)
    {
        auto share = [width](const std::vector<bool>& from, const std::vector<bool>& in)
        {
            size_t ink = 0, found = 0;
            for (size_t i = 0; i < from.size() && i < in.size(); i++)
            {
                if (!from[i])
                    continue;
                ink++;
                const int x = int(i % size_t(width));
                found += in[i] || (x > 0 && in[i - 1]) || (x + 1 < width && i + 1 < in.size() && in[i + 1]);
            }
            return ink == 0 ? 1.0 : double(found) / double(ink);
        };
        return std::min(share(a, b), share(b, a));
    }
};
} // namespace

TEST_F(HebrewScreens, TheGrandPrixRowNamesEachCupInDisplayOrder)
{
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    TracksScreen* screen = TracksScreen::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    auto* gps = screen->getWidget<GUIEngine::DynamicRibbonWidget>("gps");
    ASSERT_NE(nullptr, gps);
    ASSERT_NE(nullptr, gps->getLabel());

    // The label under the row names the chosen grand prix: its name translated, then in display
    // order once.
    int unlocked = 0;
    for (unsigned int i = 0; i < grand_prix_manager->getNumberOfGrandPrix(); i++)
    {
        const GrandPrixData* gp = grand_prix_manager->getGrandPrixByIndex(i);
        SCOPED_TRACE(gp->getId());
        if (unlock_manager->getCurrentSlot()->isLocked(gp->getId()))
            continue;
        unlocked++;
        screen->setFocusOnGP(gp->getId());
        EXPECT_EQ(utf8(TestEnv::visualOrder(gp->getName().c_str())), utf8(gps->getLabel()->getText()));
    }
    ASSERT_GT(unlocked, 0) << "no grand prix to look at";

    // The first cup as the player sees it: the label's pixels are the font's drawing of the name
    // in display order, not of the name as it is read.
    screen->setFocusOnGP("green_cup");
    picture("he-track-screen-grand-prix");
    gui::IGUIStaticText* label = gps->getLabel();
    const std::wstring visual = TestEnv::visualOrder(translations->translate("Green Cup").c_str());
    const std::wstring logical = translations->translate("Green Cup").c_str();
    ASSERT_NE(utf8(visual), utf8(logical)) << "a name whose order tells whether it was put in display order";
    const core::stringw text = label->getText();
    const core::recti rect = label->getAbsolutePosition();
    const core::dimension2du screen_size = irr_driver->getVideoDriver()->getScreenSize();
    const core::recti area(
        rect.UpperLeftCorner.X, rect.UpperLeftCorner.Y,
        std::min<int>(rect.LowerRightCorner.X, int(screen_size.Width)),
        std::min<int>(rect.UpperLeftCorner.Y + GUIEngine::getFontHeight() + 4, int(screen_size.Height)));
    gui::IGUIFont* font = label->getActiveFont();
    ASSERT_NE(nullptr, font);
    // In the label's own colour, so that the edges of the letters blend alike.
    const video::SColor colour = label->isOverrideColorEnabled()
                                     ? label->getOverrideColor()
                                     : GUIEngine::getGUIEnv()->getSkin()->getColor(gui::EGDC_BUTTON_TEXT);
    const auto drawn = frame([] {});
    label->setText(L"");
    const auto background = frame([] {});
    // The font centres a line in the label's rectangle as the label does.
    const auto expected = frame([&] { font->draw(visual.c_str(), rect, colour, true, false); });
    const auto backwards = frame([&] { font->draw(logical.c_str(), rect, colour, true, false); });
    label->setText(text.c_str());
    const std::vector<bool> shown_ink = ink(drawn, background, area);
    ASSERT_GT(std::count(shown_ink.begin(), shown_ink.end(), true), 50) << "no name drawn under the row";
    const std::vector<bool> expected_ink = ink(expected, background, area);
    ASSERT_LT(overlap(expected_ink, ink(backwards, background, area), area.getWidth()), 0.8)
        << "the two orders look alike: the picture could not tell them apart";
    EXPECT_GT(overlap(shown_ink, expected_ink, area.getWidth()), 0.95) << "not the name in display order";
}

TEST_F(HebrewScreens, AKeyBindingLineReadsTheActionThenItsKey)
{
    // Read right to left, the action comes first: it stands right of its key on every line.
    KeyboardConfig config;
    OptionsScreenInput2* screen = OptionsScreenInput2::getInstance();
    screen->setDevice(&config);
    StateManager::get()->resetAndGoToScreen(screen);
    picture("he-key-bindings");
    auto* actions = screen->getWidget<GUIEngine::ListWidget>("actions");
    ASSERT_NE(nullptr, actions);
    auto* box = static_cast<gui::IGUIListBox*>(actions->getIrrlichtElement());
    auto* font = dynamic_cast<gui::ScalableFont*>(GUIEngine::getFont());
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, font);
    const core::recti rect = box->getAbsolutePosition();
    int lines = 0;
    for (int row = 0; row < 18; row++)
    {
        const OptionsScreenInput2::Row& r = OptionsScreenInput2::ROWS[row];
        if (r.action == PA_BEFORE_FIRST)
            continue;
        SCOPED_TRACE(r.internal_name);
        const core::stringw line = box->getListItem(u32(row));
        const core::stringw action = shown(r.label).c_str();
        const core::stringw key = config.getBindingAsString(r.action);
        const s32 action_at = line.find(action.c_str());
        const s32 key_at = line.find(key.c_str());
        ASSERT_GE(action_at, 0) << utf8(line.c_str()) << ": no action in display order";
        ASSERT_GE(key_at, 0) << utf8(line.c_str()) << ": no key";
        const auto action_span = glyphSpan(font, line, rect, u32(action_at), action.size());
        const auto key_span = glyphSpan(font, line, rect, u32(key_at), key.size());
        EXPECT_LE(key_span.second, action_span.first)
            << utf8(line.c_str()) << ": the key " << key_span.first << ".." << key_span.second
            << " does not stand left of the action " << action_span.first << ".." << action_span.second;
        EXPECT_LE(action_span.second, rect.LowerRightCorner.X) << "the action runs out of the list";
        EXPECT_GE(key_span.first, rect.UpperLeftCorner.X) << "the key runs out of the list";
        lines++;
    }
    EXPECT_EQ(16, lines);
    screen->setDevice(nullptr);
}

namespace
{
/** The graphics options in one language at one window size. */
class GraphicsOptionsPairs : public ShippedGuiEnv::ShippedGui, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override { start(GetParam()); }
    void TearDown() override
    {
        GUIEngine::EventHandler::get()->setAcceptEvents(false);
        UserConfigParams::m_remember_window_location.revertToDefaults();
        ShippedGui::TearDown();
    }
};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.language) + "_" + std::to_string(info.param.w) + "x" +
           std::to_string(info.param.h);
}

/** How far a text stands beside a box: the horizontal gap between them (0 when they overlap),
 *  or "none" when the text's line does not pass through the box's middle (another row). */
double besideGap(const core::recti& box, const core::recti& text)
{
    const int middle = box.getCenter().Y;
    if (middle < text.UpperLeftCorner.Y || middle >= text.LowerRightCorner.Y)
        return std::numeric_limits<double>::infinity();
    return std::max({0, text.UpperLeftCorner.X - box.LowerRightCorner.X,
                     box.UpperLeftCorner.X - text.LowerRightCorner.X});
}
} // namespace

TEST_P(GraphicsOptionsPairs, EachCheckBoxStandsBesideTheLabelNamingItAndAClickThereTicksIt)
{
    // Read right to left or left to right, a box and the label that names it stand together.
    const bool remembered = UserConfigParams::m_remember_window_location;
    OptionsScreenVideo* screen = OptionsScreenVideo::getInstance();
    StateManager::get()->resetAndGoToScreen(screen);
    picture("options-video-" + caseName(testing::TestParamInfo<Case>(GetParam(), 0)));
    const std::map<std::string, const char*> names = {{"fullscreen", "Full screen"},
                                                      {"rememberWinpos", "Remember window location"},
                                                      {"vsync", "Vertical sync"},
                                                      {"fbos", "Frame buffer objects"}};

    // Where the text of each label is drawn: the glyphs as its font places them in its
    // rectangle, one line high, kept to the rectangle (a wrapped text's lines lie inside it).
    std::map<std::wstring, core::recti> texts;
    std::vector<GUIEngine::Widget*> todo(screen->getWidgets().begin(), screen->getWidgets().end());
    while (!todo.empty())
    {
        GUIEngine::Widget* w = todo.back();
        todo.pop_back();
        for (GUIEngine::Widget* child : w->m_children)
            todo.push_back(child);
        if (w->getType() != GUIEngine::WT_LABEL || !w->getIrrlichtElement())
            continue;
        auto* element = static_cast<gui::IGUIStaticText*>(w->getIrrlichtElement());
        auto* font = dynamic_cast<gui::ScalableFont*>(element->getActiveFont());
        ASSERT_NE(nullptr, font);
        const core::stringw text = element->getText();
        const core::recti rect = element->getAbsolutePosition();
        int top = 0;
        const auto span = glyphSpan(font, text, rect, 0, text.size(), &top);
        const int line = int(font->getDimension(L"X").Height);
        texts[text.c_str()] = core::recti(
            std::max(span.first, rect.UpperLeftCorner.X), std::max(top, rect.UpperLeftCorner.Y),
            std::min(span.second, rect.LowerRightCorner.X), std::min(top + line, rect.LowerRightCorner.Y));
    }

    std::map<std::string, core::recti> boxes;
    for (const auto& [id, name] : names)
    {
        SCOPED_TRACE(id);
        auto* box = screen->getWidget<GUIEngine::CheckBoxWidget>(id.c_str());
        ASSERT_NE(nullptr, box);
        ASSERT_NE(nullptr, box->getIrrlichtElement());
        boxes[id] = box->getIrrlichtElement()->getAbsolutePosition();
        ASSERT_EQ(1u, texts.count(shown(name))) << "no label " << utf8(shown(name)) << " in display order";
    }
    // The key of `candidates` whose rectangle stands nearest beside `at`, in its row.
    auto nearest = [](const core::recti& at, const auto& candidates)
    {
        typename std::decay_t<decltype(candidates)>::key_type found{};
        double best = std::numeric_limits<double>::infinity();
        for (const auto& [key, rect] : candidates)
            if (besideGap(at, rect) < best)
            {
                best = besideGap(at, rect);
                found = key;
            }
        return found;
    };
    for (const auto& [id, box] : boxes)
        EXPECT_EQ(utf8(shown(names.at(id))), utf8(nearest(box, texts)))
            << "beside the box '" << id << "' at " << box.UpperLeftCorner.X << ".." << box.LowerRightCorner.X;

    // A click on the box beside the full-screen label ticks full screen, which locks the
    // window-position box and leaves its setting alone.
    const std::string clicked = nearest(texts[shown("Full screen")], boxes);
    ASSERT_FALSE(clicked.empty()) << "no box beside the full-screen label";
    auto* full = screen->getWidget<GUIEngine::CheckBoxWidget>("fullscreen");
    auto* winpos = screen->getWidget<GUIEngine::CheckBoxWidget>("rememberWinpos");
    ASSERT_FALSE(full->getState());
    ASSERT_TRUE(winpos->isActivated());
    GUIEngine::EventHandler::get()->setAcceptEvents(true);
    SEvent mouse{};
    mouse.EventType = EET_MOUSE_INPUT_EVENT;
    mouse.MouseInput.X = boxes[clicked].getCenter().X;
    mouse.MouseInput.Y = boxes[clicked].getCenter().Y;
    for (const EMOUSE_INPUT_EVENT event : {EMIE_MOUSE_MOVED, EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_LEFT_UP})
    {
        mouse.MouseInput.Event = event;
        mouse.MouseInput.ButtonStates = event == EMIE_LMOUSE_PRESSED_DOWN ? EMBSM_LEFT : 0;
        irr_driver->getDevice()->postEventFromUser(mouse);
    }
    EXPECT_TRUE(full->getState()) << "the click went to '" << clicked << "'";
    EXPECT_FALSE(winpos->isActivated());
    EXPECT_EQ(remembered, bool(UserConfigParams::m_remember_window_location));
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, GraphicsOptionsPairs,
                         testing::Values(Case{"he", 640, 480}, Case{"he", 1024, 768}, Case{"he", 1920, 1080},
                                         Case{"de", 1024, 768}),
                         caseName);
