// Test helper: a text in the order its characters appear on the screen, computed with FriBidi
// directly, the expected value of the tests that check what the game put in display order.
#pragma once

#include <fribidi.h>

#include <string>
#include <vector>

namespace TestEnv
{
/** The visual order of a line in logical order, its direction taken from its first strong letter. */
inline std::wstring visualOrder(const std::wstring& logical)
{
    std::vector<FriBidiChar> in(logical.begin(), logical.end());
    std::vector<FriBidiChar> out(in.size() + 1, 0);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (in.empty() || !fribidi_log2vis(in.data(), FriBidiStrIndex(in.size()), &direction, out.data(), nullptr,
                                       nullptr, nullptr))
        return logical;
    return std::wstring(out.begin(), out.begin() + in.size());
}
} // namespace TestEnv
