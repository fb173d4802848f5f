#!/usr/bin/python3
"""The synced gate on the session's beat grid: Ardour (LV2 and VST3) against halcyne-render.

usage: gate_grid.py [CASE ...]

A sustained stereo input (a 1 kHz sine at -6 dBFS, 8 s) through the gate at 1/16, 120 BPM (the "_97"
cases at 97 BPM, where neither a beat nor the latency is a whole number of the grid's samples), rendered
by Ardour from a start position and by halcyne-render over the same stretch of input with
--start-beat at the same beat. Prints the lag between the two, the largest difference at lag 0 in dB
re the peak, and where the gate first opens in each (samples into the render, modulo one 1/16).

Loop cases play a loop range in Ardour in real time (its export never loops): hhost.lua captures the
track's output after the plug-in, with the transport position of every process call, and each pass is
compared with halcyne-render started at the loop's start.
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
LATENCY = 1932                          # the plug-in's, at 48 kHz

GATE = dict(gateEnabled=1, delayEnabled=0, reverbEnabled=0, shimmerEnabled=0)
CASES = {
    "from_start": dict(start=0.0, set=GATE),
    "from_bar3": dict(start=4.0, set=GATE),                        # bar 3 = beat 8 = 4 s at 120 BPM
    "from_offbeat": dict(start=1.3, set=GATE),                     # not on the grid at all
    "autopan_dotted": dict(start=0.0, set=dict(GATE, gateAutoPan=1, gateDivision=10)),   # 1/8 dotted
    "autopan": dict(start=0.0, set=dict(GATE, gateAutoPan=1)),
    "loop_bars2_3": dict(start=2.0, loop=(2.0, 6.0, 3), set=GATE),  # bars 2-3, three passes
    "loop_offgrid": dict(start=2.3, loop=(2.3, 4.45, 3), set=GATE),  # neither end on the 1/16 grid
    # 97 BPM: a 1/16 is 7422.68 samples, the latency 0.26 of one, and a beat no whole number of samples
    "from_start_97": dict(bpm=97, start=0.0, set=GATE),
    "from_bar3_97": dict(bpm=97, start=4.95, set=GATE),                  # just past bar 3 (4.948 s)
    "autopan_97": dict(bpm=97, start=0.0, set=dict(GATE, gateAutoPan=1)),
    "autopan_dotted_97": dict(bpm=97, start=0.0, set=dict(GATE, gateAutoPan=1, gateDivision=10)),
    "autopan_offbeat_97": dict(bpm=97, start=1.3, set=dict(GATE, gateAutoPan=1)),
}


def bpm_of(case):
    return case.get("bpm", BPM)


def sixteenth(case):
    return int(RATE * 60 / bpm_of(case) / 4)   # 6000 samples at 120 BPM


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


def loop_passes(got, calls_path, loop_start, loop_end):
    """The captured stream cut into passes over the loop range. Ardour runs a track's processors one
    output latency (its ports) ahead of the transport, and splits the call where that position reaches
    the loop's end; the position logged with each call is the transport's, and not updated for the
    second part of a split call. So positions run on from the first rolling call and wrap at the loop's
    end, and every call that Ardour starts after a relocation is checked against them."""
    lines = open(calls_path).read().splitlines()
    ahead = int(lines[0].split()[-1])
    calls = [tuple(int(v) for v in line.split()) for line in lines[1:]]
    passes, at, pos, prev = [], 0, None, None   # passes: [offset into the loop, stream index, samples]
    for logged, n, rolling in calls:
        if rolling:
            if pos is None:
                pos = logged + ahead
                if loop_start <= pos < loop_end:   # playback started inside the loop
                    passes.append([pos - loop_start, at, 0])
            elif logged != prev[0] and logged != prev[0] + prev[1]:
                assert logged + ahead == pos, f"Ardour relocated to {logged}, the capture is at {pos} - {ahead}"
            if pos == loop_start:
                passes.append([0, at, 0])
            if passes:
                passes[-1][2] += n
            pos += n
            assert pos <= loop_end, "a call crosses the loop's end"
            if pos == loop_end:
                pos = loop_start
        prev = (logged, n)
        at += n
    # only whole passes (to the loop's end) count
    return [(o, got[a:a + n]) for o, a, n in passes if o + n >= loop_end - loop_start], calls


def ardour_render(name, case, fmt, inp, opts):
    """Renders the case in Ardour through one format; returns the output's path, or None."""
    wd = f"{D}/w/grid_{fmt}_{name}"; shutil.rmtree(wd, ignore_errors=True)
    out = f"{D}/grid/{fmt}_{name}.wav"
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
        print(f"{name}/{fmt}: render failed\n{r.stderr[-1500:]}")
        return None
    return out


def run_loop(name, case, inp, ref_path):
    ref = rd(ref_path)
    s, e, npass = case["loop"]
    s0, e0 = int(round(s * RATE)), int(round(e * RATE))
    for fmt in ("lv2", "vst3"):
        out = ardour_render(name, case, fmt, inp, [f"@bpm={bpm_of(case)}", f"@loop={s}:{e}:{npass}"])
        if out is None:
            continue
        passes, calls = loop_passes(rd(out), out + ".calls", s0, e0)
        splits = sorted({n for _, n, rolling in calls if rolling and n != 1024})
        print(f"{name}/{fmt}: {len(passes)} passes captured; calls shorter than the block: {splits}")
        peak = np.abs(ref).max()
        for k, (offset, part) in enumerate(passes):
            got = np.zeros((e0 - s0, 2)); got[offset:] = part[:e0 - s0 - offset]
            n = e0 - s0
            d = np.abs(got[offset:n] - ref[offset:n])
            db = -999.0 if d.max() == 0 else 20 * np.log10(d.max() / peak)
            over = offset + np.nonzero(d.max(axis=1) > peak * 1e-5)[0]
            pp = f"{D}/grid/{fmt}_{name}_pass{k + 1}.wav"
            write_wav(pp, got)
            cmp = subprocess.run([f"{HERE}/compare.py", ref_path, pp, "--label", f"{name}/{fmt}/pass{k + 1}"],
                                 capture_output=True, text=True).stdout
            summary = [l for l in cmp.splitlines() if l.startswith("SUMMARY")]
            lag = summary[0].split("|")[2] if summary else "?"
            op = first_opening(got)
            print(f"{name}/{fmt}/pass{k + 1}: from {offset}; opens at {op} (mod 1/16: {[o % sixteenth(case) for o in op]}); "
                  f"lag {lag}; max difference at lag 0: {db:.1f} dB re peak"
                  f"{'' if not len(over) else f', first above -100 dB at {over[0]}, last at {over[-1]}'}; "
                  f"{'PASS' if db <= -100 else 'FAIL'}"
                  f"{' (within the latency after the jump: Ardour tells an LV2 no loop range)' if fmt == 'lv2' and len(over) and over[-1] < LATENCY else ''}",
                  flush=True)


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
    bpm = bpm_of(case)
    cmd = ["halcyne-render", "--in", part, "--out", hr, "--bpm", str(bpm), "--start-beat", repr(start * bpm / 60),
           "--block", "1024", "--quiet"]
    for k, v in case["set"].items():
        cmd += ["--set", f"{k}={v}"]
    if case.get("order"):
        cmd += ["--order", case["order"]]
    subprocess.run(cmd, check=True)
    if case.get("loop"):
        return run_loop(name, case, inp, hr)
    ref = rd(hr)
    print(f"{name}: renderer opens at {first_opening(ref)} (mod 1/16: {[o % sixteenth(case) for o in first_opening(ref)]})")
    for fmt in ("lv2", "vst3"):
        out = ardour_render(name, case, fmt, inp, [f"@bpm={bpm_of(case)}", f"@start={start}"])
        if out is None:
            continue
        got = rd(out)
        n = min(len(got), len(ref))
        diff = np.abs(got[:n] - ref[:n]).max(axis=1)
        d = diff.max()
        peak = np.abs(ref).max()

        def in_db(x):
            return -999.0 if x == 0 else 20 * np.log10(x / peak)
        cmp = subprocess.run([f"{HERE}/compare.py", hr, out, "--label", f"{name}/{fmt}"], capture_output=True, text=True).stdout
        summary = [l for l in cmp.splitlines() if l.startswith("SUMMARY")]
        lag = summary[0].split("|")[2] if summary else "?"
        db = -999.0 if d == 0 else 20 * np.log10(d / peak)
        op = first_opening(got)
        print(f"{name}/{fmt}: opens at {op} (mod 1/16: {[o % sixteenth(case) for o in op]}); lag {lag}; "
              f"max difference at lag 0: {db:.1f} dB re peak (first latency {in_db(diff[:LATENCY].max()):.1f}, "
              f"after {in_db(diff[LATENCY:].max()):.1f}); {'PASS' if db <= -100 else 'FAIL'}", flush=True)


if __name__ == "__main__":
    names = sys.argv[1:] or list(CASES)
    for n in names:
        run(n, CASES[n])
