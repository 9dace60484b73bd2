// Buttons, check boxes and icon buttons: engine ids per showing, check boxes toggling themselves
// through the event routing, and where an icon button puts its image and its label.
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"

#include "guiengine/event_handler.hpp"
#include "guiengine/gui_test_support.hpp"
#include "guiengine/widget_fixture.hpp"
#include "guiengine/widget_test_support.hpp"

#include <gtest/gtest.h>

using namespace GUIEngine;
using irr::core::rect;
using irr::s32;

namespace
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ButtonWidgetsTest : public WidgetTest::WidgetFixture
{
};
} // namespace

// The widget objects outlive their engine elements. Adding them again must restore position and
// text from the widget, while the id is either the reserved one or newly drawn.
TEST_F(ButtonWidgetsTest, AButtonKeepsItsReservedIdOnEveryShowingAndTakesANewOneOtherwise)
{
    ButtonWidget* reserved = new ButtonWidget();
    ButtonWidget* plain = new ButtonWidget();
    reserved->m_reserved_id = 250;
    place(reserved, 10, 10, 100, 30);
    place(plain, 10, 50, 100, 30);
    plain->setText(L"Start");
    m_screen->addWidget(reserved);
    m_screen->addWidget(plain);

    std::vector<int> plain_ids;
    for (int showing = 0; showing < 3; showing++)
    {
        // The first showing was already made by addWidget() above; later ones discard the elements
        // and let the same widgets build new ones.
        if (showing > 0)
        {
            clearGui();
            reserved->add();
            plain->add();
        }
        ASSERT_NE(nullptr, reserved->getIrrlichtElement());
        EXPECT_EQ(250, reserved->getIrrlichtElement()->getID());
        EXPECT_EQ(250, reserved->getIrrlichtElement()->getTabOrder());
        EXPECT_EQ(rect<s32>(10, 50, 110, 80), plain->getIrrlichtElement()->getRelativePosition());
        EXPECT_STREQ(L"Start", plain->getIrrlichtElement()->getText());
        EXPECT_FALSE(plain->getIrrlichtElement()->isTabGroup());
        // Kept for the comparison after the loop, since the element that carried the id is gone by
        // the next showing.
        plain_ids.push_back(plain->getIrrlichtElement()->getID());
    }
    // Each showing draws a fresh focusable id.
    EXPECT_LT(plain_ids[0], plain_ids[1]);
    EXPECT_LT(plain_ids[1], plain_ids[2]);
    EXPECT_TRUE(Widget::isFocusableId(plain_ids[2]));

    // On a plain button, setLabel() changes the element's caption and the widget's own text
    // together. An icon button behaves differently, as a later test shows.
    plain->setLabel(L"Go");
    EXPECT_STREQ(L"Go", plain->getIrrlichtElement()->getText());
    EXPECT_EQ(irr::core::stringw(L"Go"), plain->getText());
}

// The font is chosen again whenever the label changes, in both directions. At 10 pixels a
// character the captions measure 160, 70, 100 and 140 pixels against a width of 100, so the switch
// needs a caption strictly wider than the button.
TEST_F(ButtonWidgetsTest, ACaptionWiderThanItsButtonTakesTheSmallFontAndARelabelThatFitsGivesItBack)
{
    // Every character of the normal font is 10 pixels wide; the button is 100 pixels wide.
    const WidgetTest::FixedGuiFonts fonts;
    const irr::gui::IGUIFont* small = &WidgetTest::FixedGuiFonts::smallFont();
    ButtonWidget* button = new ButtonWidget();
    place(button, 10, 10, 100, 30);
    button->setText(L"Back to the menu");
    m_screen->addWidget(button);
    auto* element = static_cast<irr::gui::IGUIButton*>(button->getIrrlichtElement());
    ASSERT_NE(nullptr, element);
    EXPECT_EQ(small, element->getOverrideFont()) << "160 pixels of caption in a 100-pixel button";

    button->setLabel(L"Restart");
    // A null override font means that the button is back on the normal font.
    EXPECT_EQ(nullptr, element->getOverrideFont()) << "70 pixels fit";
    button->setLabel(L"1234567890");
    EXPECT_EQ(nullptr, element->getOverrideFont()) << "exactly the width fits";
    button->setLabel(L"Setup New Race");
    EXPECT_EQ(small, element->getOverrideFont());
}

// A check box has one state shared by all players: player 0 clears the initial tick and player 2
// sets it again. Both activations also reach the screen as events that carry the box's id and the
// player's number.
TEST_F(ButtonWidgetsTest, ACheckBoxFlipsOnEveryActivationBeforeTheScreenHearsOfIt)
{
    CheckBoxWidget* box = new CheckBoxWidget();
    box->m_properties[PROP_ID] = "music";
    place(box, 0, 0, 40, 40);
    m_screen->addWidget(box);
    EXPECT_TRUE(box->getState()) << "a new check box is ticked";
    EXPECT_STREQ(L"", box->getIrrlichtElement()->getText());

    std::vector<bool> seen;
    for (int player : {0, 2})
    {
        EventHandler::get()->onWidgetActivated(box, player);
        seen.push_back(box->getState());
    }
    EXPECT_EQ((std::vector<bool>{false, true}), seen);
    EXPECT_EQ((std::vector<std::string>{"music/music p0", "music/music p2"}), m_screen->events);
}

// In a 200 × 100 widget a square image becomes 100 × 100, centred at 10 + (200 - 100) / 2 = 60. A
// 400 × 100 image at full height would be 400 wide, so it is cut to 200 × 50 and centred
// vertically at 20 + 25 = 45. A negative custom ratio, or a texture without a height to derive a
// ratio from, falls back to the whole widget rectangle.
TEST(IconButtonRectTest, TheImageRectangleFollowsTheScaleMode)
{
    using IB = IconButtonWidget;
    struct Case
    {
        const char* what;
        IB::ScaleMode mode;
        float custom;
        int tw, th;
        rect<s32> expected;
    } cases[] = {
        // A 200 × 100 widget at (10, 20).
        {"square texture, kept ratio", IB::SCALE_KEEP_TEXTURE_RATIO, 1.0f, 64, 64, {60, 20, 160, 120}},
        {"wide texture shrinks to the width", IB::SCALE_KEEP_TEXTURE_RATIO, 1.0f, 400, 100, {10, 45, 210, 95}},
        {"stretched", IB::SCALE_STRETCH, 1.0f, 64, 64, {10, 20, 210, 120}},
        {"custom ratio 1 is a square texture", IB::SCALE_KEEP_CUSTOM_RATIO, 1.0f, 400, 100, {60, 20, 160, 120}},
        {"negative custom ratio fills the width", IB::SCALE_KEEP_CUSTOM_RATIO, -1.0f, 64, 64, {10, 20, 210, 120}},
        {"texture without height fills the width", IB::SCALE_KEEP_TEXTURE_RATIO, 1.0f, 0, 0, {10, 20, 210, 120}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, IB::imageRect(c.mode, c.custom, c.tw, c.th, 10, 20, 200, 100));
    }
}

TEST_F(ButtonWidgetsTest, AnIconButtonPlacesItsImageAndItsLabel)
{
    GuiTest::SizedTexture wide(400, 100);
    IconButtonWidget* icon = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_TEXTURE_RATIO, true, true);
    icon->setImage(&wide);
    icon->setText(L"Options");
    // Set before the widget joins the screen, because the label is created and placed at that
    // point. The 40 extra pixels are split between both sides: 10 - 20 = -10 and 210 + 20 = 230,
    // with no clamping at the screen's left edge.
    icon->m_properties[PROP_EXTEND_LABEL] = "40";
    place(icon, 10, 20, 200, 100);
    m_screen->addWidget(icon);
    EXPECT_EQ(400, icon->getTextureWidth());
    EXPECT_EQ(rect<s32>(10, 45, 210, 95), icon->getIrrlichtElement()->getRelativePosition());
    EXPECT_TRUE(icon->getIrrlichtElement()->isTabStop());
    ASSERT_NE(nullptr, icon->getLabel());
    // Under the widget rectangle, 20 pixels wider on each side.
    EXPECT_EQ(-10, icon->getLabel()->getRelativePosition().UpperLeftCorner.X);
    // Measured from the bottom of the widget (20 + 100), not from the bottom of the shrunken image
    // at 95.
    EXPECT_EQ(120, icon->getLabel()->getRelativePosition().UpperLeftCorner.Y);
    EXPECT_EQ(230, icon->getLabel()->getRelativePosition().LowerRightCorner.X);
    EXPECT_TRUE(icon->getLabel()->isVisible());

    icon->setLabel(L"More options");
    EXPECT_STREQ(L"More options", icon->getLabel()->getText());
    // Here setLabel() changes the shown label alone, unlike on a plain button.
    EXPECT_EQ(irr::core::stringw(L"Options"), icon->getText()) << "the widget text stays";

    // A discarded label is forgotten: setting a label then changes nothing.
    clearGui();
    // The pointer must be reset when the elements are discarded, or the setLabel() below would
    // write to a label that no longer exists. That last call has no expectation; it passes by
    // returning normally.
    EXPECT_EQ(nullptr, icon->getLabel());
    icon->setLabel(L"x");
}

// A hover label is created together with the widget but starts hidden; giving a player's focus to
// the widget shows it and taking the focus away hides it.
TEST_F(ButtonWidgetsTest, AHoverLabelSitsAboveTheImageAndShowsOnlyWhileFocused)
{
    IconButtonWidget* icon = new IconButtonWidget();
    icon->m_properties[PROP_ICON] = "gui/main_help.png";
    icon->m_properties[PROP_LABEL_LOCATION] = "hover";
    icon->setText(L"Help");
    place(icon, 100, 200, 64, 64);
    m_screen->addWidget(icon);
    ASSERT_NE(nullptr, icon->getLabel());
    // The label's lines end 15 pixels above the widget.
    const rect<s32> label = icon->getLabel()->getRelativePosition();
    // The label's top is the widget's top (200) less the gap of 15 and the height of one line of
    // text.
    EXPECT_EQ(200 - 15 - getFontHeight(), label.UpperLeftCorner.Y);
    EXPECT_FALSE(icon->getLabel()->isVisible());
    icon->setFocusForPlayer(0);
    EXPECT_TRUE(icon->getLabel()->isVisible());
    focusNothingForPlayer(0);
    EXPECT_FALSE(icon->getLabel()->isVisible());
}

// A missing file must still leave a usable texture, whether the path comes from the icon property
// or from setImage().
TEST_F(ButtonWidgetsTest, MissingImagesShowTheHelpImage)
{
    // A plain icon (not a tab stop) without text: no label, a non-focusable id.
    IconButtonWidget* icon = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_TEXTURE_RATIO, false, false,
                                                  IconButtonWidget::ICON_PATH_NO_CHANGE);
    icon->m_properties[PROP_ICON] = "gui/no_such_image.png";
    place(icon, 0, 0, 50, 50);
    m_screen->addWidget(icon);
    ASSERT_NE(nullptr, icon->getTexture());
    // Looks for the file name within the texture's path, so the directory in front of it does not
    // matter.
    EXPECT_NE(std::string::npos, std::string(icon->getTexture()->getName().getPath().c_str()).find("main_help.png"));
    EXPECT_EQ(nullptr, icon->getLabel());
    EXPECT_FALSE(Widget::isFocusableId(icon->getIrrlichtElement()->getID()));
    EXPECT_FALSE(icon->getIrrlichtElement()->isTabStop());

    // This widget is never placed or added to a screen: setImage() finds the texture right away,
    // without an engine element.
    IconButtonWidget other;
    other.setImage(std::string("textures/no_such_image.png"), IconButtonWidget::ICON_PATH_RELATIVE);
    ASSERT_NE(nullptr, other.getTexture());
    EXPECT_NE(std::string::npos, std::string(other.getTexture()->getName().getPath().c_str()).find("main_help.png"));
    // The property keeps the path that was asked for, although the texture shown is the help
    // image.
    EXPECT_EQ("textures/no_such_image.png", other.m_properties[PROP_ICON]);

    IconButtonWidget none;
    // The cast selects the overload that takes a texture; a null texture also ends in a non-null
    // one.
    none.setImage(static_cast<irr::video::ITexture*>(nullptr));
    ASSERT_NE(nullptr, none.getTexture());
}
