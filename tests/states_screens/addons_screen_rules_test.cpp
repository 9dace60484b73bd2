// Tests of the add-ons screen's rules without widgets: the list filters (dates in UTC), the row
// icons, the column sort cycle, and the add-on dialog's buttons, size and flag texts.
#include "states_screens/addons_screen_rules.hpp"

#include "addons/addon.hpp"
#include "support/driveline_text.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace AddonsScreenRules;

namespace
{
// Feeds add-ons parsed from one-element XML strings to the rule functions and compares the answers
// with expected values, mostly held in tables. The attribute text sets the state under test, and
// the element name sets the kind, a kart unless the caller passes another. The filter test fixes
// both the current time and the time zone, so its date limits do not depend on the machine. The
// sort test passes one state through a chain of clicks, so its expectations depend on the clicks
// before them and cannot be reordered.
Addon record(const std::string& attributes, const std::string& element = "kart")
{
    return Addon(*TestEnv::parseXmlText("<" + element + " id=\"a\" " + attributes + "/>"));
}
/** 2024-03-31 12:00:00 UTC. */
const time_t NOW = 1711886400;
} // namespace

TEST(AddonsScreenRules, TheFiltersOfTheList)
{
    // mktime works in the local time zone, so the zone is set before a calendar limit is computed;
    // tzset() makes the C library take up the changed variable.
    TestEnv::ScopedEnv tz("TZ", std::string("UTC"));
    tzset();
    Filter base;
    base.now = NOW;
    base.internet = true;
    struct Case
    {
        const char* what;
        Addon addon;
        Filter filter;
        bool listed;
    };
    // The copies are taken here, after `now` and `internet` are set in `base`. Each then changes
    // one field, so a failing row points at one rule.
    Filter tracks = base, rating = base, week = base, month = base, words = base, offline = base, error = base,
           artist = base;
    tracks.type = "track";
    rating.min_rating = 3.0f;
    // Index 1 limits the list to one week and index 3 to one month; `base` keeps the default
    // index, which the row "with All" relies on.
    week.date_index = 1;
    month.date_index = 3;
    // One matching word is enough and case is ignored: "A FAST kart" is listed for "fast" although
    // "blue" does not occur in it.
    words.words = L"blue fast";
    offline.internet = false;
    error.manager_error = true;
    artist.artist_debug = true;
    // Seven days are 604800 seconds, so the limit is 1711281600. It is inclusive: a date equal to
    // it is listed, one second less is not.
    const long week_limit = NOW - 7 * 86400;
    // The status is a set of bits. 17 is 16 + 1: approved, but also marked invisible, which hides
    // the add-on even in artist mode.
    const Case cases[] = {
        {"approved kart", record("status=\"1\""), base, true},
        {"not approved", record("status=\"0\""), base, false},
        {"not approved, artist mode", record("status=\"0\""), artist, true},
        {"invisible", record("status=\"17\""), artist, false},
        {"other type", record("status=\"1\""), tracks, false},
        {"arena is not a track", record("status=\"1\" arena=\"1\"", "track"), tracks, false},
        {"rating 3 at minimum 3", record("status=\"1\" rating=\"3\""), rating, true},
        {"rating 2.5 at minimum 3", record("status=\"1\" rating=\"2.5\""), rating, false},
        {"exactly at the week limit", record("status=\"1\" date=\"" + std::to_string(week_limit) + "\""), week, true},
        {"a second older", record("status=\"1\" date=\"" + std::to_string(week_limit - 1) + "\""), week, false},
        {"a future date with All", record("status=\"1\" date=\"" + std::to_string(NOW + 99999) + "\""), base, true},
        // One month before 31 March is 2 March in a leap year (mktime normalises 31 February).
        {"2 March at one month", record("status=\"1\" date=\"1709380800\""), month, true},
        {"1 March at one month", record("status=\"1\" date=\"1709294400\""), month, false},
        {"a word in the description", record("status=\"1\" description=\"A FAST kart\""), words, true},
        {"no word matches", record("status=\"1\" name=\"Red\""), words, false},
        {"offline, not installed", record("status=\"1\""), offline, false},
        {"offline, installed", record("status=\"1\" installed=\"true\""), offline, true},
        {"server error, not installed", record("status=\"1\""), error, false},
        {"server error, installed", record("status=\"1\" installed=\"true\""), error, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.listed, isListed(c.addon, c.filter)) << c.what;
}

TEST(AddonsScreenRules, RowIcons)
{
    EXPECT_EQ(ICON_NOT_INSTALLED, rowIcon(record("")));
    EXPECT_EQ(ICON_NOT_INSTALLED_FEATURED, rowIcon(record("status=\"128\"")));
    EXPECT_EQ(ICON_INSTALLED, rowIcon(record("installed=\"true\"")));
    EXPECT_EQ(ICON_INSTALLED_FEATURED, rowIcon(record("installed=\"true\" status=\"128\"")));
    // A pending update outranks the featured mark: status 128 is set here too, yet the update icon
    // is expected.
    EXPECT_EQ(ICON_UPDATE, rowIcon(record("installed=\"true\" installed-revision=\"1\" revision=\"2\" status=\"128\"")));
}

TEST(AddonsScreenRules, TheColumnSortCycle)
{
    SortState s;
    // Date column: newest first, oldest first, back to the default order.
    EXPECT_EQ(Addon::SORT_BY_DATE, clickColumn(s, 1));
    // The flag stays false on the first click although the newest add-ons come first, so it does
    // not give the direction of the dates themselves.
    EXPECT_FALSE(s.descending);
    EXPECT_EQ(Addon::SORT_BY_DATE, clickColumn(s, 1));
    EXPECT_TRUE(s.descending);
    EXPECT_EQ(Addon::SORT_DEFAULT, clickColumn(s, 1));
    EXPECT_TRUE(s.default_order);
    EXPECT_FALSE(s.descending);
    // Name after date: by id ascending at once.
    clickColumn(s, 1);
    // Changing the column starts a new cycle instead of continuing the date column's, where a
    // second click would have set `descending`.
    EXPECT_EQ(Addon::SORT_BY_ID, clickColumn(s, 0));
    EXPECT_FALSE(s.descending);
    EXPECT_FALSE(s.default_order);
    // From the start, a click on the name column leaves the default order.
    SortState fresh;
    EXPECT_EQ(Addon::SORT_BY_ID, clickColumn(fresh, 0));
    // A column without a sort order gives -1, which callers must tell apart from the Addon sort
    // values.
    EXPECT_EQ(-1, clickColumn(fresh, 5));
}

TEST(AddonsScreenRules, DialogButtonsPerState)
{
    // `update` is compared with install_is_update: updating uses the install button, so it is
    // expected only together with `install`. Installed revision 1 against offered revision 2 gives
    // update and uninstall; with a server error or without internet only uninstall remains.
    struct Case
    {
        const char* attributes;
        bool error, internet;
        bool install, update, uninstall;
    } cases[] = {
        {"", false, true, true, false, false},
        {"installed=\"true\" installed-revision=\"2\" revision=\"2\"", false, true, false, false, true},
        {"installed=\"true\" installed-revision=\"1\" revision=\"2\"", false, true, true, true, true},
        {"installed=\"true\" installed-revision=\"1\" revision=\"2\"", true, true, false, false, true},
        {"installed=\"true\" installed-revision=\"1\" revision=\"2\"", false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        const DialogButtons b = dialogButtons(record(c.attributes), c.error, c.internet);
        EXPECT_EQ(c.install, b.install) << c.attributes << " error " << c.error << " internet " << c.internet;
        EXPECT_EQ(c.update, b.install_is_update) << c.attributes;
        EXPECT_EQ(c.uninstall, b.uninstall) << c.attributes;
    }
}

TEST(AddonsScreenRules, SizeAndFlagTexts)
{
    // An empty size still shows 1 KB. 1536 / 1024 gives 1.5 KB, and exactly 1048576 bytes stays at
    // 1024.0 KB, so MB starts above that value; 2621440 / 1048576 gives 2.5 MB.
    EXPECT_EQ(irr::core::stringw(L"Size: 1 KB"), sizeText(0));
    EXPECT_EQ(irr::core::stringw(L"Size: 1 KB"), sizeText(1024));
    EXPECT_EQ(irr::core::stringw(L"Size: 1.5 KB"), sizeText(1536));
    EXPECT_EQ(irr::core::stringw(L"Size: 1024.0 KB"), sizeText(1048576));
    EXPECT_EQ(irr::core::stringw(L"Size: 2.5 MB"), sizeText(2621440));

    // The second argument decides whether the missing approval is named: with false, status 0
    // gives an empty text.
    EXPECT_EQ(irr::core::stringw(L""), flagsText(record("status=\"0\""), false));
    EXPECT_EQ(irr::core::stringw(L"featured"), flagsText(record("status=\"128\""), false));
    EXPECT_EQ(irr::core::stringw(L"NOT APPROVED, alpha, bad-texture, non-DFSG, featured"),
              flagsText(record("status=\"" + std::to_string(0x2 | 0x4 | 0x200 | 0x80) + "\""), true));
    // With the approved bit 0x1 set, "NOT APPROVED" is gone. Two more bits are set, but only "RC"
    // is shown.
    EXPECT_EQ(irr::core::stringw(L"RC"), flagsText(record("status=\"" + std::to_string(0x1 | 0x8 | 0x40) + "\""), true));
}
