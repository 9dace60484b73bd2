// IconButtonWidget: loading the image, placing it by the scale mode, and the label.
#include "guiengine/widgets/icon_button_widget.hpp"

#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "io/file_manager.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <cstdlib>

using namespace irr;

namespace GUIEngine
{
namespace
{
// Relative to the data directory. `helpImage` loads it when `setImage` ends up without a texture;
// `add` builds its own fallback path from the GUI directory instead.
const char* const HELP_IMAGE = "gui/main_help.png";

std::string dataDir()
{
    // Without a file manager the prefix is empty, so a relative path is used exactly as written.
    return file_manager ? file_manager->getDataDir() : std::string();
}

// A hover label sits above the icon and is visible only while the button has focus; any other
// value, or none, puts a permanent label below.
bool isHover(const Widget* w)
{
    auto it = w->m_properties.find(PROP_LABEL_LOCATION);
    return it != w->m_properties.end() && it->second == "hover";
}

// Looks the property up without inserting it, so an unset property and an empty one both read as
// an empty string.
std::string property(const Widget* w, Property p)
{
    auto it = w->m_properties.find(p);
    return it == w->m_properties.end() ? std::string() : it->second;
}

/** Whether a one-line label needs the small font to show its text. */
bool needsSmallFont(const core::stringw& text, s32 label_width)
{
    gui::IGUIFont* font = getFont();
    // Four pixels of overrun are tolerated: in a label 100 wide, a text of 104 keeps the normal
    // font and one of 105 gets the small one.
    return font && (s32)font->getDimension(text.c_str()).Width > label_width + 4;
}
} // namespace

IconButtonWidget::IconButtonWidget(ScaleMode scale_mode, bool tab_stop, bool focusable, IconPathType path_type)
    : Widget(WT_ICON_BUTTON), m_icon_path_type(path_type), m_scale_mode(scale_mode), m_tab_stop(tab_stop)
{
    m_focusable = focusable;
}

// Goes through `irr_driver` when it has a video driver, otherwise straight to the GUI's driver.
// Gives null for an empty path or when neither driver exists, so callers must check the result.
video::ITexture* IconButtonWidget::loadTexture(const std::string& path)
{
    if (path.empty())
        return nullptr;
    if (irr_driver && irr_driver->getVideoDriver())
        return irr_driver->getTexture(path, false, false, true);
    video::IVideoDriver* driver = getDriver();
    return driver ? driver->getTexture(path.c_str()) : nullptr;
}

video::ITexture* IconButtonWidget::helpImage()
{
    return loadTexture(dataDir() + HELP_IMAGE);
}

std::string IconButtonWidget::resolvePath(const std::string& path, IconPathType type)
{
    switch (type)
    {
    case ICON_PATH_ABSOLUTE:
        return path;
    case ICON_PATH_RELATIVE:
        return dataDir() + path;
    // `ICON_PATH_NO_CHANGE` names no base directory; the empty result makes `loadTexture` return
    // null.
    default:
        return std::string();
    }
}

// Must follow each change of `m_texture`, since `add` computes the button's area from these sizes.
// Without a texture both are 0, which `imageRect` treats as having no ratio.
void IconButtonWidget::recordTextureSize()
{
    m_texture_w = m_texture ? (int)m_texture->getSize().Width : 0;
    m_texture_h = m_texture ? (int)m_texture->getSize().Height : 0;
}

// Takes the full height first and derives the width from the ratio, then shrinks both if that is
// too wide, centring the result. A 200×100 texture in a 100×80 area first gets width 160; the
// factor 0.625 makes it 100×50, placed 15 below the top. A 50×100 texture there becomes 40×80,
// placed 30 from the left.
core::rect<s32> IconButtonWidget::imageRect(ScaleMode mode, float custom_ratio, int tw, int th, int x, int y,
                                            int w, int h)
{
    int sw = w;
    if (mode != SCALE_STRETCH)
    {
        // An image without height (not loaded, or the null driver's) has no ratio: fill the width.
        float ratio = -1.0f;
        if (mode == SCALE_KEEP_TEXTURE_RATIO && th > 0)
            ratio = (float)tw / (float)th;
        else if (mode == SCALE_KEEP_CUSTOM_RATIO)
            ratio = custom_ratio;
        // A negative custom ratio also leaves the full width in place.
        if (ratio >= 0.0f)
            sw = (int)(h * ratio);
    }
    int sh = h;
    int offset = 0;
    if (sw > w)
    {
        const float f = (float)w / (float)sw;
        sw = (int)(sw * f);
        sh = (int)(h * f);
        offset = (h - sh) / 2;
    }
    const int left = x + (w - sw) / 2;
    const int top = y + offset;
    return core::rect<s32>(left, top, left + sw, top + sh);
}

void IconButtonWidget::add()
{
    // A texture already given through `setImage` is kept, and the icon property is then not
    // loaded.
    if (m_texture == nullptr)
    {
        m_texture = loadTexture(resolvePath(property(this, PROP_ICON), m_icon_path_type));
        if (m_texture == nullptr)
        {
            Log::error("icon_button", "add() : error, cannot find texture '%s'.", property(this, PROP_ICON).c_str());
            m_texture = loadTexture((file_manager ? file_manager->getGUIDir() : std::string("gui/")) +
                                    "main_help.png");
            if (m_texture == nullptr)
                Log::fatal("IconButtonWidget", "Can't find fallback texture 'gui/main_help.png, aborting.");
        }
    }
    recordTextureSize();

    const std::string focus_icon = property(this, PROP_FOCUS_ICON);
    if (!focus_icon.empty())
        m_highlight_texture = loadTexture(resolvePath(focus_icon, m_icon_path_type));

    const core::rect<s32> area =
        imageRect(m_scale_mode, m_custom_aspect_ratio, m_texture_w, m_texture_h, m_x, m_y, m_w, m_h);
    // The id is drawn from a separate source for buttons outside the tab order; for a tab stop,
    // the same id becomes its tab order below.
    const int id = m_tab_stop ? getNewID() : getNewNoFocusID();
    gui::IGUIButton* button = getGUIEnv()->addButton(area, m_parent, id, L"", L"");
    button->setTabStop(m_tab_stop);
    m_element = button;

    if (!m_text.empty())
    {
        const std::string extend = property(this, PROP_EXTEND_LABEL);
        // Extra label width in pixels, half on each side: 20 widens the label by 10 to the left
        // and 10 to the right. Text that isn't a number counts as 0.
        const int extra = extend.empty() ? 0 : std::atoi(extend.c_str());
        const bool wrap = property(this, PROP_WORD_WRAP) == "true";
        const int line_height = wrap ? getFontHeight() * 2 : getFontHeight();
        core::rect<s32> label_area;
        // With `m_y` at 200 and a line height of 20, a hover label spans 165 to 185, leaving a gap
        // of 15 above the icon.
        if (isHover(this))
            label_area = core::rect<s32>(m_x - extra / 2, m_y - line_height - 15, m_x + m_w + extra / 2, m_y - 15);
        else
            label_area = core::rect<s32>(m_x - extra / 2, m_y + m_h, m_x + m_w + extra / 2, m_y + m_h + line_height);
        m_label = getGUIEnv()->addStaticText(m_text.c_str(), label_area, false, wrap, m_parent, -1, false);
        m_label->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_UPPERLEFT);
        m_label->setTabStop(false);
        // The label lies outside the widget's own area and may reach past its parent, where it
        // would otherwise be cut off.
        m_label->setNotClipped(true);
        if (isHover(this))
            m_label->setVisible(false);
        if (!wrap && needsSmallFont(m_text, label_area.getWidth()))
            m_label->setOverrideFont(getSmallFont());
        m_label->setRightToLeft(translations && translations->isRTLLanguage());
        m_label->setTextRestrainedInside(false);
    }

    m_id = m_element->getID();
    if (m_tab_stop)
        m_element->setTabOrder(m_id);
    m_element->setTabGroup(false);
}

// Once the pointer is null, `setLabel`, `focused` and `unfocused` leave the label alone until
// `add` creates a new one.
void IconButtonWidget::elementRemoved()
{
    // The engine deleted the label with every other element.
    m_label = nullptr;
    Widget::elementRemoved();
}

// Replaces the texture and its recorded size; the button keeps the rectangle computed in `add`.
void IconButtonWidget::setImage(video::ITexture* texture)
{
    if (texture == nullptr)
    {
        Log::error("icon_button", "setImage invoked with NULL image pointer\n");
        texture = helpImage();
    }
    m_texture = texture;
    recordTextureSize();
}

void IconButtonWidget::setImage(const std::string& path, IconPathType path_type)
{
    if (path_type != ICON_PATH_NO_CHANGE)
        m_icon_path_type = path_type;
    m_properties[PROP_ICON] = path;
    // When no path type was ever set, nothing is loaded and the current texture stays; the help
    // image steps in only if there is none.
    if (m_icon_path_type != ICON_PATH_NO_CHANGE)
        m_texture = loadTexture(resolvePath(path, m_icon_path_type));
    if (m_texture == nullptr)
    {
        Log::error("icon_button", "Texture '%s' not found!\n", path.c_str());
        m_texture = helpImage();
    }
    recordTextureSize();
}

// Does nothing before `add` or when the widget was built without text, because no label element
// exists then. The font is chosen anew each time, so a short text after a long one returns to the
// normal font.
void IconButtonWidget::setLabel(const core::stringw& label)
{
    if (m_label == nullptr)
        return;
    m_label->setText(label.c_str());
    const bool wrap = property(this, PROP_WORD_WRAP) == "true";
    if (!wrap && needsSmallFont(label, m_label->getRelativePosition().getWidth()))
        m_label->setOverrideFont(getSmallFont());
    else
        m_label->setOverrideFont(nullptr);
}

EventPropagation IconButtonWidget::focused(const int /*player_id*/)
{
    setWithinATextBox(false);
    if (m_label && isHover(this))
        m_label->setVisible(true);
    return EVENT_LET;
}

void IconButtonWidget::unfocused(const int /*player_id*/, Widget* /*new_focus*/)
{
    if (m_label && isHover(this))
        m_label->setVisible(false);
}
} // namespace GUIEngine
