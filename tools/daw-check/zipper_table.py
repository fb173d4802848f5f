#!/usr/bin/python3
"""Zipper noise of every continuous parameter under automation.

usage: zipper_table.py [--ardour] [--only ID,...] [--block N]

For each continuous parameter: a 3 s sine at -12 dBFS (440 Hz, stereo), the parameter's stage
switched on (context below), the parameter automated 0 -> 100 % of its range over 50 ms at 1.0 s
and back at 2.0 s. Renders with halcyne-render (--automate) and, with --ardour, in Ardour through
the LV2 and the VST3 (hrender.sh @auto=...). Prints per parameter and renderer the residual against
a 1 ms-smoothed envelope (dB re the window's peak) and the count and size of one-sample envelope
steps above 1 % of the window's largest envelope, for both ramps; the bar is residual < -40 dB and
no step above 1 %.
"""
import os, sys, subprocess, shutil, argparse
import numpy as np
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hparams
from wavtool import rd
from zipper import analytic

HERE = os.path.dirname(os.path.abspath(__file__))
D = os.environ.get("ARDOUR_CHECK_DIR", os.path.join(os.environ.get("TMPDIR", "/tmp"), "ardour-check"))
URI = "https://vexa-production.audio/plugins/halcyne"
VST3 = os.environ.get("HALCYNE_VST3", os.path.expanduser("~/.vst3/Halcyne.vst3"))
os.environ["PATH"] = os.environ.get("HALCYNE_BIN", os.path.expanduser("~/.local/bin")) + ":" + os.environ["PATH"]
RATE, FREQ, SECONDS = 48000, 440.0, 3.0
UP, DOWN, RAMP = 1.0, 2.0, 0.05
WINDOW = 0.17   # seconds measured from just before each ramp
OFF = dict(gateEnabled=0, delayEnabled=0, reverbEnabled=0, shimmerEnabled=0)

# The stage a parameter lives in, set up so that the parameter is heard and the rest is steady.
SLOW_GATE = dict(gateEnabled=1, gateSync=0, gateRateHz=0.25, gateSmooth=100, gateDepth=60)
CONTEXT = {
    "inputGain": {}, "outputGain": {}, "masterMix": dict(delayEnabled=1, delaySync=0, delayTimeMs=3),
    "gateRateHz": dict(SLOW_GATE, gateSineShape=1, gateGatedEnabled=0),
    "gateDepth": dict(SLOW_GATE, gateSineShape=1),
    "gateSmooth": SLOW_GATE, "gatePulseWidth": SLOW_GATE,
    "gateAutoPanAmount": dict(SLOW_GATE, gateAutoPan=1, gateGatedEnabled=0),
    "delayTimeMs": dict(delayEnabled=1, delaySync=0), "delayFeedback": dict(delayEnabled=1, delaySync=0, delayTimeMs=3),
    "delayMix": dict(delayEnabled=1, delaySync=0, delayTimeMs=3),
    "delayTapeWowFlutter": dict(delayEnabled=1, delaySync=0, delayTimeMs=3, delayTapeMode=1),
    "delayTapeSaturation": dict(delayEnabled=1, delaySync=0, delayTimeMs=3, delayTapeMode=1, delayFeedback=60),
    "delayHighCutHz": dict(delayEnabled=1, delaySync=0, delayTimeMs=3, delayFeedback=60),
    "delayLowCutHz": dict(delayEnabled=1, delaySync=0, delayTimeMs=3, delayFeedback=60),
}
for p in ("reverbSize", "reverbDecay", "reverbDamping", "reverbPreDelayMs", "reverbModulation", "reverbMix"):
    CONTEXT[p] = dict(reverbEnabled=1)
for p in ("shimmerAmount", "shimmerCharacter", "shimmerSpace", "shimmerMix", "shimmerAirAmount"):
    CONTEXT[p] = dict(shimmerEnabled=1)


def make_input(path):
    if os.path.exists(path):
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    t = np.arange(int(SECONDS * RATE)) / RATE
    x = (10 ** (-12 / 20) * np.sin(2 * np.pi * FREQ * t)).astype("<f4")
    st = np.stack([x, x], axis=1)
    import struct
    data = st.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, 2, RATE, RATE * 8, 8, 32))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def measure(path):
    y = rd(path)[:, 0]
    n = min(len(y), int(SECONDS * RATE))
    y = y[:n]
    t = np.arange(n) / RATE
    env = analytic(y) / analytic(np.sin(2 * np.pi * FREQ * t))
    k = RATE // 1000
    kern = np.ones(k) / k
    sm = np.convolve(env.real, kern, "same") + 1j * np.convolve(env.imag, kern, "same")
    resid = y - np.real(sm * analytic(np.sin(2 * np.pi * FREQ * t)))
    mag = np.abs(env)
    steps = np.abs(np.diff(mag))
    return measure_signal(y, mag, resid, steps)


def measure_signal(y, mag, resid, steps):
    def window(start):
        w = slice(int(start * RATE), int((start + WINDOW) * RATE))
        peak = max(np.abs(y[w]).max(), 1e-12)
        top = max(mag[w].max(), 1e-12)
        s = steps[w.start:w.stop - 1]
        return (20 * np.log10(max(np.abs(resid[w]).max(), 1e-12) / peak), int(np.count_nonzero(s > 0.01 * top)),
                s.max() / top * 100)
    # the two ramps, then the same stretches held still at either end of the range
    return [window(UP - 0.02), window(DOWN - 0.02), window(UP - 0.02 - WINDOW - 0.03), window(DOWN - 0.02 - WINDOW - 0.03)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ardour", action="store_true")
    ap.add_argument("--only", default="")
    ap.add_argument("--block", type=int, default=1024)
    a = ap.parse_args()
    params = hparams.load()
    inp = f"{D}/in/zipper-sine.wav"
    make_input(inp)
    out = f"{D}/zipper"; os.makedirs(out, exist_ok=True)
    ids = [p for p, v in params.items() if v["kind"] == "float"]
    if a.only:
        ids = [p for p in ids if p in a.only.split(",")]
    print("parameter | renderer | up: residual dB, steps > 1 %, largest step % | down: same "
          "| held at either end, worse of the two (up / down stretch): residual dB, steps > 1 % | bar")
    for pid in ids:
        lo, hi = params[pid]["lo"], params[pid]["hi"]
        settings = dict(OFF, **CONTEXT.get(pid, {}))
        settings.pop(pid, None)
        pts = [(0, 0.0), (UP, 0.0), (UP + RAMP, 1.0), (DOWN, 1.0), (DOWN + RAMP, 0.0)]
        runs = {}

        def render(path, points):
            cmd = ["halcyne-render", "--in", inp, "--out", path, "--block", str(a.block), "--quiet",
                   "--automate", pid + "=" + ",".join(f"{t}:{lo + f * (hi - lo)!r}" for t, f in points)]
            for k, v in settings.items():
                cmd += ["--set", f"{k}={v}"]
            subprocess.run(cmd, check=True)

        hr = f"{out}/hr_{pid}.wav"
        render(hr, pts)
        runs["renderer"] = hr
        # The same stretches held still at either end of the range: the stage's own sound there.
        held_low, held_high = f"{out}/held0_{pid}.wav", f"{out}/held1_{pid}.wav"
        render(held_low, [(0, 0.0)])
        render(held_high, [(0, 1.0)])
        low, high = measure(held_low), measure(held_high)
        held = tuple((max(low[k][0], high[k][0]), max(low[k][1], high[k][1]), 0.0) for k in (0, 1))
        if a.ardour:
            auto = "@auto=%s=" + ",".join(f"{t}:{f}" for t, f in pts)
            for fmt in ("lv2", "vst3"):
                wd = f"{D}/w/zip_{fmt}_{pid}"; shutil.rmtree(wd, ignore_errors=True)
                o = f"{out}/{fmt}_{pid}.wav"
                if fmt == "lv2":
                    args = [f"{k}={v}" for k, v in settings.items()] + [auto % pid]
                    cmd = [f"{HERE}/hrender.sh", wd, inp, o, "lv2", URI, "0"] + args
                else:
                    args = [f"{hparams.vst3_label(k)}={hparams.vst3_norm(k, v)!r}" for k, v in settings.items()]
                    args += [auto % hparams.vst3_label(pid)]
                    cmd = [f"{HERE}/hrender.sh", wd, inp, o, "vst3", VST3, "0"] + args
                r = subprocess.run(["nice", "-n", "19"] + cmd, capture_output=True, text=True)
                runs[fmt] = o if r.returncode == 0 else None
        for name, path in runs.items():
            if path is None:
                print(f"{pid} | {name} | render failed"); continue
            (ru, su, lu), (rd_, sd, ld) = measure(path)[:2]
            (hu, hsu, _), (hd, hsd, _) = held
            # The bar: below -40 dB and no step over 1 %. Where the stage's own sound (distortion,
            # pitch layers) already exceeds that in the same stretch held at either end of the
            # range, each ramp must add nothing to the worse of the two: no more residual (1 dB of
            # slack) and no more steps (10 % slack).
            clean = max(ru, rd_) < -40 and su == 0 and sd == 0
            nothing_added = ru <= hu + 1.0 and rd_ <= hd + 1.0 and su <= 1.1 * hsu and sd <= 1.1 * hsd
            verdict = "pass" if clean else "pass (own sound)" if nothing_added else "FAIL"
            print(f"{pid} | {name} | {ru:.1f}, {su}, {lu:.2f} | {rd_:.1f}, {sd}, {ld:.2f} | {hu:.1f}, {hsu} / {hd:.1f}, {hsd} "
                  f"| {verdict}", flush=True)


if __name__ == "__main__":
    main()
