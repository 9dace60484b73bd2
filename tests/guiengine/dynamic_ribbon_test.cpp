// Dynamic ribbons: rows and slots for the items, which item each slot shows while the view
// scrolls, navigation and selection with their notifications, and showing a screen many times.
#include "guiengine/widgets/dynamic_ribbon_widget.hpp"

#include "guiengine/event_handler.hpp"
#include "guiengine/widget_fixture.hpp"
#include "input/input.hpp"

#include <gtest/gtest.h>

using namespace GUIEngine;
using irr::core::rect;
using irr::s32;

namespace
{
/** Records every selection change it is told of. */
struct HoverLog : public DynamicRibbonHoverListener
{
    // The log is borrowed, not owned: the vector has to outlive any notification the listener can
    // still receive.
    explicit HoverLog(std::vector<std::string>* log) : m_log(log) {}
    // Writes one line per call, such as "item5 'Item 5' p0". The wide name is narrowed through
    // stringc, which is enough for the ASCII names used here.
    void onSelectionChanged(DynamicRibbonWidget*, const std::string& id, const irr::core::stringw& name,
                            const int player_id) override
    {
        m_log->push_back(id + " '" + std::string(irr::core::stringc(name).c_str()) + "' p" +
                         std::to_string(player_id));
    }
    std::vector<std::string>* m_log;
};

class DynamicRibbonTest : public WidgetTest::WidgetFixture
{
protected:
    /** A dynamic ribbon with `items` items named item0, item1..., laid out and added. */
    DynamicRibbonWidget* make(bool combo, bool multi_row, int items, rect<s32> area, int child_w, int child_h,
                              const std::string& id = "karts")
    {
        // The id, child size and items go in before the widget is placed and added.
        // updateItemDisplay comes last, because the tests read the slots straight after this
        // helper returns. With items at 0 the loop is skipped and the ribbon stays empty.
        DynamicRibbonWidget* w = new DynamicRibbonWidget(combo, multi_row);
        w->m_properties[PROP_ID] = id;
        w->m_properties[PROP_CHILD_WIDTH] = std::to_string(child_w);
        w->m_properties[PROP_CHILD_HEIGHT] = std::to_string(child_h);
        for (int i = 0; i < items; i++)
            w->addItem(irr::core::stringw(L"Item ") + irr::core::stringw(i), "item" + std::to_string(i),
                       "gui/main_help.png");
        // place takes a position and a size, while area holds two corners: (20, 30, 620, 158)
        // becomes position 20, 30 and size 600 × 128.
        place(w, area.UpperLeftCorner.X, area.UpperLeftCorner.Y, area.getWidth(), area.getHeight());
        m_screen->addWidget(w);
        w->updateItemDisplay();
        return w;
    }
    /** The item ids the slots of each row show. */
    static std::vector<std::vector<std::string>> shown(DynamicRibbonWidget* w)
    {
        // The outer vector follows the rows from top to bottom and the inner one the slots from
        // left to right. An empty slot appears as "?", as the scrolling test shows.
        std::vector<std::vector<std::string>> rows;
        for (RibbonWidget* row : w->getRows())
        {
            rows.emplace_back();
            for (unsigned int i = 0; i < row->m_children.size(); i++)
                rows.back().push_back(row->m_children[i]->getID());
        }
        return rows;
    }
    // Counts the direct children that are icon buttons; the comparison adds 0 or 1. Rows are
    // direct children as well but have another type, so they are left out, and the icons inside a
    // row are not visited.
    static int arrows(DynamicRibbonWidget* w)
    {
        int n = 0;
        for (unsigned int i = 0; i < w->m_children.size(); i++)
            n += w->m_children[i]->m_type == WT_ICON_BUTTON;
        return n;
    }
};
} // namespace

TEST_F(DynamicRibbonTest, ARowOfTenItemsShowsFiveSlotsBetweenTheArrows)
{
    // The ribbon is 600 pixels wide. Five children of 128 would need 640, so the expected five
    // columns are more than fit at full size; neither 600 / 128 nor 520 / 128 reaches 5.
    DynamicRibbonWidget* w = make(false, false, 10, rect<s32>(20, 30, 620, 158), 128, 128);
    EXPECT_EQ(1, w->getRowCount());
    EXPECT_EQ(5, w->getColumnCount());
    EXPECT_TRUE(w->isScrolling());
    // An assertion that ends the test, since the next line takes the first row without a further
    // check.
    ASSERT_EQ(1u, w->getRows().size());
    RibbonWidget* row = w->getRows()[0];
    EXPECT_EQ("karts_row0", row->getID());
    // The row gives up 40 pixels at each end for the arrows: 20 + 40 = 60 on the left and 620 - 40
    // = 580 on the right, which leaves 520.
    EXPECT_EQ(rect<s32>(60, 30, 580, 158), row->getIrrlichtElement()->getRelativePosition());
    EXPECT_EQ(RIBBON_TOOLBAR, row->getRibbonType());
    EXPECT_EQ((std::vector<std::string>{"item0", "item1", "item2", "item3", "item4"}), shown(w)[0]);
    ASSERT_NE(nullptr, w->getLeftArrow());
    EXPECT_TRUE(w->getLeftArrow()->getIrrlichtElement()->isVisible());
    EXPECT_TRUE(w->getRightArrow()->getIrrlichtElement()->isVisible());
    // The right arrow begins exactly where the row ends.
    EXPECT_EQ(580, w->getRightArrow()->getIrrlichtElement()->getRelativePosition().UpperLeftCorner.X);
}

TEST_F(DynamicRibbonTest, FewItemsNeedFewerColumnsAndNoArrows)
{
    // Three children of 128 take 384 of the 600 pixels, so all items are visible at once and
    // scrolling is off.
    DynamicRibbonWidget* w = make(false, false, 3, rect<s32>(0, 0, 600, 128), 128, 128);
    EXPECT_EQ(3, w->getColumnCount());
    EXPECT_FALSE(w->isScrolling());
    // Without scrolling the arrow widgets still exist and have elements; they are merely hidden,
    // so code may go on using their pointers.
    EXPECT_FALSE(w->getLeftArrow()->getIrrlichtElement()->isVisible());
    EXPECT_EQ((std::vector<std::string>{"item0", "item1", "item2"}), shown(w)[0]);

    // With no items there is still one row, just without slots, so getRows()[0] stays valid. The
    // second ribbon has its own id and lies lower, clear of the first.
    DynamicRibbonWidget* empty = make(false, false, 0, rect<s32>(0, 200, 600, 328), 128, 128, "empty");
    ASSERT_EQ(1u, empty->getRows().size());
    EXPECT_TRUE(empty->getRows()[0]->m_children.empty());
}

TEST_F(DynamicRibbonTest, ScrollingAGridWrapsTheItemsAroundWithEmptySlots)
{
    // 300 × 200 with 100 × 100 children and 7 items: two rows of three, four columns needed.
    DynamicRibbonWidget* w = make(false, true, 7, rect<s32>(0, 0, 300, 200), 100, 100, "tracks");
    ASSERT_EQ(2, w->getRowCount());
    EXPECT_EQ(3, w->getColumnCount());
    EXPECT_EQ("tracks_row1", w->getRows()[1]->getID());
    // Items fill the grid column by column: column c holds items 2c and 2c + 1. Three of the four
    // columns are visible, so item6 in column 3 is out of view.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"item0", "item2", "item4"}, {"item1", "item3", "item5"}}),
              shown(w));
    // Scrolling counts columns, not items. From offset 3 the visible columns are 3, 0 and 1.
    // Column 3 holds item6 and nothing below it, because seven items leave one of the eight places
    // empty.
    w->scroll(3);
    EXPECT_EQ(3, w->getScrollOffset());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"item6", "item0", "item2"}, {"?", "item1", "item3"}}),
              shown(w));
    // The offset is taken modulo the four needed columns: 3 + 1 gives 0, and the step back from 0
    // gives 3.
    w->scroll(1);
    EXPECT_EQ(0, w->getScrollOffset()) << "past the last column the view wraps to the first";
    w->scroll(-1);
    EXPECT_EQ(3, w->getScrollOffset()) << "and before the first to the last";
}

TEST_F(DynamicRibbonTest, ARowOfRightPressesScrollsUnderTheSelection)
{
    DynamicRibbonWidget* w = make(false, false, 10, rect<s32>(0, 0, 600, 128), 128, 128);
    std::vector<std::string> log;
    w->registerHoverListener(new HoverLog(&log));
    RibbonWidget* row = w->getRows()[0];
    row->setFocusForPlayer(0);
    // Whatever taking the focus has logged is thrown away, so that the count below covers the five
    // presses alone.
    log.clear();
    for (int i = 0; i < 5; i++)
    {
        SCOPED_TRACE(i);
        // The test plays the part of the event dispatch: the press goes to the row, which moves
        // its selection, and then to the ribbon around it, which reacts. Both must answer
        // EVENT_BLOCK on all five presses.
        EXPECT_EQ(EVENT_BLOCK, row->rightPressed(0));
        EXPECT_EQ(EVENT_BLOCK, w->rightPressed(0));
    }
    // Four presses move the selection from slot 0 to slot 4, the last one. The fifth scrolls by
    // one column instead, so slot 4 stays selected but now shows item 1 + 4 = 5.
    EXPECT_EQ(1, w->getScrollOffset());
    EXPECT_EQ(4, row->getSelection(0));
    EXPECT_EQ("item5", w->getSelectionIDString(0));
    EXPECT_EQ(irr::core::stringw(L"Item 5"), w->getSelectionText(0));
    // One entry per press, including the fifth, where the slot stayed the same and just the item
    // under it changed.
    ASSERT_EQ(5u, log.size());
    EXPECT_EQ("item5 'Item 5' p0", log.back());

    // All items visible: the selection stops at the last slot and nothing scrolls.
    DynamicRibbonWidget* few = make(false, false, 3, rect<s32>(0, 200, 600, 328), 128, 128, "few");
    RibbonWidget* few_row = few->getRows()[0];
    few_row->setFocusForPlayer(0);
    // Two presses reach slot 2, the last of three; the other two must leave the selection there
    // rather than wrap to slot 0.
    for (int i = 0; i < 4; i++)
        few_row->rightPressed(0);
    EXPECT_EQ(2, few_row->getSelection(0));
    EXPECT_EQ(0, few->getScrollOffset());
}

TEST_F(DynamicRibbonTest, MovingBetweenRowsKeepsTheRelativePlace)
{
    // 400 × 200, 7 items: a top row of four and a bottom row of three.
    DynamicRibbonWidget* w = make(false, true, 7, rect<s32>(0, 0, 400, 200), 100, 100);
    ASSERT_EQ(2u, w->getRows().size());
    RibbonWidget* top = w->getRows()[0];
    RibbonWidget* bottom = w->getRows()[1];
    // Seven items over four columns put the even ones, 0 to 6, on top and 1, 3 and 5 below. Here
    // the shorter row has three slots, whereas the scrolling grid keeps an empty slot in its
    // place.
    ASSERT_EQ(4u, top->m_children.size());
    ASSERT_EQ(3u, bottom->m_children.size());
    EXPECT_FALSE(w->isScrolling());
    top->setFocusForPlayer(0);
    // The relative place rounds to the nearest slot: 1 of 0..3 is a third of the way, which is
    // 0.67 of the bottom row's 0..2, so slot 1.
    const struct
    {
        int top_slot, bottom_slot;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    for (const auto& c : cases)
    {
        // The selection is set on the focused row and then carried over to the other. Slot 2 is
        // two thirds of the way, 1.33 of 0..2, so slot 1; slot 3 is the end of the row and maps to
        // the end, slot 2.
        top->setSelection(c.top_slot, 0);
        w->propagateSelection();
        EXPECT_EQ(c.bottom_slot, bottom->getSelection(0)) << c.top_slot;
    }
    // Upwards too: the middle of the bottom row (1 of 0..2) is 1.5 of the top row's 0..3, slot 2.
    bottom->setFocusForPlayer(0);
    bottom->setSelection(1, 0);
    w->propagateSelection();
    EXPECT_EQ(2, top->getSelection(0));
    int row = 0, slot = 0;
    // item5 is the odd item of column 2, hence row 1, slot 2. A search that finds nothing returns
    // false and sets the row to -1, so an earlier result does not linger there.
    EXPECT_TRUE(w->findItemInRows("item5", &row, &slot));
    EXPECT_EQ(1, row);
    EXPECT_EQ(2, slot);
    EXPECT_FALSE(w->findItemInRows("nothing", &row, &slot));
    EXPECT_EQ(-1, row);
    EXPECT_EQ(bottom, w->getRowContaining(bottom->m_children[1]));
}

TEST_F(DynamicRibbonTest, SetSelectionScrollsTheItemIntoViewAndNotifiesOnce)
{
    DynamicRibbonWidget* w = make(false, false, 10, rect<s32>(0, 0, 600, 128), 128, 128);
    std::vector<std::string> first, second;
    w->registerHoverListener(new HoverLog(&first));
    w->registerHoverListener(new HoverLog(&second));
    // Five slots are visible, so item 7 needs an offset of 3, where items 3 to 7 show and it takes
    // the last slot. The scroll and the new selection together must give one notification per
    // listener.
    EXPECT_TRUE(w->setSelection(7, 1, false));
    EXPECT_EQ(3, w->getScrollOffset());
    EXPECT_EQ((std::vector<std::string>{"item7 'Item 7' p1"}), first);
    EXPECT_EQ(first, second);
    EXPECT_EQ("item7", w->getSelectionIDString(1));

    first.clear();
    // Valid indices are 0 to 9. A refused selection returns false and leaves the listeners untold,
    // for a bad index as for an unknown id.
    EXPECT_FALSE(w->setSelection(10, 0, false)) << "past the end";
    EXPECT_FALSE(w->setSelection(-1, 0, false));
    EXPECT_FALSE(w->setSelection("nothing", 0, false));
    EXPECT_TRUE(first.empty());

    w->setDeactivated();
    // A deactivated ribbon refuses a selection unless the last argument forces it. item4 needs no
    // scrolling, as the offset is still 3 and items 3 to 7 are visible.
    EXPECT_FALSE(w->setSelection("item2", 0, false));
    EXPECT_TRUE(w->setSelection("item4", 0, false, true)) << "forced, among the visible slots";
}

TEST_F(DynamicRibbonTest, TheLabelNamesPlayerZerosItem)
{
    // Built by hand because make has no parameter for the label location, which is set here before
    // the widget is placed and added.
    DynamicRibbonWidget* w = new DynamicRibbonWidget(false, false);
    w->m_properties[PROP_ID] = "modes";
    w->m_properties[PROP_CHILD_WIDTH] = "100";
    w->m_properties[PROP_CHILD_HEIGHT] = "100";
    w->m_properties[PROP_LABEL_LOCATION] = "bottom";
    w->addItem(L"Normal race", "normal", "gui/main_help.png");
    w->addItem(L"Time trial", "trial", "gui/main_help.png");
    place(w, 0, 0, 600, 150);
    m_screen->addWidget(w);
    w->updateItemDisplay();
    ASSERT_NE(nullptr, w->getLabel());
    RibbonWidget* row = w->getRows()[0];
    row->setFocusForPlayer(0);
    EXPECT_STREQ(L"Normal race", w->getLabel()->getText());
    row->rightPressed(0);
    w->rightPressed(0);
    EXPECT_STREQ(L"Time trial", w->getLabel()->getText());

    // A slot whose id no item has, and an empty slot.
    row->m_children[1]->m_properties[PROP_ID] = "gone";
    // Changing a slot's property notifies nobody, so the label is refreshed by hand. Slot 1 is
    // still player 0's selection from the press above.
    w->updateLabel(row);
    EXPECT_STREQ(L"Unknown Item", w->getLabel()->getText());
    row->m_children[1]->m_properties[PROP_ID] = RibbonWidget::NO_ITEM_ID;
    w->updateLabel(row);
    EXPECT_STREQ(L"", w->getLabel()->getText());
}

TEST_F(DynamicRibbonTest, NarrowWidgetsGetOneRowAndAnimatedItemsWithoutFrameTimeStayStill)
{
    // Narrower than one child: no row count scores, one row is used.
    DynamicRibbonWidget* w = make(false, true, 4, rect<s32>(0, 0, 50, 300), 100, 100);
    // One row is used although multi_row is on and a height of 300 would hold three rows of 100.
    EXPECT_EQ(1, w->getRowCount());
    ASSERT_EQ(1u, w->getRows().size());

    DynamicRibbonWidget* anim = new DynamicRibbonWidget(false, false);
    anim->m_properties[PROP_CHILD_WIDTH] = "100";
    anim->m_properties[PROP_CHILD_HEIGHT] = "100";
    anim->addAnimatedItem(L"Still", "still", {"gui/main_help.png", "gui/bar.png"}, 0.0f);
    anim->addAnimatedItem(L"Moving", "moving", {"gui/main_help.png", "gui/bar.png"}, 0.5f);
    place(anim, 0, 300, 600, 100);
    m_screen->addWidget(anim);
    anim->updateItemDisplay();
    // A second entry would call update twice per frame and run the animations at double speed.
    ASSERT_EQ(1u, needsUpdate.size()) << "entered once for both animated items";
    for (int i = 0; i < 3; i++)
        anim->update(0.3f);
    // Looks the slot up afresh on each call and returns its texture path. The checks search within
    // the path, since the texture name may carry a directory in front.
    const auto slot_image = [&](int i) {
        return std::string(static_cast<IconButtonWidget*>(anim->getRows()[0]->m_children[i])
                               ->getTexture()
                               ->getName()
                               .getPath()
                               .c_str());
    };
    EXPECT_NE(std::string::npos, slot_image(0).find("main_help.png"));
    // 0.9 s at 0.5 s a frame: the second picture.
    EXPECT_NE(std::string::npos, slot_image(1).find("bar.png"));
    // The item's time keeps adding up across picture changes: three steps of 0.3 give 0.9, not the
    // 0.4 left after the first change.
    EXPECT_FLOAT_EQ(0.9f, anim->getItems()[1].m_curr_time);
}

TEST_F(DynamicRibbonTest, TheWidgetLeavesThePerFrameListWhenDeletedWhateverItsItems)
{
    DynamicRibbonWidget* w = new DynamicRibbonWidget(false, false);
    w->addAnimatedItem(L"A", "a", {"gui/main_help.png"}, 0.1f);
    w->clearItems();
    // Clearing the items does not take the widget off the list. The destructor therefore has to
    // remove it without asking whether animated items remain, or the list would keep a dangling
    // pointer.
    ASSERT_TRUE(needsUpdate.contains(w));
    delete w;
    EXPECT_TRUE(needsUpdate.empty());
}

TEST_F(DynamicRibbonTest, ShowingAScreenAgainKeepsTwoArrowsAndTheRowsAndDropsTheListeners)
{
    DynamicRibbonWidget* w = make(true, true, 12, rect<s32>(0, 0, 400, 300), 100, 100);
    const int rows = w->getRowCount();
    std::vector<std::string> log;
    w->registerHoverListener(new HoverLog(&log));
    for (int showing = 0; showing < 2; showing++)
    {
        clearGui();
        w->add();
        w->updateItemDisplay();
        EXPECT_EQ(2, arrows(w));
        // Two arrows plus the rows. If add appended to the children of the showing before, this
        // total would grow with each pass.
        EXPECT_EQ(size_t(2 + rows), (size_t)w->m_children.size());
    }
    // The listener went with the first showing's elements.
    w->setSelection(3, 0, false);
    EXPECT_TRUE(log.empty());

    // A new item count rebuilds the rows with the same engine ids.
    const int id = w->getRows()[0]->getIrrlichtElement()->getID();
    w->addItem(L"More", "more", "gui/main_help.png");
    w->updateItemDisplay();
    // Rebuilding for 13 items reuses the element id of the first row, and the child count below
    // shows that the old rows were replaced, not joined by new ones.
    EXPECT_EQ(id, w->getRows()[0]->getIrrlichtElement()->getID());
    EXPECT_EQ(size_t(2 + rows), (size_t)w->m_children.size());
}

TEST_F(DynamicRibbonTest, AScreenOfDynamicRibbonsShownRefilledAndTornDownAHundredTimes)
{
    for (int showing = 0; showing < 100; showing++)
    {
        SCOPED_TRACE(showing);
        // Every tenth showing the screen is unloaded and its widgets built anew.
        if (showing % 10 == 0)
        {
            // The elements go first, then the list is emptied without deleting, because its
            // entries belong to the screen, and last the screen deletes its widgets.
            clearGui();
            needsUpdate.clearWithoutDeleting();
            m_screen->getWidgets().deleteAll();
            for (int i = 0; i < 2; i++)
            {
                DynamicRibbonWidget* w = new DynamicRibbonWidget(i == 0, i == 1);
                w->m_properties[PROP_ID] = "grid" + std::to_string(i);
                w->m_properties[PROP_CHILD_WIDTH] = "64";
                w->m_properties[PROP_CHILD_HEIGHT] = "64";
                w->m_properties[PROP_LABEL_LOCATION] = "bottom";
                place(w, 0, i * 300, 500, 280);
                // Goes directly into the screen's list; the loop below calls add for new and
                // reused widgets alike.
                m_screen->getWidgets().push_back(w);
            }
        }
        else
        {
            // A screen switch: the engine discards the elements and empties the per-frame list.
            clearGui();
            needsUpdate.clearWithoutDeleting();
        }
        std::vector<std::string> log;
        for (unsigned int i = 0; i < m_screen->getWidgets().size(); i++)
        {
            DynamicRibbonWidget* w = static_cast<DynamicRibbonWidget*>(m_screen->getWidgets()[i]);
            // The hint equals the number of items added below, from 5 to 11 in a cycle of seven
            // showings, so a reused ribbon meets a different count each time.
            w->setItemCountHint(5 + showing % 7);
            w->add();
            // A reused widget still has the items of its last showing, and the new ones would
            // otherwise be appended to them.
            w->clearItems();
            for (int k = 0; k < 5 + showing % 7; k++)
            {
                if (k % 2)
                    w->addItem(L"Still", "s" + std::to_string(k), "gui/main_help.png", BADGE_LOCK);
                else
                    w->addAnimatedItem(L"Moving", "m" + std::to_string(k), {"gui/main_help.png", "gui/bar.png"},
                                       0.05f);
            }
            w->updateItemDisplay();
            // Registered after add, since listeners do not survive a new showing. They point to
            // the log of this pass, which is gone when the pass ends.
            w->registerHoverListener(new HoverLog(&log));
            w->getRows()[0]->setFocusForPlayer(0);
            w->getRows()[0]->rightPressed(0);
            w->rightPressed(0);
            w->scroll(1);
        }
        // Item 0 is animated in both ribbons, so each enters the list, once, however many animated
        // items it has.
        ASSERT_EQ(2u, needsUpdate.size());
        for (unsigned int i = 0; i < needsUpdate.size(); i++)
            needsUpdate[i]->update(0.07f);
        EXPECT_FALSE(log.empty());
        focusNothingForPlayer(0);
    }
    clearGui();
    // Unlike the passes above, nothing empties the per-frame list first, so it can end up empty
    // only if the widgets' destructors take them off.
    m_screen->getWidgets().deleteAll();
    EXPECT_TRUE(needsUpdate.empty()) << "no entry is left for a deleted widget";
}
