#pragma once

#include <cstring>

/** Bit for bit the same value: the exact check that a tolerance, or ==, would blur (−0 differs
    from 0, and a NaN matches itself). */
template <typename Float>
bool sameBits (Float a, Float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
