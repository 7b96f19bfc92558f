#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes the Gaussian filters that INTERMAGNET recommends as *.filter files,
and examples/imfencoder.ini, the example's settings with the 91-tap filter.

Coefficient k (k = -n ... n) is exp(-k^2 / (2 sigma^2)), normalised so that the
coefficients sum to 1 (summed in order from k = -n), written with 17
significant digits so that the numbers read back exactly:

  one-minute values from one-second samples: 91 taps, sigma = 60 sqrt(ln 2) / pi
  5-second values from one-second samples:   11 taps, sigma =  5 sqrt(ln 2) / pi

tests/cli/examples_test.cpp recomputes them.
"""
import math
import os

FILTERS = [
    ("intermagnet-gaussian-1min-91.filter", 45, 60.0,
     "one-minute values from one-second samples"),
    ("intermagnet-gaussian-5s-11.filter", 5, 5.0,
     "5-second values from one-second samples"),
]


def gaussian(half, period):
    sigma = period * math.sqrt(math.log(2.0)) / math.pi
    weights = [math.exp(-(k * k) / (2.0 * sigma * sigma)) for k in range(-half, half + 1)]
    total = 0.0
    for w in weights:  # plain left-to-right sum, as the test does it
        total = total + w
    return sigma, [w / total for w in weights]


# The example's made-up station; header texts that IMFV1.22 readers accept.
STATION = [("minuteor5seconds", "0"), ("IDC", "TST"), ("COMP", "XYZF"), ("GIN", "EDI"),
           ("COLA", "0339"), ("LONG", "3567"), ("DECBAS", "000000")]


IAGA2002_STATION = [
    ("SourceOfData", "Test Institute"),
    ("StationName", "Teststation"),
    ("Elevation", "120"),
    ("SensorOrientation", "XYZ"),
    ("DigitalSampling", "1 second"),
    ("DataType", "Variation"),
]


def write_lines(path, lines):
    with open(path, "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "filters")
    os.makedirs(folder, exist_ok=True)
    for name, half, period, use in FILTERS:
        sigma, coefs = gaussian(half, period)
        lines = [
            "; INTERMAGNET Gaussian filter for %s" % use,
            "; %d taps, k = %d ... %d: exp(-k^2 / (2 sigma^2)) normalised to sum 1," % (2 * half + 1, -half, half),
            "; sigma = %g sqrt(ln 2) / pi = %.5f s. Written by examples/make_filters.py." % (period, sigma),
            "[Filter]",
        ]
        lines += ["C%d=%.17g" % (i, c) for i, c in enumerate(coefs)]
        write_lines(os.path.join(folder, name), lines)
        if half == 45:
            ini = ["; Settings of imfencoder and imfconvert for the example day (a made-up station TST)",
                   "[Intermagnet]"]
            ini += ["%s=%s" % pair for pair in STATION]
            # The station values of IAGA-2002 files (--format both or iaga2002), so that
            # the README's service and daily job run from this file as they are written.
            ini += ["", "[IAGA2002]"] + ["%s=%s" % pair for pair in IAGA2002_STATION]
            ini += ["", "[Filter]"] + ["C%d=%.17g" % (i, c) for i, c in enumerate(coefs)]
            write_lines(os.path.join(here, "imfencoder.ini"), ini)


if __name__ == "__main__":
    main()
