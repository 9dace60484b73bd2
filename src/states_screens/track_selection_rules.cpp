// TrackSelectionRules: which tracks the track screen lists per mode, and its random-track queue.
#include "states_screens/track_selection_rules.hpp"

#include "race/race_manager.hpp"

#include <cstdlib>
#include <iostream>
#include <utility>

namespace TrackSelectionRules
{
// Works out the track ribbon, the random track order, the grand prix pictures and the first
// selection on plain data, with the random source and the screenshot look-up passed in.
// trackItems() collects the unlocked ids, which rebuild() can shuffle and next() then hands out in
// rotation.
const char* const RANDOM_TRACK_ID = "random_track";
const char* const LOCKED_TRACK_ID = "locked";
const char* const ALL_TRACK_GROUPS_ID = "all";

std::vector<TrackItem> trackItems(const std::vector<TrackEntry>& tracks, int minor_mode,
                                  std::vector<std::string>* queue)
{
    std::vector<TrackItem> items;
    for (size_t i = 0; i < tracks.size(); i++)
    {
        const TrackEntry& t = tracks[i];
        if (minor_mode == RaceManager::MINOR_MODE_EASTER_EGG && !t.has_eggs)
            continue;
        if (t.arena || t.soccer || t.internal)
            continue;
        if (t.locked)
        {
            // The entry is the index into tracks, not the ribbon position: an arena, an unlocked A
            // and a locked B give A with 1, "locked" with 2 and the random item with -1. Locked
            // ids stay out of the queue.
            items.push_back({LOCKED_TRACK_ID, (int)i});
        }
        else
        {
            items.push_back({t.id, (int)i});
            // Appends without clearing, so ids already in the caller's list stay in front.
            if (queue)
                queue->push_back(t.id);
        }
    }
    items.push_back({RANDOM_TRACK_ID, -1});
    return items;
}

void RandomTrackQueue::rebuild(const std::vector<std::string>& ids, const RandomSource& random)
{
    m_queue.assign(ids.begin(), ids.end());
    for (size_t i = 1; i < m_queue.size(); i++)
    {
        // The remainder keeps j between 0 and i, so an element may stay in place: at i = 2 a
        // random value of -7 gives 7 % 3 = 1.
        const size_t j = (size_t)(std::abs(random()) % (int)(i + 1));
        std::swap(m_queue[i], m_queue[j]);
    }
}

std::string RandomTrackQueue::next()
{
    if (m_queue.empty())
        return std::string();
    std::string id = m_queue.front();
    m_queue.pop_front();
    // From a, b, c this returns a and leaves b, c, a, so the queue never shrinks.
    m_queue.push_back(id);
    return id;
}

std::vector<std::string> grandPrixImages(const std::vector<std::string>& track_ids,
                                         const std::function<std::string(const std::string&)>& screenshot_of,
                                         const std::string& gp_id)
{
    std::vector<std::string> images;
    for (const std::string& id : track_ids)
    {
        const std::string file = screenshot_of(id);
        if (file.empty())
            std::cerr << "/!\\ WARNING: Grand Prix '" << gp_id << "' refers to track '" << id
                      << "', which does not exist.\n";
        else
            images.push_back(file);
    }
    // Also reached with an empty id list, so the result holds at least one picture.
    if (images.empty())
    {
        std::cerr << "/!\\ WARNING: Grand Prix '" << gp_id << "' does not contain any valid track.\n";
        images.push_back("gui/main_help.png");
    }
    return images;
}

int rememberedItemIndex(const std::vector<TrackItem>& items, const std::string& remembered)
{
    // Locked items share one code, so a remembered "locked" selects the first of them.
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].code == remembered)
            return (int)i;
    return items.empty() ? -1 : 0;
}
} // namespace TrackSelectionRules
