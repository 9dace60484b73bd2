// Powerup: the kind of powerup a kart carries, how many, and what using one does.
#pragma once

#include "items/powerup_manager.hpp"
#include "utils/random_generator.hpp"

#include <irrlicht.h>

class AbstractKart;
class Item;
class Material;
class SFXBase;

/** The powerup of one kart. A bonus box fills it with a kind drawn for the kart's race position;
 *  `use` carries out one of the current kind (projectiles, bubble gum, zipper, switch, swatter,
 *  parachute, anchor). */
class Powerup
{
public:
    explicit Powerup(AbstractKart* kart);
    ~Powerup();

    /** Empty, then the world's default powerup (a time trial gives zippers). */
    void reset();
    /** Adds `n` when `type` is the current kind, else replaces kind and count. */
    void set(PowerupManager::PowerupType type, int n = 1);
    /** The owner collected a bonus box: draws a kind and count for its race position, or, with
     *  `add_info` 0 or more, takes the outcome a LAN server drew (see encodeBoxOutcome). On the
     *  LAN server the collection is recorded in the race state with the outcome drawn. */
    void hitBonusBox(const Item& item, int add_info = -1);
    /** A bonus box's outcome as one race-state byte: kind in the low 4 bits, count (at most 7)
     *  above; 0 is "nothing". */
    static int encodeBoxOutcome(PowerupManager::PowerupType type, unsigned int n);
    /** The kind and count of an encoded outcome; false (nothing given) for a byte that is no
     *  outcome: negative, an unknown kind, or a kind with count 0. */
    static bool decodeBoxOutcome(int extra, PowerupManager::PowerupType* type, unsigned int* n);
    /** Uses one of the current kind. */
    void use();
    /** Places the sound at the owner and sets its volume for split screen. */
    void adjustSound();

    /** The icon of the current kind (also for nothing). */
    Material* getIcon() const;
    PowerupManager::PowerupType getType() const { return m_type; }
    int getNum() const { return m_number; }

    /** The most of one kind a bonus box tops up to in the collect modes "same" and "only-if-same". */
    static constexpr int MAX_STACK = 5;

private:
    /** Shows one of three messages, chosen at random, translated. */
    void showMessage(const char* const texts[3], const irr::core::stringw* name = nullptr);
    void useBubblegum();
    void useParachute();
    void useAnchor();

    RandomGenerator m_random;
    SFXBase* m_sound;
    PowerupManager::PowerupType m_type;
    int m_number;
    AbstractKart* m_owner;
};
