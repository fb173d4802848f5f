// Proves that the block callback neither allocates, frees nor takes a lock once prepared.
// The global allocation functions and pthread_mutex_lock are replaced in this test binary;
// they count only on a thread that has switched counting on, inside processBlock.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // With 0 here the replacements below are not compiled and the counters stay at zero. The tests
 // check this macro first and skip, because a zero count would otherwise look like a pass that
 // proves nothing.
 #define HALCYNE_COUNT_ALLOCATIONS 0   // the sanitizers own malloc
 #define HALCYNE_NOT_COUNTED_BECAUSE "allocation counting is off under sanitizers"
#elif defined(_WIN32)
 // The counters stand in for glibc's allocator and pthread entry points; the same code is
 // proven on Linux.
 #define HALCYNE_COUNT_ALLOCATIONS 0
 #define HALCYNE_NOT_COUNTED_BECAUSE "allocation counting replaces glibc's entry points: Linux only"
#else
 #define HALCYNE_COUNT_ALLOCATIONS 1
 #define HALCYNE_NOT_COUNTED_BECAUSE ""
#endif

#include "TestHelpers.h"

#if HALCYNE_COUNT_ALLOCATIONS
 #include <dlfcn.h>
 #include <pthread.h>
#endif
#include <cstdlib>
#include <new>

namespace
{
// The flag and the counters are per thread, so work on another thread never shows up in a block's
// counts and no atomics are needed. Their constant initialisers let malloc read them without any
// setup running first.
thread_local bool countingOnThisThread = false;
thread_local int allocations = 0;
thread_local int deallocations = 0;
thread_local int locks = 0;

// Counting lasts as long as this object lives. The counters are zeroed before the flag goes up,
// and the destructor only lowers the flag, so the totals stay readable until the next scope.
// Scopes must not nest: the inner one would reset the counts and end the outer one's counting.
struct CountScope
{
    CountScope()  { allocations = deallocations = locks = 0; countingOnThisThread = true; }
    ~CountScope() { countingOnThisThread = false; }
};

// Does not count by itself: the call reaches the replaced malloc, so one new counts once.
void* countedAlloc (std::size_t size)
{
    // malloc (0) may return null, which would be taken here for running out of memory, so a size
    // of 0 asks for one byte.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if HALCYNE_COUNT_ALLOCATIONS
// The C allocation functions are replaced as well: JUCE's HeapBlock (audio buffers) calls
// malloc directly. The real work is done by glibc's own entry points.
extern "C"
{
// The replacements must call these and not std::malloc and its kin, or they would call themselves
// without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    if (countingOnThisThread)
        ++allocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (countingOnThisThread)
        ++allocations;
    return __libc_calloc (count, size);
}

// Counts as one allocation even when the block is resized in place, and records no deallocation
// for the old block.
void* realloc (void* p, std::size_t size)
{
    if (countingOnThisThread)
        ++allocations;
    return __libc_realloc (p, size);
}

void free (void* p)
{
    // Freeing null does nothing, so it does not count.
    if (p != nullptr && countingOnThisThread)
        ++deallocations;
    __libc_free (p);
}
}

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
// The nothrow forms hand malloc's null to the caller instead of throwing; the counting again
// happens in malloc.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
// free does not need the size, so the sized forms do the same as the plain ones.
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// Defined in the test binary, this takes the place of the library's symbol, also for std::mutex. A
// try-lock goes through another entry point and does not count.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFn = int (*) (pthread_mutex_t*);
    // RTLD_NEXT skips this definition and finds the next one in load order, the real lock. A
    // default lookup could return this very function. The result is looked up once and kept.
    static LockFn real = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countingOnThisThread)
        ++locks;
    return real (mutex);
}
#endif

using namespace halcyne;
using namespace halcyne::test;

namespace
{
struct Counts { int allocations, deallocations, locks; };

// The MIDI buffer is built before the scope opens and, as locals die in reverse order, released
// after it closes, so neither counts. The totals are copied into the result while the scope is
// still open.
Counts countedProcess (HalcyneAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    CountScope scope;
    p.processBlock (buffer, midi);
    return { allocations, deallocations, locks };
}

// Switches on the shimmer or the reverb but not both, so the tests run each setup once with either
// value.
void enableEverything (HalcyneAudioProcessor& p, bool shimmerInsteadOfReverb)
{
    setParam (p, "gateEnabled", 1.0f);
    setParam (p, "gateAutoPan", 1.0f);
    setParam (p, "gateSineShape", 1.0f);
    setParam (p, "delayEnabled", 1.0f);
    setParam (p, "delayTapeMode", 1.0f);
    setParam (p, "delayPingPong", 1.0f);
    setParam (p, shimmerInsteadOfReverb ? "shimmerEnabled" : "reverbEnabled", 1.0f);
    setParam (p, "shimmerCharacter", 80.0f);
    setParam (p, "shimmerAirAmount", 90.0f);
}
} // namespace

TEST (RealtimeSafety, CountersSeeAllocationsAndLocks)
{
    if (! HALCYNE_COUNT_ALLOCATIONS)
        GTEST_SKIP() << HALCYNE_NOT_COUNTED_BECAUSE;

    // The instrumentation itself works: an allocation and a lock inside a scope are counted.
    CountScope scope;
    // A vector on the heap takes two allocations, the object and its 100 ints, and delete gives
    // both back; hence the 2 in the checks below.
    auto* v = new std::vector<int> (100);
    delete v;
    std::mutex m;
    { std::lock_guard<std::mutex> lock (m); }
    // The scope is still open here, so anything gtest allocates would be added. Lower bounds allow
    // for that.
    EXPECT_GE (allocations, 2);
    EXPECT_GE (deallocations, 2);
    EXPECT_GE (locks, 1);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    // The six possible orders of the three letters.
    const char* orders[] { "GDR", "GRD", "DGR", "DRG", "RGD", "RDG" };
    struct Layout { int in, out; };
    const Layout layouts[] { { 1, 1 }, { 2, 2 }, { 1, 2 } };

    if (! HALCYNE_COUNT_ALLOCATIONS)
        GTEST_SKIP() << HALCYNE_NOT_COUNTED_BECAUSE;

    for (const int announced : { 1, 17, 64, 512, 4096 })
    {
        for (const auto& layout : layouts)
        {
            for (const bool shimmer : { false, true })
            {
                // A new processor for each combination, with layout and parameters set before
                // prepare, so that the allocations of preparing happen for this very setup and
                // outside the counting.
                HalcyneAudioProcessor p;
                ASSERT_TRUE (setLayout (p, layout.in, layout.out));
                enableEverything (p, shimmer);
                prepare (p, 48000.0, announced);

                // Input and output share one buffer, so it needs the larger count: 1 in and 2 out
                // take two channels.
                const auto channels = std::max (layout.in, layout.out);
                const auto noise = makeNoise (channels, announced, 0.5f, announced);
                juce::AudioBuffer<float> buffer (channels, announced);
                // Seeded from the block size and channel count, so a failure repeats with the same
                // parameter values.
                juce::Random random (announced * 31 + channels);

                // Six blocks are the fewest that visit every stage order; the smaller sizes go
                // round four times.
                const int blocks = announced >= 512 ? 6 : 24;
                for (int block = 0; block < blocks; ++block)
                {
                    SCOPED_TRACE (testing::Message() << "block size " << announced << ", layout " << layout.in
                                                     << "->" << layout.out << ", block " << block);

                    // Between blocks, as a host and the editor would: move parameters, reorder.
                    setParam (p, "delayTimeMs", 50.0f + random.nextFloat() * 900.0f);
                    setParam (p, "delaySync", (float) (block % 2));
                    setParam (p, "gateDivision", (float) (block % 18));
                    setParam (p, "reverbDecay", 0.2f + random.nextFloat() * 29.0f);
                    setParam (p, "shimmerAmount", random.nextFloat() * 100.0f);
                    setParam (p, "inputGain", random.nextFloat() * 12.0f - 6.0f);
                    setParam (p, "masterMix", random.nextFloat() * 100.0f);
                    // Setting a property may allocate or lock. That does not matter here, since
                    // counting is on only inside countedProcess.
                    p.parameters.state.setProperty ("stageOrder", orders[block % 6], nullptr);

                    // A shorter block than announced is fine too.
                    const auto n = (block % 3 == 2) ? std::max (1, announced / 2) : announced;
                    // Refers to the start of buffer's memory without copying. Every third block is
                    // halved: 17 announced gives 8, while 1 stays 1 thanks to std::max.
                    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, n);

                    // A silent first block puts the stages to sleep; the next one wakes them.
                    for (int c = 0; c < channels; ++c)
                        if (block == 0)
                            juce::FloatVectorOperations::clear (view.getWritePointer (c), n);
                        else
                            juce::FloatVectorOperations::copy (view.getWritePointer (c), noise.getReadPointer (c), n);

                    const auto counts = countedProcess (p, view);

                    // countedProcess has closed its scope by now, so whatever these macros do
                    // leaves the counts alone.
                    ASSERT_EQ (counts.allocations, 0);
                    ASSERT_EQ (counts.deallocations, 0);
                    ASSERT_EQ (counts.locks, 0);
                }
            }
        }
    }
}

namespace
{
/** A host's transport rolling at a steady tempo; the test moves it on block by block. */
struct RollingPlayHead final : juce::AudioPlayHead
{
    // Built from the fields on every call, so the test moves the transport by writing samples
    // between blocks. It may run inside a counted block and so must not allocate.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        // One second, 48000 samples at 97 BPM, gives 48000 * 97 / (60 * 48000), about 1.617 beats.
        info.setPpqPosition ((double) samples * bpm / (60.0 * sampleRate));
        return info;
    }

    double bpm = 97.0, sampleRate = 48000.0;
    juce::int64 samples = 0;
};
} // namespace

TEST (RealtimeSafety, ABlockLongerThanAnnouncedGoesThroughInAnnouncedPieces)
{
    // Some hosts send more than they announced. Such a block neither allocates nor locks, and
    // sounds as the same audio sent in announced blocks would, the transport, a switch and a
    // new order on the way included.
    if (! HALCYNE_COUNT_ALLOCATIONS)
        GTEST_SKIP() << HALCYNE_NOT_COUNTED_BECAUSE;

    constexpr int announced = 64;

    // With 1 both processors get identical calls, as a control; 3 and 8 make host blocks of 192
    // and 512 samples.
    for (const int times : { 1, 3, 8 })
    {
        for (const bool shimmer : { false, true })
        {
            SCOPED_TRACE (testing::Message() << times << "x the announced block, " << (shimmer ? "shimmer" : "reverb"));
            HalcyneAudioProcessor inPieces, atOnce;
            RollingPlayHead headA, headB;

            for (auto* p : { &inPieces, &atOnce })
            {
                enableEverything (*p, shimmer);
                setParam (*p, "gateSync", 1.0f);
                p->setPlayHead (p == &inPieces ? &headA : &headB);
                prepare (*p, 48000.0, announced);
            }

            const auto hostBlock = announced * times;
            // Forty host blocks: ten before the delay goes off, ten more before the new order and
            // twenty after it.
            const auto input = makeNoise (2, hostBlock * 40, 0.5f, times);
            juce::AudioBuffer<float> a (input), b (input);
            juce::MidiBuffer midi;

            for (int start = 0, block = 0; start < input.getNumSamples(); start += hostBlock, ++block)
            {
                for (auto* p : { &inPieces, &atOnce })
                {
                    // Changes come only at the start of a host block, so both processors meet them
                    // at the same sample: 1920 for block 10 with 3 pieces.
                    if (block == 10)
                        setParam (*p, "delayEnabled", 0.0f);
                    if (block == 20)
                        p->parameters.state.setProperty ("stageOrder", "RDG", nullptr);
                }

                for (int piece = 0; piece < times; ++piece)
                {
                    // This play head moves with every piece, while headB below gives only the host
                    // block's start. The outputs can match only if atOnce accounts for the time
                    // passing within its block.
                    headA.samples = start + piece * announced;
                    juce::AudioBuffer<float> view (a.getArrayOfWritePointers(), 2, start + piece * announced, announced);
                    inPieces.processBlock (view, midi);
                }

                headB.samples = start;
                juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, hostBlock);
                const auto counts = countedProcess (atOnce, view);
                ASSERT_EQ (counts.allocations, 0) << "block " << block;
                ASSERT_EQ (counts.deallocations, 0) << "block " << block;
                ASSERT_EQ (counts.locks, 0) << "block " << block;
            }

            // The comparison is exact, without a tolerance, so even a rounding difference between
            // the two ways fails.
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < input.getNumSamples(); ++n)
                    ASSERT_EQ (a.getSample (c, n), b.getSample (c, n)) << "channel " << c << ", sample " << n;

            // The play heads are declared after the processors and die first, so the processors
            // must let go of them here.
            for (auto* p : { &inPieces, &atOnce })
                p->setPlayHead (nullptr);
        }
    }
}
