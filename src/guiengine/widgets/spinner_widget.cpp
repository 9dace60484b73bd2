// SpinnerWidget: value, range, labels, the three children and the arrows.
#include "guiengine/widgets/spinner_widget.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"

#include <iostream>

using namespace irr;

namespace GUIEngine
{
namespace
{
/** Reads one bound; a text that is not a whole number leaves the bound as it was. */
void readBound(const std::string& text, int* bound, const char* what)
{
    // An empty text means the property was not given, so the bound keeps its present value without
    // a warning: 0 or 999 by default, or whatever `setMin`, `setMax` or `addLabel` stored.
    if (text.empty())
        return;
    int value = 0;
    if (StringUtils::parseString(text, &value))
        *bound = value;
    else
        Log::warn("SpinnerWidget", "invalid value for spinner widget %s value : %s", what, text.c_str());
}

/** A child widget of the spinner: a plain widget with an id and the spinner as event handler. */
Widget* makeChild(SpinnerWidget* spinner, WidgetType type, const char* id)
{
    Widget* child = new Widget(type);
    // With the spinner as event handler, a click on the child ends up in `transmitEvent`, which
    // tells the children apart by the id set here.
    child->m_event_handler = spinner;
    child->m_properties[PROP_ID] = id;
    return child;
}

/** Stores the widget text that the body puts the value into. The spinner's own button keeps
 *  its empty caption: the engine would otherwise draw the same text a second time over the
 *  body, a few pixels off, and a "-" would read as "=". */
void setTextForTheBody(SpinnerWidget* spinner, const wchar_t* text)
{
    spinner->setText(text);
    if (irr::gui::IGUIElement* own = spinner->getIrrlichtElement())
        own->setText(L"");
}
} // namespace

SpinnerWidget::SpinnerWidget(bool gauge) : Widget(WT_SPINNER), m_gauge(gauge)
{
    m_search_children = true;
    m_supports_multiplayer = true;
}

SpinnerWidget::~SpinnerWidget() = default;

// Works in a fixed order: range and starting value first, then the child widgets, then the
// elements for them, and last `setValue`, which needs all of these to fill the body.
void SpinnerWidget::add()
{
    const std::string& wrap = m_properties[PROP_WRAP_AROUND];
    m_wrap_around = (wrap == "true");
    readBound(m_properties[PROP_MIN_VALUE], &m_min, "minimum");
    readBound(m_properties[PROP_MAX_VALUE], &m_max, "maximum");
    // -1 marks a value that was never set. With the default range 0 to 999 the start is (0 + 999)
    // / 2 = 499, as the division drops the half.
    if (m_value == -1)
        m_value = (m_min + m_max) / 2;

    // The child widgets are made on the first `add` only; a later one reuses them and just gives
    // them new elements. Whether the spinner is graphical is therefore also settled once, by the
    // icon property at that time.
    if (m_children.size() == 0)
    {
        m_graphical = !m_properties[PROP_ICON].empty();
        // The order left, body, right is relied on elsewhere: `refreshBody`, `setCustomText` and
        // `move` fetch the children by index 0, 1 and 2.
        m_children.push_back(makeChild(this, WT_BUTTON, "left"));
        m_children.push_back(makeChild(this, m_graphical ? WT_ICON_BUTTON : WT_LABEL, "spinnerbody"));
        m_children.push_back(makeChild(this, WT_BUTTON, "right"));
    }

    gui::IGUIEnvironment* env = getGUIEnv();
    const core::rect<s32> own(m_x, m_y, m_x + m_w, m_y + m_h);
    const int id = m_reserved_id != -1 ? m_reserved_id : getNewID();
    gui::IGUIButton* btn = env->addButton(own, m_parent, id, L"");
    m_element = btn;
    m_id = m_element->getID();
    m_element->setTabOrder(m_id);

    const int h = m_h;
    const int w = m_w;

    Widget* left = m_children.get(0);
    // Positions of the children are relative to the spinner's own button, their parent. The arrows
    // are squares with the spinner's height as side, and they are no tab stops, so keyboard focus
    // stays with the spinner as a whole.
    gui::IGUIButton* left_btn = env->addButton(core::rect<s32>(0, 0, h, h), btn, getNewNoFocusID(), L" ");
    left->m_element = left_btn;
    left->m_id = left_btn->getID();
    left_btn->setTabStop(false);
    m_badge_x_shift = h;

    Widget* body = m_children.get(1);
    if (m_graphical)
    {
        video::ITexture* texture = getTexture();
        gui::IGUIImage* image = env->addImage(bodyRect(), btn, getNewNoFocusID());
        image->setUseAlphaChannel(true);
        image->setImage(texture);
        // `bodyRect` centres the image by moving its left edge, which works only while the image
        // is drawn at its own size.
        image->setScaleImage(false);
        body->m_element = image;
    }
    else
    {
        gui::IGUIStaticText* text = env->addStaticText(core::stringw(m_value).c_str(), bodyRect(),
                                                       /*border*/ false, /*word_wrap*/ true, btn,
                                                       getNewNoFocusID(), /*fill*/ false);
        text->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
        text->setTabStop(false);
        text->setNotClipped(true);
        if (const core::stringw* label = currentLabel())
            text->setText(label->c_str());
        body->m_element = text;
    }
    body->m_id = body->m_element->getID();

    Widget* right = m_children.get(2);
    // For w = 200 and h = 40 the right arrow covers x from 160 to 200, which leaves 40 to 160 for
    // a text body.
    gui::IGUIButton* right_btn =
        env->addButton(core::rect<s32>(w - h, 0, w, h), btn, getNewNoFocusID(), L" ");
    right->m_element = right_btn;
    right->m_id = right_btn->getID();
    right_btn->setTabStop(false);

    // The text element above knows only the number or a label. This call also applies the widget
    // text, so the body looks the same as after any later change.
    setValue(m_value);
}

core::rect<s32> SpinnerWidget::bodyRect()
{
    const int h = m_h;
    const int w = m_w;
    if (!m_graphical)
        return core::rect<s32>(h, 0, w - h, h);
    // The image is drawn unscaled from its top-left corner: shift it so that it is centred
    // between the arrows. A missing image counts as zero pixels wide.
    video::ITexture* texture = getTexture();
    const int tw = texture ? (int)texture->getSize().Width : 0;
    // Half of the space left over between the arrows. With w = 300, h = 40 and an image 100 wide,
    // d is (300 - 80 - 100) / 2 = 60, so the image starts at x = 100 and its middle lies at 150,
    // the middle of the spinner. An image wider than the gap gives a negative d and stays centred.
    const int d = (w - 2 * h - tw) / 2;
    return core::rect<s32>(h + d, 0, w - h + d, h);
}

const core::stringw* SpinnerWidget::currentLabel() const
{
    // With no labels this gives null for every value. The pointer returned otherwise points into
    // `m_labels` and must not be kept across `addLabel` or `clearLabels`.
    if (m_value < 0 || m_value >= (int)m_labels.size())
        return nullptr;
    return &m_labels[m_value];
}

video::ITexture* SpinnerWidget::getTexture()
{
    if (!file_manager || !irr_driver)
        return nullptr;
    const std::string icon = m_properties[PROP_ICON];
    // The value is put into the icon name, so each value can have an image file of its own below
    // the data directory.
    const std::string path = file_manager->getDataDir() + StringUtils::insertValues(icon, m_value);
    return irr_driver->getTexture(path, false, false, true);
}

void SpinnerWidget::setValue(const int new_value)
{
    // Must be stored before the refresh, since the label, the number and the image are all looked
    // up from `m_value`.
    m_value = new_value;
    refreshBody();
}

void SpinnerWidget::refreshBody()
{
    // Before `add` there is no body, so setting a value then only stores it, and `add` shows it
    // later.
    Widget* body = m_children.size() >= 2 ? m_children.get(1) : nullptr;
    gui::IGUIElement* element = body ? body->m_element : nullptr;
    if (m_graphical)
    {
        // The type is checked because the cast to an image element is unchecked.
        if (element && element->getType() == gui::EGUIET_IMAGE)
            static_cast<gui::IGUIImage*>(element)->setImage(getTexture());
        return;
    }
    if (!element)
        return;
    // Labels take precedence over the widget text, and the plain number is the last resort.
    // `getStringValue` uses the same order but returns an empty string instead of the number.
    if (!m_labels.empty())
    {
        // A value outside the labels shows nothing rather than reading past the list.
        const core::stringw* label = currentLabel();
        element->setText(label ? label->c_str() : L"");
    }
    else if (m_text.empty())
        element->setText(core::stringw(m_value).c_str());
    else
        element->setText(StringUtils::insertValues(m_text, m_value).c_str());
}

void SpinnerWidget::setValue(const core::stringw& label)
{
    for (unsigned int i = 0; i < m_labels.size(); i++)
    {
        if (m_labels[i] == label)
        {
            // Goes through the integer overload, which is virtual, so a subclass that overrides it
            // also sees choices made by label.
            setValue((int)i);
            return;
        }
    }
    std::string narrow;
    for (unsigned int i = 0; i < label.size(); i++)
        narrow += (char)label[i];
    std::cerr << "ERROR [SpinnerWidget::setValue] : cannot find element named '" << narrow << "'\n";
}

core::stringw SpinnerWidget::getStringValue() const
{
    if (!m_labels.empty())
    {
        const core::stringw* label = currentLabel();
        return label ? *label : core::stringw();
    }
    if (!m_text.empty())
        return StringUtils::insertValues(m_text, m_value);
    return core::stringw();
}

void SpinnerWidget::addLabel(const core::stringw& label)
{
    m_labels.push_back(label);
    // The range follows the labels and replaces earlier bounds: after the third label it is 0 to
    // 2.
    m_min = 0;
    m_max = (int)m_labels.size() - 1;
    // Before `add` the value is left alone, so an unset one still becomes the midpoint: three
    // labels start at (0 + 2) / 2 = 1, the second label.
    if (m_element)
        setValue(0);
}

void SpinnerWidget::clearLabels()
{
    // Range, value and the text on show stay as they are until the next `addLabel` or `setValue`.
    m_labels.clear();
}

void SpinnerWidget::setCustomText(const core::stringw& text)
{
    // Writes to the element only; `m_text` and `m_value` are untouched, which is why the next
    // refresh replaces the text.
    if (m_children.size() >= 2 && m_children.get(1)->m_element)
        m_children.get(1)->m_element->setText(text.c_str());
}

EventPropagation SpinnerWidget::rightPressed(const int /*player_id*/)
{
    if (m_deactivated)
        return EVENT_BLOCK;
    // At the maximum the value stays put, or jumps to the minimum when wrapping: with 0 to 999, a
    // step right from 999 gives 0. The event is let through in either case.
    if (m_value < m_max)
        setValue(m_value + 1);
    else if (m_wrap_around)
        setValue(m_min);
    return EVENT_LET;
}

EventPropagation SpinnerWidget::leftPressed(const int /*player_id*/)
{
    if (m_deactivated)
        return EVENT_BLOCK;
    // Mirror of `rightPressed`: at the minimum, wrapping leads to the maximum.
    if (m_min < m_value)
        setValue(m_value - 1);
    else if (m_wrap_around)
        setValue(m_max);
    return EVENT_LET;
}

EventPropagation SpinnerWidget::transmitEvent(Widget* /*w*/, const std::string& originator, const int player_id)
{
    if (m_deactivated)
        return EVENT_BLOCK;
    if (originator == "left")
        leftPressed(player_id);
    else if (originator == "right")
        rightPressed(player_id);
    else if (originator == "spinnerbody" || originator == getID())
    {
        // Without a listener, confirming just falls through to the focus change below.
        if (m_listener && m_listener->onSpinnerConfirmed() == EVENT_BLOCK)
            return EVENT_BLOCK;
    }
    if (m_element)
        setFocusForPlayer(player_id);
    return EVENT_LET;
}

void SpinnerWidget::move(const int x, const int y, const int w, const int h)
{
    // Comes first because `bodyRect` reads `m_w` and `m_h`, not the arguments of this call.
    Widget::move(x, y, w, h);
    if (m_children.size() < 3)
        return;
    // Badges are drawn past the left arrow, which is as wide as the spinner is high.
    m_badge_x_shift = h;
    if (gui::IGUIElement* left = m_children.get(0)->m_element)
        left->setRelativePosition(core::rect<s32>(0, 0, h, h));
    if (gui::IGUIElement* body = m_children.get(1)->m_element)
        body->setRelativePosition(bodyRect());
    if (gui::IGUIElement* right = m_children.get(2)->m_element)
        right->setRelativePosition(core::rect<s32>(w - h, 0, w, h));
}

void SpinnerWidget::setActivated()
{
    Widget::setActivated();
    // With the widget text empty, `setValue` shows the label or the plain number again in place of
    // the "-".
    setTextForTheBody(this, L"");
    setValue(m_value);
}

void SpinnerWidget::setDeactivated()
{
    Widget::setDeactivated();
    // The "-" is shown through the widget text, so a spinner with labels keeps showing its label
    // and a graphical one its image. The value itself is kept for `setActivated`.
    setTextForTheBody(this, L"-");
    setValue(m_value);
}
} // namespace GUIEngine
