// GrandPrixData: reading a ".grandprix" file and filtering its races by the current player's progress.
#include "progression/grand_prix_data.hpp"

#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_manager.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <iostream>
#include <memory>
#include <stdexcept>

namespace
{
/** Every byte of the text becomes one wide character (the name is not decoded). */
irr::core::stringw widenBytes(const std::string& text)
{
    irr::core::stringw wide;
    // Reading through unsigned char keeps bytes above 127 positive: 0xE9 becomes character 233,
    // where a signed char would give a negative value. A letter stored as two UTF-8 bytes
    // therefore ends up as two wide characters.
    for (unsigned char c : text)
        wide.append(wchar_t(c));
    return wide;
}
} // namespace

// The filename is moved into the member first, so the body must use m_filename; the parameter no
// longer holds the text. A failed check throws, which means a caller gets either a fully read
// definition or no object, and the unique_ptr frees the XML tree on every way out.
GrandPrixData::GrandPrixData(std::string filename) : m_filename(std::move(filename))
{
    // The id comes from the file name, not from the XML: "grandprix/forest.grandprix" gives
    // "forest". Renaming a file therefore changes the id that GrandPrixManager::getGrandPrix has
    // to be asked for.
    m_id = StringUtils::getBasename(StringUtils::removeExtension(m_filename));
    std::unique_ptr<XMLNode> root(file_manager ? file_manager->createXMLTree(file_manager->getDataDir() + m_filename)
                                               : nullptr);
    // A null file manager also ends here, with the same error as a file that cannot be read.
    if (!root)
    {
        Log::error("GrandPrixData", "Error while trying to read grandprix file '%s'\n", m_filename.c_str());
        throw std::logic_error("File not found");
    }
    if (root->getName() != "quavaro_grand_prix")
    {
        Log::error("GrandPrixData",
                   "Error while trying to read grandprix file '%s' : Root node has an unexpected name\n",
                   m_filename.c_str());
        throw std::logic_error("File contents are incomplete or corrupt");
    }
    std::string name;
    if (!root->get("name", &name))
    {
        Log::error("GrandPrixData", "Error while trying to read grandprix file '%s' : missing 'name' attribute\n",
                   m_filename.c_str());
        throw std::logic_error("File contents are incomplete or corrupt");
    }
    m_name = widenBytes(name);

    for (unsigned int i = 0; i < root->getNumNodes(); i++)
    {
        const XMLNode* node = root->getNode(i);
        if (node->getName() != "track")
        {
            std::cerr << "Unknown node in Grand Prix XML file : " << node->getName() << std::endl;
            // This is a runtime_error while the other checks throw logic_error, so a caller must
            // catch std::exception to handle both, as GrandPrixManager::load does.
            throw std::runtime_error("Unknown node <" + node->getName() + "> in grandprix file '" + m_filename +
                                     "'");
        }
        std::string track_id;
        int laps = 0;
        if (!node->get("id", &track_id) || !node->get("laps", &laps))
        {
            Log::error("GrandPrixData",
                       "Error while trying to read grandprix file '%s' : <track> tag does not have idi and laps "
                       "reverse attributes. \n",
                       m_filename.c_str());
            throw std::logic_error("File contents are incomplete or corrupt");
        }
        bool reverse = false;
        // The result is not checked because the attribute is optional; the flag starts as false,
        // which means forwards.
        node->get("reverse", &reverse);
        // A track that cannot be driven backwards is driven forwards.
        const Track* track = track_manager ? track_manager->getTrack(track_id) : nullptr;
        // If the track is not known, the flag from the file stays as it is; checkConsistency is
        // what reports such a track.
        if (reverse && track)
            reverse = track->reverseAvailable();
        // The three lists grow together, one entry per race, because the filtering getters use an
        // index into m_tracks to read the other two.
        m_tracks.push_back(track_id);
        m_laps.push_back(laps);
        m_reverse.push_back(reverse);
    }
}

GrandPrixData::GrandPrixData(const std::string& id, const std::string& name, const std::vector<std::string>& tracks,
                             const std::vector<int>& laps, const std::vector<bool>& reverse)
    : m_name(widenBytes(name)), m_id(id), m_tracks(tracks), m_laps(laps), m_reverse(reverse)
{
    // With three tracks, laps {5} become {5, 5, 5} and empty laps become {1, 1, 1}. Lists longer
    // than the track list are cut to its length, so an index into m_tracks is valid in all three.
    m_laps.resize(m_tracks.size(), m_laps.empty() ? 1 : m_laps.back());
    m_reverse.resize(m_tracks.size(), false);
}

irr::core::stringw GrandPrixData::getName() const
{
    return _LTR(m_name);
}

bool GrandPrixData::checkConsistency(bool chatty) const
{
    // The check stops at the first missing track, so one grand prix logs at most one pair of
    // messages. Without a track manager every track counts as missing, while a definition with no
    // tracks passes.
    for (const std::string& track : m_tracks)
    {
        if (track_manager && track_manager->getTrack(track))
            continue;
        if (chatty)
        {
            Log::error("GrandPrixData", "Grand Prix '%ls': Track '%s' does not exist!\n", m_name.c_str(),
                       track.c_str());
            Log::error("GrandPrixData", "This Grand Prix will not be available.\n");
        }
        return false;
    }
    return true;
}

bool GrandPrixData::isTrackAvailable(const std::string& id) const
{
    // Just this one id depends on progress; every other track is available without looking at the
    // game slot.
    if (id != "emberhold")
        return true;
    // Without a player's progress there is nothing that keeps the track locked.
    const GameSlot* slot = unlock_manager ? unlock_manager->getCurrentGameSlot() : nullptr;
    return !slot || !slot->isLocked("emberhold");
}

const std::vector<std::string>& GrandPrixData::getTrackNames() const
{
    // The returned reference is to this member, so a later call also changes the list an earlier
    // caller still holds. The lock is looked up again on every call, which lets a newly opened
    // track appear without reloading the definition.
    m_really_available_tracks.clear();
    for (const std::string& track : m_tracks)
        if (isTrackAvailable(track))
            m_really_available_tracks.push_back(track);
    return m_really_available_tracks;
}

void GrandPrixData::getLaps(std::vector<int>* laps) const
{
    // The filter is the one getTrackNames uses, so the results match by index: tracks {a,
    // emberhold, b} with laps {3, 4, 5} give {a, b} and {3, 5} while emberhold is locked. Callers
    // should fetch the lists together, since an unlock in between would make their lengths differ.
    laps->clear();
    for (size_t i = 0; i < m_tracks.size(); i++)
        if (isTrackAvailable(m_tracks[i]))
            laps->push_back(m_laps[i]);
}

std::vector<int> GrandPrixData::getLaps() const
{
    std::vector<int> laps;
    getLaps(&laps);
    return laps;
}

void GrandPrixData::getReverse(std::vector<bool>* reverse) const
{
    // Whatever the caller's vector held is dropped first; the flags then follow the same filter as
    // the tracks and laps.
    reverse->clear();
    for (size_t i = 0; i < m_tracks.size(); i++)
        if (isTrackAvailable(m_tracks[i]))
            reverse->push_back(m_reverse[i]);
}

std::vector<bool> GrandPrixData::getReverse() const
{
    std::vector<bool> reverse;
    getReverse(&reverse);
    return reverse;
}
