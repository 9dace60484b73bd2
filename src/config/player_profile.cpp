// A local player's profile: name, guest flag, use count and unique id, stored in "config.xml".
#include "config/player_profile.hpp"

#include "io/xml_node.hpp"
#include "utils/string_utils.hpp"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>

namespace
{
/** The name as 8-bit text, keeping the low 8 bits of each character. */
std::string lowBytes(const irr::core::stringw& name)
{
    std::string out;
    out.reserve(name.size());
    for (irr::u32 i = 0; i < name.size(); i++)
        out.push_back(static_cast<char>(name[i] & 0xFF));
    return out;
}

std::string toHex(int64_t id)
{
    std::ostringstream out;
    // No padding is added, so 255 becomes "ff" and the length of the text varies.
    out << std::hex << static_cast<uint64_t>(id);
    return out.str();
}

int effectiveUseCount(const PlayerProfile& profile)
{
    // A guest ranks below even an unused profile, whatever count it has stored.
    return profile.isGuestAccount() ? -1 : profile.getUseFrequency();
}
} // namespace

// The members must be built in this order: the group first, then its four attributes in the
// order in which they are written.
PlayerProfile::PlayerProfile(const irr::core::stringw& name)
    : m_player_group("Player", "Represents one human player"),
      m_name(name, "name", &m_player_group),
      m_is_guest_account(false, "guest", &m_player_group),
      m_use_frequency(0, "use_frequency", &m_player_group),
      m_unique_id("", "unique_id", &m_player_group)
{
    // Done in the body because the id is hashed from m_name, which must already be set.
    m_unique_id = newUniqueIdText();
}

PlayerProfile::PlayerProfile(const XMLNode* node)
    : m_player_group("Player", "Represents one human player"),
      m_name(L"-", "name", &m_player_group),
      m_is_guest_account(false, "guest", &m_player_group),
      m_use_frequency(0, "use_frequency", &m_player_group),
      m_unique_id("", "unique_id", &m_player_group)
{
    m_name.findYourDataInAnAttributeOf(node);
    m_is_guest_account.findYourDataInAnAttributeOf(node);
    m_use_frequency.findYourDataInAnAttributeOf(node);
    m_unique_id.findYourDataInAnAttributeOf(node);

    // Checked after the name has been read, since a replacement id includes the name's hash.
    if (m_unique_id.getValue().empty())
    {
        std::cerr << "** WARNING: Player has no unique ID, probably it is from an older QVR "
                     "version\n";
        m_unique_id = newUniqueIdText();
    }
}

PlayerProfile::~PlayerProfile() = default;

int64_t PlayerProfile::generateUniqueId(const char* name)
{
    // Each mask keeps a part inside its own bit field. Seconds 0x65000000, random bits 0x1234 and
    // hash 0xABCD combine to 0x650000001234ABCD. The parts are unsigned so that shifting the
    // seconds into the top bit is well defined.
    const uint64_t seconds = static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu;
    const uint64_t random_bits = static_cast<uint64_t>(std::rand()) & 0xFFFFu;
    const uint64_t hash_bits = StringUtils::simpleHash(name) & 0xFFFFu;
    return static_cast<int64_t>((seconds << 32) | (random_bits << 16) | hash_bits);
}

std::string PlayerProfile::newUniqueIdText() const
{
    return toHex(generateUniqueId(lowBytes(m_name.getValue()).c_str()));
}

void PlayerProfile::incrementUseFrequency()
{
    // A guest's earlier count is overwritten; if the profile later stops being a guest, its next
    // use gives -1 + 1 = 0.
    if (m_is_guest_account)
        m_use_frequency = -1;
    else
        m_use_frequency = m_use_frequency + 1;
}

bool operator<(const PlayerProfile& a, const PlayerProfile& b)
{
    // The comparison is reversed so that an ascending sort gives 5, 0, guest. Equal counts are
    // neither less nor greater, as std::sort requires.
    return effectiveUseCount(a) > effectiveUseCount(b);
}

bool operator>(const PlayerProfile& a, const PlayerProfile& b)
{
    // Gives the same answer as b < a, so both operators must keep using the same count.
    return effectiveUseCount(a) < effectiveUseCount(b);
}
