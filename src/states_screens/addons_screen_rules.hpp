// AddonsScreenRules: what the add-ons screen lists and how, and what the add-on dialog offers,
// without widgets (so the rules can be checked without a window).
#pragma once

#include <irrString.h>

#include <ctime>
#include <string>
#include <vector>

class Addon;

namespace AddonsScreenRules
{
/** One choice of the date spinner: how far back the limit date lies. */
struct DateFilter
{
    const char* label;
    int years, months, days;
};
/** The nine choices, in spinner order ("All" first). */
const std::vector<DateFilter>& dateFilters();
/** The limit date `filter` gives at `now`: the UTC calendar fields moved back, turned into a time
 *  value with mktime (which normalises fields out of range). */
time_t limitDate(time_t now, const DateFilter& filter);

/** What a record must match to be listed. */
struct Filter
{
    std::string type = "kart";
    irr::core::stringw words;
    float min_rating = 0.0f;
    int date_index = 0;
    time_t now = 0;
    bool artist_debug = false;
    bool internet = false;     // "enable_internet" is 1
    bool manager_error = false;
};
bool isListed(const Addon& addon, const Filter& filter);

/** Sprite indexes of the row icons (the order the icons are added to the bank). */
enum RowIcon
{
    ICON_INSTALLED = 0,
    ICON_NOT_INSTALLED = 1,
    ICON_INSTALLED_FEATURED = 2,
    ICON_NOT_INSTALLED_FEATURED = 3,
    ICON_LOADING = 4,
    ICON_UPDATE = 5
};
int rowIcon(const Addon& addon);

/** The header sort state: repeated clicks on one column cycle default, ascending, descending. */
struct SortState
{
    int column = 0;
    bool descending = false;
    bool default_order = true;
};
/** Applies a click on `column`; returns the record order to sort by (Addon::SORT_*), or -1 to
 *  keep the current one (a column the screen does not know). */
int clickColumn(SortState& state, int column);

/** "Size: ..." of the dialog, from the archive size in bytes. */
irr::core::stringw sizeText(int bytes);
/** The dialog's flag words joined with ", " (only "featured" outside the artist debug mode). */
irr::core::stringw flagsText(const Addon& addon, bool artist_debug);

/** The dialog's buttons for an add-on. */
struct DialogButtons
{
    bool install;        // "install" stays
    bool install_is_update;
    bool uninstall;      // "uninstall" stays
};
DialogButtons dialogButtons(const Addon& addon, bool manager_error, bool internet);
} // namespace AddonsScreenRules
