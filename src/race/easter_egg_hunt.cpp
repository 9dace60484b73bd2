// EasterEggHunt: the egg hunt.
#include "race/easter_egg_hunt.hpp"

#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/kart_control.hpp"
#include "race/race_manager.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace
{
const char* const DIFFICULTY_NAMES[4] = {"easy", "medium", "hard", "best"};
}

EasterEggHunt::EasterEggHunt()
{
    m_ident = IDENT_EASTER;
    setClockMode(CLOCK_STOPWATCH, 0.0f);
    m_use_highscores = true;
    m_eggs_found = 0;
}

void EasterEggHunt::init()
{
    LinearWorld::init();
    m_eggs_collected.assign(m_karts.size(), 0);
    if (race_manager && race_manager->getNumberOfKarts() > race_manager->getNumPlayers())
    {
        // The set-up screens offer no computer karts here; a race that has them cannot start.
        std::fprintf(stderr, "No AI exists for this game mode\n");
        throw std::runtime_error("No AI exists for this game mode");
    }
}

std::string EasterEggHunt::chooseDifficulty(const std::vector<std::string>& available, int difficulty)
{
    auto has = [&](int d) { return std::find(available.begin(), available.end(), DIFFICULTY_NAMES[d]) != available.end(); };
    difficulty = std::max(0, std::min(3, difficulty));
    for (int d = difficulty; d <= 3; d++)
        if (has(d))
            return DIFFICULTY_NAMES[d];
    for (int d = difficulty - 1; d >= 0; d--)
        if (has(d))
            return DIFFICULTY_NAMES[d];
    return std::string();
}

bool EasterEggHunt::placesEggs(const XMLNode* root)
{
    if (!root || root->getName() != "EasterEggHunt")
        return false;
    for (unsigned int i = 0; i < root->getNumNodes(); i++)
    {
        const XMLNode* level = root->getNode(i);
        if (std::find(std::begin(DIFFICULTY_NAMES), std::end(DIFFICULTY_NAMES), level->getName()) ==
            std::end(DIFFICULTY_NAMES))
            continue;
        for (unsigned int j = 0; j < level->getNumNodes(); j++)
            if (level->getNode(j)->getName() == "easter-egg")
                return true;
    }
    return false;
}

void EasterEggHunt::readData(const std::string& filename)
{
    m_number_of_eggs = 0;
    // Whatever the file holds, the hunt is timed from 0.
    setClockMode(CLOCK_STOPWATCH, 0.0f);
    std::error_code no_file;
    if (!std::filesystem::exists(filename, no_file))
    {
        // A track without eggs: nothing to find, so the hunt is over at once (0 of 0 found).
        Log::warn("EasterEggHunt", "The track has no egg file '%s': the hunt has no eggs and ends at once.",
                  filename.c_str());
        return;
    }
    // A file that is there but does not parse is refused: the race cannot start on it, and the
    // player hears why instead of racing a hunt that is over before it began.
    std::unique_ptr<XMLNode> root(file_manager ? file_manager->createXMLTree(filename) : nullptr);
    if (!root)
        throw std::runtime_error("Can't load easter egg file '" + filename + "': the file cannot be read.");
    // An empty file, or text without any element, is no XML document at all.
    if (root->getName().empty())
        throw std::runtime_error("Can't load easter egg file '" + filename + "': the file holds no XML element.");
    // Parts the hunt does not know are reported and left out; what remains is placed.
    if (root->getName() != "EasterEggHunt")
    {
        Log::warn("EasterEggHunt", "Can't load easter egg file '%s' - no EasterEggHunt element.", filename.c_str());
        return;
    }
    std::vector<std::string> available;
    for (unsigned int i = 0; i < root->getNumNodes(); i++)
    {
        const std::string& name = root->getNode(i)->getName();
        if (std::find(std::begin(DIFFICULTY_NAMES), std::end(DIFFICULTY_NAMES), name) == std::end(DIFFICULTY_NAMES))
            Log::warn("EasterEggHunt", "Unknown node '%s' in easter egg file '%s' - ignored.", name.c_str(),
                      filename.c_str());
        else
            available.push_back(name);
    }
    const int difficulty = race_manager ? (int)race_manager->getDifficulty() : 0;
    const std::string chosen = chooseDifficulty(available, difficulty);
    if (chosen.empty())
    {
        Log::warn("EasterEggHunt", "Easter egg file '%s' has no difficulty element: no eggs.", filename.c_str());
        return;
    }
    const XMLNode* level = nullptr;
    for (unsigned int i = 0; i < root->getNumNodes() && !level; i++)
        if (root->getNode(i)->getName() == chosen)
            level = root->getNode(i);
    for (unsigned int i = 0; i < level->getNumNodes(); i++)
    {
        const XMLNode* egg = level->getNode(i);
        if (egg->getName() != "easter-egg")
        {
            Log::warn("EasterEggHunt", "Unknown node '%s' in easter egg level '%s' - ignored.", egg->getName().c_str(),
                      chosen.c_str());
            continue;
        }
        if (m_track)
            m_track->itemCommand(egg);
        m_number_of_eggs++;
    }
}

void EasterEggHunt::collectedEasterEgg(const AbstractKart* kart)
{
    const unsigned int id = kart->getWorldKartId();
    if (id >= m_eggs_collected.size())
        m_eggs_collected.resize(id + 1, 0);
    m_eggs_collected[id]++;
    m_eggs_found++;
}

void EasterEggHunt::reset()
{
    LinearWorld::reset();
    std::fill(m_eggs_collected.begin(), m_eggs_collected.end(), 0);
    m_eggs_found = 0;
}

void EasterEggHunt::update(float dt)
{
    LinearWorld::update(dt);
}

bool EasterEggHunt::isRaceOver()
{
    return m_eggs_found >= m_number_of_eggs ||
           (getClockMode() == CLOCK_COUNTDOWN && getTime() < 0.0f);
}


float EasterEggHunt::estimateFinishTimeForKart(AbstractKart* /*kart*/)
{
    return getTime();
}

void EasterEggHunt::terminateRace()
{
    // The player's kart rolls out.
    if (!m_karts.empty())
        m_karts[0]->getControls().reset();
    World::terminateRace();
}

void EasterEggHunt::getKartsDisplayInfo(std::vector<KartDisplayInfo>* info)
{
    info->assign(m_karts.size(), KartDisplayInfo());
    irr::core::stringw format(L"Eggs: %d / %d");
    if (translations)
        // I18N: race display of the egg hunt: eggs found so far / eggs hidden on the track
        format = translations->fribidize(translations->w_gettext("Eggs: %d / %d"));
    for (unsigned int i = 0; i < m_karts.size(); i++)
    {
        KartDisplayInfo& entry = (*info)[i];
        entry.m_color = irr::video::SColor(255, 255, 255, 255);
        entry.m_text = StringUtils::insertValues(format, getEggsCollected(i), m_number_of_eggs);
    }
}
