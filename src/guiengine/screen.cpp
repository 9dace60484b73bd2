// Screen: reading a screen file into widgets, showing, pausing and unloading a screen.
#include "guiengine/screen.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/layout_manager.hpp"
#include "guiengine/widgets/bubble_widget.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/label_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/model_view_widget.hpp"
#include "guiengine/widgets/progress_bar_widget.hpp"
#include "guiengine/widgets/rating_bar_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"
#include "guiengine/widgets/text_box_widget.hpp"
#include "io/file_manager.hpp"
#include "race/world.hpp"
#include "utils/translation.hpp"

#include <cstdio>
#include <cwchar>
#include <iostream>

namespace GUIEngine
{
// Turns a screen file into a tree of widgets and runs a screen's life: reading, layout, adding to
// the engine, pausing a race and unloading. `addWidgets` goes through `loadFromFile` only while
// `m_loaded` is false; the list it fills then stays until `unload` empties it and clears the flag.
// `parseLevel` does the reading and calls itself for containers, `createWidget` picks the class
// for a tag, and `ATTRIBUTES` lists what is copied from the element. `init` and `tearDown` are a
// pair, each acting only when the screen asked for a pause and a world exists.
Screen::Screen(const char* file, bool pause_race) : m_pause_race(pause_race), m_filename(file ? file : "") {}

Screen::~Screen()
{
    // Overwrites the number a live screen holds, so a destroyed one can be told apart in memory.
    m_magic_number = 0xDEADBEEF;
}

namespace
{
irr::core::dimension2du windowSize()
{
    // The GUI engine's driver comes first, then the one of `irr_driver`. With neither, the size is
    // 0 by 0, so `getWidth` and `getHeight` answer 0 instead of following a null pointer.
    irr::video::IVideoDriver* driver = getDriver();
    if (!driver && irr_driver)
        driver = irr_driver->getVideoDriver();
    return driver ? driver->getCurrentRenderTargetSize() : irr::core::dimension2du(0, 0);
}
} // namespace

int Screen::getWidth()
{
    return (int)windowSize().Width;
}

int Screen::getHeight()
{
    return (int)windowSize().Height;
}

void Screen::unload()
{
    m_loaded = false;
    m_widgets.deleteAll();
    // Both pointers may refer to widgets deleted just above, so they must not outlive them.
    m_first_widget = nullptr;
    m_last_widget = nullptr;
    // The hook comes last: an override finds the list already empty and must not touch widget
    // pointers it kept.
    unloaded();
}

void Screen::init()
{
    // A screen can also be shown with no race running, and then there is no world to pause.
    if (m_pause_race && World::m_world)
        World::m_world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);
}

void Screen::tearDown()
{
    if (m_pause_race && World::m_world)
        World::m_world->scheduleUnpause();
}

MusicInformation* Screen::getMusic()
{
    return qvr_config ? const_cast<MusicInformation*>(qvr_config->getTitleMusic()) : nullptr;
}

void Screen::loadFromFile()
{
    irr::io::IXMLReader* xml =
        file_manager ? file_manager->createXMLReader(file_manager->getGUIDir() + m_filename) : nullptr;
    // `m_loaded` stays false here, so the next `addWidgets` tries the file again, and
    // `loadedFromFile` is not called for a screen without its widgets.
    if (!xml)
    {
        std::fprintf(stderr, "Cannot open file %s\n", m_filename.c_str());
        return;
    }
    parseScreenFileDiv(xml, m_widgets);
    // Set before the hook below, so that `isLoaded` already answers true inside it.
    m_loaded = true;
    LayoutManager::calculateLayout(m_widgets, this);
    // Runs after the layout, so that a screen which looks up its widgets here finds them with
    // their places computed.
    loadedFromFile();
    // The reader came from a create function, so this method holds the reference and has to
    // release it.
    xml->drop();
}

void Screen::calculateLayout()
{
    LayoutManager::calculateLayout(m_widgets, this);
}

void Screen::addWidgets()
{
    if (!m_loaded)
        loadFromFile();
    // Runs on each showing, whether or not the file was read just now. After a failed read the
    // list holds at most the widgets added by hand.
    addWidgetsRecursively(m_widgets);
    Widget* first = getFirstWidget();
    if (first)
        first->setFocusForPlayer(0);
    else
        std::cerr << "Couldn't select first widget, NULL was returned\n";
}

void Screen::manualAddWidget(Widget* w)
{
    m_widgets.push_back(w);
}

void Screen::manualRemoveWidget(Widget* w)
{
    // Compares pointers in the top level list only: a widget nested in a container is not found,
    // and the call then changes nothing.
    for (unsigned int i = 0; i < m_widgets.size(); i++)
    {
        if (m_widgets[i] == w)
        {
            m_widgets.remove((int)i);
            return;
        }
    }
}

// ---- the screen-file reader ----

namespace
{
/** As deep as the XML reader goes: deeper containers are read flat into the level above. */
const unsigned int MAX_NESTING = 256;

// Names the tags whose end closes a level. It has to agree with the tags for which `createWidget`
// makes a `WT_DIV` widget or a `RibbonWidget`: a container missing here would not end at its own
// end tag, and the elements after it would become its children.
bool closesLevel(const wchar_t* name)
{
    for (const wchar_t* container : {L"div", L"box", L"placeholder", L"roundedbox", L"bottombar", L"topbar",
                                     L"ribbon", L"buttonbar", L"tabs"})
    {
        if (std::wcscmp(name, container) == 0)
            return true;
    }
    return false;
}

/** The widget an element creates, or null for a name the reader does not know. */
Widget* createWidget(const std::wstring& name)
{
    Widget* w = nullptr;
    if (name == L"div")
        w = new Widget(WT_DIV);
    else if (name == L"placeholder")
        w = new Widget(WT_DIV, true);
    else if (name == L"box" || name == L"roundedbox")
    {
        w = new Widget(WT_DIV);
        w->m_show_bounding_box = true;
        w->m_is_bounding_box_round = name == L"roundedbox";
    }
    else if (name == L"bottombar")
    {
        w = new Widget(WT_DIV);
        w->m_bottom_bar = true;
    }
    else if (name == L"topbar")
    {
        w = new Widget(WT_DIV);
        w->m_top_bar = true;
    }
    else if (name == L"ribbon")
        w = new RibbonWidget(RIBBON_COMBO);
    else if (name == L"buttonbar")
        w = new RibbonWidget(RIBBON_TOOLBAR);
    else if (name == L"tabs")
        w = new RibbonWidget(RIBBON_TABS);
    else if (name == L"spinner")
        w = new SpinnerWidget(false);
    else if (name == L"gauge")
        w = new SpinnerWidget(true);
    else if (name == L"button")
        w = new ButtonWidget();
    else if (name == L"progressbar")
        w = new ProgressBarWidget();
    else if (name == L"icon-button")
        w = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_TEXTURE_RATIO, true, true,
                                 IconButtonWidget::ICON_PATH_RELATIVE);
    else if (name == L"icon")
        w = new IconButtonWidget(IconButtonWidget::SCALE_KEEP_TEXTURE_RATIO, false, false,
                                 IconButtonWidget::ICON_PATH_RELATIVE);
    else if (name == L"checkbox")
        w = new CheckBoxWidget();
    else if (name == L"label")
        w = new LabelWidget(false, false);
    else if (name == L"bright")
        w = new LabelWidget(false, true);
    else if (name == L"header")
        w = new LabelWidget(true, false);
    else if (name == L"bubble")
        w = new BubbleWidget();
    else if (name == L"spacer")
        w = new Widget(WT_NONE);
    else if (name == L"ribbon_grid")
        w = new DynamicRibbonWidget(false, true);
    else if (name == L"scrollable_ribbon")
        w = new DynamicRibbonWidget(true, false);
    else if (name == L"scrollable_toolbar")
        w = new DynamicRibbonWidget(false, false);
    else if (name == L"model")
        w = new ModelViewWidget();
    else if (name == L"list")
        w = new ListWidget();
    else if (name == L"textbox")
        w = new TextBoxWidget();
    else if (name == L"ratingbar")
        w = new RatingBarWidget();
    return w;
}

// The element's `text` is absent from this table because it goes through translation in
// `parseLevel`. A new attribute needs a row here, or the reader ignores it.
const struct
{
    const wchar_t* attribute;
    Property property;
} ATTRIBUTES[] = {
    {L"id", PROP_ID},
    {L"proportion", PROP_PROPORTION},
    {L"width", PROP_WIDTH},
    {L"height", PROP_HEIGHT},
    {L"child_width", PROP_CHILD_WIDTH},
    {L"child_height", PROP_CHILD_HEIGHT},
    {L"word_wrap", PROP_WORD_WRAP},
    {L"x", PROP_X},
    {L"y", PROP_Y},
    {L"layout", PROP_LAYOUT},
    {L"align", PROP_ALIGN},
    {L"icon", PROP_ICON},
    {L"focus_icon", PROP_FOCUS_ICON},
    {L"text_align", PROP_TEXT_ALIGN},
    {L"min_value", PROP_MIN_VALUE},
    {L"max_value", PROP_MAX_VALUE},
    {L"square_items", PROP_SQUARE_ITEMS},
    {L"max_width", PROP_MAX_WIDTH},
    {L"max_height", PROP_MAX_HEIGHT},
    {L"extend_label", PROP_EXTEND_LABEL},
    {L"label_location", PROP_LABEL_LOCATION},
    {L"max_rows", PROP_MAX_ROWS},
    {L"wrap_around", PROP_WRAP_AROUND},
    {L"padding", PROP_PADDING},
};

/** Attribute values are ASCII: each wide character keeps its low byte. */
std::string narrow(const wchar_t* text)
{
    // A null text, which the reader gives for a missing attribute, becomes an empty string. So a
    // widget that was read has an entry for each property in `ATTRIBUTES`, empty where the file
    // says nothing.
    std::string out;
    for (const wchar_t* c = text ? text : L""; *c; c++)
        out += (char)(*c & 0xFF);
    return out;
}

// The recursive calls share one reader: a call consumes elements up to the end tag of its
// container, and the caller goes on with whatever follows it.
void parseLevel(irr::io::IXMLReader* xml, PtrVector<Widget>& append_to, irr::gui::IGUIElement* parent,
                unsigned int depth)
{
    while (xml->read())
    {
        const irr::io::EXML_NODE type = xml->getNodeType();
        if (type == irr::io::EXN_ELEMENT_END)
        {
            // Any container's end tag closes the innermost level.
            if (closesLevel(xml->getNodeName()))
                return;
            continue;
        }
        if (type != irr::io::EXN_ELEMENT)
            continue;

        const std::wstring name = xml->getNodeName();
        // The root opens no level. Its children go straight into the caller's list, and its end
        // tag is passed over because `closesLevel` does not know it.
        if (name == L"qvrgui")
            continue;
        Widget* widget = createWidget(name);
        if (!widget)
        {
            std::cerr << "/!\\ Warning /!\\ : unknown tag found in QVR GUI file  : '" << narrow(name.c_str())
                      << "'" << std::endl;
            // Only the unknown element itself is dropped; elements inside it are read next and
            // join the current level.
            continue;
        }
        append_to.push_back(widget);

        for (const auto& a : ATTRIBUTES)
            widget->m_properties[a.property] = narrow(xml->getAttributeValue(a.attribute));

        if (const wchar_t* text = xml->getAttributeValue(L"text"))
        {
            if (translations)
            {
                const irr::core::stringw translated = translations->w_gettext(text);
                widget->m_text = translations->fribidize(translated.c_str());
                // Text counts as right-to-left only when the language is and the result differs
                // from the source. An untranslated string that comes back unchanged keeps its
                // left-to-right reading.
                widget->m_text_rtl =
                    translations->isRTLLanguage() && widget->m_text != irr::core::stringw(text);
            }
            else
            {
                widget->m_text = text;
            }
        }
        if (parent)
            widget->setParent(parent);

        // An empty element (<div/>) has no end tag and no children.
        if ((widget->m_type == WT_DIV || widget->m_type == WT_RIBBON) && !xml->isEmptyElement())
        {
            // The first level has depth 0 and the deepest 255. For a container at depth 255 the
            // test is 256 < 256, so no new level opens and its contents go into the list that
            // holds the container.
            if (depth + 1 < MAX_NESTING)
                parseLevel(xml, widget->m_children, parent, depth + 1);
        }
    }
}
} // namespace

void Screen::parseScreenFileDiv(irr::io::IXMLReader* xml, PtrVector<Widget>& append_to,
                                irr::gui::IGUIElement* parent)
{
    // Without a reader the target list is left as it was.
    if (!xml)
        return;
    parseLevel(xml, append_to, parent, 0);
}
} // namespace GUIEngine
