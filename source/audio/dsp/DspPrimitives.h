#pragma once

// The small DSP building blocks the stages are made of, one per header under primitives/.

#include "dsp/primitives/Smoothstep.h"
#include "dsp/primitives/FastSine.h"
#include "dsp/primitives/FastTanh.h"
#include "dsp/primitives/PowerOfTen.h"
#include "dsp/primitives/LinearRamp.h"
#include "dsp/primitives/DelayLine.h"
#include "dsp/primitives/DelayLineBank.h"
#include "dsp/primitives/OnePoleLowpass.h"
#include "dsp/primitives/OnePoleHighpass.h"
#include "dsp/primitives/EnvelopeFollower.h"
#include "dsp/primitives/Biquad.h"
#include "dsp/primitives/ModulatedAllpass.h"
