// KartSelectionRules: the arithmetic and the choices of the kart selection screen, free of widgets.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace KartSelectionRules
{
/** Code name of the random-kart item of the kart ribbon. */
extern const std::string RANDOM_KART_ID;
/** Prefix of the code names of locked karts ("locked/" + ident). */
extern const std::string ID_LOCKED;
/** Marks an item as taken while random karts are drawn. */
extern const std::string ID_DONT_USE;
/** Prefix that keeps a kart whose ident looks like one of the names above from being read as it. */
extern const std::string ID_ESCAPE;

/** The ribbon code name of a kart: its ident, escaped when the ident collides with a reserved
 *  name (an add-on may ship a kart called "randomkart"). */
std::string kartItemCode(const std::string& ident);
/** The ribbon code name of a locked kart. */
std::string lockedKartItemCode(const std::string& ident);
/** Whether a code name stands for the random item / a locked kart. */
bool isRandomItem(const std::string& code);
bool isLockedItem(const std::string& code);
/** The kart ident a code name stands for: empty for the random item, a locked item or an empty
 *  code; the unescaped ident otherwise. */
std::string kartIdentOfItem(const std::string& code);

/** Whether two kart choices are the same real kart (two random choices are not). */
bool sameKart(const std::string& code_a, const std::string& code_b);

/** A rectangle in pixels. */
struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

/** The places of a player panel's name spinner, kart view (a square) and kart name label, and of
 *  the "... is ready" line that replaces the spinner. */
struct PanelLayout
{
    Rect name;
    Rect model;
    Rect kart_name;
    /** The name's place and the band above it: room for two lines. */
    Rect ready;
};
/** Lays a panel out: a band of the font's height on top, the name (at most 400 wide, centred), the
 *  square kart view in the middle of what is left and the kart name at the bottom; panels lower
 *  than 175 scale the three heights down. The name is 40 high and the kart name 25, or one line of
 *  the font when that is higher (the font grows with the window); a name area narrower than five
 *  times 40 is a fifth of its width high (but never lower than a line), so that the spinner's
 *  arrows and the device icon, each as wide as it is high, leave two fifths of it to the name. */
PanelLayout panelLayout(const Rect& panel, int font_height);

/** The text when `fits` holds for it; else its longest beginning, without trailing spaces,
 *  followed by an ellipsis, for which `fits` holds; the ellipsis alone when none does. */
std::wstring shortenToFit(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits);

/** The slot of panel n of `count` panels sharing the area side by side. */
Rect panelSlot(const Rect& area, int n, int count);
/** With one player in multiplayer mode: the first panel takes the left half... */
Rect firstPlayerHalf(const Rect& area);
/** ...and the join bubble sits in the right half. */
Rect joinBubbleRect(const Rect& area);
/** Where a leaving panel shrinks to: a point on the area's bottom edge below its centre. */
Rect leavingTarget(const Rect& panel, const Rect& area);

/** A panel sliding to its target: each of x, y, w and h arrives in 300 ms. */
class PanelSlide
{
public:
    explicit PanelSlide(const Rect& start) : m_current(start), m_target(start) {}
    /** Starts a slide towards the rectangle. */
    void moveTo(const Rect& target);
    /** Advances by dt seconds; returns false when the panel was already at its target. */
    bool step(float dt);
    const Rect& current() const { return m_current; }
    const Rect& target() const { return m_target; }
    bool arrived() const { return m_current == m_target; }

private:
    Rect m_current;
    Rect m_target;
    float m_speed[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

/** A source of random numbers (the C library's rand by default). */
using RandomSource = std::function<int()>;

/** Outcome of turning the players' choices into the karts of the race. */
struct KartResolution
{
    /** One kart ident per panel, in panel order. */
    std::vector<std::string> karts;
    /** False when a random choice found no free unlocked kart at all. */
    bool ok = true;
    /** The panel whose random choice failed (-1 when all succeeded). */
    int failed_panel = -1;
};

/**
 * Resolves the panels' choices (code names, in panel order) against the ribbon's items. A chosen
 * kart takes its item; a random choice draws up to 101 item indices and keeps the first that is
 * neither taken, locked nor the random item. When every draw misses, the first free kart of the
 * ribbon is taken; only when none is left does the resolution fail. A random choice thus never
 * gets a locked kart, a kart an earlier panel took, or the kart of another random choice.
 */
KartResolution resolveKarts(const std::vector<std::string>& choices, const std::vector<std::string>& items,
                            const RandomSource& random);

/** One player's panel as the confirmation rules see it. */
struct PanelChoice
{
    /** The player's profile (any value that is equal for the same profile). */
    const void* profile = nullptr;
    bool guest = false;
    bool ready = false;
    /** The kart code name the player has selected. */
    std::string kart;
    /** The kart is locked for the current player (also when its code name is a plain ident). */
    bool kart_locked = false;
};

/** Why a confirmation is refused. */
enum class ConfirmRefusal
{
    NONE,
    LOCKED,
    EMPTY_KART,
    TAKEN
};
/**
 * Whether player `who` may confirm `selection`. A locked kart is refused, whether it is the
 * ribbon's selection or the kart the player's panel holds (a confirmation from the name spinner
 * has no ribbon selection: the panel's kart is what becomes ready). Duplicates are allowed when
 * the ribbon holds fewer items than there are panels; otherwise a ready panel with the same
 * non-guest profile or the same real kart refuses it.
 */
ConfirmRefusal confirmRefusal(const std::vector<PanelChoice>& panels, int who, const std::string& selection,
                              int ribbon_item_count);

/** Conflicts between panels and which panels should show them. */
struct Conflicts
{
    bool ok = true;
    /** Panels whose name spinner gets the red mark (identity) or whose kart view gets the bad
     *  badge (karts): the unready one of a pair of which exactly one is ready. */
    std::vector<int> marked;
};
/** Two panels sharing a non-guest profile. */
Conflicts identConflicts(const std::vector<PanelChoice>& panels);
/** Two panels sharing a real kart; ignored when the ribbon holds fewer items than panels. */
Conflicts kartConflicts(const std::vector<PanelChoice>& panels, int ribbon_item_count);

/** The kart ribbon's items for a group: one per kart (locked ones as locked items) and the random
 *  item when more than one kart is usable. */
struct KartEntry
{
    std::string ident;
    bool locked = false;
};
std::vector<std::string> kartRibbonCodes(const std::vector<KartEntry>& karts);

/** The group to show: "all" stays; a group without karts falls back to "standard". */
std::string effectiveKartGroup(const std::string& group, bool group_has_karts);
} // namespace KartSelectionRules
