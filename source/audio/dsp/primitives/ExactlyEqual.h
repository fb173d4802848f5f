#pragma once

#include <functional>

namespace halcyne
{

/** a == b, and meant so: for a value set from, or last seen as, another, where any change at all
    matters (a setting that moved, a cached scale, a sample that is not silence). Saying it by
    name keeps the meant exact comparisons apart from the slips the compiler warns about; it
    compiles to the same single comparison. */
template <typename Float>
constexpr bool exactlyEqual (Float a, Float b) noexcept
{
    return std::equal_to<Float> {}(a, b);
}

} // namespace halcyne
