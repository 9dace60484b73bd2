// What the skin draws for each widget kind, state and player on the null device: the skin elements
// chosen, the focus frames of players 1 to 3, badges, section boxes and bars, and the drawings that
// must draw nothing (empty images, an empty gauge range).
#include "guiengine/skin.hpp"

#include "guiengine/box_render_params.hpp"
#include "guiengine/gui_test_support.hpp"
#include "guiengine/widget_fixture.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/progress_bar_widget.hpp"
#include "guiengine/widgets/rating_bar_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "io/file_manager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace GUIEngine;
using namespace irr;
using core::rect;

namespace
{
/** Records images and hands out sized textures for the files named in `m_files`. */
class FileTextureDriver : public GuiTest::ImageRecordingDriver
{
public:
    using GuiTest::ImageRecordingDriver::ImageRecordingDriver;
    // Keys are file name endings. The textures aren't owned: the test that registers one must keep
    // it alive for as long as the driver may hand it out.
    std::map<std::string, video::ITexture*> m_files;
    // Searches the entries in the map's alphabetical order and returns the first whose key ends
    // the requested path, so "/x/gui_lock.png" finds "gui_lock.png". No key should be the ending
    // of another, or the one that sorts first would win. Unmatched names go to the recording
    // driver.
    video::ITexture* getTexture(const io::path& filename) override
    {
        const std::string name = filename.c_str();
        for (const auto& [file, texture] : m_files)
        {
            // The length test has to come first: with a name shorter than the key the unsigned
            // subtraction would wrap round and compare() would throw.
            if (name.size() >= file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0)
                return texture;
        }
        return GuiTest::ImageRecordingDriver::getTexture(filename);
    }
};

const char* const KEYS[] = {"button::neutral",
                            "button::focused",
                            "checkbox::focused+checked",
                            "checkbox::neutral+checked",
                            "checkbox::focused+unchecked",
                            "checkbox::neutral+unchecked",
                            "focusHalo::neutral",
                            "tab::focused",
                            "tab::down",
                            "tab::neutral",
                            "selectionHalo::neutral",
                            "squareFocusHalo::neutral",
                            "squareFocusHalo2::neutral",
                            "squareFocusHalo3::neutral",
                            "squareFocusHalo4::neutral",
                            "spinner::focused",
                            "spinner::neutral",
                            "spinner::down",
                            "gaugefill::neutral",
                            "progress::neutral",
                            "progress::fill",
                            "rating::neutral",
                            "list_header::down",
                            "list_header::neutral",
                            "list_sort_up::neutral",
                            "list_sort_down::neutral",
                            "listitem::focused",
                            "section::neutral",
                            "rounded_section::neutral",
                            "tooltip::neutral",
                            "background::neutral"};

// Swaps the skin's surroundings for recognisable ones: SkinConfig's static maps get one texture
// per key, and the global GUI driver becomes a recorder. A test places widgets, calls pane() or a
// Skin method, and reads back through drawn() which elements were used, or through m_images where
// they landed.
class SkinDrawingTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // The texture search path, as after start-up: badges are looked up in it.
        file_manager->reInit();
        SkinConfig::m_render_params.clear();
        SkinConfig::m_colors.clear();
        m_skin = new Skin(nullptr);
        // Every element gets its own 64 × 64 image with 8-pixel borders, so each drawing says
        // which element it came from.
        for (const char* key : KEYS)
        {
            // Held by unique_ptr so that the addresses stay the same when the vector grows; the
            // render parameters and m_names keep raw pointers to them.
            m_textures.push_back(std::make_unique<GuiTest::SizedTexture>(64, 64));
            BoxRenderParams& p = SkinConfig::m_render_params[key];
            p.m_left_border = p.m_right_border = p.m_top_border = p.m_bottom_border = 8;
            p.setTexture(m_textures.back().get());
            m_names[m_textures.back().get()] = key;
        }
        m_names[&m_icon] = "icon";
        m_names[&m_icon_focus] = "icon_focus";
        m_driver = new FileTextureDriver(m_gui->device()->getVideoDriver());
        Private::g_driver = m_driver;
    }
    void TearDown() override
    {
        // Points the global back at the device's driver before the recorder is dropped, so that it
        // doesn't refer to a destroyed object.
        Private::g_driver = m_gui->device()->getVideoDriver();
        m_driver->drop();
        m_skin->drop();
        // The entries hold pointers to textures owned by this fixture or by a test, so they must
        // not outlive it in the static maps.
        SkinConfig::m_render_params.clear();
        SkinConfig::m_colors.clear();
        WidgetFixture::TearDown();
    }
    /** The elements drawn since the last call, one entry per box or image. */
    std::vector<std::string> drawn()
    {
        // Walks the recorded images in drawing order and merges runs of the same texture: nine
        // parts of a button give one "button::neutral", while three stars give three entries. Two
        // boxes of the same element drawn directly after each other also merge into one, so a test
        // can't count them this way.
        std::vector<std::string> out;
        const video::ITexture* last = nullptr;
        for (const auto& image : m_driver->m_images)
        {
            // The nine parts of one box come one after another; images and stars are single.
            if (image.texture == last && !out.empty() && out.back() != "icon" && out.back() != "icon_focus" &&
                out.back() != "rating::neutral")
                continue;
            last = image.texture;
            auto it = m_names.find(image.texture);
            // A texture without a registered name is reported by its path, which is how the bar
            // images are recognised in the section test.
            out.push_back(it == m_names.end() ? std::string(image.texture->getName().getPath().c_str())
                                              : it->second);
        }
        // Reading empties the recording. Several tests call drawn() and ignore the result just for
        // this, to drop what the set-up drew.
        m_driver->m_images.clear();
        return out;
    }
    /** Draws the widget as the engine would: through its element's pane. */
    void pane(Widget* w, bool pressed = false)
    {
        // Goes straight to the skin with the element's absolute rectangle, so only this one widget
        // is drawn and widgets that overlap on the screen don't disturb each other.
        m_skin->process3DPane(w->getIrrlichtElement(), w->getIrrlichtElement()->getAbsolutePosition(), pressed);
    }
    IconButtonWidget* icon(Widget* w)
    {
        IconButtonWidget* i = static_cast<IconButtonWidget*>(w);
        i->setImage(&m_icon);
        return i;
    }
    RibbonWidget* ribbon(RibbonType type, int items, bool square = false)
    {
        RibbonWidget* r = new RibbonWidget(type);
        r->m_properties[PROP_ID] = "ribbon";
        if (square)
            r->m_properties[PROP_SQUARE_ITEMS] = "true";
        for (int i = 0; i < items; i++)
        {
            if (type == RIBBON_TABS)
                r->addTextChild(L"Tab", "t" + std::to_string(i));
            else
                r->addIconChild(L"", "i" + std::to_string(i), 64, 64, "gui/main_help.png");
        }
        place(r, 0, 500, 400, 80);
        m_screen->addWidget(r);
        // Swaps the loaded picture for m_icon, so that drawn() reports "icon". Tabs are left out,
        // as they carry text and no image is expected from them.
        for (int i = 0; i < items; i++)
            if (type != RIBBON_TABS)
                icon(r->m_children[i]);
        return r;
    }

    Skin* m_skin = nullptr;
    FileTextureDriver* m_driver = nullptr;
    std::vector<std::unique_ptr<GuiTest::SizedTexture>> m_textures;
    std::map<const video::ITexture*, std::string> m_names;
    GuiTest::SizedTexture m_icon{64, 64};
    GuiTest::SizedTexture m_icon_focus{64, 64};
};

using Keys = std::vector<std::string>;
} // namespace

// Draws one prepared set of widgets through a table of cases. Focus, ticks, highlight image, gauge
// activation and the selections of players 1 to 3 are reset before a case, but the list's sort
// order isn't, so the list header rows depend on their order.
TEST_F(SkinDrawingTest, EachWidgetKindDrawsTheElementOfItsState)
{
    ButtonWidget* button = new ButtonWidget();
    place(button, 10, 10, 100, 30);
    m_screen->addWidget(button);
    CheckBoxWidget* box = new CheckBoxWidget();
    place(box, 10, 50, 30, 30);
    m_screen->addWidget(box);
    IconButtonWidget* plain_icon = icon(new IconButtonWidget());
    place(plain_icon, 200, 10, 64, 64);
    m_screen->addWidget(plain_icon);
    RibbonWidget* tabs = ribbon(RIBBON_TABS, 2);
    RibbonWidget* combo = ribbon(RIBBON_COMBO, 2);
    RibbonWidget* square = ribbon(RIBBON_TOOLBAR, 3, true);
    SpinnerWidget* spinner = new SpinnerWidget();
    place(spinner, 300, 100, 150, 40);
    m_screen->addWidget(spinner);
    Widget* arrow = spinner->m_children[0];
    SpinnerWidget* gauge = new SpinnerWidget(true);
    gauge->m_properties[PROP_MIN_VALUE] = "0";
    gauge->m_properties[PROP_MAX_VALUE] = "10";
    place(gauge, 300, 200, 200, 40);
    m_screen->addWidget(gauge);
    gauge->setValue(5);
    ProgressBarWidget* progress = new ProgressBarWidget();
    place(progress, 300, 260, 200, 30);
    m_screen->addWidget(progress);
    progress->setValue(40);
    RatingBarWidget* rating = new RatingBarWidget();
    rating->setStarNumber(3);
    rating->setRating(1.5f);
    place(rating, 300, 300, 120, 40);
    m_screen->addWidget(rating);
    ListWidget* list = new ListWidget();
    list->m_properties[PROP_ID] = "list";
    list->addColumn(L"Name", 2);
    list->addColumn(L"Time", 1);
    place(list, 500, 100, 280, 200);
    m_screen->addWidget(list);
    list->addItem("a", L"Alpha");
    list->addItem("b", L"Beta");
    ASSERT_EQ(2u, list->getHeaderElements().size());
    // Events sent by the header cases accumulate: the first transmitEvent on this column gives
    // list_sort_down, the second list_sort_up, and the last case relies on the name column still
    // being the sorted one.
    Widget* name_column = list->getHeaderElements()[0];
    Widget* time_column = list->getHeaderElements()[1];

    // `set_up` runs after the common reset and before the drawing, and captures the widgets by
    // reference where it needs them. `expected` lists the elements from the bottom layer to the
    // top, so {"focusHalo::neutral", "icon"} also proves that the halo lies under the icon.
    struct Case
    {
        const char* what;
        std::function<void()> set_up;
        Widget* widget;
        bool pressed;
        Keys expected;
    } cases[] = {
        {"button", [] {}, button, false, {"button::neutral"}},
        {"button focused", [&] { button->setFocusForPlayer(0); }, button, false, {"button::focused"}},
        {"button focused by player 1 only", [&] { button->setFocusForPlayer(1); }, button, false,
         {"button::neutral"}},
        {"check box ticked", [] {}, box, false, {"checkbox::neutral+checked"}},
        {"check box ticked, focused", [&] { box->setFocusForPlayer(0); }, box, false, {"checkbox::focused+checked"}},
        {"check box empty", [&] { box->setState(false); }, box, false, {"checkbox::neutral+unchecked"}},
        {"check box empty, focused",
         [&] {
             box->setState(false);
             box->setFocusForPlayer(0);
         },
         box, false,
         {"checkbox::focused+unchecked"}},
        {"icon", [] {}, plain_icon, false, {"icon"}},
        {"icon focused: halo under the icon", [&] { plain_icon->setFocusForPlayer(0); }, plain_icon, false,
         {"focusHalo::neutral", "icon"}},
        {"icon focused with a focus image",
         [&] {
             plain_icon->setHighlightTexture(&m_icon_focus);
             plain_icon->setFocusForPlayer(0);
         },
         plain_icon, false, {"focusHalo::neutral", "icon_focus"}},
        {"tab selected, ribbon focused", [&] { tabs->setFocusForPlayer(0); }, tabs->m_children[0], false,
         {"tab::focused"}},
        {"tab selected", [] {}, tabs->m_children[0], false, {"tab::down"}},
        {"tab not selected", [&] { tabs->setFocusForPlayer(0); }, tabs->m_children[1], false, {"tab::neutral"}},
        {"combo item selected", [] {}, combo->m_children[0], false, {"selectionHalo::neutral", "icon"}},
        {"combo item selected, ribbon focused", [&] { combo->setFocusForPlayer(0); }, combo->m_children[0], false,
         {"selectionHalo::neutral", "focusHalo::neutral", "icon"}},
        {"combo item not selected", [&] { combo->setFocusForPlayer(0); }, combo->m_children[1], false, {"icon"}},
        {"square item, player 0", [&] { square->setFocusForPlayer(0); }, square->m_children[0], false,
         {"squareFocusHalo::neutral", "icon"}},
        {"square item, player 1",
         [&] {
             // setSelection takes the item first and then the player: item 1 becomes player 1's.
             // The focus is given separately, so the case sets both.
             square->setSelection(1, 1);
             square->setFocusForPlayer(1);
         },
         square->m_children[1], false, {"squareFocusHalo2::neutral", "icon"}},
        {"square item, players 2 and 3",
         [&] {
             square->setSelection(2, 2);
             square->setSelection(2, 3);
             square->setFocusForPlayer(2);
             square->setFocusForPlayer(3);
         },
         square->m_children[2], false, {"squareFocusHalo3::neutral", "squareFocusHalo4::neutral", "icon"}},
        {"spinner", [] {}, spinner, false, {"spinner::neutral"}},
        {"spinner pressed", [] {}, spinner, true, {"spinner::focused"}},
        {"spinner focused", [&] { spinner->setFocusForPlayer(0); }, spinner, false, {"spinner::focused"}},
        {"spinner focused by player 1 and 2: one frame, the first player's", [&] {
             // Player 2 gets the focus first on purpose: the frame must still be player 1's, which
             // shows that the lower player number counts and not the order of the calls. The body
             // stays neutral, as player 0 doesn't have the focus.
             spinner->setFocusForPlayer(2);
             spinner->setFocusForPlayer(1);
         },
         spinner, false, {"squareFocusHalo2::neutral", "spinner::neutral"}},
        {"spinner arrow pressed", [] {}, arrow, true, {"spinner::down"}},
        {"spinner arrow", [] {}, arrow, false, {}},
        {"gauge", [] {}, gauge, false, {"spinner::neutral", "gaugefill::neutral"}},
        {"gauge deactivated", [&] { gauge->setDeactivated(); }, gauge, false, {"spinner::neutral"}},
        {"progress bar", [] {}, progress, false, {"progress::neutral", "progress::fill"}},
        {"rating bar: one column per star", [] {}, rating, false,
         {"rating::neutral", "rating::neutral", "rating::neutral"}},
        {"list header, no sorting", [] {}, name_column, false, {"list_header::neutral"}},
        {"list header, sorted up",
         [&] { list->transmitEvent(name_column, name_column->getID(), 0); },
         name_column, false, {"list_header::down", "list_sort_down::neutral"}},
        {"list header, sorted down",
         [&] { list->transmitEvent(name_column, name_column->getID(), 0); },
         name_column, false, {"list_header::down", "list_sort_up::neutral"}},
        {"list header, another column sorted", [] {}, time_column, false, {"list_header::neutral"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int p = 0; p < MAX_PLAYER_COUNT; p++)
            focusNothingForPlayer(p);
        box->setState(true);
        gauge->setActivated();
        plain_icon->setHighlightTexture(nullptr);
        // An item of -1 takes the selection away. Player 0 is left alone because the cases expect
        // player 0's selection to be on item 0.
        square->setSelection(-1, 1);
        square->setSelection(-1, 2);
        square->setSelection(-1, 3);
        c.set_up();
        drawn();
        pane(c.widget, c.pressed);
        EXPECT_EQ(c.expected, drawn());
    }
}

// Here the focus is set in Irrlicht's environment on a child element, not through
// setFocusForPlayer, so the look of the spinner's body has to follow from the focus of its
// children.
TEST_F(SkinDrawingTest, ASpinnerIsDrawnFocusedWhileItsArrowOrItsLabelHasTheFocus)
{
    SpinnerWidget* spinner = new SpinnerWidget();
    place(spinner, 300, 100, 150, 40);
    m_screen->addWidget(spinner);
    ButtonWidget* other = new ButtonWidget();
    place(other, 10, 10, 100, 30);
    m_screen->addWidget(other);
    gui::IGUIEnvironment* env = GUIEngine::getGUIEnv();
    ASSERT_NE(nullptr, env);
    ASSERT_EQ(3u, spinner->m_children.size());
    for (unsigned int i = 0; i < 3; i++)
    {
        Widget* child = spinner->m_children[i];
        SCOPED_TRACE(child->m_properties[PROP_ID]);
        ASSERT_NE(nullptr, child->getIrrlichtElement());
        env->setFocus(child->getIrrlichtElement());
        ASSERT_EQ(child->getIrrlichtElement(), env->getFocus());
        drawn();
        pane(spinner);
        EXPECT_EQ((Keys{"spinner::focused"}), drawn());
    }
    // The focus on another widget leaves the spinner plain.
    env->setFocus(other->getIrrlichtElement());
    drawn();
    pane(spinner);
    EXPECT_EQ((Keys{"spinner::neutral"}), drawn());
    env->removeFocus(env->getFocus());
}

// The fill is 190 × (value − min) / (max − min) pixels wide. For 10 to 20 at 15 that is 190 × 5 /
// 10 = 95; leaving out the minimum would give 190 × 15 / 20, about 142.
TEST_F(SkinDrawingTest, AGaugeFillsItsShareOfTheRangeAboveItsMinimum)
{
    // A gauge of 200 × 40: borders of 40 × 8 / 64 = 5 pixels, 190 pixels to fill.
    const struct
    {
        int min, max, value, fill;
    } cases[] = {
        {0, 10, 5, 95},
        {10, 20, 15, 95},   // halfway from a minimum above 0
        {10, 20, 10, 0},    // at the minimum: empty
        {-5, 5, -5, 0},     // a minimum below 0
        {2, 12, 12, 190},   // at the maximum: full
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " at " + std::to_string(c.value));
        SpinnerWidget* gauge = new SpinnerWidget(true);
        gauge->m_properties[PROP_MIN_VALUE] = std::to_string(c.min);
        gauge->m_properties[PROP_MAX_VALUE] = std::to_string(c.max);
        place(gauge, 300, 200, 200, 40);
        m_screen->addWidget(gauge);
        // The range went in as text before the widget was added; these assertions check that the
        // numbers, negative ones included, came through unchanged.
        ASSERT_EQ(c.min, gauge->getMin());
        ASSERT_EQ(c.max, gauge->getMax());
        gauge->setValue(c.value);
        ASSERT_EQ(c.value, gauge->getValue());
        drawn();
        pane(gauge);
        const rect<s32> body = gauge->getIrrlichtElement()->getAbsolutePosition();
        // Points into m_images, so it must be used before the drawn() at the end of the loop
        // clears that list. An empty gauge is still expected to record a fill, of width 0, which
        // is why null is a failure even at the minimum.
        const GuiTest::ImageRecordingDriver::Image* fill = nullptr;
        for (const auto& image : m_driver->m_images)
            if (m_names[image.texture] == "gaugefill::neutral")
                fill = &image;
        ASSERT_NE(nullptr, fill) << "no fill drawn";
        EXPECT_EQ(rect<s32>(body.UpperLeftCorner.X + 5, body.UpperLeftCorner.Y, body.UpperLeftCorner.X + 5 + c.fill,
                            body.UpperLeftCorner.Y + 40),
                  fill->dest);
        drawn();
    }
}

// Draws a widget active, then deactivated. The active pass is the control: without it, a skin that
// drew everything half transparent would pass.
TEST_F(SkinDrawingTest, DeactivatedWidgetsAreDrawnGreyed)
{
    ButtonWidget* button = new ButtonWidget();
    place(button, 10, 10, 100, 30);
    m_screen->addWidget(button);
    CheckBoxWidget* box = new CheckBoxWidget();
    place(box, 10, 50, 30, 30);
    m_screen->addWidget(box);
    IconButtonWidget* plain_icon = icon(new IconButtonWidget());
    place(plain_icon, 200, 10, 64, 64);
    m_screen->addWidget(plain_icon);
    SpinnerWidget* spinner = new SpinnerWidget();
    place(spinner, 300, 100, 150, 40);
    m_screen->addWidget(spinner);
    const struct
    {
        const char* what;
        Widget* widget;
        const char* body;
    } cases[] = {
        {"button", button, "button::neutral"},
        {"check box", box, "checkbox::neutral+checked"},
        {"icon", plain_icon, "icon"},
        {"spinner", spinner, "spinner::neutral"},
    };
    // Greyed: drawn half transparent.
    const auto greyed = [](const GuiTest::ImageRecordingDriver::Image& image)
    { return image.has_colors && image.color.getAlpha() < 255; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        pane(c.widget);
        // Needed because the loop that follows would succeed without checking anything if no image
        // had been drawn.
        ASSERT_FALSE(m_driver->m_images.empty());
        for (const auto& image : m_driver->m_images)
            EXPECT_FALSE(greyed(image)) << "an active widget is drawn greyed";
        drawn();
        c.widget->setDeactivated();
        pane(c.widget);
        ASSERT_FALSE(m_driver->m_images.empty());
        for (const auto& image : m_driver->m_images)
            EXPECT_TRUE(greyed(image)) << "not greyed";
        EXPECT_EQ((Keys{c.body}), drawn());
        c.widget->setActivated();
    }
}

// The frames are drawn in player order, and the second is pushed out so that both stay visible.
// The ribbon's m_skin_dest_rect, not the item's, holds the rectangle of the frame drawn last.
TEST_F(SkinDrawingTest, FramesOfSeveralPlayersOnOneItemGrowOutward)
{
    RibbonWidget* square = ribbon(RIBBON_TOOLBAR, 2, true);
    Widget* item = square->m_children[0];
    const rect<s32> area = item->getIrrlichtElement()->getAbsolutePosition();
    square->setSelection(0, 2);
    square->setFocusForPlayer(2);
    drawn();
    pane(item);
    // Only player 2: the frame is at the item's rectangle.
    EXPECT_EQ((Keys{"squareFocusHalo3::neutral", "icon"}), drawn());
    EXPECT_EQ(area, square->m_skin_dest_rect);

    // Now two players hold the item. Player 0's frame takes the item's rectangle and player 2's
    // moves out: an item from (10, 20) to (74, 84) would get its outer frame from (4, 14) to (80,
    // 90).
    square->setFocusForPlayer(0);
    pane(item);
    ASSERT_EQ((Keys{"squareFocusHalo::neutral", "squareFocusHalo3::neutral", "icon"}), drawn());
    // Player 2's frame is 6 pixels larger on every side than player 0's.
    EXPECT_EQ(rect<s32>(area.UpperLeftCorner.X - 6, area.UpperLeftCorner.Y - 6, area.LowerRightCorner.X + 6,
                        area.LowerRightCorner.Y + 6),
              square->m_skin_dest_rect);
}

TEST_F(SkinDrawingTest, AnEmptySlotCarryingTheFocusMarkDrawsNothing)
{
    RibbonWidget* bar = ribbon(RIBBON_TOOLBAR, 2);
    // Only the id marks the slot as empty. Its image is still m_icon, so an empty result can't
    // come from a missing picture.
    bar->m_children[0]->m_properties[PROP_ID] = RibbonWidget::NO_ITEM_ID;
    bar->m_children[1]->m_properties[PROP_ID] = RibbonWidget::NO_ITEM_ID;
    bar->setFocusForPlayer(0);
    drawn();
    pane(bar->m_children[0]);
    EXPECT_EQ(Keys{}, drawn()) << "selected in a focused toolbar: focus mark, nothing drawn";
    pane(bar->m_children[1]);
    EXPECT_EQ(Keys{"icon"}, drawn()) << "without the focus mark its image shows";
}

TEST_F(SkinDrawingTest, TabsInTheUpperHalfHangUpsideDownAndASelectedTabReachesFurtherFromItsPage)
{
    // One row in each half of a screen 600 high; the middle, 300, decides the flip.
    for (int top : {20, 500})
    {
        SCOPED_TRACE(top);
        RibbonWidget* tabs = new RibbonWidget(RIBBON_TABS);
        tabs->addTextChild(L"A", "a");
        tabs->addTextChild(L"B", "b");
        place(tabs, 0, top, 400, 40);
        m_screen->addWidget(tabs);
        const rect<s32> row(0, top, 400, top + 40);
        Widget* selected = tabs->m_children[0];
        Widget* other = tabs->m_children[1];
        const rect<s32> area = selected->getIrrlichtElement()->getAbsolutePosition();
        const rect<s32> other_area = other->getIrrlichtElement()->getAbsolutePosition();
        pane(selected);
        const bool flipped = top < 300;
        // The flip is stored in the shared render parameters by the drawing itself, so it is read
        // after pane(). The second round expects it to be false again, which shows that it's set
        // afresh and not merely switched on.
        EXPECT_EQ(flipped, SkinConfig::m_render_params["tab::down"].m_vertical_flip);
        // The selected tab is drawn in its whole rectangle, never out of the tab row (where it
        // would cover the title above the row).
        EXPECT_EQ(area, selected->m_skin_dest_rect);
        EXPECT_EQ(row.UpperLeftCorner.Y, selected->m_skin_dest_rect.UpperLeftCorner.Y);
        EXPECT_EQ(row.LowerRightCorner.Y, selected->m_skin_dest_rect.LowerRightCorner.Y);
        // The others stop 10 pixels short of it on the side away from the page.
        pane(other);
        // The row at 20 spans 20 to 60 and is flipped: a tab filling it is drawn from 30 to 60.
        // The row at 500 is upright, and such a tab is drawn from 500 to 530 instead of 540.
        rect<s32> expected = other_area;
        if (flipped)
            expected.UpperLeftCorner.Y += 10;
        else
            expected.LowerRightCorner.Y -= 10;
        EXPECT_EQ(expected, other->m_skin_dest_rect);
    }
}

TEST_F(SkinDrawingTest, BadgesComeInTheirOrderOnTheirSides)
{
    // Listed in the order in which the badges must be drawn; `left` tells which edge of the widget
    // the badge keeps to.
    const struct
    {
        const char* file;
        bool left;
    } badges[] = {{"gui_lock.png", true},    {"green_check.png", true}, {"red_mark.png", false},
                  {"cup_bronze.png", false}, {"keyboard.png", true},    {"gamepad.png", true},
                  {"hourglass.png", true}};
    std::vector<std::unique_ptr<GuiTest::SizedTexture>> images;
    for (const auto& b : badges)
    {
        images.push_back(std::make_unique<GuiTest::SizedTexture>(32, 64));
        m_driver->m_files[b.file] = images.back().get();
        m_names[images.back().get()] = b.file;
    }
    ButtonWidget* tall = new ButtonWidget();
    place(tall, 100, 100, 200, 200);
    tall->m_badges = 0x7F;
    // Moves both sides to the right: left badges start at 100 + 5 = 105, right ones end at 300 + 5
    // = 305.
    tall->m_badge_x_shift = 5;
    m_screen->addWidget(tall);
    drawn();
    pane(tall);
    const Keys order = drawn();
    ASSERT_EQ(8u, order.size());
    EXPECT_EQ((Keys{"button::neutral", "gui_lock.png", "green_check.png", "red_mark.png", "cup_bronze.png",
                    "keyboard.png", "gamepad.png", "hourglass.png"}),
              order);

    // Over 50 pixels the size factor applies, at most the image height: the lock is
    // min(200 × 0.5, 64) = 64 high; the others min(200 × 0.35 or 0.43, 64) = 64 too.
    pane(tall);
    // The body's parts are recorded before the badges, so the badges are the last seven images.
    std::vector<GuiTest::ImageRecordingDriver::Image> shots(m_driver->m_images.end() - 7, m_driver->m_images.end());
    for (size_t i = 0; i < 7; i++)
    {
        SCOPED_TRACE(badges[i].file);
        const rect<s32>& d = shots[i].dest;
        // The bottom edge is the widget's, 100 + 200 = 300. With the height capped at 64, the
        // image's proportions give the width: 64 × 32 / 64 = 32.
        EXPECT_EQ(300, d.LowerRightCorner.Y);
        EXPECT_EQ(64, d.getHeight());
        EXPECT_EQ(32, d.getWidth());
        if (badges[i].left)
            EXPECT_EQ(105, d.UpperLeftCorner.X);
        else
            EXPECT_EQ(305, d.LowerRightCorner.X);
    }

    // A widget 40 high gets badges exactly 40 high.
    m_driver->m_images.clear();
    ButtonWidget* low = new ButtonWidget();
    place(low, 0, 0, 100, 40);
    // Width 40 × 32 / 64 = 20, flush with the right edge at 100: from 80 to 100, no shift being
    // set.
    low->m_badges = BADGE_CUP;
    m_screen->addWidget(low);
    pane(low);
    ASSERT_FALSE(m_driver->m_images.empty());
    EXPECT_EQ(rect<s32>(80, 0, 100, 40), m_driver->m_images.back().dest);
}

// Walks the division tree: a boxed parent has its child drawn after it, a division with a bar
// keeps its child undrawn, and a division with neither is only searched for nested boxes.
TEST_F(SkinDrawingTest, SectionsDrawBoxesAndBars)
{
    PtrVector<Widget> list;
    Widget* boxed = new Widget(WT_DIV);
    boxed->m_show_bounding_box = true;
    place(boxed, 10, 10, 300, 200);
    Widget* inner = new Widget(WT_DIV);
    inner->m_show_bounding_box = true;
    inner->m_is_bounding_box_round = true;
    place(inner, 20, 20, 100, 100);
    boxed->m_children.push_back(inner);
    // Box and bar at once: only the box.
    boxed->m_bottom_bar = true;
    Widget* top = new Widget(WT_DIV);
    top->m_top_bar = true;
    place(top, 0, 0, 800, 60);
    Widget* hidden = new Widget(WT_DIV);
    hidden->m_show_bounding_box = true;
    place(hidden, 0, 0, 50, 50);
    top->m_children.push_back(hidden);
    Widget* bottom = new Widget(WT_DIV);
    bottom->m_bottom_bar = true;
    place(bottom, 0, 472, 800, 128);
    Widget* plain = new Widget(WT_DIV);
    Widget* nested = new Widget(WT_DIV);
    nested->m_show_bounding_box = true;
    place(nested, 400, 300, 100, 100);
    plain->m_children.push_back(nested);
    for (Widget* w : {boxed, top, bottom, plain})
        list.push_back(w);

    m_skin->renderSections(&list);
    // Copied because drawn() on the next line clears the recording, and the indices below need the
    // single images.
    const auto images = m_driver->m_images;
    const Keys keys = drawn();
    ASSERT_EQ(5u, keys.size());
    EXPECT_EQ("section::neutral", keys[0]);
    EXPECT_EQ("rounded_section::neutral", keys[1]);
    EXPECT_NE(std::string::npos, keys[2].find("top_bar.png"));
    EXPECT_NE(std::string::npos, keys[3].find("bar.png"));
    EXPECT_EQ("section::neutral", keys[4]) << "plain divisions are searched; bars are not";
    EXPECT_EQ(rect<s32>(10, 10, 310, 210), boxed->m_skin_dest_rect);
    // The bars: the top one over the division, the bottom one from 40 pixels above it (31.25 %
    // of the 128 pixels down to the screen's bottom) to the bottom, across the whole width.
    EXPECT_EQ(rect<s32>(0, 0, 800, 60), images[18].dest);
    // Two boxes of nine parts fill the indices 0 to 17, which puts the top bar at 18 and the
    // bottom bar at 19. The top bar is drawn without alpha blending, the bottom one with it.
    EXPECT_FALSE(images[18].alpha);
    EXPECT_EQ(rect<s32>(0, 432, 800, 600), images[19].dest);
    EXPECT_TRUE(images[19].alpha);
}

TEST_F(SkinDrawingTest, EmptyImagesAndAnEmptyGaugeRangeDrawNothing)
{
    GuiTest::SizedTexture empty(0, 0);
    SkinConfig::m_render_params["background::neutral"].setTexture(&empty);
    drawn();
    m_skin->drawBgImage();
    EXPECT_TRUE(drawn().empty());

    BoxRenderParams& body = SkinConfig::m_render_params["spinner::neutral"];
    // Value 5 with minimum and maximum both 3: the share (5 − 3) / (3 − 3) has no meaning, so no
    // fill may be drawn.
    m_skin->drawGaugeFill(rect<s32>(0, 0, 200, 40), 200, 40, 5, 3, 3, body);
    EXPECT_TRUE(drawn().empty()) << "min = max";
    BoxRenderParams no_image;
    m_skin->drawGaugeFill(rect<s32>(0, 0, 200, 40), 200, 40, 5, 0, 10, no_image);
    EXPECT_TRUE(drawn().empty()) << "a body image without height";

    // A normal gauge: borders of 40 × 8 / 64 = 5 pixels, half of the 190 pixels inside filled.
    m_skin->drawGaugeFill(rect<s32>(10, 20, 210, 60), 200, 40, 5, 0, 10, body);
    // The fill is one image and not a nine-part box. It starts at 10 + 5 = 15 and ends at 15 + 190
    // × 5 / 10 = 110.
    ASSERT_EQ(1u, m_driver->m_images.size());
    EXPECT_EQ(rect<s32>(15, 20, 110, 60), m_driver->m_images[0].dest);
}

TEST_F(SkinDrawingTest, TheBackgroundFillsTheHeightAndIsCentred)
{
    GuiTest::SizedTexture wide(400, 200);
    SkinConfig::m_render_params["background::neutral"].setTexture(&wide);
    m_skin->drawBgImage();
    ASSERT_EQ(1u, m_driver->m_images.size());
    // 800 × 600 from 400 × 200: ratio 3, 1200 wide, 200 cut on each side.
    EXPECT_EQ(rect<s32>(-200, 0, 1000, 600), m_driver->m_images[0].dest);
}

TEST_F(SkinDrawingTest, ProgressAndRatingBars)
{
    // Stands for a widget: the skin writes the rectangle of the box it drew last into it, here the
    // fill's.
    SkinWidgetContainer owner;
    const struct
    {
        int value;
        // Follows 10 + 200 × value / 100, so 40 gives 90. At 0 the fill is still 10 wide, and at
        // 100 it ends 10 beyond the bar.
        int fill_right;
    } progress[] = {{0, 10}, {40, 90}, {100, 210}};
    for (const auto& c : progress)
    {
        SCOPED_TRACE(c.value);
        m_skin->drawProgressBar(&owner, rect<s32>(0, 0, 200, 30), c.value, false, false);
        EXPECT_EQ((Keys{"progress::neutral", "progress::fill"}), drawn());
        EXPECT_EQ(rect<s32>(0, 0, c.fill_right, 30), owner.m_skin_dest_rect);
    }
    m_skin->drawProgressBar(&owner, rect<s32>(0, 0, 200, 30), 50, false, true);
    EXPECT_EQ((Keys{"progress::neutral"}), drawn()) << "only the frame while a dialog zooms";

    const struct
    {
        int w;
        // A star is as large as the height or a third of the width allows. In 200 × 40 it's 40
        // wide, and the row starts at (200 − 120) / 2 = 40; in 90 × 40 it's 30, starting at 0 and
        // lowered by (40 − 30) / 2 = 5.
        int first_x, star, offset;
    } stars[] = {{200, 40, 40, 0}, {90, 0, 30, 5}};
    for (const auto& c : stars)
    {
        SCOPED_TRACE(c.w);
        // The list gives a state per star, and the state picks the column of the image: 2 reads
        // from 32 to 48, 1 from 16 to 32, 0 from 0 to 16.
        m_skin->drawStars(rect<s32>(0, 100, c.w, 140), {2, 1, 0});
        ASSERT_EQ(3u, m_driver->m_images.size());
        for (int i = 0; i < 3; i++)
        {
            const auto& image = m_driver->m_images[i];
            EXPECT_EQ(rect<s32>(c.first_x + i * c.star, 100 + c.offset, c.first_x + (i + 1) * c.star,
                                100 + c.offset + c.star),
                      image.dest);
            // Columns of 16 pixels: full, half, empty.
            EXPECT_EQ(rect<s32>((2 - i) * 16, 0, (3 - i) * 16, 64), image.source);
        }
        drawn();
    }
}

// Calls the method that Irrlicht's list box uses to paint its selected row. The row's rectangle
// goes into m_selection_skin_info, so that it doesn't overwrite what is cached for the list's own
// box.
TEST_F(SkinDrawingTest, TheSelectedRowOfAListIsDrawnWithTheListsSecondCacheAndClip)
{
    ListWidget* list = new ListWidget();
    place(list, 100, 100, 300, 200);
    m_screen->addWidget(list);
    const rect<s32> row(100, 120, 400, 140);
    const rect<s32> clip(100, 100, 400, 300);
    m_skin->draw2DRectangle(list->getIrrlichtElement(), video::SColor(255, 1, 2, 3), row, &clip);
    EXPECT_EQ((Keys{"listitem::focused"}), drawn());
    EXPECT_EQ(row, list->m_selection_skin_info.m_skin_dest_rect);
    EXPECT_EQ(-1, list->m_skin_x) << "the list's own cache is not used";

    // In a race nothing is drawn for the engine's rectangles.
    m_states.setGameState(GAME);
    m_skin->draw2DRectangle(list->getIrrlichtElement(), video::SColor(255, 1, 2, 3), row, &clip);
    EXPECT_TRUE(drawn().empty());
    // Back to the menu state, so that later drawing isn't suppressed.
    m_states.setGameState(MENU);
}
