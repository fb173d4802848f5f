#!/usr/bin/python3
"""Is a parameter's automation a pitch glide (its own sound) or a per-block step (zipper)?

usage: glide_or_step.py ID [ID ...]

The zipper table's set-up (a steady 440 Hz sine, the parameter automated 0 -> 100 % over 50 ms at
1.0 s and back at 2.0 s), rendered by halcyne-render at host blocks of 1024 and 32. Prints:
- the zipper table's residual at both blocks: a per-block step shrinks with the block, a glide
  stays;
- the largest second difference of the output in each ramp window against the steady stretch
  before, and how many of the 20 largest lie within 2 samples of a 1024 boundary (steps would);
- the strongest spectral line away from 440 Hz (360..520 Hz left out) every 20 ms through each
  ramp, in dB re the frame's strongest line: a delay read that moves at r samples per sample
  shifts what it holds to |1 - r| times its pitch (falling while the delay grows, rising while it
  shrinks), a step spreads broadband.
"""
import os, sys, subprocess
import numpy as np
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hparams
import zipper_table as zt
from wavtool import rd

R = zt.RATE


def render(params, pid, block, out):
    lo, hi = params[pid]["lo"], params[pid]["hi"]
    pts = [(0, 0.0), (zt.UP, 0.0), (zt.UP + zt.RAMP, 1.0), (zt.DOWN, 1.0), (zt.DOWN + zt.RAMP, 0.0)]
    cmd = ["halcyne-render", "--in", zt.D + "/in/zipper-sine.wav", "--out", out, "--block", str(block), "--quiet",
           "--automate", pid + "=" + ",".join(f"{t}:{lo + f * (hi - lo)!r}" for t, f in pts)]
    for k, v in dict(zt.OFF, **zt.CONTEXT.get(pid, {})).items():
        if k != pid:
            cmd += ["--set", f"{k}={v}"]
    subprocess.run(cmd, check=True)
    return rd(out)[:int(zt.SECONDS * R), 0].astype(float)


def lines(y, t0):
    row = []
    for s in range(int((t0 - 0.01) * R), int((t0 + 0.14) * R), 960):
        X = np.abs(np.fft.rfft(y[s:s + 1024] * np.hanning(1024), 8192))
        f = np.fft.rfftfreq(8192, 1 / R)
        k = np.argmax(X * ((f > 60) & ((f < 360) | (f > 520))))
        row.append(f"{(s + 512) / R:.2f} s {f[k]:.0f} Hz {20 * np.log10(X[k] / X.max()):.0f} dB")
    return "; ".join(row)


def main():
    params = hparams.load()
    zt.make_input(zt.D + "/in/zipper-sine.wav")
    out = zt.D + "/glide"; os.makedirs(out, exist_ok=True)
    for pid in sys.argv[1:]:
        ys = {b: render(params, pid, b, f"{out}/{pid}_{b}.wav") for b in (1024, 32)}
        m = {b: zt.measure(f"{out}/{pid}_{b}.wav") for b in ys}
        print(f"== {pid}: residual up / down: block 1024 {m[1024][0][0]:.1f} / {m[1024][1][0]:.1f} dB, "
              f"block 32 {m[32][0][0]:.1f} / {m[32][1][0]:.1f} dB")
        for b, y in ys.items():
            d2 = np.abs(np.diff(y, 2))
            steady = d2[int(0.6 * R):int(0.77 * R)].max()
            for name, t0 in (("up", zt.UP), ("down", zt.DOWN)):
                w = slice(int((t0 - 0.02) * R), int((t0 + 0.15) * R))
                top = np.argsort(d2[w])[-20:] + w.start + 1
                near = int(np.sum(np.minimum(top % 1024, 1024 - top % 1024) <= 2))
                print(f"  block {b} {name}: largest second difference {d2[w].max():.4f} (steady {steady:.4f}), "
                      f"{near} of the 20 largest at a 1024 boundary")
            for name, t0 in (("up", zt.UP), ("down", zt.DOWN)):
                print(f"  block {b} {name} lines: {lines(y, t0)}")


if __name__ == "__main__":
    main()
