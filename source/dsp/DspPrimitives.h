#pragma once

// The small DSP building blocks the stages are made of, one per header under primitives/.

#include "primitives/Smoothstep.h"
#include "primitives/FastSine.h"
#include "primitives/FastTanh.h"
#include "primitives/PowerOfTen.h"
#include "primitives/LinearRamp.h"
#include "primitives/DelayLine.h"
#include "primitives/DelayLineBank.h"
#include "primitives/OnePoleLowpass.h"
#include "primitives/OnePoleHighpass.h"
#include "primitives/EnvelopeFollower.h"
#include "primitives/Biquad.h"
#include "primitives/ModulatedAllpass.h"
