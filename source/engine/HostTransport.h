#pragma once

#include <optional>

namespace halcyne
{

/** What the host says about its transport for one block. */
struct HostTransport
{
    std::optional<double> bpm;
    bool isPlaying = false;
    std::optional<double> beatPosition;   // quarter notes since the song's start, at the block's first sample
};

} // namespace halcyne
