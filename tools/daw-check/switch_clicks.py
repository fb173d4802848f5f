#!/usr/bin/python3
"""Does a switch click? Every switch a user or host flips, measured in halcyne-render.

usage: switch_clicks.py [--render PATH] [--rate HZ] [--block N] [--ardour] [CASE ...]

A 220 Hz sine at -6 dBFS; at 1.0 s of the output a switch flips (an --automate step, on above
0.5, as a host sends it) or the stage order changes (--order-at). Prints, per case, the largest
second difference within 60 ms of the change over the larger of the steady signal's before
(0.6..0.98 s) and after (1.5..1.9 s): about 1 is no click, 3..5 a linear fade's corners, 100
and more a step in the waveform. The change lands at the first block that starts at or after
1.0 s, and a new order is heard by way of the dry signal for about a latency (45 ms) and two
10 ms fades, so the window runs from 1.0 s to a block, two latencies and 80 ms later.

With --ardour, the stage switches (the cases in ARDOUR_CASES) are also played by an automation
lane in Ardour, in both formats, through hrender.sh (environment as in README.md; the session
runs at 48 kHz in blocks of 1024, so --rate 48000 --block 1024 compares like with like).
"""
import argparse, os, shutil, struct, subprocess, sys, tempfile
import numpy as np
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from wavtool import rd

CHANGE = 1.0
LATENCY = 0.045   # seconds, a little more than the plug-in's
SECONDS = 2.0

DELAY = {"delayEnabled": 1, "delaySync": 0, "delayTimeMs": 50}
GATE = {"gateEnabled": 1, "gateSync": 0, "gateRateHz": 3}
ALL = {"gateEnabled": 1, "gateSineShape": 1, "gateDepth": 70, "delayEnabled": 1, "delaySync": 0,
       "delayTimeMs": 120, "reverbEnabled": 1}


def flip(pid, before, after):
    return ["--automate", f"{pid}=0:{before},{CHANGE}:{before},{CHANGE + 0.0005}:{after}"]


# name: (fixed settings, what changes)
CASES = {
    "bypass on": ({}, flip("bypass", 0, 1)),
    "delay mix 35 -> 0": (DELAY, flip("delayMix", 35, 0)),
    "delay off": (DELAY, flip("delayEnabled", 1, 0)),
    "delay on": (DELAY, flip("delayEnabled", 0, 1)),
    "reverb off": ({"reverbEnabled": 1}, flip("reverbEnabled", 1, 0)),
    "reverb on": ({}, flip("reverbEnabled", 0, 1)),
    "shimmer off": ({"shimmerEnabled": 1}, flip("shimmerEnabled", 1, 0)),
    "shimmer on": ({}, flip("shimmerEnabled", 0, 1)),
    "reverb -> shimmer": ({"reverbEnabled": 1}, flip("shimmerEnabled", 0, 1)),
    "gate off": (GATE, flip("gateEnabled", 1, 0)),
    "gate on": (GATE, flip("gateEnabled", 0, 1)),
    "order GDR -> RGD": (ALL, ["--order-at", f"{CHANGE}:RGD"]),
    "order GDR -> DRG": (ALL, ["--order-at", f"{CHANGE}:DRG"]),
    "delay sync on": (DELAY, flip("delaySync", 0, 1)),
    "delay time 50 -> 125 ms": (DELAY, flip("delayTimeMs", 50, 125)),
    "delay ping-pong on": (DELAY, flip("delayPingPong", 0, 1)),
    "delay ping-pong off": (dict(DELAY, delayPingPong=1), flip("delayPingPong", 1, 0)),
    "delay tape on": (DELAY, flip("delayTapeMode", 0, 1)),
    "delay tape off": (dict(DELAY, delayTapeMode=1), flip("delayTapeMode", 1, 0)),
    "gate sync on": (GATE, flip("gateSync", 0, 1)),
    "gate sine on": (GATE, flip("gateSineShape", 0, 1)),
    "gate sine off": (dict(GATE, gateSineShape=1), flip("gateSineShape", 1, 0)),
    "gate chop off": (GATE, flip("gateGatedEnabled", 1, 0)),
    "gate chop on": (dict(GATE, gateGatedEnabled=0), flip("gateGatedEnabled", 0, 1)),
    "gate auto-pan on": (GATE, flip("gateAutoPan", 0, 1)),
    "gate auto-pan off": (dict(GATE, gateAutoPan=1), flip("gateAutoPan", 1, 0)),
}


ARDOUR_CASES = ["delay off", "delay on", "reverb off", "reverb on", "shimmer off", "shimmer on",
                "reverb -> shimmer", "gate off", "gate on"]
URI = "https://vexa-production.audio/plugins/halcyne"


def ardour_render(d, name, fmt, inp, out):
    """The case in Ardour: settings set on the plug-in, the switch on an automation lane."""
    import hparams
    settings, change = CASES[name]
    pid, points = change[1].split("=", 1)
    lo_hi = hparams.load()[pid]
    lane = ",".join(f"{t}:{(float(v) - lo_hi['lo']) / (lo_hi['hi'] - lo_hi['lo'])!r}"
                    for t, v in (p.split(":") for p in points.split(",")))
    work = f"{d}/w_{fmt}_{name.replace(' ', '_').replace('>', '')}"
    shutil.rmtree(work, ignore_errors=True)
    if fmt == "lv2":
        args = [f"{k}={v}" for k, v in settings.items()] + [f"@auto={pid}={lane}"]
        target = URI
    else:
        args = [f"{hparams.vst3_label(k)}={hparams.vst3_norm(k, v)!r}" for k, v in settings.items()]
        args += [f"@auto={hparams.vst3_label(pid)}={lane}"]
        target = os.environ["HALCYNE_VST3"]
    r = subprocess.run(["nice", "-n", "19", f"{HERE}/hrender.sh", work, inp, out, fmt, target, "0"] + args,
                       capture_output=True, text=True)
    return r.returncode == 0 and os.path.exists(out)


def write_float_wav(path, x, rate):
    data = x.astype("<f4").tobytes()
    ch = x.shape[1]
    fmt = struct.pack("<HHIIHH", 3, ch, rate, rate * ch * 4, ch * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def ratio(y, rate, block):
    """Largest second difference within 60 ms of the change over the steady signal's. The
    change lands at the start of the first block at or after 1.0 s, up to a block later."""
    d2 = np.abs(np.diff(y, 2, axis=0)).max(axis=1)
    at = lambda t: int(t * rate)
    steady = max(d2[at(0.6):at(0.98)].max(), d2[at(1.5):at(1.9)].max())
    return d2[at(CHANGE) - 2:at(CHANGE + 2 * LATENCY + 0.08) + block].max() / steady


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--render", default="halcyne-render")
    ap.add_argument("--rate", type=int, default=44100)
    ap.add_argument("--block", type=int, default=512)
    ap.add_argument("--ardour", action="store_true")
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    names = a.cases or list(CASES)
    if a.ardour:
        d = os.environ.get("ARDOUR_CHECK_DIR", os.path.join(os.environ.get("TMPDIR", "/tmp"), "ardour-check"))
        os.makedirs(d, exist_ok=True)
        t = np.arange(int(SECONDS * 48000)) / 48000
        x = 0.5 * np.sin(2 * np.pi * 220 * t)
        write_float_wav(d + "/switch-in.wav", np.stack([x, x], axis=1), 48000)
        for name in [n for n in names if n in ARDOUR_CASES]:
            row = []
            for fmt in ("vst3", "lv2"):
                out = f"{d}/switch_{fmt}.wav"
                ok = ardour_render(d, name, fmt, d + "/switch-in.wav", out)
                row.append(f"{fmt} x{ratio(rd(out).astype(float), 48000, 1024):.1f}" if ok else f"{fmt} failed")
            print(f"{name:24s} " + "  ".join(row), flush=True)
        return
    with tempfile.TemporaryDirectory() as d:
        t = np.arange(int(SECONDS * a.rate)) / a.rate
        x = 0.5 * np.sin(2 * np.pi * 220 * t)
        write_float_wav(d + "/in.wav", np.stack([x, x], axis=1), a.rate)
        for name in names:
            settings, change = CASES[name]
            cmd = [a.render, "--in", d + "/in.wav", "--out", d + "/out.wav", "--block", str(a.block), "--quiet"]
            for k, v in settings.items():
                cmd += ["--set", f"{k}={v}"]
            r = subprocess.run(cmd + change, capture_output=True, text=True)
            if r.returncode != 0:
                print(f"{name:24s} -- ({r.stderr.strip()})")
                continue
            print(f"{name:24s} x{ratio(rd(d + '/out.wav').astype(float), a.rate, a.block):.1f}")


if __name__ == "__main__":
    main()
