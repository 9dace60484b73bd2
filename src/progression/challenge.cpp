// Challenge: reading and writing one player's solved flags of a challenge.
#include "progression/challenge.hpp"

#include "io/xml_node.hpp"
#include "progression/challenge_data.hpp"
#include "utils/log.hpp"

namespace
{
// Carries one player's solved flags between memory and the progress file. Each challenge is an
// element named after its id with easy, medium and hard children, and load reads back the "solved"
// text that save produces through boolstr. Loading puts these three difficulties back to inactive
// before it applies the flags, so active states have to be computed after it.
const char* boolstr(bool b)
{
    return b ? "true" : "false";
}
} // namespace

void Challenge::load(const XMLNode* slot_node)
{
    const std::string& id = m_data->getId();
    const XMLNode* node = slot_node ? slot_node->getNode(id) : nullptr;
    if (!node)
    {
        Log::info("Challenge",
                  "Couldn't find node <%s> in challenge list.(If this is the first time you play this is normal)\n",
                  id.c_str());
        // A slot without this challenge is no error: the states stay exactly as they were.
        return;
    }
    const char* const names[] = {"easy", "medium", "hard"};
    for (int d = 0; d < 3; d++)
    {
        m_state[d] = STATE_INACTIVE;
        const XMLNode* level = node->getNode(names[d]);
        bool solved = false;
        if (level && level->get("solved", &solved) && solved)
            m_state[d] = STATE_SOLVED;
    }
}

void Challenge::save(std::ostream& out) const
{
    const std::string& id = m_data->getId();
    out << "        <" << id << ">\n"
        << "            <easy   solved=\"" << boolstr(isSolved(RaceManager::DIFFICULTY_EASY)) << "\"/>\n"
        << "            <medium solved=\"" << boolstr(isSolved(RaceManager::DIFFICULTY_MEDIUM)) << "\"/>\n"
        << "            <hard   solved=\"" << boolstr(isSolved(RaceManager::DIFFICULTY_HARD)) << "\"/>\n"
        << "        </" << id << ">\n";
}

// Solving one difficulty also solves the easier ones: medium marks easy and medium and leaves hard
// as it was.
void Challenge::setSolved(RaceManager::Difficulty d)
{
    if (d < RaceManager::DIFFICULTY_EASY || d >= RaceManager::DIFFICULTY_COUNT)
        return;
    for (int i = RaceManager::DIFFICULTY_EASY; i <= int(d); i++)
        m_state[i] = STATE_SOLVED;
}
