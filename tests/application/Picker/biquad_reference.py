#!/usr/bin/env python3
"""Checks filter impulse responses against an independent biquad computation.

Input: a JSON array of {type, frequency, q, gainDB, sampleRate, impulse}.
For each, the Audio EQ Cookbook coefficients are computed here with the same
conventions (resonance in decibels for lowpass/highpass, quality factor for
bandpass/notch/peaking, slope for the shelves, cutoff clamped to
1 ... rate/2 - 1), scipy gives the frequency response, and it is compared
with the FFT of the given impulse response. Exit 0 when all match, 1 when one
does not, 77 when numpy or scipy is missing.
"""
import json
import math
import sys

try:
    import numpy as np
    from scipy import signal
except ImportError as error:
    print(f"skipped: {error}")
    sys.exit(77)


def coefficients(kind, frequency, q, gain_db, rate):
    cutoff = min(max(frequency, 1.0), rate / 2 - 1)
    w0 = 2 * math.pi * cutoff / rate
    a = 10 ** (gain_db / 40)
    c, s = math.cos(w0), math.sin(w0)
    if kind in ("lowpass", "highpass"):
        alpha = s / (2 * 10 ** (q / 20))
    elif kind in ("lowshelf", "highshelf"):
        slope = max(q, 0.001)
        alpha = s / 2 * math.sqrt(max(0.0, (a + 1 / a) * (1 / slope - 1) + 2))
    else:
        alpha = s / (2 * max(q, 0.001))
    k = 2 * math.sqrt(a) * alpha
    table = {
        "lowpass": ([(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + alpha, -2 * c, 1 - alpha]),
        "highpass": ([(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha]),
        "bandpass": ([alpha, 0, -alpha], [1 + alpha, -2 * c, 1 - alpha]),
        "notch": ([1, -2 * c, 1], [1 + alpha, -2 * c, 1 - alpha]),
        "peaking": ([1 + alpha * a, -2 * c, 1 - alpha * a], [1 + alpha / a, -2 * c, 1 - alpha / a]),
        "lowshelf": ([a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - k)],
                     [(a + 1) + (a - 1) * c + k, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k]),
        "highshelf": ([a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - k)],
                      [(a + 1) - (a - 1) * c + k, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k]),
    }
    b, den = table[kind]
    return np.array(b) / den[0], np.array(den) / den[0]


def main():
    with open(sys.argv[1]) as handle:
        cases = json.load(handle)
    failures = 0
    for case in cases:
        rate = case["sampleRate"]
        impulse = np.array(case["impulse"])
        b, a = coefficients(case["type"], case["frequency"], case["q"], case["gainDB"], rate)
        measured = np.fft.rfft(impulse)
        freqs = np.fft.rfftfreq(len(impulse), d=1 / rate)
        _, expected = signal.freqz(b, a, worN=freqs, fs=rate)
        error = np.max(np.abs(measured - expected) / np.maximum(np.abs(expected), 1e-3))
        label = f"{case['type']} {case['frequency']} Hz q {case['q']} gain {case['gainDB']} dB at {rate} Hz"
        if not error < 1e-6:
            print(f"MISMATCH {label}: relative error {error:.3g}")
            failures += 1
        else:
            print(f"ok {label}: relative error {error:.3g}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
