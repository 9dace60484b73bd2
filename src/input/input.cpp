// Input: the names of the player actions and the number reader of "input.xml".
#include "input/input.hpp"

#include <cstdlib>
#include <limits>

// Holds the action names, whose order must match PlayerAction because they are looked up by its
// number, and the clamping number reader.
const char* const KartActionStrings[PA_COUNT] = {
    "steerLeft", "steerRight", "accel",  "brake",    "nitro",    "drift",     "rescue",     "fire",
    "lookBack",  "pauserace",  "menuUp", "menuDown", "menuLeft", "menuRight", "menuSelect", "menuCancel"};

int parseInputNumber(const char* text)
{
    if (text == nullptr)
        return 0;
    // Parsing into the wider type lets the range checks see the excess: "99999999999" gives
    // 2147483647.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
