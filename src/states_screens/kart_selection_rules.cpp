// KartSelectionRules: the arithmetic and the choices of the kart selection screen, free of widgets.
#include "states_screens/kart_selection_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace KartSelectionRules
{
// Turns kart idents into the ribbon's code names and back, computes the panels' rectangles, and
// applies the rules for choosing karts. Code names made by kartRibbonCodes come back as the
// players' choices: confirmRefusal and the conflict functions compare them in code form, and
// resolveKarts turns them into plain idents for the race. The functions keep no state between
// calls; only PanelSlide does, where moveTo sets the target and speeds that step then uses.
const std::string RANDOM_KART_ID = "randomkart";
const std::string ID_LOCKED = "locked/";
const std::string ID_DONT_USE = "x";
const std::string ID_ESCAPE = "kart:";

namespace
{
bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

std::string kartItemCode(const std::string& ident)
{
    // An ident that already begins with the escape prefix is escaped again, because
    // kartIdentOfItem strips exactly one prefix: "kart:foo" becomes "kart:kart:foo" and comes back
    // as "kart:foo". An empty ident becomes "kart:", so its item code is not empty.
    if (ident == RANDOM_KART_ID || ident == ID_DONT_USE || startsWith(ident, ID_LOCKED) ||
        startsWith(ident, ID_ESCAPE) || ident.empty())
        return ID_ESCAPE + ident;
    return ident;
}

std::string lockedKartItemCode(const std::string& ident)
{
    return ID_LOCKED + ident;
}

bool isRandomItem(const std::string& code)
{
    return code == RANDOM_KART_ID;
}

bool isLockedItem(const std::string& code)
{
    return startsWith(code, ID_LOCKED);
}

std::string kartIdentOfItem(const std::string& code)
{
    // What follows the prefix is not examined again, so "kart:randomkart" yields the real kart
    // "randomkart" and not the random item.
    if (startsWith(code, ID_ESCAPE))
        return code.substr(ID_ESCAPE.size());
    // The bare marker "x" names no kart either; a kart with that ident arrives here as "kart:x".
    if (code.empty() || isRandomItem(code) || isLockedItem(code) || code == ID_DONT_USE)
        return std::string();
    return code;
}

bool sameKart(const std::string& code_a, const std::string& code_b)
{
    return code_a == code_b && !isRandomItem(code_a);
}

PanelLayout panelLayout(const Rect& r, int font_height)
{
    int top_gap = font_height;
    const int name_w = std::min(r.w, 400);
    // With a 20 high font, a panel 150 wide gets a name 150 / 5 = 30 high; from 200 wide on it
    // stays at 40.
    int name_h = std::max(font_height, std::min(40, name_w / 5));
    int kart_name_h = std::max(25, font_height);
    // Low panels scale the base heights 25 and 40, whatever the font or the width gave above. At a
    // height of 140 the factor is 0.8: the kart name gets 20, the name 32, and a 20 high band
    // shrinks to 16.
    if (r.h < 175)
    {
        const float factor = r.h / 175.0f;
        kart_name_h = (int)(25 * factor);
        name_h = (int)(40 * factor);
        top_gap = (int)(top_gap * factor);
    }
    PanelLayout out;
    out.name = Rect{r.x + r.w / 2 - name_w / 2, r.y + top_gap, name_w, name_h};
    // Example: a 300 by 300 panel with a 20 high font leaves 300 - 25 - 40 - 20 = 215, so the view
    // is a square of 215 that starts 60 below the panel's top and ends where the kart name begins.
    const int free_h = r.h - kart_name_h - name_h - top_gap;
    const int side = std::min(r.w, free_h);
    out.model = Rect{r.x + r.w / 2 - side / 2, r.y + top_gap + name_h + free_h / 2 - side / 2, side, side};
    out.kart_name = Rect{r.x, r.y + r.h - kart_name_h, r.w, kart_name_h};
    out.ready = Rect{out.name.x, r.y, name_w, top_gap + name_h};
    return out;
}

std::wstring shortenToFit(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits)
{
    if (fits(text))
        return text;
    // The test comes before the decrement, so n runs from size() - 1 down to 0 without wrapping.
    // "Max Power" is tried as "Max Powe…", then shorter, and the cut after "Max " becomes "Max…".
    for (size_t n = text.size(); n-- > 0;)
    {
        size_t end = n;
        while (end > 0 && text[end - 1] == L' ')
            end--;
        if (end == 0)
            break;
        const std::wstring shorter = text.substr(0, end) + L"\u2026";
        if (fits(shorter))
            return shorter;
    }
    // Returned without asking `fits`, so callers get a non-empty text even for a place too narrow
    // for it.
    return L"\u2026";
}

Rect panelSlot(const Rect& area, int n, int count)
{
    // The division drops the remainder: 1000 pixels for 3 panels make slots of 333 and leave one
    // pixel free on the right. A count of zero gives the whole width instead of dividing by it.
    const int slot = count > 0 ? area.w / count : area.w;
    return Rect{area.x + n * slot, area.y, slot, area.h};
}

Rect firstPlayerHalf(const Rect& area)
{
    return Rect{area.x, area.y, area.w / 2, area.h};
}

Rect joinBubbleRect(const Rect& area)
{
    // For an 800 by 600 area at the origin the half is 400, and the bubble lies at 480, 180 with a
    // size of 240 by 360.
    const int half = area.w / 2;
    return Rect{(int)(area.x + half + 0.2f * half), (int)(area.y + 0.3f * area.h), (int)(0.6f * half),
                (int)(0.6f * area.h)};
}

Rect leavingTarget(const Rect& panel, const Rect& area)
{
    return Rect{panel.x + panel.w / 2, area.y + area.h, 0, 0};
}

void PanelSlide::moveTo(const Rect& target)
{
    m_target = target;
    // Speeds are in pixels per millisecond, measured from where the panel is now, so a new target
    // in mid-slide starts a fresh slide from there. A distance of 600 gives 2, which moves 100
    // pixels in a step of 50 ms.
    m_speed[0] = std::abs(m_current.x - target.x) / 300.0f;
    m_speed[1] = std::abs(m_current.y - target.y) / 300.0f;
    m_speed[2] = std::abs(m_current.w - target.w) / 300.0f;
    m_speed[3] = std::abs(m_current.h - target.h) / 300.0f;
}

bool PanelSlide::step(float dt)
{
    if (arrived())
        return false;
    const int ms = (int)(dt * 1000.0);
    int* values[4] = {&m_current.x, &m_current.y, &m_current.w, &m_current.h};
    const int targets[4] = {m_target.x, m_target.y, m_target.w, m_target.h};
    for (int i = 0; i < 4; i++)
    {
        const int delta = (int)(ms * m_speed[i]);
        int& v = *values[i];
        // Clamping to the target prevents overshooting, which arrived() depends on, since it
        // compares the rectangles for exact equality.
        if (v < targets[i])
            v = std::min(v + delta, targets[i]);
        else if (v > targets[i])
            v = std::max(v - delta, targets[i]);
    }
    // Also true for the step that reaches the target; only the next call returns false.
    return true;
}

KartResolution resolveKarts(const std::vector<std::string>& choices, const std::vector<std::string>& items,
                            const RandomSource& random)
{
    // Taken items are marked instead of renamed, so that a kart whose ident happens to equal the
    // marker can still be drawn.
    std::vector<bool> used(items.size(), false);
    for (size_t i = 0; i < items.size(); i++)
        if (isRandomItem(items[i]))
            used[i] = true;
    auto usable = [&](size_t i) { return !used[i] && !isLockedItem(items[i]) && !isRandomItem(items[i]); };

    KartResolution out;
    for (size_t n = 0; n < choices.size(); n++)
    {
        const std::string& choice = choices[n];
        if (!isRandomItem(choice))
        {
            // Takes only the first free item with this code. A choice that finds none still passes
            // through below, so players may share a kart and `karts` keeps one entry per panel.
            for (size_t i = 0; i < items.size(); i++)
            {
                if (items[i] == choice && !used[i])
                {
                    used[i] = true;
                    break;
                }
            }
            out.karts.push_back(kartIdentOfItem(choice));
            continue;
        }
        int found = -1;
        if (!items.empty())
        {
            // Draws may repeat, so their number is bounded; the search below covers what they
            // missed.
            for (int draw = 0; draw < 101 && found < 0; draw++)
            {
                const size_t i = (size_t)(std::abs(random()) % (int)items.size());
                if (usable(i))
                    found = (int)i;
                // Marking a miss loses nothing, because it was already taken, locked or the random
                // item.
                used[i] = true;
            }
        }
        if (found < 0)
        {
            // Every draw missed: the first kart still free is as random as any.
            for (size_t i = 0; i < items.size() && found < 0; i++)
                if (usable(i))
                    found = (int)i;
        }
        if (found < 0)
        {
            // `karts` then holds only the panels before this one. With two usable karts and three
            // random choices, failed_panel is 2 and `karts` has two entries.
            out.ok = false;
            out.failed_panel = (int)n;
            return out;
        }
        used[(size_t)found] = true;
        out.karts.push_back(kartIdentOfItem(items[(size_t)found]));
    }
    return out;
}

ConfirmRefusal confirmRefusal(const std::vector<PanelChoice>& panels, int who, const std::string& selection,
                              int ribbon_item_count)
{
    if (isLockedItem(selection))
        return ConfirmRefusal::LOCKED;
    // An index outside the panels is answered like a panel without a kart, which also protects the
    // accesses below.
    if (who < 0 || who >= (int)panels.size() || panels[(size_t)who].kart.empty())
        return ConfirmRefusal::EMPTY_KART;
    if (isLockedItem(panels[(size_t)who].kart) || panels[(size_t)who].kart_locked)
        return ConfirmRefusal::LOCKED;
    // This skips the profile comparison as well as the kart comparison.
    if (ribbon_item_count < (int)panels.size())
        return ConfirmRefusal::NONE;
    const PanelChoice& me = panels[(size_t)who];
    for (int n = 0; n < (int)panels.size(); n++)
    {
        const PanelChoice& other = panels[(size_t)n];
        // Unready panels don't block, so several players may look at the same kart and the first
        // to confirm gets it.
        if (n == who || !other.ready)
            continue;
        if ((other.profile == me.profile && !me.guest) || sameKart(other.kart, me.kart))
            return ConfirmRefusal::TAKEN;
    }
    return ConfirmRefusal::NONE;
}

namespace
{
void markPair(Conflicts& c, const std::vector<PanelChoice>& panels, int i, int j)
{
    // The conflict counts even when both or neither of the pair are ready; then no panel is
    // marked.
    c.ok = false;
    if (panels[(size_t)i].ready != panels[(size_t)j].ready)
    {
        const int unready = panels[(size_t)i].ready ? j : i;
        // An unready panel that clashes with two ready ones is met twice but listed once.
        if (std::find(c.marked.begin(), c.marked.end(), unready) == c.marked.end())
            c.marked.push_back(unready);
    }
}
} // namespace

Conflicts identConflicts(const std::vector<PanelChoice>& panels)
{
    // Each pair is visited once, with i < j. Unlike kartConflicts, a short ribbon makes no
    // exception here.
    Conflicts c;
    for (int i = 0; i < (int)panels.size(); i++)
        for (int j = i + 1; j < (int)panels.size(); j++)
            if (panels[(size_t)i].profile == panels[(size_t)j].profile && !panels[(size_t)i].guest)
                markPair(c, panels, i, j);
    return c;
}

Conflicts kartConflicts(const std::vector<PanelChoice>& panels, int ribbon_item_count)
{
    Conflicts c;
    if (ribbon_item_count < (int)panels.size())
        return c;
    for (int i = 0; i < (int)panels.size(); i++)
        for (int j = i + 1; j < (int)panels.size(); j++)
            if (sameKart(panels[(size_t)i].kart, panels[(size_t)j].kart))
                markPair(c, panels, i, j);
    return c;
}

std::vector<std::string> kartRibbonCodes(const std::vector<KartEntry>& karts)
{
    std::vector<std::string> codes;
    int usable = 0;
    for (const KartEntry& k : karts)
    {
        if (k.locked)
        {
            codes.push_back(lockedKartItemCode(k.ident));
        }
        else
        {
            codes.push_back(kartItemCode(k.ident));
            usable++;
        }
    }
    // Locked karts don't count: one usable and five locked karts give six items and no random one.
    if (usable > 1)
        codes.push_back(RANDOM_KART_ID);
    return codes;
}

std::string effectiveKartGroup(const std::string& group, bool group_has_karts)
{
    if (group != "all" && !group_has_karts)
        return "standard";
    return group;
}
} // namespace KartSelectionRules
