// The saved standings of an unfinished grand prix, kept in "config.xml" as a "SavedGP" group.
#include "progression/saved_grand_prix.hpp"

#include <algorithm>

#include "io/xml_node.hpp"
#include "race/kart_choice.hpp"

// Stores the standings of a grand prix in settings parameters and puts them back into a race's
// kart list. A record is built from such a list or from an XML node, and each saved kart hangs its
// own group below the record's group. Because the group refers to those children, karts are
// dropped through clearKarts(), which keeps the needed order. getSavedGP() finds a record in the
// global list, and remove() ends its life.
SavedGrandPrix::SavedGPKart::SavedGPKart(GroupUserConfigParam* group, const std::string& ident,
                                         int score, int local_player_id, int global_player_id,
                                         float overall_time)
    : m_group("Kart", group, "Saved state of a kart"),
      m_ident(ident.c_str(), "ident", &m_group),
      m_score(score, "score", &m_group),
      m_local_player_id(local_player_id, "local_player_id", &m_group),
      m_global_player_id(global_player_id, "global_player_id", &m_group),
      m_overall_time(overall_time, "overall_time", &m_group)
{
}

// Goes through the other constructor first, so every parameter has a default and belongs to the
// group before it looks for its attribute.
SavedGrandPrix::SavedGPKart::SavedGPKart(GroupUserConfigParam* group, const XMLNode* node)
    : SavedGPKart(group, "-", 0, 0, 0, 0.0f)
{
    m_ident.findYourDataInAnAttributeOf(node);
    m_score.findYourDataInAnAttributeOf(node);
    m_local_player_id.findYourDataInAnAttributeOf(node);
    m_global_player_id.findYourDataInAnAttributeOf(node);
    m_overall_time.findYourDataInAnAttributeOf(node);
}

// The next race is stored under the name "last_track". Both constructors must use the same
// attribute names, or saved values are not found again.
SavedGrandPrix::SavedGrandPrix(const std::string& player_id, const std::string& gp_id, int difficulty,
                               int player_karts, int next_track,
                               const std::vector<RaceManager::KartStatus>& kart_list)
    : m_savedgp_group("SavedGP", "Represents the saved state of a GP"),
      m_player_id(player_id.c_str(), "player_id", &m_savedgp_group),
      m_gp_id(gp_id.c_str(), "gp_id", &m_savedgp_group),
      m_difficulty(difficulty, "difficulty", &m_savedgp_group),
      m_player_karts(player_karts, "player_karts", &m_savedgp_group),
      m_next_track(next_track, "last_track", &m_savedgp_group)
{
    setKarts(kart_list);
}

void SavedGrandPrix::setKarts(const std::vector<RaceManager::KartStatus>& kart_list)
{
    // Without this, a second call would add the karts again instead of replacing the standings.
    clearKarts();
    for (const RaceManager::KartStatus& kart : kart_list)
        m_karts.push_back(std::make_unique<SavedGPKart>(&m_savedgp_group, kart.m_ident, kart.m_score,
                                                        kart.m_local_player_id, kart.m_global_player_id,
                                                        kart.m_overall_time));
}

void SavedGrandPrix::loadKarts(std::vector<RaceManager::KartStatus>& kart_list) const
{
    const int size = (int)kart_list.size();
    // Players sit at the end: with 8 karts and 2 players, indices 0 to 5 are computer karts, 6 and
    // 7 players. The bound of 0 covers a record that claims more players than the list has karts.
    const int first_player = std::max(0, size - (int)m_player_karts);
    int ai_index = 0;
    for (const std::unique_ptr<SavedGPKart>& saved : m_karts)
    {
        // An id of -1 marks a computer kart. These are matched by order: the first saved one goes
        // to index 0, the next to index 1.
        if (saved->getLocalPlayerId() == -1)
        {
            // A hand-edited file may hold more computer karts than the race has: those are skipped.
            if (ai_index >= first_player)
                continue;
            RaceManager::KartStatus& status = kart_list[ai_index];
            // An unknown kart leaves the list's ident in place, but its points and time are still
            // restored.
            if (KartChoice::isKnownKart(saved->getIdent()))
                status.m_ident = saved->getIdent();
            status.m_score = saved->getScore();
            status.m_overall_time = saved->getOverallTime();
            ai_index++;
            continue;
        }
        // Players are matched by local id, not by position, and keep the ident of the new list. A
        // saved id that is not found changes nothing.
        for (int i = first_player; i < size; i++)
        {
            if (kart_list[i].m_local_player_id == saved->getLocalPlayerId())
            {
                kart_list[i].m_score = saved->getScore();
                kart_list[i].m_overall_time = saved->getOverallTime();
            }
        }
    }
}

SavedGrandPrix::SavedGrandPrix(const XMLNode* node)
    : m_savedgp_group("SavedGP", "Represents the saved state of a GP"),
      m_player_id("-", "player_id", &m_savedgp_group),
      m_gp_id("-", "gp_id", &m_savedgp_group),
      m_difficulty(0, "difficulty", &m_savedgp_group),
      m_player_karts(0, "player_karts", &m_savedgp_group),
      m_next_track(0, "last_track", &m_savedgp_group)
{
    m_player_id.findYourDataInAnAttributeOf(node);
    m_gp_id.findYourDataInAnAttributeOf(node);
    m_difficulty.findYourDataInAnAttributeOf(node);
    m_player_karts.findYourDataInAnAttributeOf(node);
    m_next_track.findYourDataInAnAttributeOf(node);

    std::vector<XMLNode*> karts;
    node->getNodes("Kart", karts);
    for (const XMLNode* kart : karts)
        m_karts.push_back(std::make_unique<SavedGPKart>(&m_savedgp_group, kart));
}

SavedGrandPrix::~SavedGrandPrix()
{
    // m_karts is declared after the group and would be destroyed before it, while the group still
    // refers to the karts.
    clearKarts();
}

void SavedGrandPrix::clearKarts()
{
    // The group must forget its children before they are destroyed.
    m_savedgp_group.clearChildren();
    m_karts.clear();
}

void SavedGrandPrix::remove()
{
    PtrVector<SavedGrandPrix, OWNING>& list = UserConfigParams::m_saved_grand_prix_list;
    // The record must come from new and has to leave the owning list before it deletes itself, or
    // the list would keep a dead pointer.
    list.remove(this);
    delete this;
}

SavedGrandPrix* SavedGrandPrix::getSavedGP(const std::string& player_id, const std::string& gp_id,
                                           int difficulty, int total_karts, int player_karts)
{
    PtrVector<SavedGrandPrix, OWNING>& list = UserConfigParams::m_saved_grand_prix_list;
    for (unsigned int i = 0; i < list.size(); i++)
    {
        SavedGrandPrix* gp = list.get(i);
        // The total is the number of saved karts, so a record with 8 karts is not found for a race
        // with 10. The list still owns the result.
        if (gp->getGPID() == gp_id && gp->getPlayerID() == player_id &&
            gp->getDifficulty() == difficulty && gp->getTotalKarts() == total_karts &&
            gp->getPlayerKarts() == player_karts)
            return gp;
    }
    return nullptr;
}
