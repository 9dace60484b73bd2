// Tests of PtrVector: ownership (which elements get deleted, and when) and the insertion sort.
#include "utils/ptr_vector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
/** Records its id in a shared log when it is deleted. */
struct Tracked
{
    // The log is only borrowed and the destructor writes to it, so it must outlive the element.
    // The tests therefore declare the vector before the list that deletes into it.
    Tracked(std::vector<int>* log, int id) : m_log(log), m_id(id) {}
    ~Tracked() { m_log->push_back(m_id); }
    std::vector<int>* m_log;
    int m_id;
};

/** Sorted by key only, so that equal keys with different names show how ties move. A poisoned
 *  element must never take part in a comparison. */
struct Keyed
{
    int key;
    char name;
    // Set for elements in front of the sort's start index, which the sort must leave alone.
    bool poisoned = false;
};
// A poisoned operand is reported as a non-fatal failure and the keys are still compared, so the
// sort runs to its end and the resulting order is checked too.
bool operator<(const Keyed& a, const Keyed& b)
{
    if (a.poisoned || b.poisoned)
        ADD_FAILURE() << "compared an element before the start index";
    return a.key < b.key;
}
bool operator>(const Keyed& a, const Keyed& b)
{
    if (a.poisoned || b.poisoned)
        ADD_FAILURE() << "compared an element before the start index";
    return a.key > b.key;
}

// Joins the names in slot order, so one string shows the whole arrangement: "bca" means the
// element first added now stands last.
std::string names(const PtrVector<Keyed, NON_OWNING>& v)
{
    std::string out;
    for (unsigned int i = 0; i < v.size(); i++)
        out += v[i]->name;
    return out;
}
} // namespace

TEST(PtrVector, OwningListDeletesElementsInIndexOrder)
{
    std::vector<int> deleted;
    {
        PtrVector<Tracked, OWNING> list;
        // The ids are added out of numeric order, so deletion by index (2, 0, 1) can be told from
        // deletion by id or in reverse.
        list.push_back(new Tracked(&deleted, 2));
        list.push_back(new Tracked(&deleted, 0));
        list.push_back(new Tracked(&deleted, 1));
        EXPECT_EQ(list.size(), 3u);
        EXPECT_TRUE(deleted.empty());
    }
    EXPECT_EQ(deleted, (std::vector<int>{2, 0, 1}));
}

TEST(PtrVector, NonOwningListDeletesNothing)
{
    std::vector<int> deleted;
    // These live on the stack, so a list that deleted them would be destroying objects it must not
    // free. They log their own ends only after the check below.
    Tracked a(&deleted, 1), b(&deleted, 2);
    {
        PtrVector<Tracked, NON_OWNING> list;
        list.push_back(&a);
        list.push_back(&b);
        // Copying a non-owning list copies the pointers, so both lists refer to the same two
        // objects and neither deletes them.
        PtrVector<Tracked, NON_OWNING> copy(list);
        EXPECT_EQ(copy[1], &b);
    }
    EXPECT_TRUE(deleted.empty());
}

TEST(PtrVector, DeleteAllSkipsNullSlotsAndEmptiesList)
{
    std::vector<int> deleted;
    PtrVector<Tracked, OWNING> list;
    list.push_back(new Tracked(&deleted, 1));
    list.push_back(nullptr);
    list.push_back(new Tracked(&deleted, 3));
    list.deleteAll();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(deleted, (std::vector<int>{1, 3}));
    // The list is usable again, and its destructor deletes only what was added since.
    list.push_back(new Tracked(&deleted, 4));
}

TEST(PtrVector, RemoveTakesOutWithoutDeleting)
{
    std::vector<int> deleted;
    PtrVector<Tracked, OWNING> list;
    Tracked* a = new Tracked(&deleted, 1);
    Tracked* b = new Tracked(&deleted, 2);
    Tracked* c = new Tracked(&deleted, 3);
    list.push_back(a);
    list.push_back(b);
    list.push_back(c);

    // Removal by index returns the pointer and hands ownership to the caller, while removal by
    // pointer below reports whether it was found. That is why a and b are deleted by hand further
    // down, and c is left to the list.
    EXPECT_EQ(list.remove(1), b);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list.get(1), c);
    EXPECT_FALSE(list.contains(b));
    EXPECT_TRUE(list.contains(c));

    EXPECT_TRUE(list.remove(a));
    EXPECT_FALSE(list.remove(a)); // no longer held: nothing happens
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], c);
    EXPECT_TRUE(deleted.empty());

    delete a;
    delete b;
    EXPECT_EQ(deleted, (std::vector<int>{1, 2}));
}

TEST(PtrVector, RemoveByElementTakesFirstOccurrence)
{
    int x = 1, y = 2;
    PtrVector<int, NON_OWNING> list;
    list.push_back(&x);
    list.push_back(&y);
    list.push_back(&x);
    // Picks the overload that takes a pointer: [x, y, x] becomes [y, x], with the second x kept.
    list.remove(&x);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], &y);
    EXPECT_EQ(list[1], &x);
}

TEST(PtrVector, EraseDeletesElementAndShiftsSlots)
{
    std::vector<int> deleted;
    PtrVector<Tracked, OWNING> list;
    Tracked* b = new Tracked(&deleted, 2);
    list.push_back(new Tracked(&deleted, 1));
    list.push_back(b);
    // Unlike remove(), this deletes the element at once; b then moves from slot 1 to slot 0.
    list.erase(0);
    EXPECT_EQ(deleted, (std::vector<int>{1}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], b);
}

TEST(PtrVector, MovingAnOwningListTransfersOwnership)
{
    std::vector<int> deleted;
    {
        PtrVector<Tracked, OWNING> target;
        target.push_back(new Tracked(&deleted, 9));
        {
            PtrVector<Tracked, OWNING> source;
            source.push_back(new Tracked(&deleted, 1));
            source.push_back(new Tracked(&deleted, 2));
            // Elements 1 and 2 pass from source to moved and then to target without being deleted.
            // Only 9, which target held before, is logged at the assignment; 1 and 2 follow when
            // target goes out of scope.
            PtrVector<Tracked, OWNING> moved(std::move(source));
            target = std::move(moved); // deletes what target held
            EXPECT_EQ(deleted, (std::vector<int>{9}));
        }
        EXPECT_EQ(deleted, (std::vector<int>{9})); // the moved-from lists own nothing
        EXPECT_EQ(target.size(), 2u);
    }
    EXPECT_EQ(deleted, (std::vector<int>{9, 1, 2}));
}

TEST(PtrVector, InsertionSortTable)
{
    struct Case
    {
        const char* keys; // one digit per element; the element's name is its position letter
        // First slot that takes part in the sort; the ones before it keep their places.
        unsigned int start;
        bool descending;
        const char* expected_names;
    };
    // Names show where each element went: "312" is a=3, b=1, c=2, so ascending order reads "bca".
    // The sort is not stable, and the rows with equal keys pin the exact outcome: in "2121" the 1s
    // stay in the order b, d while the 2s end as c, a.
    const std::vector<Case> cases = {
        {"", 0, false, ""},
        {"5", 0, false, "a"},
        {"312", 0, false, "bca"},
        {"312", 1, false, "abc"}, // 3 stays in front: [3, 1, 2]
        {"312", 0, true, "acb"},
        {"3412", 2, false, "abcd"},
        {"3421", 2, false, "abdc"},
        {"1234", 0, true, "dcba"},
        {"4321", 0, false, "dcba"},
        {"11", 0, false, "ba"}, // equal neighbours change places
        {"11", 0, true, "ba"},
        {"2121", 0, false, "bdca"}, // ties: each later equal element passes the earlier one
        {"312", 3, false, "abc"},   // start at the end: nothing to sort
        {"312", 7, false, "abc"},   // start beyond the end: nothing to sort
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "keys '" << c.keys << "' start " << c.start << (c.descending ? " desc" : " asc"));
        std::vector<Keyed> storage;
        // Stops at the terminating NUL, so empty keys give an empty list. For "3421" with start 2,
        // a and b are poisoned and only c and d may be compared.
        for (size_t i = 0; c.keys[i]; i++)
            storage.push_back({c.keys[i] - '0', char('a' + i), i < c.start});
        PtrVector<Keyed, NON_OWNING> list;
        // Addresses are taken only once storage is complete, since a growing vector may move its
        // elements and leave the list with dangling pointers.
        for (Keyed& k : storage)
            list.push_back(&k);
        list.insertionSort(c.start, c.descending);
        EXPECT_EQ(names(list), c.expected_names);
    }
}

TEST(PtrVector, InsertionSortMatchesReferenceOnRandomLists)
{
    // A new seed for each run; the trace prints it, so a failing list can be produced again by
    // putting that value here.
    const unsigned int seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; round++)
    {
        const unsigned int n = rng() % 20;
        // Ranges from 0 to n inclusive, so sorting from the very end, where nothing is left to
        // sort, is covered too.
        const unsigned int start = n ? rng() % (n + 1) : 0;
        const bool descending = rng() % 2;
        std::vector<Keyed> storage;
        // Only six key values for up to 19 elements, so ties are common.
        for (unsigned int i = 0; i < n; i++)
            storage.push_back({int(rng() % 6), char('a' + i), i < start});
        PtrVector<Keyed, NON_OWNING> list;
        for (Keyed& k : storage)
            list.push_back(&k);
        list.insertionSort(start, descending);

        std::vector<int> expected;
        // The reference holds keys only, because std::sort promises no order among equal elements
        // and names could differ rightly.
        for (const Keyed& k : storage)
            expected.push_back(k.key);
        if (descending)
            std::sort(expected.begin() + start, expected.end(), std::greater<int>());
        else
            std::sort(expected.begin() + start, expected.end());
        ASSERT_EQ(list.size(), n);
        for (unsigned int i = 0; i < n; i++)
        {
            EXPECT_EQ(list[i]->key, expected[i]) << "slot " << i;
            if (i < start)
            {
                // Compares pointers, not keys, so swapping two equal elements in front of the
                // start would be noticed as well.
                EXPECT_EQ(list[i], &storage[i]) << "slot " << i << " before the start moved";
            }
        }
    }
}

TEST(PtrVector, OwningSortKeepsEveryElementOnce)
{
    std::vector<int> deleted;
    struct Item : Tracked
    {
        using Tracked::Tracked;
        bool operator<(const Item& o) const { return m_id < o.m_id; }
        bool operator>(const Item& o) const { return m_id > o.m_id; }
    };
    {
        PtrVector<Item, OWNING> list;
        // The id 1 occurs twice, so the sort also handles a tie between two owned objects.
        for (int id : {4, 1, 3, 1, 2})
            list.push_back(new Item(&deleted, id));
        list.insertionSort();
        // Written as i + 1 < size() because size() - 1 would wrap around for an empty list of
        // unsigned size.
        for (unsigned int i = 0; i + 1 < list.size(); i++)
            EXPECT_LE(list[i]->m_id, list[i + 1]->m_id);
    }
    // The list deletes in its sorted order, but only the count per id matters here: an element
    // lost in the sort would be missing from the log.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<int>{1, 1, 2, 3, 4}));
}
