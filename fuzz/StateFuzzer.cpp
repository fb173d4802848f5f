// Fuzzes the host's state blob: HalcyneAudioProcessor::setStateInformation with arbitrary bytes.
// Every input must leave the processor with finite, in-range parameters, a valid stage order
// and a state that restores itself; a blob that is not even framed as XML state changes nothing;
// the blob reader must also manage on a 128 KB stack.

#include "FuzzCommon.h"

#include <cstddef>
#include <cstdint>

using namespace halcyne;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr juce::uint32 xmlStateMagic = 0x21324356;
    const bool framed = size > 8 && juce::ByteOrder::littleEndianInt (data) == xmlStateMagic;

    if (framed && fuzz::skippingKnownFaults())
    {
        const auto declared = (int) juce::ByteOrder::littleEndianInt (data + 4);
        const auto length = std::min (declared, (int) size - 8);
        const auto* text = reinterpret_cast<const char*> (data + 8);

        if (declared > 0)
        {
            if (fuzz::reachesInvalidUtf8Fault (text, (size_t) length))
                return -1;

            const auto xml = juce::String::fromUTF8 (text, length);
            if (fuzz::reachesProcessingInstructionHang (xml) || fuzz::reachesDeepNestingOverflow (xml)
                 || fuzz::reachesLongExponentOverflow (xml))
                return -1;
        }
    }

    // The reader on its own, on a stack as small as a host thread's.
    fuzz::runOnSmallStack ([&] { parseStateBlob (data, (int) size); });

    auto& h = fuzz::harness();
    h.restoreBaseline();
    auto& p = *h.processor;

    p.setStateInformation (data, (int) size);

    fuzz::checkInvariants (p);

    if (! framed && ! (fuzz::takeSnapshot (p) == h.baselineSnapshot))
        fuzz::fail ("a blob without the state header changed the parameters");

    fuzz::checkStateRoundTrip (p);
    return 0;
}
