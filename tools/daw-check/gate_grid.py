#!/usr/bin/python3
"""The synced gate on the session's beat grid: Ardour (LV2 and VST3) against halcyne-render.

usage: gate_grid.py [CASE ...]

A sustained stereo input (a 1 kHz sine at -6 dBFS, 8 s) through the gate at 1/16, 120 BPM, rendered
by Ardour from a start position and by halcyne-render over the same stretch of input with
--start-beat at the same beat. Prints the lag between the two, the largest difference at lag 0 in dB
re the peak, and where the gate first opens in each (samples into the render, modulo one 1/16).
"""
import os, sys, subprocess, shutil, struct
import numpy as np
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hparams
from wavtool import rd

HERE = os.path.dirname(os.path.abspath(__file__))
D = os.environ.get("ARDOUR_CHECK_DIR", os.path.join(os.environ.get("TMPDIR", "/tmp"), "ardour-check"))
URI = "https://vexa-production.audio/plugins/halcyne"
VST3 = os.environ.get("HALCYNE_VST3", os.path.expanduser("~/.vst3/Halcyne.vst3"))
os.environ["PATH"] = os.environ.get("HALCYNE_BIN", os.path.expanduser("~/.local/bin")) + ":" + os.environ["PATH"]
RATE, BPM, SECONDS = 48000, 120, 8.0
SIXTEENTH = int(RATE * 60 / BPM / 4)   # 6000 samples

GATE = dict(gateEnabled=1, delayEnabled=0, reverbEnabled=0, shimmerEnabled=0)
CASES = {
    "from_start": dict(start=0.0, set=GATE),
    "from_bar3": dict(start=4.0, set=GATE),                        # bar 3 = beat 8 = 4 s at 120 BPM
    "from_offbeat": dict(start=1.3, set=GATE),                     # not on the grid at all
    "autopan_dotted": dict(start=0.0, set=dict(GATE, gateAutoPan=1, gateDivision=10)),   # 1/8 dotted
}


def write_wav(path, x):
    data = x.astype("<f4").tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, x.shape[1], RATE, RATE * 4 * x.shape[1], 4 * x.shape[1], 32))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def first_opening(y):
    env = np.abs(y[:, 0]) + np.abs(y[:, 1])
    k = 48
    level = np.convolve(env, np.ones(k) / k, "same")
    top = np.percentile(level, 99)
    above = level > 0.5 * top
    rising = np.nonzero(above[1:] & ~above[:-1])[0] + 1
    return [int(r) for r in rising[:4]]


def run(name, case):
    os.makedirs(f"{D}/grid", exist_ok=True); os.makedirs(f"{D}/w", exist_ok=True)
    inp = f"{D}/in/grid-input.wav"
    if not os.path.exists(inp):
        os.makedirs(os.path.dirname(inp), exist_ok=True)
        t = np.arange(int(SECONDS * RATE)) / RATE
        x = 0.5 * np.sin(2 * np.pi * 1000 * t)
        write_wav(inp, np.stack([x, x], axis=1))
    start = case["start"]
    s0 = int(round(start * RATE))
    part = f"{D}/grid/in_{name}.wav"
    write_wav(part, rd(inp)[s0:])
    hr = f"{D}/grid/hr_{name}.wav"
    cmd = ["halcyne-render", "--in", part, "--out", hr, "--bpm", str(BPM), "--start-beat", repr(start * BPM / 60),
           "--block", "1024", "--quiet"]
    for k, v in case["set"].items():
        cmd += ["--set", f"{k}={v}"]
    if case.get("order"):
        cmd += ["--order", case["order"]]
    subprocess.run(cmd, check=True)
    ref = rd(hr)
    print(f"{name}: renderer opens at {first_opening(ref)} (mod 1/16: {[o % SIXTEENTH for o in first_opening(ref)]})")
    for fmt in ("lv2", "vst3"):
        wd = f"{D}/w/grid_{fmt}_{name}"; shutil.rmtree(wd, ignore_errors=True)
        out = f"{D}/grid/{fmt}_{name}.wav"
        opts = [f"@bpm={BPM}", f"@start={start}"]
        if fmt == "lv2":
            args = [f"{k}={v}" for k, v in case["set"].items()]
            cmd = [f"{HERE}/hrender.sh", wd, inp, out, "lv2", URI, "0"] + args + opts
        else:
            args = [f"{hparams.vst3_label(k)}={hparams.vst3_norm(k, v)!r}" for k, v in case["set"].items()]
            cmd = [f"{HERE}/hrender.sh", wd, inp, out, "vst3", VST3, "0"] + args + opts
        if case.get("order"):
            cmd += [f"@order={case['order']}"]
        r = subprocess.run(["nice", "-n", "19"] + cmd, capture_output=True, text=True)
        if r.returncode != 0:
            print(f"{name}/{fmt}: render failed\n{r.stderr[-1500:]}"); continue
        got = rd(out)
        n = min(len(got), len(ref))
        d = np.abs(got[:n] - ref[:n]).max()
        peak = np.abs(ref).max()
        cmp = subprocess.run([f"{HERE}/compare.py", hr, out, "--label", f"{name}/{fmt}"], capture_output=True, text=True).stdout
        summary = [l for l in cmp.splitlines() if l.startswith("SUMMARY")]
        lag = summary[0].split("|")[2] if summary else "?"
        db = -999.0 if d == 0 else 20 * np.log10(d / peak)
        op = first_opening(got)
        print(f"{name}/{fmt}: opens at {op} (mod 1/16: {[o % SIXTEENTH for o in op]}); lag {lag}; "
              f"max difference at lag 0: {db:.1f} dB re peak; {'PASS' if db <= -100 else 'FAIL'}", flush=True)


if __name__ == "__main__":
    names = sys.argv[1:] or list(CASES)
    for n in names:
        run(n, CASES[n])
