#!/usr/bin/python3
"""Compares two WAV files (32-bit float, or 16/24/32-bit PCM) sample by sample, as the golden
renders are compared:

    compare-renders.py A.wav B.wav [--within-db DB]

Prints whether they are the same floats bit for bit, the first differing sample and the largest
difference in dB relative to A's peak. Exit code 0 when bit-exact, or when --within-db is given
and the largest difference is at or below it; 1 otherwise."""
import argparse, math, struct, sys


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit(f"{path}: no fmt or data chunk")
    tag, channels, rate, bits = fmt[0], fmt[1], fmt[2], fmt[5]
    if tag == 0xFFFE:   # WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes hold the tag
        tag = struct.unpack_from("<H", data, data.index(b"fmt ") + 8 + 24)[0]
    width = bits // 8
    count = len(samples) // width
    raw = samples[:count * width]
    if tag == 3 and bits == 32:
        values = struct.unpack(f"<{count}f", raw)
    elif tag == 1 and bits in (16, 24, 32):
        scale = float(1 << (bits - 1))
        values = tuple(int.from_bytes(raw[i:i + width], "little", signed=True) / scale
                       for i in range(0, len(raw), width))
    else:
        sys.exit(f"{path}: neither float nor 16/24/32-bit PCM")
    return channels, rate, values, raw, width


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--within-db", type=float)
    args = parser.parse_args()

    channels_a, rate_a, a, raw_a, width = read_wav(args.a)
    channels_b, rate_b, b, raw_b, width_b = read_wav(args.b)
    if width != width_b:
        print(f"different sample formats: {8 * width} against {8 * width_b} bits")
        return 1
    if (channels_a, rate_a, len(a)) != (channels_b, rate_b, len(b)):
        print(f"different shapes: {channels_a} ch {rate_a} Hz {len(a)} samples against "
              f"{channels_b} ch {rate_b} Hz {len(b)} samples")
        return 1

    peak = max((abs(x) for x in a), default=0.0)
    if raw_a == raw_b:
        print(f"bit for bit equal: {len(a) // channels_a} frames x {channels_a} channels, peak {peak:.9g}")
        return 0

    first = next(i for i in range(len(a)) if raw_a[width * i:width * (i + 1)] != raw_b[width * i:width * (i + 1)])
    largest = max(abs(x - y) for x, y in zip(a, b))
    db = 20.0 * math.log10(largest / peak) if largest > 0 and peak > 0 else -math.inf
    print(f"differ from frame {first // channels_a} (channel {first % channels_a}); "
          f"largest difference {db:.1f} dB relative to the peak {peak:.9g}")
    return 0 if args.within_db is not None and db <= args.within_db else 1


if __name__ == "__main__":
    sys.exit(main())
