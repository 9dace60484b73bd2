// Text boxes: the edit box they make, the within-a-text-box flag and the key listeners.
#include "guiengine/widgets/text_box_widget.hpp"

#include "widget_test_support.hpp"

#include <gtest/gtest.h>

using namespace GUIEngine;
using namespace irr;
using namespace WidgetTest;

namespace
{
// Feeds key events to a text box and moves the focus between widgets, then checks the text, the
// listener calls and the global flag. KeyCounter counts the key presses it hears, and placeBox()
// gives a box its id and rectangle before add() makes the edit box. Listeners belong to that edit
// box, so they have to be added after add().
class KeyCounter : public ITextBoxWidgetListener
{
public:
    void onTextBoxKeyDown() override { calls++; }
    int calls = 0;
};

void placeBox(Widget& w, const char* id)
{
    w.m_properties[PROP_ID] = id;
    w.m_x = 10;
    w.m_y = 10;
    w.m_w = 300;
    w.m_h = 40;
}
} // namespace

TEST(TextBoxWidgetTest, TypingReadsBackAndListenersHearEveryKeyPress)
{
    NullWidgetGui gui;
    TextBoxWidget box;
    placeBox(box, "name");
    EXPECT_TRUE(box.getText() == L"") << "a box never added reads its widget text";
    KeyCounter early;
    box.addListener(&early); // no edit box yet: nothing to add to, and no crash
    box.setText(L"Pi");
    box.add();
    ASSERT_NE(nullptr, box.getEditBox());
    EXPECT_TRUE(Widget::isFocusableId(box.m_id));
    EXPECT_TRUE(box.getIrrlichtElement()->isTabStop());

    KeyCounter counter;
    box.addListener(&counter);
    gui::IGUIElement* e = box.getIrrlichtElement();
    // Puts the caret behind "Pi", so that the typed letter is appended and the text becomes "Pim".
    e->OnEvent(keyEvent(KEY_END));
    e->OnEvent(keyEvent(KEY_KEY_M, L'm'));
    e->OnEvent(keyEvent(KEY_KEY_M, L'm', false, false, false)); // a release: not heard
    e->OnEvent(keyEvent(KEY_TAB, L'\t'));                       // ignored by the box, still heard
    // The three are End, the press of M and Tab.
    EXPECT_EQ(3, counter.calls);
    // A listener added before the showing is not remembered for later.
    EXPECT_EQ(0, early.calls);
    EXPECT_TRUE(box.getText() == L"Pim");
    // The qualified call bypasses the text box's own getText(), which reads the edit box.
    EXPECT_TRUE(box.Widget::getText() == L"Pi") << "the widget text is what the box started with";

    box.clearListeners();
    e->OnEvent(keyEvent(KEY_KEY_X, L'x'));
    EXPECT_EQ(3, counter.calls);

    // A new showing starts again from the widget text.
    gui.env()->clear();
    // The environment has just discarded the edit box, so the widget must forget its pointer
    // before it is shown again.
    box.elementRemoved();
    EXPECT_EQ(nullptr, box.getEditBox());
    box.add();
    EXPECT_TRUE(box.getText() == L"Pi");
}

TEST(TextBoxWidgetTest, FocusSetsTheWithinATextBoxFlag)
{
    NullWidgetGui gui;
    TextBoxWidget* box = new TextBoxWidget();
    placeBox(*box, "name");
    box->add();
    Widget other(WT_BUTTON);

    box->setFocusForPlayer(0);
    EXPECT_TRUE(isWithinATextBox());
    EXPECT_EQ(box->getIrrlichtElement(), gui.env()->getFocus());

    // This button was never added and has no element, yet taking the focus still clears the flag
    // and the environment's focus.
    other.setFocusForPlayer(0);
    EXPECT_FALSE(isWithinATextBox());
    EXPECT_EQ(nullptr, gui.env()->getFocus());

    box->setFocusForPlayer(0);
    EXPECT_TRUE(isWithinATextBox());
    // The box holds the focus here, so the flag is set and must not outlast the widget. Elements
    // go first, then the widget is told, then it is deleted.
    gui.env()->clear();
    box->elementRemoved();
    delete box;
    EXPECT_FALSE(isWithinATextBox());
}
