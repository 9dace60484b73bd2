// PowerupManager: the powerup kinds with their icons and models, and the weights of the bonus-box draw.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

class Material;
class XMLNode;

/** Holds what every powerup kind needs for the whole run (icon, model, projectile tuning) and
 *  the weight tables from which a bonus box draws a powerup according to the kart's race position.
 *  The global `powerup_manager`, filled from "powerup.xml". */
class PowerupManager
{
public:
    enum PowerupType
    {
        POWERUP_NOTHING = 0,
        POWERUP_BUBBLEGUM = 1,
        POWERUP_CAKE = 2,
        POWERUP_BOWLING = 3,
        POWERUP_ZIPPER = 4,
        POWERUP_PLUNGER = 5,
        POWERUP_SWITCH = 6,
        POWERUP_SWATTER = 7,
        POWERUP_RUBBERBALL = 8,
        POWERUP_PARACHUTE = 9,
        POWERUP_ANCHOR = 10,
        POWERUP_MAX = 11
    };

    /** The classes of race positions, each with its own weights in "powerup.xml". */
    enum PositionClass
    {
        POSITION_FIRST = 0,
        POSITION_TOP33 = 1,
        POSITION_MID33 = 2,
        POSITION_END33 = 3,
        POSITION_LAST = 4,
        POSITION_BATTLE = 5,
        POSITION_TUTORIAL = 6,
        POSITION_COUNT = 7
    };

    /** The largest weight a class may give one entry. */
    static constexpr unsigned int MAX_WEIGHT = 1000;
    /** Ten single and ten triple weights per class. */
    static constexpr unsigned int NUM_WEIGHTS = 20;

    PowerupManager();
    ~PowerupManager();

    /** Reads "powerup.xml" from the data directory: icons, models, projectile tuning and the
     *  weights. Throws std::runtime_error naming the file when it is missing or broken, names an
     *  unknown powerup, or a model does not load. */
    void loadAllPowerups();
    /** The same from a given file (tests). */
    void loadPowerupsFromFile(const std::string& filename);
    /** The same from a parsed tree; `filename` names the file in messages. */
    void loadPowerups(const XMLNode& root, const std::string& filename);
    /** Reads one "item" element: icon, model, and the tuning of a projectile kind. */
    void LoadPowerup(PowerupType type, const XMLNode& node);
    /** Reads the weights of one class from the root; a missing class or malformed weights leave
     *  it empty with a warning naming the class. */
    void loadWeights(const XMLNode& root, const std::string& class_name, PositionClass position_class);
    /** Drops the powerup models and icons (before the graphics device is replaced). */
    void unloadPowerups();

    /** The kind with this name in "powerup.xml"; POWERUP_NOTHING for an unknown or empty name. */
    PowerupType getPowerupType(const std::string& name) const;
    /** The name of a kind in "powerup.xml" (empty for nothing and out of range). */
    static const char* getPowerupName(PowerupType type);
    /** The element name of a position class ("first", ...). */
    static const char* getClassName(PositionClass position_class);

    /** Builds the draw lists of a race with `num_karts` karts. */
    void updateWeightsForRace(unsigned int num_karts);
    /** The class of race position `position` (clamped to 1..num_karts) among `num_karts` karts. */
    PositionClass convertPositionToClass(unsigned int num_karts, unsigned int position) const;
    /** Draws a kind for the kart at race position `position`; `*n` receives how many (1 or 3).
     *  An empty draw list gives POWERUP_NOTHING with `*n` 0. */
    PowerupType getRandomPowerup(unsigned int position, unsigned int* n);

    Material* getIcon(PowerupType type) const { return isValid(type) ? m_all_icons[type] : nullptr; }
    irr::scene::IMesh* getMesh(PowerupType type) const
    {
        return isValid(type) ? m_all_meshes[type] : nullptr;
    }
    float getBallCollectTime() const { return m_ball_collect_time; }
    void setBallCollectTime(float time) { m_ball_collect_time = time; }
    /** The weights of a class as read (empty when missing or malformed). */
    const std::vector<unsigned int>& getWeights(PositionClass c) const { return m_weights[c]; }
    /** The draw list of a class for the current race. */
    const std::vector<int>& getDrawList(PositionClass c) const { return m_powerups_for_position[c]; }
    /** The class of each race position (index position - 1) in the current race. */
    const std::vector<PositionClass>& getPositionToClass() const { return m_position_to_class; }

private:
    static bool isValid(PowerupType type) { return type >= POWERUP_NOTHING && type < POWERUP_MAX; }

    Material* m_all_icons[POWERUP_MAX];
    float m_ball_collect_time;
    irr::scene::IMesh* m_all_meshes[POWERUP_MAX];
    std::vector<unsigned int> m_weights[POSITION_COUNT];
    std::vector<int> m_powerups_for_position[POSITION_COUNT];
    std::vector<PositionClass> m_position_to_class;
};

extern PowerupManager* powerup_manager;
