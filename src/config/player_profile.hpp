// A local player's profile: name, guest flag, use count and unique id, stored in "config.xml".
#pragma once

#include "config/user_config.hpp"

#include <cstdint>
#include <string>

class XMLNode;

/**
 * The saved identity of one local human player. Its values are settings of its own top-level
 * "Player" group, so saving the user settings writes the profile without code of its own.
 */
class PlayerProfile
{
public:
    /** A new, unused, non-guest profile with a fresh unique id. */
    explicit PlayerProfile(const irr::core::stringw& name);
    /** A profile read from a "Player" element; a missing id is replaced by a new one. */
    explicit PlayerProfile(const XMLNode* node);
    ~PlayerProfile();
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    /**
     * A new id for `name` at the current time: the seconds since the epoch in the upper 32
     * bits, 16 random bits, and the low 16 bits of the name's hash.
     */
    static int64_t generateUniqueId(const char* name);

    /** Counts one use; a guest profile's count becomes -1 instead. */
    void incrementUseFrequency();

    irr::core::stringw getName() const { return m_name; }
    void setName(const irr::core::stringw& name) { m_name = name; }
    bool isGuestAccount() const { return m_is_guest_account; }
    void setGuestAccount(bool value) { m_is_guest_account = value; }
    int getUseFrequency() const { return m_use_frequency; }
    std::string getUniqueId() const { return m_unique_id; }

private:
    /** The id text of a new id computed from the current name. */
    std::string newUniqueIdText() const;

    GroupUserConfigParam m_player_group;
    WStringUserConfigParam m_name;
    BoolUserConfigParam m_is_guest_account;
    IntUserConfigParam m_use_frequency;
    StringUserConfigParam m_unique_id;
};

/** True when `a` has been used more than `b` (a guest counts as -1): most used sort first. */
bool operator<(const PlayerProfile& a, const PlayerProfile& b);
/** True when `a` has been used less than `b` (a guest counts as -1). */
bool operator>(const PlayerProfile& a, const PlayerProfile& b);
