// Tests of the kart selection screen's rules: panel layout and slide, karts for random choices,
// confirmation refusals and conflict marks, the ribbon's codes.
#include "states_screens/kart_selection_rules.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace KartSelectionRules;

namespace
{
/** A random source that plays back a list of numbers and then repeats the last one. */
RandomSource sequence(std::vector<int> values)
{
    auto index = std::make_shared<size_t>(0);
    return [values, index]() {
        const int v = values[std::min(*index, values.size() - 1)];
        (*index)++;
        return v;
    };
}
} // namespace

TEST(KartSelectionRules, PanelLayoutPlacesNameViewAndLabel)
{
    struct Case
    {
        Rect panel;
        int font;
        Rect name, model, kart_name;
    };
    const Case cases[] = {
        // Tall and wide: name 400 wide centred, square view limited by the free height; the kart
        // name is a line of the font high, more than 25.
        {{0, 0, 700, 400}, 30, {150, 30, 400, 40}, {200, 70, 300, 300}, {0, 370, 700, 30}},
        // A font higher than 40 (a wide window): the name and the kart name are one line high.
        {{0, 0, 470, 500}, 41, {35, 41, 400, 41}, {47, 82, 377, 377}, {0, 459, 470, 41}},
        // A quarter of a small window: a fifth of the width high, so that the arrows and the
        // device icon leave two fifths of the name's width.
        {{6, 251, 156, 245}, 25, {6, 276, 156, 31}, {6, 311, 156, 156}, {6, 471, 156, 25}},
        // Narrow: the name takes the panel's width, the view the width as well.
        {{100, 50, 300, 500}, 20, {100, 70, 300, 40}, {100, 167, 300, 300}, {100, 525, 300, 25}},
        // Lower than 175: factor 0.8, name 32, label 20, gap 0.8 of the font (20 -> 16).
        {{0, 0, 200, 140}, 20, {0, 16, 200, 32}, {64, 48, 72, 72}, {0, 120, 200, 20}},
    };
    for (const Case& c : cases)
    {
        const PanelLayout l = panelLayout(c.panel, c.font);
        EXPECT_EQ(c.name, l.name) << "panel " << c.panel.w << "x" << c.panel.h;
        EXPECT_EQ(c.model, l.model) << "panel " << c.panel.w << "x" << c.panel.h;
        EXPECT_EQ(c.kart_name, l.kart_name) << "panel " << c.panel.w << "x" << c.panel.h;
        EXPECT_EQ(l.model.w, l.model.h);
    }
}

TEST(KartSelectionRules, ATextThatDoesNotFitIsShortenedWithAnEllipsis)
{
    // One unit per character: the text fits when it has at most `room` characters.
    struct Case
    {
        const wchar_t* text;
        size_t room;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"unnamed player", 14, L"unnamed player"},
        {L"unnamed player", 13, L"unnamed play\u2026"},
        // No space before the ellipsis.
        {L"unnamed player", 9, L"unnamed\u2026"},
        {L"unnamed player", 2, L"u\u2026"},
        {L"unnamed player", 1, L"\u2026"},
        {L"unnamed player", 0, L"\u2026"},
        {L"", 0, L""},
    };
    for (const Case& c : cases)
    {
        const size_t room = c.room;
        EXPECT_EQ(std::wstring(c.shown),
                  shortenToFit(c.text, [room](const std::wstring& t) { return t.size() <= room; }))
            << "room " << c.room;
    }
}

TEST(KartSelectionRules, SlideArrivesInThreeHundredMillisecondsAndClampsOnTheTarget)
{
    PanelSlide slide(Rect{1900, 0, 500, 300});
    slide.moveTo(Rect{100, 0, 500, 300});
    int frames = 0;
    int last_x = 1900;
    while (!slide.arrived() && frames < 100)
    {
        ASSERT_TRUE(slide.step(0.016f));
        frames++;
        if (!slide.arrived())
        {
            EXPECT_EQ(last_x - 96, slide.current().x) << "frame " << frames;
        }
        last_x = slide.current().x;
    }
    EXPECT_EQ(19, frames);
    EXPECT_EQ(100, slide.current().x);
    EXPECT_FALSE(slide.step(0.016f)) << "an arrived panel does not move";

    // Growing and shrinking both stop on the target; every value has its own speed.
    PanelSlide both(Rect{0, 0, 0, 0});
    both.moveTo(Rect{0, 300, 600, 30});
    both.step(0.2f);
    EXPECT_EQ((Rect{0, 200, 400, 20}), both.current());
    both.step(1.0f);
    EXPECT_EQ((Rect{0, 300, 600, 30}), both.current());
}

TEST(KartSelectionRules, SlotsBubbleAndLeavingTarget)
{
    const Rect area{10, 500, 1000, 400};
    EXPECT_EQ((Rect{10, 500, 500, 400}), firstPlayerHalf(area));
    EXPECT_EQ((Rect{610, 620, 300, 240}), joinBubbleRect(area));
    EXPECT_EQ((Rect{10 + 2 * 333, 500, 333, 400}), panelSlot(area, 2, 3));
    EXPECT_EQ((Rect{10 + 3 * 250, 500, 250, 400}), panelSlot(area, 3, 4));
    EXPECT_EQ((Rect{10 + 125 + 250, 900, 0, 0}), leavingTarget(panelSlot(area, 1, 4), area));
}

TEST(KartSelectionRules, ReservedNamesAreNeverMisread)
{
    struct Case
    {
        std::string ident;
        std::string code;
    };
    const Case cases[] = {{"pim", "pim"},
                          {"randomkart", "kart:randomkart"},
                          {"x", "kart:x"},
                          {"locked/pim", "kart:locked/pim"},
                          {"kart:odd", "kart:kart:odd"}};
    for (const Case& c : cases)
    {
        const std::string code = kartItemCode(c.ident);
        EXPECT_EQ(c.code, code);
        EXPECT_FALSE(isRandomItem(code)) << c.ident;
        EXPECT_FALSE(isLockedItem(code)) << c.ident;
        EXPECT_EQ(c.ident, kartIdentOfItem(code));
    }
    EXPECT_TRUE(isRandomItem(RANDOM_KART_ID));
    EXPECT_EQ("", kartIdentOfItem(RANDOM_KART_ID));
    EXPECT_TRUE(isLockedItem(lockedKartItemCode("tilly")));
    EXPECT_EQ("", kartIdentOfItem(lockedKartItemCode("tilly")));
    EXPECT_FALSE(sameKart(RANDOM_KART_ID, RANDOM_KART_ID));
    EXPECT_TRUE(sameKart("pim", "pim"));
    EXPECT_FALSE(sameKart("pim", "tilly"));
}

TEST(KartSelectionRules, RibbonShowsRandomOnlyWithTwoUsableKarts)
{
    EXPECT_EQ((std::vector<std::string>{"pim", "locked/tilly", "bruno", RANDOM_KART_ID}),
              kartRibbonCodes({{"pim", false}, {"tilly", true}, {"bruno", false}}));
    EXPECT_EQ((std::vector<std::string>{"pim", "locked/tilly"}), kartRibbonCodes({{"pim", false}, {"tilly", true}}));
    EXPECT_TRUE(kartRibbonCodes({}).empty());
    EXPECT_EQ("standard", effectiveKartGroup("add-ons", false));
    EXPECT_EQ("all", effectiveKartGroup("all", false));
    EXPECT_EQ("add-ons", effectiveKartGroup("add-ons", true));
}

TEST(KartSelectionRules, RandomChoicesNeverTakeLockedTakenOrRepeatedKarts)
{
    const std::vector<std::string> items = {"pim", "tilly", "locked/oskar", "bruno", "kessa", RANDOM_KART_ID};
    // Many seeds: random karts never get a locked kart, an earlier panel's kart or each other's.
    for (unsigned seed = 1; seed < 200; seed++)
    {
        srand(seed);
        const KartResolution r =
            resolveKarts({"tilly", RANDOM_KART_ID, RANDOM_KART_ID, RANDOM_KART_ID}, items, [] { return rand(); });
        ASSERT_TRUE(r.ok) << "seed " << seed;
        ASSERT_EQ(4u, r.karts.size());
        EXPECT_EQ("tilly", r.karts[0]);
        const std::set<std::string> distinct(r.karts.begin(), r.karts.end());
        EXPECT_EQ(4u, distinct.size()) << "seed " << seed;
        for (const std::string& k : r.karts)
            EXPECT_TRUE(k == "pim" || k == "tilly" || k == "bruno" || k == "kessa") << k << " seed " << seed;
    }
}

TEST(KartSelectionRules, FailedDrawsTakeTheFirstFreeKartAndOnlyRefuseWhenNoneIsLeft)
{
    const std::vector<std::string> items = {"pim", "locked/oskar", "bruno", RANDOM_KART_ID};
    // Every draw hits the locked item: the first free kart is taken instead.
    KartResolution r = resolveKarts({"pim", RANDOM_KART_ID}, items, sequence({1}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((std::vector<std::string>{"pim", "bruno"}), r.karts);

    // Nothing free is left for the third panel.
    r = resolveKarts({"pim", RANDOM_KART_ID, RANDOM_KART_ID}, items, sequence({2, 1}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(2, r.failed_panel);
    EXPECT_EQ((std::vector<std::string>{"pim", "bruno"}), r.karts);

    // A later panel's explicit choice is not excluded, and a kart called like the marker is drawn.
    r = resolveKarts({RANDOM_KART_ID, "kart:x"}, {"kart:x", RANDOM_KART_ID}, sequence({0}));
    EXPECT_EQ((std::vector<std::string>{"x", "x"}), r.karts);
}

TEST(KartSelectionRules, ConfirmationRefusals)
{
    int profile_a = 0, profile_b = 0;
    auto panel = [](const void* p, bool guest, bool ready, const std::string& kart) {
        PanelChoice c;
        c.profile = p;
        c.guest = guest;
        c.ready = ready;
        c.kart = kart;
        return c;
    };
    // A panel holding a plain kart ident that is locked for the current player.
    auto lockedPanel = [&panel](const void* p, const std::string& kart) {
        PanelChoice c = panel(p, false, false, kart);
        c.kart_locked = true;
        return c;
    };
    struct Case
    {
        const char* what;
        std::vector<PanelChoice> panels;
        std::string selection;
        int items;
        ConfirmRefusal expected;
    };
    const std::vector<Case> cases = {
        {"locked kart", {panel(&profile_a, false, false, "locked/x")}, "locked/x", 5, ConfirmRefusal::LOCKED},
        // Confirmed from the name spinner: no ribbon selection, the panel's locked kart counts.
        {"panel on a locked kart, no selection", {panel(&profile_a, false, false, "locked/x")}, "", 5,
         ConfirmRefusal::LOCKED},
        {"panel on a locked kart, selection free", {panel(&profile_a, false, false, "locked/x")}, "pim", 5,
         ConfirmRefusal::LOCKED},
        {"panel kart locked for the player", {lockedPanel(&profile_a, "tilly")}, "", 5, ConfirmRefusal::LOCKED},
        {"locked even with too few items", {lockedPanel(&profile_a, "tilly"), panel(&profile_b, false, true, "pim")},
         "", 1, ConfirmRefusal::LOCKED},
        {"no kart", {panel(&profile_a, false, false, "")}, "pim", 5, ConfirmRefusal::EMPTY_KART},
        {"free", {panel(&profile_a, false, false, "pim"), panel(&profile_b, false, true, "tilly")}, "pim", 5,
         ConfirmRefusal::NONE},
        {"kart taken", {panel(&profile_a, false, false, "pim"), panel(&profile_b, false, true, "pim")}, "pim", 5,
         ConfirmRefusal::TAKEN},
        {"profile taken", {panel(&profile_a, false, false, "pim"), panel(&profile_a, false, true, "tilly")}, "pim", 5,
         ConfirmRefusal::TAKEN},
        {"shared guest", {panel(&profile_a, true, false, "pim"), panel(&profile_a, true, true, "tilly")}, "pim", 5,
         ConfirmRefusal::NONE},
        {"both random", {panel(&profile_a, false, false, RANDOM_KART_ID), panel(&profile_b, false, true, RANDOM_KART_ID)},
         RANDOM_KART_ID, 5, ConfirmRefusal::NONE},
        {"taken but too few items", {panel(&profile_a, false, false, "pim"), panel(&profile_a, false, true, "pim")},
         "pim", 1, ConfirmRefusal::NONE},
        {"unready owner does not block", {panel(&profile_a, false, false, "pim"), panel(&profile_b, false, false, "pim")},
         "pim", 5, ConfirmRefusal::NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, confirmRefusal(c.panels, 0, c.selection, c.items)) << c.what;
}

TEST(KartSelectionRules, ConflictsMarkTheUnreadyPanelOfAPair)
{
    int a = 0, b = 0;
    std::vector<PanelChoice> panels(3);
    panels[0] = {&a, false, true, "pim"};
    panels[1] = {&a, false, false, "pim"};
    panels[2] = {&b, false, false, "tilly"};

    Conflicts ident = identConflicts(panels);
    EXPECT_FALSE(ident.ok);
    EXPECT_EQ(std::vector<int>{1}, ident.marked);
    Conflicts karts = kartConflicts(panels, 5);
    EXPECT_FALSE(karts.ok);
    EXPECT_EQ(std::vector<int>{1}, karts.marked);
    // Too few items: kart conflicts are not counted at all.
    EXPECT_TRUE(kartConflicts(panels, 2).ok);

    // Neither ready: a conflict, but nobody is marked.
    panels[0].ready = false;
    ident = identConflicts(panels);
    EXPECT_FALSE(ident.ok);
    EXPECT_TRUE(ident.marked.empty());

    // Guests may share; random choices do not conflict.
    panels[0].guest = panels[1].guest = true;
    panels[0].kart = panels[1].kart = RANDOM_KART_ID;
    EXPECT_TRUE(identConflicts(panels).ok);
    EXPECT_TRUE(kartConflicts(panels, 5).ok);
    EXPECT_TRUE(identConflicts({}).ok);
}
