// PowerupManager: the powerup kinds with their icons and models, and the weights of the bonus-box draw.
#include "items/powerup_manager.hpp"

#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "items/bowling.hpp"
#include "items/cake.hpp"
#include "items/flyable.hpp"
#include "items/plunger.hpp"
#include "items/rubber_ball.hpp"
#include "race/race_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

// Turns a parsed XML tree into per-kind tables of icons and models and per-class weight tables,
// then draws bonus-box powerups from them. Loading must come first, then updateWeightsForRace,
// which expands the weights into the draw lists for the karts and mode of the race;
// getRandomPowerup reads those lists and the position-to-class table. The draw yields nothing
// while the chosen list is empty. Models are reference-counted: LoadPowerup takes a reference and
// unloadPowerups gives it back.
PowerupManager* powerup_manager = nullptr;

namespace
{
// Indexed by PowerupType, so the order must follow the enum. These are also the strings that the
// name attribute of an item element is matched against.
const char* const kPowerupNames[PowerupManager::POWERUP_MAX] = {
    "",       "bubblegum", "cake",        "bowling",   "zipper", "plunger",
    "switch", "swatter",   "rubber-ball", "parachute", "anchor"};
// Indexed by PositionClass; loadPowerups passes each one to loadWeights as the name of the XML
// element to look up.
const char* const kClassNames[PowerupManager::POSITION_COUNT] = {"first", "top33",  "mid33", "end33",
                                                                 "last",  "battle", "tuto"};

bool isArenaMode()
{
    // The comparison relies on the order of the minor modes: 3 strikes and whatever has a higher
    // value count as arena modes.
    return race_manager && race_manager->getMinorMode() >= RaceManager::MINOR_MODE_3_STRIKES;
}

bool isTutorial()
{
    return race_manager && race_manager->getMinorMode() == RaceManager::MINOR_MODE_TUTORIAL;
}

/** Parses a whole piece as a decimal integer; false for anything else (also overflow). */
bool parseInt(const std::string& piece, long* value)
{
    if (piece.empty())
        return false;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(piece.c_str(), &end, 10);
    // The end pointer must reach the end of the piece, which rejects input such as "12a", where
    // strtol would stop after 12.
    if (errno != 0 || end != piece.c_str() + piece.size())
        return false;
    *value = v;
    return true;
}
} // namespace

// ----------------------------------------------------------------------------------------------
PowerupManager::PowerupManager() : m_ball_collect_time(-100.0f)
{
    // The pointers need explicit nulls because LoadPowerup and unloadPowerups test the mesh slots
    // before dropping what they hold.
    for (int i = 0; i < POWERUP_MAX; i++)
    {
        m_all_icons[i] = nullptr;
        m_all_meshes[i] = nullptr;
    }
}

// ----------------------------------------------------------------------------------------------
PowerupManager::~PowerupManager()
{
    unloadPowerups();
}

// ----------------------------------------------------------------------------------------------
void PowerupManager::unloadPowerups()
{
    for (int i = 0; i < POWERUP_MAX; i++)
    {
        irr::scene::IMesh* mesh = m_all_meshes[i];
        // Clearing the slots makes a second call harmless, for example an explicit unload followed
        // by the destructor.
        m_all_meshes[i] = nullptr;
        m_all_icons[i] = nullptr;
        if (!mesh)
            continue;
        Flyable::forgetModel(mesh);
        // A model that only the engine's cache would still hold is removed from the cache too.
        const bool only_cache_left = mesh->getReferenceCount() == 2;
        // The count of 2 is this table's reference plus the cache's. It has to be read before this
        // drop, since the drop may free the mesh if nobody else holds it. When the cache does hold
        // it, the pointer stays valid for the removal below.
        mesh->drop();
        if (only_cache_left && irr_driver && irr_driver->getSceneManager())
            irr_driver->removeMeshFromCache(mesh);
    }
}

// ----------------------------------------------------------------------------------------------
const char* PowerupManager::getPowerupName(PowerupType type)
{
    return isValid(type) ? kPowerupNames[type] : "";
}

const char* PowerupManager::getClassName(PositionClass position_class)
{
    return position_class >= 0 && position_class < POSITION_COUNT ? kClassNames[position_class] : "";
}

PowerupManager::PowerupType PowerupManager::getPowerupType(const std::string& name) const
{
    if (name.empty())
        return POWERUP_NOTHING;
    // Starts at 1 so that the entry for nothing is not a possible match.
    for (int i = 1; i < POWERUP_MAX; i++)
        if (name == kPowerupNames[i])
            return (PowerupType)i;
    return POWERUP_NOTHING;
}

// ----------------------------------------------------------------------------------------------
void PowerupManager::loadAllPowerups()
{
    loadPowerupsFromFile(file_manager ? file_manager->getDataFile("powerup.xml") : "powerup.xml");
}

// ----------------------------------------------------------------------------------------------
void PowerupManager::loadPowerupsFromFile(const std::string& filename)
{
    std::unique_ptr<XMLNode> root(file_manager ? file_manager->createXMLTree(filename) : nullptr);
    // Without a file manager the root is null as well, so that case ends in the same exception.
    if (!root || root->getName().empty())
        throw std::runtime_error("Can't read the powerups '" + filename + "': missing or not valid XML.");
    loadPowerups(*root, filename);
}

// ----------------------------------------------------------------------------------------------
void PowerupManager::loadPowerups(const XMLNode& root, const std::string& filename)
{
    for (unsigned int i = 0; i < root.getNumNodes(); i++)
    {
        const XMLNode* node = root.getNode(i);
        // The weight classes are children of the same root; they are passed over here and looked
        // up by name after the loop.
        if (node->getName() != "item")
            continue;
        std::string name;
        node->get("name", &name);
        const PowerupType type = getPowerupType(name);
        // The entry number in the message counts the root's children of whatever name, starting at
        // 1, not just the items. Items before the bad one stay loaded.
        if (type == POWERUP_NOTHING)
            throw std::runtime_error("Can't find item '" + name + "' from " + filename + ", entry " +
                                     std::to_string(i + 1) + ".");
        LoadPowerup(type, *node);
    }
    for (int c = 0; c < POSITION_COUNT; c++)
        loadWeights(root, kClassNames[c], (PositionClass)c);
}

// ----------------------------------------------------------------------------------------------
void PowerupManager::LoadPowerup(PowerupType type, const XMLNode& node)
{
    std::string icon;
    node.get("icon", &icon);
    m_all_icons[type] =
        (!icon.empty() && material_manager)
            ? material_manager->getMaterial(icon, /*is_full_path*/ false, /*make_permanent*/ true)
            : nullptr;

    std::string model;
    node.get("model", &model);
    // A kind described twice keeps the later model; the earlier one is let go.
    if (m_all_meshes[type])
    {
        // The model is forgotten while this table's reference still keeps it alive; the drop may
        // free it.
        Flyable::forgetModel(m_all_meshes[type]);
        m_all_meshes[type]->drop();
        m_all_meshes[type] = nullptr;
    }
    if (!model.empty() && irr_driver && irr_driver->getSceneManager())
    {
        const std::string path = file_manager ? file_manager->getModelFile(model) : model;
        irr::scene::IMesh* mesh = path.empty() ? nullptr : irr_driver->getMesh(path);
        if (!mesh)
            throw std::runtime_error("Can't load model '" + model + "' for powerup type '" +
                                     std::to_string((int)type) + "', aborting.");
        // Takes the table's own reference, matched by the drop in unloadPowerups or on a repeated
        // description of the kind.
        mesh->grab();
        m_all_meshes[type] = mesh;
    }

    // Projectile kinds pass their element on to their class for tuning. The mesh slot must be
    // settled before this, and it is null when no model is named or there is no scene manager.
    switch (type)
    {
    case POWERUP_CAKE:
        Cake::init(node, m_all_meshes[type]);
        break;
    case POWERUP_BOWLING:
        Bowling::init(node, m_all_meshes[type]);
        break;
    case POWERUP_PLUNGER:
        Plunger::init(node, m_all_meshes[type]);
        break;
    case POWERUP_RUBBERBALL:
        RubberBall::init(node, m_all_meshes[type]);
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------------------------------------
void PowerupManager::loadWeights(const XMLNode& root, const std::string& class_name,
                                 PositionClass position_class)
{
    std::vector<unsigned int>& weights = m_weights[position_class];
    // Cleared first, so every early return below leaves the class empty instead of keeping weights
    // from an earlier load.
    weights.clear();
    const XMLNode* node = root.getNode(class_name);
    std::string w, w_multi;
    if (node)
    {
        node->get("w", &w);
        node->get("w-multi", &w_multi);
    }
    if (!node || w.empty() || w_multi.empty())
    {
        Log::warn("PowerupManager", "No weights found for class '%s' - probabilities will be incorrect.",
                  class_name.c_str());
        return;
    }

    std::vector<std::string> pieces;
    // Joins both attributes into one sequence, with the singles ahead of the triples;
    // updateWeightsForRace tells them apart by index alone.
    std::istringstream words(w + " " + w_multi);
    for (std::string piece; words >> piece;)
        pieces.push_back(piece);
    if (pieces.size() > NUM_WEIGHTS)
    {
        Log::warn("PowerupManager",
                  "Incorrect number of weights found in class '%s': %d instead of %d - probabilities will be "
                  "incorrect.",
                  class_name.c_str(), (int)pieces.size(), (int)NUM_WEIGHTS);
        return;
    }
    // Collected separately and assigned at the end, so a bad piece halfway through does not leave
    // a partly filled class.
    std::vector<unsigned int> read;
    for (const std::string& piece : pieces)
    {
        long v = 0;
        if (!parseInt(piece, &v) || v < 0 || v > (long)MAX_WEIGHT)
        {
            Log::warn(
                "PowerupManager",
                "Weight '%s' in class '%s' is not a number from 0 to %u - probabilities will be incorrect.",
                piece.c_str(), class_name.c_str(), MAX_WEIGHT);
            return;
        }
        read.push_back((unsigned int)v);
    }
    // A short list is accepted: the missing trailing weights become 0, and those entries are not
    // drawn.
    read.resize(NUM_WEIGHTS, 0);
    weights = read;
}

// ----------------------------------------------------------------------------------------------
PowerupManager::PositionClass PowerupManager::convertPositionToClass(unsigned int num_karts,
                                                                     unsigned int position) const
{
    // The mode decides before the position does, so in arena and tutorial races the kart count and
    // position have no effect.
    if (isArenaMode())
        return POSITION_BATTLE;
    if (isTutorial())
        return POSITION_TUTORIAL;
    if (num_karts == 0)
        return POSITION_FIRST;
    position = std::min(std::max(position, 1u), num_karts);
    if (position == 1)
        return POSITION_FIRST;
    if (position == num_karts)
        return POSITION_LAST;
    // The share is rounded down. With 10 karts n is 3: position 1 is first, 2 to 4 top33, 5 and 6
    // mid33, 7 to 9 end33, and 10 last. With 3 karts n is 0 and position 2 falls into mid33.
    const unsigned int n = (unsigned int)((float)(num_karts - 1) / 3.0f);
    if (position <= n + 1)
        return POSITION_TOP33;
    if (position < num_karts - n)
        return POSITION_MID33;
    return POSITION_END33;
}

// ----------------------------------------------------------------------------------------------
void PowerupManager::updateWeightsForRace(unsigned int num_karts)
{
    m_position_to_class.clear();
    const unsigned int passes = isArenaMode() ? 1 : num_karts;
    for (unsigned int position = 1; position <= passes; position++)
    {
        const PositionClass c = convertPositionToClass(num_karts, position);
        m_position_to_class.push_back(c);
        std::vector<int>& list = m_powerups_for_position[c];
        // Several positions can share a class, so its list is rebuilt from scratch each time;
        // appending would double the entries. Classes that no position maps to keep their old
        // list.
        list.clear();
        const std::vector<unsigned int>& weights = m_weights[c];
        for (unsigned int i = 1; i <= weights.size() && i <= NUM_WEIGHTS; i++)
        {
            unsigned int w = weights[i - 1];
            // Entries 1 to 10 mean one of that kind. Later indices skip 11, so index 11 becomes
            // entry 12, three of kind 1, and index 20 becomes 21, three of kind 10.
            // getRandomPowerup undoes this by subtracting 11.
            const int entry = i <= 10 ? (int)i : (int)i + 1;
            // Single switches and parachutes come up less often in big races.
            if (num_karts > 4 && (entry == POWERUP_SWITCH || entry == POWERUP_PARACHUTE) && w != 0)
                w = std::max(1u, w / (num_karts - 4));
            // An entry is repeated as often as its weight, so a uniform pick from the list is a
            // weighted draw: weights 30 and 10 give odds of 3 to 1.
            list.insert(list.end(), w, entry);
        }
    }
}

// ----------------------------------------------------------------------------------------------
PowerupManager::PowerupType PowerupManager::getRandomPowerup(unsigned int position, unsigned int* n)
{
    PositionClass c;
    if (isArenaMode())
        c = POSITION_BATTLE;
    else if (isTutorial())
        c = POSITION_TUTORIAL;
    else if (m_position_to_class.empty())
        c = POSITION_FIRST;
    else
    {
        // Position 0 counts as 1, and one past the end uses the last kart's class.
        const size_t index = std::min<size_t>(std::max(position, 1u), m_position_to_class.size()) - 1;
        c = m_position_to_class[index];
    }
    const std::vector<int>& list = m_powerups_for_position[c];
    if (list.empty())
    {
        // Missing or broken weights: the box gives nothing.
        *n = 0;
        return POWERUP_NOTHING;
    }
    const int entry = list[(size_t)rand() % list.size()];
    if (entry <= 10)
    {
        *n = 1;
        return (PowerupType)entry;
    }
    *n = 3;
    return (PowerupType)(entry - 11);
}
