// AddonsScreenRules: filters, row icons, the column sort cycle and the add-on dialog's texts.
#include "states_screens/addons_screen_rules.hpp"

#include "addons/addon.hpp"
#include "utils/translation.hpp"

#include <cstdio>

namespace AddonsScreenRules
{
// Decides which add-ons the screen lists, which icon and sort order apply, and which texts and
// buttons the dialog gets, without touching a widget. isListed passes a record through a chain of
// rejections and asks limitDate for the age limit, using an entry of the dateFilters table. The
// remaining functions do not depend on one another. clickColumn is the one that changes its input:
// it updates the SortState that its caller keeps between clicks.
const std::vector<DateFilter>& dateFilters()
{
    static const std::vector<DateFilter> filters = {
        {"All", 0, 0, 0},      {"1 week", 0, 0, 7},   {"2 weeks", 0, 0, 12},
        {"1 month", 0, 1, 0},  {"3 months", 0, 3, 0}, {"6 months", 0, 6, 0},
        {"9 months", 0, 9, 0}, {"1 year", 1, 0, 0},   {"2 years", 2, 0, 0},
    };
    return filters;
}

time_t limitDate(time_t now, const DateFilter& filter)
{
    struct tm parts;
    gmtime_r(&now, &parts);
    // The fields may leave their range here: 15 February less 3 months gives tm_mon 1 - 3 = -2,
    // which mktime turns into November of the year before.
    parts.tm_year -= filter.years;
    parts.tm_mon -= filter.months;
    parts.tm_mday -= filter.days;
    // With -1 mktime works out for itself whether summer time applies on the moved date.
    parts.tm_isdst = -1;
    return mktime(&parts);
}

bool isListed(const Addon& addon, const Filter& filter)
{
    if (addon.getType() != filter.type || addon.testStatus(Addon::STATUS_INVISIBLE))
        return false;
    if (!filter.artist_debug && !addon.testStatus(Addon::STATUS_APPROVED))
        return false;
    // An installed add-on stays listed without a connection or after a manager error; the others
    // drop out.
    if (!addon.isInstalled() && (filter.manager_error || !filter.internet))
        return false;
    if (addon.getRating() < filter.min_rating)
        return false;
    const std::vector<DateFilter>& dates = dateFilters();
    // Index 0 is "All" and skips the age test; an index outside the table does the same instead of
    // being read out of bounds.
    if (filter.date_index > 0 && filter.date_index < (int)dates.size())
    {
        const time_t limit = limitDate(filter.now, dates[filter.date_index]);
        if (difftime(limit, (time_t)addon.getDate()) > 0)
            return false;
    }
    return addon.filterByWords(filter.words);
}

int rowIcon(const Addon& addon)
{
    int icon;
    if (!addon.isInstalled())
        icon = ICON_NOT_INSTALLED;
    else if (addon.isUpdateAvailable())
        return ICON_UPDATE;
    else
        icon = ICON_INSTALLED;
    // Adding 2 maps 0 to 2 and 1 to 3, the featured icons, so the order of RowIcon matters. An
    // available update has returned before this, because 5 + 2 names no icon.
    if (addon.testStatus(Addon::STATUS_FEATURED))
        icon += 2;
    return icon;
}

int clickColumn(SortState& state, int column)
{
    if (column == state.column)
    {
        if (state.default_order)
            state.default_order = false;
        else
        {
            // From ascending this switches to descending; from descending it switches back and
            // restores default_order, which closes the cycle.
            state.descending = !state.descending;
            state.default_order = !state.descending;
        }
    }
    else
    {
        state.column = column;
        state.descending = false;
        state.default_order = false;
    }
    if (column == 0)
        return state.default_order ? Addon::SORT_DEFAULT : Addon::SORT_BY_ID;
    if (column == 1)
        return state.default_order ? Addon::SORT_DEFAULT : Addon::SORT_BY_DATE;
    // The state has already moved to this column, although the record order stays as it was.
    return -1;
}

irr::core::stringw sizeText(int bytes)
{
    const float s = (float)bytes;
    char number[32];
    irr::core::stringw unit;
    // The comparisons are strict: exactly 1048576 bytes prints as 1024.0 KB, and 1024 bytes or
    // fewer, zero included, as 1 KB.
    if (s > 1048576.0f)
    {
        const float x = s / 1024.0f / 1024.0f;
        snprintf(number, sizeof(number), "%.1f", (float)(int)(x * 10.0f + 0.5f) / 10.0f);
        // I18N: size of an add-on; %s is a number of megabytes
        unit = _("%s MB", number);
    }
    else if (s > 1024.0f)
    {
        const float x = s / 1024.0f;
        // Rounds to one decimal by adding half a tenth and truncating: 1600 bytes give x = 1.5625,
        // then 16.125, 16 and "1.6".
        snprintf(number, sizeof(number), "%.1f", (float)(int)(x * 10.0f + 0.5f) / 10.0f);
        // I18N: size of an add-on; %s is a number of kilobytes
        unit = _("%s KB", number);
    }
    else
        unit = _("%s KB", "1");
    // I18N: %s is a size such as 2.5 MB
    return _("Size: %s", unit);
}

irr::core::stringw flagsText(const Addon& addon, bool artist_debug)
{
    std::vector<irr::core::stringw> words;
    if (artist_debug)
    {
        if (!addon.testStatus(Addon::STATUS_APPROVED))
            words.push_back(L"NOT APPROVED");
        if (addon.testStatus(Addon::STATUS_ALPHA))
            words.push_back(L"alpha");
        else if (addon.testStatus(Addon::STATUS_BETA))
            words.push_back(L"beta");
        else if (addon.testStatus(Addon::STATUS_RC))
            words.push_back(L"RC");
        if (addon.testStatus(Addon::STATUS_BAD_TEXTURE))
            words.push_back(L"bad-texture");
        if (!addon.testStatus(Addon::STATUS_DFSG))
            words.push_back(L"non-DFSG");
    }
    if (addon.testStatus(Addon::STATUS_FEATURED))
        words.push_back(_("featured"));
    irr::core::stringw out;
    for (size_t i = 0; i < words.size(); i++)
    {
        if (i > 0)
            out += L", ";
        out += words[i];
    }
    return out;
}

DialogButtons dialogButtons(const Addon& addon, bool manager_error, bool internet)
{
    if (!addon.isInstalled())
        return {true, false, false};
    if (!addon.isUpdateAvailable())
        return {false, false, true};
    // An update needs a working manager and a connection; without them the installed add-on can
    // still be removed.
    if (!manager_error && internet)
        return {true, true, true};
    return {false, false, true};
}
} // namespace AddonsScreenRules
