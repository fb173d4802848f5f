#pragma once

#include <array>

namespace halcyne
{

/** The shimmer runs two networks side by side; every component keeps one state per side. */
constexpr int numShimmerSides = 2;

enum ShimmerSide { leftSide = 0, rightSide = 1 };

/** One sample of both sides: [leftSide], [rightSide]. */
using StereoSample = std::array<float, numShimmerSides>;

} // namespace halcyne
