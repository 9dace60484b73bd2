// A screen built in code that holds every kind of widget in a typical state, for the pictures of
// the skin under a real window and for the frame benchmark.
#pragma once

#include "guiengine/engine.hpp"
#include "guiengine/gui_event_fixture.hpp"
#include "guiengine/widgets/button_widget.hpp"
#include "guiengine/widgets/check_box_widget.hpp"
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"
#include "guiengine/widgets/icon_button_widget.hpp"
#include "guiengine/widgets/list_widget.hpp"
#include "guiengine/widgets/progress_bar_widget.hpp"
#include "guiengine/widgets/rating_bar_widget.hpp"
#include "guiengine/widgets/ribbon_widget.hpp"
#include "guiengine/widgets/spinner_widget.hpp"

#include <irrlicht.h>

#include <string>

namespace WidgetGallery
{
using namespace GUIEngine;

/** The gallery on an 800 × 600 window: a tab bar, a boxed section with buttons, check boxes, a
 *  gauge and a progress bar at 40 %, a toolbar of icons with the focus of two players, icons with
 *  badges, a rating bar of 2.5 stars, a list sorted by its first column with a selected row, a
 *  scrolling row of items and a bottom bar. Call `show` after the GUI engine was set up; the screen owns its widgets. */
class GalleryScreen : public GuiEventTest::RecordingScreen
{
public:
    /** Widgets the pictures look at. */
    ButtonWidget* m_focused_button = nullptr;
    ButtonWidget* m_plain_button = nullptr;
    CheckBoxWidget* m_ticked = nullptr;
    CheckBoxWidget* m_empty = nullptr;
    RibbonWidget* m_tabs = nullptr;
    RibbonWidget* m_toolbar = nullptr;
    IconButtonWidget* m_locked = nullptr;
    Widget* m_section = nullptr;
    Widget* m_bottom_bar = nullptr;
    SpinnerWidget* m_gauge = nullptr;
    ProgressBarWidget* m_progress = nullptr;
    RatingBarWidget* m_rating = nullptr;
    ListWidget* m_list = nullptr;

    void build()
    {
        m_tabs = new RibbonWidget(RIBBON_TABS);
        m_tabs->m_properties[PROP_ID] = "tabs";
        m_tabs->addTextChild(L"Graphics", "graphics");
        m_tabs->addTextChild(L"Audio", "audio");
        m_tabs->addTextChild(L"Controls", "controls");
        place(m_tabs, 20, 10, 520, 36);
        m_widgets.push_back(m_tabs);

        m_section = new Widget(WT_DIV);
        m_section->m_show_bounding_box = true;
        place(m_section, 20, 70, 360, 250);
        m_widgets.push_back(m_section);
        m_focused_button = button(L"Start race", "start", 50, 95);
        m_plain_button = button(L"Options", "options", 50, 145);
        m_ticked = checkBox("fullscreen", 50, 205, true);
        m_empty = checkBox("shadows", 50, 255, false);

        m_toolbar = new RibbonWidget(RIBBON_TOOLBAR);
        m_toolbar->m_properties[PROP_ID] = "toolbar";
        m_toolbar->addIconChild(L"Video", "video", 64, 64, "gui/options_video.png");
        m_toolbar->addIconChild(L"Gifts", "gifts", 64, 64, "gui/gift.png");
        m_toolbar->addIconChild(L"Items", "items", 64, 64, "gui/banana.png");
        m_toolbar->addIconChild(L"Help", "help", 64, 64, "gui/main_help.png");
        place(m_toolbar, 410, 80, 370, 110);
        m_widgets.push_back(m_toolbar);

        m_locked = icon("gui/options_video.png", "locked", 420, 220, BADGE_LOCK);
        icon("gui/gift.png", "owned", 510, 220, BADGE_GAMEPAD | BADGE_CHECK);
        icon("gui/banana.png", "won", 600, 220, BADGE_CUP | BADGE_KEYBOARD);

        m_gauge = new SpinnerWidget(true);
        m_gauge->m_properties[PROP_ID] = "volume";
        m_gauge->m_properties[PROP_MIN_VALUE] = "0";
        m_gauge->m_properties[PROP_MAX_VALUE] = "10";
        place(m_gauge, 200, 205, 160, 40);
        m_section->m_children.push_back(m_gauge);
        m_progress = new ProgressBarWidget();
        m_progress->m_properties[PROP_ID] = "download";
        place(m_progress, 200, 255, 160, 34);
        m_section->m_children.push_back(m_progress);
        m_rating = new RatingBarWidget();
        m_rating->m_properties[PROP_ID] = "rating";
        m_rating->setStarNumber(3);
        m_rating->setRating(2.5f);
        place(m_rating, 690, 215, 100, 34);
        m_widgets.push_back(m_rating);

        m_list = new ListWidget();
        m_list->m_properties[PROP_ID] = "scores";
        m_list->addColumn(L"Driver", 2);
        m_list->addColumn(L"Time", 1);
        place(m_list, 690, 260, 100, 80);
        m_widgets.push_back(m_list);

        DynamicRibbonWidget* row = new DynamicRibbonWidget(true, false);
        row->m_properties[PROP_ID] = "karts";
        row->m_properties[PROP_CHILD_WIDTH] = "64";
        row->m_properties[PROP_CHILD_HEIGHT] = "64";
        row->m_properties[PROP_LABEL_LOCATION] = "bottom";
        const char* images[] = {"gui/options_video.png", "gui/gift.png", "gui/banana.png", "gui/main_help.png"};
        for (int i = 0; i < 12; i++)
            row->addItem(irr::core::stringw(L"Kart ") + irr::core::stringw(i + 1), "kart" + std::to_string(i),
                         images[i % 4], i == 3 ? BADGE_LOCK : 0);
        place(row, 20, 350, 760, 110);
        m_widgets.push_back(row);
        m_karts = row;

        m_bottom_bar = new Widget(WT_DIV);
        m_bottom_bar->m_bottom_bar = true;
        place(m_bottom_bar, 0, 530, 800, 70);
        m_widgets.push_back(m_bottom_bar);
    }

    /** Adds every widget and puts the players' focus and selections in place. */
    void show()
    {
        addWidgetsRecursively(m_widgets);
        m_karts->updateItemDisplay();
        m_focused_button->setFocusForPlayer(0);
        m_tabs->select("audio", 0);
        // Player 0 selects the first icon; player 1 focuses the toolbar on the third (square frame).
        m_toolbar->setSelection(0, 0);
        m_toolbar->setSelection(2, 1);
        m_toolbar->setFocusForPlayer(1);
        m_karts->setSelection(2, 0, false);
        m_gauge->setValue(7);
        m_progress->setValue(40);
        m_list->addItem("pim", L"Pim");
        m_list->addItem("oskar", L"Oskar");
        m_list->addItem("sue", L"Sue");
        m_list->setSelectionID(1);
        Widget* first_column = m_list->getHeaderElements()[0];
        m_list->transmitEvent(first_column, first_column->getID(), 0);
    }

private:
    DynamicRibbonWidget* m_karts = nullptr;

    static void place(Widget* w, int x, int y, int width, int height)
    {
        w->m_x = x;
        w->m_y = y;
        w->m_w = width;
        w->m_h = height;
    }
    ButtonWidget* button(const wchar_t* text, const char* id, int x, int y)
    {
        ButtonWidget* b = new ButtonWidget();
        b->m_properties[PROP_ID] = id;
        b->m_text = text;
        place(b, x, y, 200, 40);
        m_section->m_children.push_back(b);
        return b;
    }
    CheckBoxWidget* checkBox(const char* id, int x, int y, bool state)
    {
        CheckBoxWidget* c = new CheckBoxWidget();
        c->m_properties[PROP_ID] = id;
        c->setState(state);
        place(c, x, y, 40, 40);
        m_section->m_children.push_back(c);
        return c;
    }
    IconButtonWidget* icon(const char* image, const char* id, int x, int y, int badges)
    {
        IconButtonWidget* i = new IconButtonWidget();
        i->m_properties[PROP_ID] = id;
        i->m_properties[PROP_ICON] = image;
        i->m_badges = badges;
        place(i, x, y, 80, 80);
        m_widgets.push_back(i);
        return i;
    }
};
} // namespace WidgetGallery
