// Tests of player profiles: unique ids, reading from the settings file, use counts and order.
#include "config_test_fixture.hpp"

#include "utils/string_utils.hpp"

#include <algorithm>
#include <ctime>
#include <regex>

namespace
{
// Owns the profiles that a test creates through make(), so the tests can sort and compare plain
// pointers without deleting anything.
class PlayerProfileTest : public ConfigTestBase
{
protected:
    // The profiles go first, while user_config and the file manager still exist; the base class
    // then takes those down.
    void TearDown() override
    {
        m_profiles.clear();
        ConfigTestBase::TearDown();
    }

    // Counts the uses before setting the guest mark, because a guest's count turns into -1 on the
    // first increment instead of going up. The returned pointer stays valid when m_profiles grows,
    // since only the owning pointers move.
    PlayerProfile* make(const wchar_t* name, int uses, bool guest)
    {
        m_profiles.push_back(std::make_unique<PlayerProfile>(irr::core::stringw(name)));
        PlayerProfile* p = m_profiles.back().get();
        for (int i = 0; i < uses; i++)
            p->incrementUseFrequency();
        p->setGuestAccount(guest);
        return p;
    }

    std::vector<std::unique_ptr<PlayerProfile>> m_profiles;
};

uint64_t parseId(const std::string& text)
{
    // Accepts lower-case hex without a leading zero. A mismatch is only recorded and the
    // conversion still runs, so text without any leading hex digit makes stoull throw.
    EXPECT_TRUE(std::regex_match(text, std::regex("[1-9a-f][0-9a-f]*"))) << text;
    return std::stoull(text, nullptr, 16);
}

TEST_F(PlayerProfileTest, UniqueIdHoldsTimeRandomBitsAndNameHash)
{
    const uint64_t before = uint64_t(std::time(nullptr));
    PlayerProfile a(L"Alice");
    PlayerProfile b(L"Alice");
    const uint64_t after = uint64_t(std::time(nullptr));

    const uint64_t id_a = parseId(a.getUniqueId());
    const uint64_t id_b = parseId(b.getUniqueId());
    // The upper 32 bits hold the creation time in seconds, bracketed by the two clock readings. Of
    // the rest, the low 16 bits hold the name hash and the 16 between them the random part.
    EXPECT_GE(id_a >> 32, before);
    EXPECT_LE(id_a >> 32, after);
    EXPECT_EQ(id_a & 0xFFFF, StringUtils::simpleHash("Alice") & 0xFFFF);
    // Same name: only the time (same second here, at most one apart) and the random bits differ.
    EXPECT_EQ(id_a & 0xFFFF, id_b & 0xFFFF);
    // The subtraction is unsigned, so an earlier time in the second id would wrap to a huge number
    // and fail too.
    EXPECT_LE((id_b >> 32) - (id_a >> 32), 1u);
}

TEST_F(PlayerProfileTest, HashUsesTheLowByteOfEveryCharacter)
{
    // U+0141 and U+0241 share their low byte 0x41 ('A') with "A".
    PlayerProfile wide(irr::core::stringw(L"\u0141\u0241z"));
    PlayerProfile plain(irr::core::stringw(L"AAz"));
    // Only the low 16 bits can be compared, as time and random bits may differ between the two
    // profiles.
    EXPECT_EQ(parseId(wide.getUniqueId()) & 0xFFFF, parseId(plain.getUniqueId()) & 0xFFFF);
    EXPECT_EQ(parseId(plain.getUniqueId()) & 0xFFFF, StringUtils::simpleHash("AAz") & 0xFFFF);
}

TEST_F(PlayerProfileTest, ProfileFromElementReadsItsAttributes)
{
    auto node = parse("<Player name=\"Tom &amp; Jerry\" guest=\"true\" use_frequency=\"12\" "
                      "unique_id=\"51a2b3c40012abcd\"/>");
    testing::internal::CaptureStderr();
    PlayerProfile p(node.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(p.getName(), irr::core::stringw(L"Tom & Jerry"));
    EXPECT_TRUE(p.isGuestAccount());
    EXPECT_EQ(p.getUseFrequency(), 12);
    // A stored id is taken over as it stands, not rebuilt from the name and the current time.
    EXPECT_EQ(p.getUniqueId(), "51a2b3c40012abcd");
}

TEST_F(PlayerProfileTest, ElementWithoutNameOrIdGetsPlaceholderAndNewId)
{
    // An absent id and an empty one must behave alike: one warning and a freshly built id.
    for (const char* xml : {"<Player guest=\"false\"/>", "<Player guest=\"false\" unique_id=\"\"/>"})
    {
        SCOPED_TRACE(xml);
        auto node = parse(xml);
        testing::internal::CaptureStderr();
        PlayerProfile p(node.get());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "** WARNING: Player has no unique ID, probably it is from an older QVR version\n");
        EXPECT_EQ(p.getName(), irr::core::stringw(L"-"));
        // The new id is built from the placeholder name, so its hash part is that of "-".
        EXPECT_EQ(parseId(p.getUniqueId()) & 0xFFFF, StringUtils::simpleHash("-") & 0xFFFF);
    }
}

TEST_F(PlayerProfileTest, GuestUseCountBecomesMinusOne)
{
    PlayerProfile* guest = make(L"Guest", 0, true);
    // The first increment takes the count from 0 to -1, and the second leaves it there instead of
    // reaching -2.
    guest->incrementUseFrequency();
    EXPECT_EQ(guest->getUseFrequency(), -1);
    guest->incrementUseFrequency();
    EXPECT_EQ(guest->getUseFrequency(), -1);

    PlayerProfile* player = make(L"P", 2, false);
    EXPECT_EQ(player->getUseFrequency(), 2);
}

TEST_F(PlayerProfileTest, OrderPutsMostUsedFirstAndGuestsLast)
{
    PlayerProfile* a = make(L"A", 5, false);
    PlayerProfile* guest = make(L"G", 0, false);
    PlayerProfile* b = make(L"B", 7, false);
    // A guest with a stored count of 9 still sorts after a non-guest used 0 times.
    for (int i = 0; i < 9; i++)
        guest->incrementUseFrequency();
    // Marked as a guest only now, because the nine increments would not have counted up on a
    // guest.
    guest->setGuestAccount(true);
    PlayerProfile* unused = make(L"U", 0, false);

    std::vector<PlayerProfile*> list = {a, guest, b, unused};
    // "Less" means "comes earlier in the list", so the profile with 7 uses is less than the one
    // with 5.
    std::stable_sort(list.begin(), list.end(),
                     [](const PlayerProfile* x, const PlayerProfile* y) { return *x < *y; });
    EXPECT_EQ(list, (std::vector<PlayerProfile*>{b, a, unused, guest}));

    EXPECT_TRUE(*b < *a);
    EXPECT_TRUE(*a > *b);
    EXPECT_TRUE(*unused < *guest);
    // With equal counts neither profile comes first, even though the names differ. Sorting needs
    // this: an order claiming both directions would break std::stable_sort.
    PlayerProfile* also_five = make(L"C", 5, false);
    EXPECT_FALSE(*a < *also_five);
    EXPECT_FALSE(*a > *also_five);
}
} // namespace
