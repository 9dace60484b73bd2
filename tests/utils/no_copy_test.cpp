// Checks that classes derived from NoCopy cannot be copied but can still be built and destroyed.
#include "utils/no_copy.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace
{
class Manager : public NoCopy
{
public:
    explicit Manager(int id) : m_id(id) {}
    virtual ~Manager() = default;
    int id() const { return m_id; }

private:
    int m_id;
};
} // namespace

TEST(NoCopy, DerivedClassesCannotBeCopied)
{
    static_assert(!std::is_copy_constructible_v<Manager>, "a NoCopy must not be copy-constructible");
    static_assert(!std::is_copy_assignable_v<Manager>, "a NoCopy must not be copy-assignable");
    static_assert(!std::is_copy_constructible_v<NoCopy>, "NoCopy itself must not be copyable");
    // Still usable as an owned object.
    auto manager = std::make_unique<Manager>(7);
    EXPECT_EQ(7, manager->id());
}
