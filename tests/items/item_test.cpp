// Tests of items on the track and the item manager on the engine's null device: collection, return,
// grow-in, bubble gum, immunity, slots, quad lists, the switch and the restart.
#include "items/item.hpp"

#include "graphics/lod_node.hpp"
#include "items/item_env.hpp"
#include "items/item_manager.hpp"
#include "race/easter_egg_hunt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <random>
#include <stdexcept>

using ItemEnv::CollectingKart;
using ItemEnv::ItemTest;

namespace
{
// The surface normal handed to newItem; straight up, as on flat ground.
const Vec3 kUp(0, 1, 0);

// Counts how often a trigger reports a kart. The count runs on across hits, so the tests compare
// totals.
class Listener : public TriggerItemListener
{
public:
    void onTriggerItemApproached(Item*) override { calls++; }
    int calls = 0;
};
} // namespace

TEST_F(ItemTest, TypedItemsAreCollectedWithinTheRadiusInThreeDimensions)
{
    ItemManager* im = manager();
    // sqrt(0.8) = 0.894: a kart just inside in any direction takes the item, just outside does not.
    struct Case
    {
        // The squared lengths decide: 0.89 gives 0.792 and 0.9 gives 0.81 against 0.8. On the
        // diagonal, 0.6 twice gives 0.72 and 0.64 twice gives 0.819.
        Vec3 offset;
        bool hit;
    } cases[] = {{{0.89f, 0, 0}, true},     {{0.9f, 0, 0}, false},  {{0, 0.89f, 0}, true},
                 {{0, 0.9f, 0}, false},     {{0, 0, -0.89f}, true}, {{0.6f, 0.6f, 0}, true},
                 {{0.64f, 0.64f, 0}, false}};
    for (const Case& c : cases)
    {
        // Placed away from the origin, so that a test using the kart's position instead of the
        // difference would fail.
        Item* item = im->newItem(Item::ITEM_NITRO_BIG, Vec3(5, 1, 5), kUp);
        CollectingKart kart;
        kart.at(Vec3(5, 1, 5) + c.offset);
        im->checkItemHit(&kart);
        EXPECT_EQ(c.hit, item->isCollected())
            << c.offset.getX() << " " << c.offset.getY() << " " << c.offset.getZ();
        EXPECT_EQ(c.hit ? 1u : 0u, kart.collected.size());
        if (c.hit)
        {
            // An ordinary collection passes -1 as its information; a replayed one passes its own
            // value.
            EXPECT_EQ(-1, kart.infos[0]);
        }
        // Without this, an item left over from a miss would lie at the same spot and be taken by
        // the next case's kart too.
        im->deleteItem(item);
    }
}

TEST_F(ItemTest, ABoxReturnsAfterTwoSecondsGrowingInDuringTheLast)
{
    ItemManager* im = manager();
    Item* box = im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), kUp);
    ASSERT_NE(nullptr, box->getNode()) << "the shipped box model should give the item a node";
    CollectingKart kart;
    kart.at(Vec3(0, 0, 0));
    im->checkItemHit(&kart);
    ASSERT_TRUE(box->isCollected());
    // The node is hidden by the hit itself, before any update has run.
    EXPECT_FALSE(box->getNode()->isVisible());

    // Hidden for the first second, not collectable again.
    for (int i = 0; i < 50; i++)
        ItemTest::step(0.02f); // 1.0 s
    EXPECT_TRUE(box->isCollected());
    // The kart still stands on the box, so only the collected state keeps it from being taken
    // again.
    im->checkItemHit(&kart);
    EXPECT_EQ(1u, kart.collected.size());
    // With 0.5 s left of the two seconds, the scale is 1 - 0.5 = 0.5.
    ItemTest::step(0.5f); // 1.5 s: half grown
    EXPECT_TRUE(box->getNode()->isVisible());
    EXPECT_NEAR(0.5f, box->getNode()->getScale().X, 1e-3f);
    // The checks lie 0.01 s before and after the return time, because the many small steps add up
    // with rounding.
    ItemTest::step(0.49f); // 1.99 s
    EXPECT_TRUE(box->isCollected());
    ItemTest::step(0.02f); // 2.01 s
    EXPECT_FALSE(box->isCollected());
    // The scale ends at full size and does not stay at the last value of the growth.
    EXPECT_FLOAT_EQ(1.0f, box->getNode()->getScale().X);
    im->checkItemHit(&kart);
    EXPECT_EQ(2u, kart.collected.size());
}

TEST_F(ItemTest, InABattleItemsStayAwaySixSeconds)
{
    race_manager->setMinorMode(RaceManager::MINOR_MODE_3_STRIKES);
    ItemManager* im = manager();
    Item* box = im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), kUp);
    Listener listener;
    // The trigger reaches 5 around x = 20, so the kart at 24.9 is 4.9 away and just inside.
    Item* trigger = im->newItem(Vec3(20, 0, 0), 5.0f, &listener);
    CollectingKart a, b;
    a.at(Vec3(0, 0, 0));
    b.at(Vec3(24.9f, 0, 0));
    im->checkItemHit(&a);
    im->checkItemHit(&b);
    // The battle time applies to boxes and triggers alike, in place of the usual two seconds.
    EXPECT_FLOAT_EQ(6.0f, box->getReturnTime());
    EXPECT_FLOAT_EQ(6.0f, trigger->getReturnTime());
    EXPECT_EQ(1, listener.calls);
    ItemTest::step(5.9f);
    // The kart has not moved; at 5.9 s the trigger is still resting and must not report it a
    // second time.
    im->checkItemHit(&b);
    EXPECT_EQ(1, listener.calls);
    // 6.1 s in all, so both items are back.
    ItemTest::step(0.2f);
    EXPECT_FALSE(box->isCollected());
    im->checkItemHit(&b);
    EXPECT_EQ(2, listener.calls);
}

TEST_F(ItemTest, ATriggerFiresWithinItsDistanceThenRestsTwoSeconds)
{
    ItemManager* im = manager();
    Listener listener;
    Item* trigger = im->newItem(Vec3(0, 0, 0), 5.0f, &listener);
    // A trigger has nothing to draw, so code that handles items in general must expect a null
    // node.
    EXPECT_EQ(nullptr, trigger->getNode());
    EXPECT_FLOAT_EQ(5.0f, trigger->getDistance());
    CollectingKart kart;
    // 5.1 and 4.9 lie on either side of the distance of 5 given to the trigger, which replaces the
    // fixed radius of the other items.
    kart.at(Vec3(0, 0, 5.1f));
    im->checkItemHit(&kart);
    EXPECT_EQ(0, listener.calls);
    kart.at(Vec3(0, 0, 4.9f));
    im->checkItemHit(&kart);
    EXPECT_EQ(1, listener.calls);
    // 1.9 s and then 2.1 s since the hit, with the kart inside the whole time.
    ItemTest::step(1.9f);
    im->checkItemHit(&kart);
    EXPECT_EQ(1, listener.calls);
    ItemTest::step(0.2f);
    im->checkItemHit(&kart);
    EXPECT_EQ(2, listener.calls);
}

TEST_F(ItemTest, ABubbleGumIsUsedUpHitByHitThenDeleted)
{
    // Three uses, so the first hit leaves 2 and the third uses the gum up.
    qvr_config->m_bubblegum_disappear_counter = 3;
    ItemManager* im = manager();
    Item* gum = im->newItem(Item::ITEM_BUBBLEGUM, Vec3(0, 0, 0), kUp);
    // Kept because the gum is deleted later: its pointer must not be followed then, while the slot
    // can still be looked up.
    const int slot = gum->getIndex();
    EXPECT_FALSE(gum->rotates());
    CollectingKart a(0), b(1);
    a.at(Vec3(0, 0, 0));
    b.at(Vec3(0, 0, 0.1f));

    im->checkItemHit(&a);
    EXPECT_EQ(2, gum->getUsesLeft());
    EXPECT_TRUE(gum->getNode()->isVisible()) << "a gum never disappears between hits";
    ItemTest::step(0.1f);
    EXPECT_FALSE(gum->isCollected());
    // The same kart is kept off for half a second, another kart is not.
    im->checkItemHit(&a);
    EXPECT_EQ(2, gum->getUsesLeft());
    // The other kart hits only 0.1 s after the first one, so the pause applies to the kart that
    // hit last and not to the gum as a whole.
    im->checkItemHit(&b);
    EXPECT_EQ(1, gum->getUsesLeft());
    // Longer than the half second, so the kart that hit last counts again.
    ItemTest::step(0.6f);
    im->checkItemHit(&b);
    EXPECT_EQ(0, gum->getUsesLeft());
    // The gum outlives the hit that used it up, so code handling that hit can still read it. The
    // slot is emptied by the next update.
    EXPECT_EQ(gum, im->getItem(slot)) << "deleted in the update, not in the hit";
    ItemTest::step(0.01f);
    EXPECT_EQ(nullptr, im->getItem(slot));
    // One hit and two hits make up the three uses; the refused attempt was not reported to the
    // kart.
    EXPECT_EQ(1u, a.collected.size());
    EXPECT_EQ(2u, b.collected.size());
}

TEST_F(ItemTest, AShieldedKartDrivesThroughGumWithoutTakingIt)
{
    ItemManager* im = manager();
    Item* gum = im->newItem(Item::ITEM_BUBBLEGUM, Vec3(0, 0, 0), kUp);
    Item* villain_gum = im->newItem(Item::ITEM_BUBBLEGUM_ZORVEK, Vec3(0, 0, 0.2f), kUp);
    // All three items are within 0.2 of the kart. Taking the box proves that the gums were in
    // reach and were passed over because of the shield.
    Item* box = im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, -0.2f), kUp);
    CollectingKart kart;
    kart.shielded = true;
    kart.at(Vec3(0, 0, 0));
    im->checkItemHit(&kart);
    EXPECT_EQ(std::vector<Item::ItemType>{Item::ITEM_BONUS_BOX}, kart.collected);
    // Driving through must not wear the gum down either.
    EXPECT_EQ(1, gum->getUsesLeft());
    EXPECT_FALSE(villain_gum->isCollected());
    EXPECT_TRUE(box->isCollected());
}

TEST_F(ItemTest, TheDropperIsImmuneForOneAndAHalfSecondsOthersAreNot)
{
    ItemManager* im = manager();
    CollectingKart dropper(0), other(1);
    dropper.at(Vec3(0, 0, 0));
    other.at(Vec3(0, 0, 0));
    Item* banana = im->newItem(Item::ITEM_BANANA, Vec3(0, 0, 0), kUp, &dropper);
    EXPECT_EQ(&dropper, banana->getDroppedBy());
    // The line lies in the ground plane, with the second coordinate as world z, and runs right
    // through the banana.
    const irr::core::line2df through(-5, 0, 5, 0);
    // The immunity holds for the line test as well as for the kart test, and only for the kart
    // that dropped the item.
    EXPECT_FALSE(banana->hitLine(through, &dropper));
    EXPECT_TRUE(banana->hitLine(through, &other));
    im->checkItemHit(&dropper);
    EXPECT_FALSE(banana->isCollected());
    // 1.4 s and then 1.6 s since the drop, around the limit of 1.5 s.
    ItemTest::step(1.4f);
    im->checkItemHit(&dropper);
    EXPECT_FALSE(banana->isCollected());
    ItemTest::step(0.2f);
    im->checkItemHit(&dropper);
    EXPECT_TRUE(banana->isCollected());

    // A second banana dropped by the same kart is taken at once by another one.
    Item* second = im->newItem(Item::ITEM_BANANA, Vec3(10, 0, 0), kUp, &dropper);
    // No time has passed since this drop, so the dropper's waiting time clearly does not delay
    // others.
    other.at(Vec3(10, 0, 0));
    im->checkItemHit(&other);
    EXPECT_TRUE(second->isCollected());
}

TEST_F(ItemTest, HitLineTestsTheClosestPointOfTheSegment)
{
    ItemManager* im = manager();
    // Raised by 3, more than the radius, so a line test that took height into account would miss
    // every time.
    Item* item = im->newItem(Item::ITEM_BANANA, Vec3(0, 3, 0), kUp);
    struct Case
    {
        // Start x and z, then end x and z. The line from (2, 0) to (5, 0) would pass through the
        // item if extended, but its nearest real point is 2 away. A segment of zero length has no
        // direction to project on and is judged by its start: 0.71 away hits, 1.41 misses.
        irr::core::line2df line;
        bool hit;
    } cases[] = {
        {{-5, 0.8f, 5, 0.8f}, true},      // passes 0.8 away (height ignored)
        {{-5, 0.95f, 5, 0.95f}, false},   // 0.95 away
        {{2, 0, 5, 0}, false},            // stops short: the start point is closest
        {{-5, 0, -0.5f, 0}, true},        // ends just before the item
        {{0.5f, 0.5f, 0.5f, 0.5f}, true}, // zero length: its start point
        {{1, 1, 1, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, item->hitLine(c.line))
            << c.line.start.X << "," << c.line.start.Y << " -> " << c.line.end.X << "," << c.line.end.Y;
}

TEST_F(ItemTest, FreedSlotsAreReusedHighestFirst)
{
    ItemManager* im = manager();
    std::vector<Item*> items;
    for (int i = 0; i < 5; i++)
        items.push_back(im->newItem(Item::ITEM_BANANA, Vec3(10.0f * i, 0, 0), kUp));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(i, items[i]->getIndex());
    im->deleteItem(items[1]);
    im->deleteItem(items[3]);
    EXPECT_EQ(nullptr, im->getItem(1));
    // The number counts slots, empty ones included, so a loop up to it has to check each item for
    // null.
    EXPECT_EQ(5u, im->getNumberOfItems());
    // The gaps at 3 and 1 are filled before the list grows to index 5. Items therefore keep their
    // index for life, but an index may later belong to another item.
    EXPECT_EQ(3, im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 50), kUp)->getIndex());
    EXPECT_EQ(1, im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 60), kUp)->getIndex());
    EXPECT_EQ(5, im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 70), kUp)->getIndex());
    // An index past the end gives null, as an empty slot does.
    EXPECT_EQ(nullptr, im->getItem(99));
}

TEST_F(ItemTest, ItemsAreFiledUnderTheirQuadAndOffTheDrivelineLast)
{
    // Four quads of length 10: z = 15 falls in quad 1, and x = 2 is on the road, which reaches 4
    // to either side. x = 50 is far off it.
    ItemManager* im = manager(4);
    ASSERT_TRUE(im->hasQuadLists());
    Item* on_second = im->newItem(Item::ITEM_BONUS_BOX, Vec3(2, 0, 15), kUp);
    Item* off = im->newItem(Item::ITEM_BONUS_BOX, Vec3(50, 0, 15), kUp);
    EXPECT_EQ(1, on_second->getDrivelineNode());
    // Only the size of the offset is checked, so the test does not depend on which side counts as
    // positive.
    EXPECT_NEAR(2.0f, std::fabs(on_second->getLateralOffset()), 1e-4f);
    ASSERT_NE(nullptr, on_second->getAvoidPoint(0));
    ASSERT_NE(nullptr, on_second->getAvoidPoint(1));
    // The avoidance points lie across the road, 1.3 collection radii either side.
    const float r = std::sqrt(0.8f) * 1.3f;
    // sqrt(0.8) * 1.3 is about 1.163, so the two points are about 2.326 apart with the item
    // midway.
    EXPECT_NEAR(r, (*on_second->getAvoidPoint(0) - on_second->getPosition()).length(), 1e-4f);
    EXPECT_NEAR(2.0f * r,
                std::fabs(on_second->getAvoidPoint(0)->getX() - on_second->getAvoidPoint(1)->getX()), 1e-4f);

    // Off the road, -1 and 9999.9 stand for "no quad" and "no offset", and there are no avoidance
    // points. Callers have to check for these before using them.
    EXPECT_EQ(-1, off->getDrivelineNode());
    EXPECT_FLOAT_EQ(9999.9f, off->getLateralOffset());
    EXPECT_EQ(nullptr, off->getAvoidPoint(0));
    EXPECT_EQ(nullptr, off->getAvoidPoint(1));

    EXPECT_EQ(std::vector<Item*>{on_second}, im->getItemsInQuads(1));
    // The list after the last quad, index 4 on a road of four, takes the items that lie on no
    // quad.
    EXPECT_EQ(std::vector<Item*>{off}, im->getItemsInQuads(4));
    EXPECT_TRUE(im->getItemsInQuads(0).empty());

    // An item off the driveline is still collected.
    CollectingKart kart;
    kart.at(Vec3(50, 0, 15));
    im->checkItemHit(&kart);
    EXPECT_TRUE(off->isCollected());

    im->deleteItem(on_second);
    im->deleteItem(off);
    // Deleting an item must also take it out of its quad list, or the list would keep a pointer to
    // a deleted item.
    EXPECT_TRUE(im->getItemsInQuads(1).empty());
    EXPECT_TRUE(im->getItemsInQuads(4).empty());
}

TEST_F(ItemTest, WithoutDrivelineThereAreNoQuadListsButItemsWork)
{
    ItemManager* im = manager();
    EXPECT_FALSE(im->hasQuadLists());
    Item* box = im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), kUp);
    EXPECT_EQ(-1, box->getDrivelineNode());
    CollectingKart kart;
    kart.at(Vec3(0, 0, 0));
    im->checkItemHit(&kart);
    EXPECT_TRUE(box->isCollected());
}

TEST_F(ItemTest, SwitchAndSwitchBackWithAnItemDroppedDuringTheSwitch)
{
    ItemManager* im = manager();
    Item* box = im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), kUp);
    Item* nitro = im->newItem(Item::ITEM_NITRO_SMALL, Vec3(10, 0, 0), kUp);
    Item* egg = im->newItem(Item::ITEM_EASTER_EGG, Vec3(20, 0, 0), kUp);
    Listener listener;
    Item* trigger = im->newItem(Vec3(30, 0, 0), 2.0f, &listener);
    // The first level of the box's node is kept, so that the checks below show the same scene node
    // getting another mesh instead of being replaced.
    irr::scene::IMeshSceneNode* box_level =
        static_cast<irr::scene::IMeshSceneNode*>(box->getNode()->getAllNodes()[0]);
    EXPECT_EQ(ItemManager::getItemModel(Item::ITEM_BONUS_BOX), box_level->getMesh());

    im->switchItems();
    // A running switch starts with its full time from the configuration and counts down from
    // there.
    EXPECT_FLOAT_EQ(qvr_config->m_item_switch_time, im->getSwitchTime());
    // The shipped table: box -> banana, small nitro -> gum; eggs and triggers stay.
    EXPECT_EQ(Item::ITEM_BANANA, box->getType());
    EXPECT_EQ(ItemManager::getItemModel(Item::ITEM_BANANA), box_level->getMesh());
    EXPECT_EQ(Item::ITEM_BUBBLEGUM, nitro->getType());
    // Rotation follows the current type: the nitro stops turning as a gum and turns again once it
    // is switched back.
    EXPECT_FALSE(nitro->rotates());
    EXPECT_EQ(Item::ITEM_EASTER_EGG, egg->getType());
    EXPECT_EQ(Item::ITEM_TRIGGER, trigger->getType());

    CollectingKart dropper;
    Item* dropped = im->newItem(Item::ITEM_BANANA, Vec3(40, 0, 0), kUp, &dropper);
    // An item dropped during a switch is switched at once, so it matches the others, and turns
    // back into a banana with them.
    EXPECT_EQ(Item::ITEM_BONUS_BOX, dropped->getType());

    // The two steps end 0.01 s before and 0.01 s after the switch time.
    ItemTest::step(im->getSwitchTime() - 0.01f);
    EXPECT_EQ(Item::ITEM_BANANA, box->getType());
    ItemTest::step(0.02f);
    EXPECT_FALSE(im->isSwitched());
    EXPECT_EQ(Item::ITEM_BONUS_BOX, box->getType());
    EXPECT_EQ(ItemManager::getItemModel(Item::ITEM_BONUS_BOX), box_level->getMesh());
    EXPECT_EQ(Item::ITEM_NITRO_SMALL, nitro->getType());
    EXPECT_TRUE(nitro->rotates());
    EXPECT_EQ(Item::ITEM_BANANA, dropped->getType());

    // A second switch while one runs ends it at once.
    im->switchItems();
    im->switchItems();
    EXPECT_FALSE(im->isSwitched());
    // -1 marks that no switch is running; zero is not used for it.
    EXPECT_FLOAT_EQ(-1.0f, im->getSwitchTime());
    EXPECT_EQ(Item::ITEM_BONUS_BOX, box->getType());

    // Switching back an item that was never switched does nothing.
    box->switchBack();
    EXPECT_EQ(Item::ITEM_BONUS_BOX, box->getType());
}

TEST_F(ItemTest, TheBossKeepsItsGumsThroughASwitch)
{
    race_manager->setAISuperPower(1);
    ItemManager* im = manager();
    Item* gum = im->newItem(Item::ITEM_BUBBLEGUM, Vec3(0, 0, 0), kUp);
    Item* box = im->newItem(Item::ITEM_BONUS_BOX, Vec3(10, 0, 0), kUp);
    im->switchItems();
    // Only the gums are exempt; the box next to it is switched as usual.
    EXPECT_EQ(Item::ITEM_BUBBLEGUM, gum->getType());
    EXPECT_EQ(Item::ITEM_BANANA, box->getType());
}

TEST_F(ItemTest, ARestartRemovesDroppedGumsAndPutsTheRestBack)
{
    ItemManager* im = manager();
    CollectingKart kart;
    Item* box = im->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), kUp);
    Item* nitro = im->newItem(Item::ITEM_NITRO_BIG, Vec3(10, 0, 0), kUp);
    // One gum has a dropper and the next has none. The restart removes both, leaving slots 2 and 3
    // empty.
    im->newItem(Item::ITEM_BUBBLEGUM, Vec3(20, 0, 0), kUp, &kart);
    im->newItem(Item::ITEM_BUBBLEGUM, Vec3(30, 0, 0), kUp);
    kart.at(Vec3(0, 0, 0));
    im->checkItemHit(&kart);
    ASSERT_TRUE(box->isCollected());
    // Makes the nitro a gum at the moment of the restart. The reset has to undo the switch before
    // it looks for gums, or it would delete this nitro.
    im->switchItems();
    ASSERT_EQ(Item::ITEM_BUBBLEGUM, nitro->getType());

    im->reset();
    EXPECT_FALSE(im->isSwitched());
    EXPECT_FALSE(box->isCollected());
    EXPECT_TRUE(box->getNode()->isVisible());
    EXPECT_EQ(Item::ITEM_NITRO_BIG, nitro->getType()) << "a switched nitro is no gum to delete";
    // The surviving items keep their slots, and the box is back without waiting for its return
    // time.
    EXPECT_EQ(box, im->getItem(0));
    EXPECT_EQ(nitro, im->getItem(1));
    EXPECT_EQ(nullptr, im->getItem(2));
    EXPECT_EQ(nullptr, im->getItem(3));
}

TEST_F(ItemTest, AnEggOutsideTheEggHuntIsCollectedWithoutAHunt)
{
    ItemManager* im = manager();
    Item* egg = im->newItem(Item::ITEM_EASTER_EGG, Vec3(0, 0, 0), kUp);
    CollectingKart kart;
    kart.at(Vec3(0, 0, 0));
    im->checkItemHit(&kart);
    EXPECT_TRUE(egg->isCollected());
    // A return time this long keeps the egg away for the rest of any normal race.
    EXPECT_FLOAT_EQ(99999.0f, egg->getReturnTime());
}

TEST_F(ItemTest, AnEggInTheEggHuntIsCounted)
{
    race_manager->setMinorMode(RaceManager::MINOR_MODE_EASTER_EGG);
    EasterEggHunt hunt;
    // The hunt is a local object, so the global pointer must be cleared before the test ends. That
    // happens right after the hit and before any check.
    World::m_world = &hunt;
    ItemManager* im = manager();
    Item* egg = im->newItem(Item::ITEM_EASTER_EGG, Vec3(0, 0, 0), kUp);
    CollectingKart kart;
    kart.at(Vec3(0, 0, 0));
    im->checkItemHit(&kart);
    World::m_world = nullptr;
    EXPECT_TRUE(egg->isCollected());
    EXPECT_EQ(1, hunt.getEggsCollected());
}

TEST_F(ItemTest, AReplayedCollectionPassesItsInformation)
{
    ItemManager* im = manager();
    Item* banana = im->newItem(Item::ITEM_BANANA, Vec3(0, 0, 0), kUp);
    CollectingKart kart;
    // Far out of reach: collectedItem() does not look at the distance, because the caller has
    // already decided that the item is taken.
    kart.at(Vec3(100, 0, 0));
    im->collectedItem(banana, &kart, 2);
    EXPECT_TRUE(banana->isCollected());
    // The given value reaches the kart unchanged, instead of the -1 of an ordinary hit.
    EXPECT_EQ(std::vector<int>{2}, kart.infos);
}

// ---- the items file ----

class ItemsFileTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The meshes go first, while the file manager still runs. After the broken-file test both
        // calls have already been made once, so they must cope with having nothing left to do.
        ItemManager::removeTextures();
        TestEnv::stopFileManager();
    }
    /** A data folder with the given "items.xml" and the shipped item models. */
    void useItemsFile(const std::optional<std::string>& text)
    {
        const std::string data = m_dirs.tmp().str() + "data/data/";
        std::filesystem::create_directories(data + "models");
        const std::string shipped = TestEnv::repositoryDataDir() + "/models/";
        // copy_file() fails if the target exists, so a test that calls this more than once has to
        // remove the folder in between.
        for (const char* f : {"bonus_box.b3d", "banana.b3d"})
            std::filesystem::copy_file(shipped + f, data + "models/" + f);
        // Without a text no file is written, which is a different case from an empty file.
        if (text)
            m_dirs.tmp().write("data/data/items.xml", *text);
        // Started only when the folder is complete, so that it finds the new files.
        TestEnv::startFileManager();
        file_manager->reInit();
    }
    TestEnv::GameDirs m_dirs;
};

TEST_F(ItemsFileTest, BrokenFilesEndWithAMessageNamingTheFile)
{
    struct Case
    {
        // No value means that the file is missing, an empty string that it exists without content.
        std::optional<std::string> text;
        const char* expected;
    } cases[] = {
        {std::nullopt, "items.xml"},
        {std::string(""), "items.xml"},
        {std::string("<items><banana model=\"bana"), "items.xml"},
        {std::string("<items><banana/></items>"), "'banana' in"},
        {std::string("<items><banana model=\"no_such.b3d\"/></items>"), "'banana' in"},
    };
    for (const Case& c : cases)
    {
        useItemsFile(c.text);
        try
        {
            ItemManager::loadDefaultItemMeshes();
            // Reached only if loading accepted the file, which is a failure for every case here.
            ADD_FAILURE() << "no error for " << c.text.value_or("(missing)");
        }
        catch (const std::runtime_error& e)
        {
            // The message has to contain the case's own part, such as the element name, and in any
            // case the name of the file.
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.expected)) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find("items.xml")) << e.what();
        }
        // Undoes the load and the setup so that the next case starts from nothing. The folder goes
        // last, which useItemsFile() needs for its copies.
        ItemManager::removeTextures();
        TestEnv::stopFileManager();
        std::filesystem::remove_all(m_dirs.tmp().str() + "data/data");
    }
}

TEST_F(ItemsFileTest, AMissingLowModelGivesOneLevelAndKindsWithoutElementStayEmpty)
{
    useItemsFile("<items><bonus-box model=\"bonus_box.b3d\" lowmodel=\"gone.b3d\"/>"
                 "<banana model=\"banana.b3d\"/></items>");
    ItemManager::loadDefaultItemMeshes();
    EXPECT_NE(nullptr, ItemManager::getItemModel(Item::ITEM_BONUS_BOX));
    // A low model that cannot be loaded is no error and leaves the slot null, unlike the main
    // model in the test above.
    EXPECT_EQ(nullptr, ItemManager::getItemLowResModel(Item::ITEM_BONUS_BOX));
    EXPECT_EQ(nullptr, ItemManager::getItemModel(Item::ITEM_NITRO_BIG));
    // A reload lets the earlier meshes go first.
    ItemManager::loadDefaultItemMeshes();
    // The count is 2 after the second load. A reference kept from the first would make it higher
    // if both loads share the mesh.
    EXPECT_EQ(1, ItemManager::getItemModel(Item::ITEM_BANANA)->getReferenceCount() - 1);
}

TEST_F(ItemTest, TheHitTestFindsWhatAScanOfAllItemsFinds)
{
    // A new seed for each run covers new layouts; it is printed and repeated on failure so that a
    // failing layout can be traced.
    const unsigned int seed = (unsigned int)time(nullptr);
    std::cout << "seed " << seed << "\n";
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-12.0f, 12.0f);
    std::uniform_real_distribution<float> distance(0.5f, 20.0f);
    ItemManager* im = manager();
    Listener listener;
    // Items on and around cell borders, triggers small and wide (wider than a grid cell).
    for (int i = 0; i < 120; i++)
    {
        // Heights are scaled to within 1.2 of zero, so some karts miss an item by height alone
        // while many still hit.
        const Vec3 at(coord(rng), coord(rng) * 0.1f, coord(rng));
        if (i % 10 == 0)
            im->newItem(at, distance(rng), &listener);
        else
            im->newItem(Item::ITEM_BANANA, at, kUp);
    }
    // Some deleted and replaced, so that the grid has seen removals.
    for (unsigned int i = 5; i < 40; i += 7)
        im->deleteItem(im->getItem(i));
    // The loop above frees slots 5, 12, 19, 26 and 33, and these five boxes fill them again. The
    // grid thus holds items whose index was used before.
    for (int i = 0; i < 5; i++)
        im->newItem(Item::ITEM_BONUS_BOX, Vec3(coord(rng), 0, coord(rng)), kUp);

    for (int k = 0; k < 300; k++)
    {
        CollectingKart kart((unsigned int)k);
        kart.at(Vec3(coord(rng), coord(rng) * 0.1f, coord(rng)));
        // Gathered before the real hit test, because that one marks items as collected and would
        // change what the scan sees.
        std::vector<int> expected;
        for (unsigned int i = 0; i < im->getNumberOfItems(); i++)
        {
            Item* item = im->getItem(i);
            if (item && !item->isCollected() && item->hitKart(kart.getXYZ()))
                expected.push_back((int)i);
        }
        // Built in ascending slot order, so the comparison also requires the hit test to report
        // items in that order, not just the same set.
        std::vector<Item::ItemType> expected_types;
        for (int i : expected)
            expected_types.push_back(im->getItem((unsigned int)i)->getType());
        im->checkItemHit(&kart);
        ASSERT_EQ(expected_types, kart.collected) << "seed " << seed << ", kart " << k;
        im->reset(); // everything back for the next kart (no gums here)
    }
}
