#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes a realistic day of one-second magnetometer samples for the examples.

Usage: make_example_day.py [OUTPUT] [--date YYYY-MM-DD] [--seed N]

A made-up mid-latitude station (X, Y, Z in nT): a quiet-day (Sq) variation
with its noon dip in X and swing in Y, a slow drift and small noise, a short
disturbance (a sudden impulse at 14:20 with decaying pulsations), one gap of a
minute and one garbled line. The output is the same for the same seed.
Default output: examples/example-day.txt beside this script.
"""
import argparse
import datetime
import math
import os
import random

BASE = (17310.0, -412.0, 46480.0)  # X, Y, Z of the station's main field
GAP = (3 * 3600 + 17 * 60, 3 * 3600 + 18 * 60)  # 03:17:00 to 03:17:59 missing
GARBLED_SECOND = 9 * 3600 + 41 * 60 + 7  # 09:41:07
IMPULSE_SECOND = 14 * 3600 + 20 * 60  # 14:20:00


def sq(second):
    """Quiet-day variation: a solar-driven dip in X around local noon, Y swinging
    east then west, Z falling a little by day."""
    day = second / 86400.0
    phase = 2.0 * math.pi * (day - 0.5)  # 0 at noon
    daylight = max(0.0, math.cos(phase)) ** 1.5
    x = -28.0 * daylight + 3.0 * math.cos(2.0 * phase)
    y = 18.0 * math.sin(phase) * (0.3 + daylight)
    z = -9.0 * daylight + 2.0 * math.sin(phase)
    return x, y, z


def disturbance(second):
    """A sudden impulse: a rise of about 20 nT in X over 90 s with pulsations of
    a 45 s period that die away over half an hour."""
    t = second - IMPULSE_SECOND
    if t < 0:
        return 0.0, 0.0, 0.0
    rise = 1.0 - math.exp(-t / 30.0)
    decay = math.exp(-t / 1800.0)
    wave = math.sin(2.0 * math.pi * t / 45.0) * math.exp(-t / 600.0)
    return 21.0 * rise * decay + 4.0 * wave, -6.0 * rise * decay + 2.5 * wave, 3.0 * rise * decay - 1.5 * wave


def lines(date, seed):
    rng = random.Random(seed)
    drift = [0.0, 0.0, 0.0]
    for second in range(86400):
        # A slow random walk of a few tenths of a nT and white noise of 0.05 nT.
        for j in range(3):
            drift[j] = 0.9995 * drift[j] + rng.gauss(0.0, 0.01)
        noise = [rng.gauss(0.0, 0.05) for _ in range(3)]
        if GAP[0] <= second < GAP[1]:
            continue
        s, d = sq(second), disturbance(second)
        x, y, z = (BASE[j] + s[j] + d[j] + drift[j] + noise[j] for j in range(3))
        h, m, sec = second // 3600, second // 60 % 60, second % 60
        text = "%04d %02d %02d %02d %02d %02d %.2f %.2f %.2f" % (
            date.year, date.month, date.day, h, m, sec, x, y, z)
        if second == GARBLED_SECOND:
            text = text[:23] + "O" + text[24:]  # a transmission error: a letter O for a digit
        yield text


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default=os.path.join(here, "example-day.txt"))
    parser.add_argument("--date", default="2024-03-15")
    parser.add_argument("--seed", type=int, default=20240315)
    args = parser.parse_args()
    date = datetime.date.fromisoformat(args.date)
    with open(args.output, "w", newline="\n") as out:
        for text in lines(date, args.seed):
            out.write(text + "\n")


if __name__ == "__main__":
    main()
