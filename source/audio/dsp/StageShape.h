#pragma once

#include "dsp/AudioBlock.h"

#include <type_traits>
#include <utility>

namespace halcyne
{

/** The one shape every stage of the chain has:

        typename Stage::Settings;                                 a plain value, applied once per block
        void prepare (double sampleRate, int maxBlockSize);       allocates; the only call that may
        void reset() noexcept;                                    clears all audio state
        void applySettings (const Settings&) noexcept;
        void process (const AudioBlock&, const BlockContext&) noexcept;   in place, mono or stereo
        bool isSilent() const noexcept;                           holds no sound

    isStageShaped<T> checks it at compile time; the stages assert it beside their definitions.
*/
template <typename Stage, typename = void>
struct isStageShaped : std::false_type {};

template <typename Stage>
struct isStageShaped<Stage, std::void_t<
    typename Stage::Settings,
    decltype (std::declval<Stage&>().prepare (double {}, int {})),
    decltype (std::declval<Stage&>().reset()),
    decltype (std::declval<Stage&>().applySettings (std::declval<const typename Stage::Settings&>())),
    decltype (std::declval<Stage&>().process (std::declval<const AudioBlock&>(), std::declval<const BlockContext&>())),
    std::enable_if_t<std::is_same_v<decltype (std::declval<const Stage&>().isSilent()), bool>>>>
{
    static constexpr bool value =
        noexcept (std::declval<Stage&>().reset())
        && noexcept (std::declval<Stage&>().applySettings (std::declval<const typename Stage::Settings&>()))
        && noexcept (std::declval<Stage&>().process (std::declval<const AudioBlock&>(), std::declval<const BlockContext&>()))
        && noexcept (std::declval<const Stage&>().isSilent())
        && std::is_default_constructible_v<typename Stage::Settings>
        && std::is_copy_assignable_v<typename Stage::Settings>;
};

template <typename Stage>
inline constexpr bool isStageShapedV = isStageShaped<Stage>::value;

} // namespace halcyne
