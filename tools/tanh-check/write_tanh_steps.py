#!/usr/bin/env python3
"""Writes source/audio/dsp/primitives/TanhSteps.h: tanh(j/32) for j = 0 ... 288, each the double
nearest the true value (mpmath at 300 bits; the rounding is checked against both neighbours)."""
import math
import sys

import mpmath as mp

mp.mp.prec = 300
stepsPerUnit = 32
count = 289   # 288/32 = 9 is the last step below the saturating magnitude 13 ln 2 ≈ 9.011


def nearestDouble(exact):
    v = float(exact)
    for neighbour in (math.nextafter(v, math.inf), math.nextafter(v, -math.inf)):
        assert abs(mp.mpf(v) - exact) <= abs(mp.mpf(neighbour) - exact)
    return v


values = [nearestDouble(mp.tanh(mp.mpf(j) / stepsPerUnit)) for j in range(count)]
rows = []
for i in range(0, count, 4):
    rows.append('        ' + ' '.join((v.hex() if v else '0.0') + ',' for v in values[i:i + 4]))

out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], 'w')
out.write('''#pragma once

// Written by tools/tanh-check/write_tanh_steps.py; do not edit by hand.

namespace halcyne::tanhMethod
{
    /** Steps of the argument: the table holds tanh at every multiple of 1/32 up to 9. */
    constexpr double stepsPerUnit = %d;
    constexpr int stepCount = %d;

    /** tanh(j / 32), each the double nearest the true value. */
    constexpr double tanhOfStep[stepCount] {
%s
    };
} // namespace halcyne::tanhMethod
''' % (stepsPerUnit, count, '\n'.join(rows)))
