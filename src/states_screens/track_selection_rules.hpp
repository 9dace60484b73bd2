// TrackSelectionRules: which tracks the track screen lists per mode, and its random-track queue.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace TrackSelectionRules
{
/** Code name of the random-track item and of locked tracks on the track ribbon. */
extern const char* const RANDOM_TRACK_ID;
extern const char* const LOCKED_TRACK_ID;
/** Code name of the tab that shows every group. */
extern const char* const ALL_TRACK_GROUPS_ID;

/** What the filter needs to know of a track. */
struct TrackEntry
{
    std::string id;
    bool arena = false;
    bool soccer = false;
    bool internal = false;
    bool has_eggs = false;
    bool locked = false;
};

/** One item of the track ribbon: a track (its id, or "locked" with the track's index for the
 *  picture) or the random item last. */
struct TrackItem
{
    std::string code;
    /** Index into the entries handed in, -1 for the random item. */
    int entry = -1;
};

/** The track ribbon for a race mode: arenas, soccer fields and internal tracks never; in egg hunt
 *  only tracks with eggs; locked tracks as locked items; the random item last. `queue` receives the
 *  unlocked tracks' ids in ribbon order (not yet shuffled). */
std::vector<TrackItem> trackItems(const std::vector<TrackEntry>& tracks, int minor_mode,
                                  std::vector<std::string>* queue);

/** The shuffled queue of unlocked tracks the random item walks through. */
class RandomTrackQueue
{
public:
    using RandomSource = std::function<int()>;
    /** Replaces the queue with the ids and shuffles it (swap element i with rand() % (i + 1)). */
    void rebuild(const std::vector<std::string>& ids, const RandomSource& random);
    /** The next track: the front id, moved to the back; empty when the queue is empty. */
    std::string next();
    bool empty() const { return m_queue.empty(); }
    const std::deque<std::string>& ids() const { return m_queue; }

private:
    std::deque<std::string> m_queue;
};

/** The grand prix's pictures: the screenshots of its tracks that exist, or the help picture. The
 *  look-up gives a track's screenshot file, empty when there is no such track. */
std::vector<std::string> grandPrixImages(const std::vector<std::string>& track_ids,
                                         const std::function<std::string(const std::string&)>& screenshot_of,
                                         const std::string& gp_id);

/** The item to select when the screen opens: the remembered code name when it is on the ribbon,
 *  else the first item (index 0); -1 for an empty ribbon. */
int rememberedItemIndex(const std::vector<TrackItem>& items, const std::string& remembered);
} // namespace TrackSelectionRules
