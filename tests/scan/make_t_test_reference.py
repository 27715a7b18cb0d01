#!/usr/bin/env python3
"""Writes t_test_reference.inc: reference values of the paired t-test.

Each row describes a pair of samples by a generation rule (the generator is
written here and again in paired_t_test_test.cpp, so the file stays small even
for 10,000 values) together with the t statistic and the two-sided probability
of those exact double values, both computed far beyond double precision:

  t is computed in exact integer arithmetic (every value is an integer times a
  power of two, and t does not depend on the power) and one square root at 60
  digits; the probability is mpmath's regularised betainc I_x(df/2, 1/2) at
  x = df / (df + t^2), cross-checked against the upper tail of the mirrored function,
  I_x(df/2, 1/2) = 1 - I_{1-x}(1/2, df/2), taken from 1 - x to 1.

Needs mpmath (Debian: python3-mpmath). Only for regenerating the table; the
build and the tests never run it. Usage:

  python3 tests/scan/make_t_test_reference.py > tests/scan/t_test_reference.inc
"""

import sys

import mpmath
from mpmath import mp, mpf

MASK64 = (1 << 64) - 1


class SplitMix64:
    """The 64-bit SplitMix generator; the C++ twin is SplitMix64 in the test."""

    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)


def sample_integers(n, seed, spread_bits, coupling, shift):
    """The samples as integers: first[j] = ia + shift, second[j] = ib + coupling * ia,
    with ia and ib the top spread_bits bits of two successive draws. The test
    scales both by 2^-exponent, which is exact."""
    generator = SplitMix64(seed)
    first, second = [], []
    for _ in range(n):
        ia = generator.next() >> (64 - spread_bits)
        ib = generator.next() >> (64 - spread_bits)
        first.append(ia + shift)
        second.append(ib + coupling * ia)
    return first, second


def exact_t(first, second):
    """t = mean(d) / sqrt(var(d) / n) with d = first - second, which is what the
    paired test's means, variances and covariance come to in exact arithmetic:
    t = S sqrt(n - 1) / sqrt(n Q - S^2) with S = sum d, Q = sum d^2."""
    n = len(first)
    differences = [a - b for a, b in zip(first, second)]
    s = sum(differences)
    q = sum(d * d for d in differences)
    spread = n * q - s * s
    if spread == 0:
        return None
    return mpf(s) * mp.sqrt(n - 1) / mp.sqrt(spread)


def probability(df, t, cross_check=False):
    x = mpf(df) / (df + t * t)
    direct = mp.betainc(mpf(df) / 2, mpf(1) / 2, 0, x, regularized=True)
    if cross_check:
        # I_x(a, b) is also the upper tail of the mirrored function from 1 - x.
        # mpmath takes the tail as a difference, so it gets 320 more digits,
        # enough for any probability a double can hold.
        with mp.extradps(320):
            y = t * t / (df + t * t)
            mirrored = mp.betainc(mpf(1) / 2, mpf(df) / 2, y, 1, regularized=True)
        if abs(direct - mirrored) > mpf(10) ** -20 * abs(direct):
            raise RuntimeError(f"betainc disagrees with its mirror at df={df} t={t}")
    return direct


def t_for_probability(df, target):
    """The t >= 0 whose two-sided probability is target, by bisection on log t."""
    low, high = mpf(10) ** -12, mpf(10) ** 16
    for _ in range(80):
        middle = mp.sqrt(low * high)
        if probability(df, middle) > target:
            low = middle
        else:
            high = middle
    return mp.sqrt(low * high)


SIZES = [2, 3, 4, 5, 6, 8, 11, 16, 25, 40, 64, 100, 250, 600, 1500, 4000, 10000]
LARGEST_SHIFT = 1 << 50  # keeps every value an exact double
EXPONENTS = [30, 36, 24, 41]


def rows_for_size(n, size_index):
    df = n - 1
    boundary = t_for_probability(df, mpf("0.1"))
    targets = [
        mpf("1e-6"),  # probability just below 1
        mpf("0.01"),
        mpf("0.7"),
        mpf("-1.3"),  # the window lies closer to its samples than they to each other
        boundary * (1 - mpf("1e-4")),  # just above 0.1
        boundary,
        boundary * (1 + mpf("1e-4")),  # just below 0.1
        mpf(4),
        t_for_probability(df, mpf("1e-9")),
        t_for_probability(df, mpf("1e-40")),
        t_for_probability(df, mpf("1e-250")),
    ]
    rows = []
    for target_index, target in enumerate(targets):
        seed = 7919 * size_index + 104729 * target_index + 17
        coupling = (size_index + target_index) % 3
        exponent = EXPONENTS[(size_index + target_index) % len(EXPONENTS)]
        # As wide a spread as still lets the shift reach the target t exactly.
        spread_bits = 30
        while spread_bits > 4 and abs(target) * (1 << spread_bits) * 2 > LARGEST_SHIFT * mp.sqrt(n):
            spread_bits -= 1
        row = None
        for attempt in range(20):
            first, second = sample_integers(n, seed + attempt, spread_bits, coupling, 0)
            differences = [a - b for a, b in zip(first, second)]
            s = sum(differences)
            q = sum(d * d for d in differences)
            if n * q - s * s == 0:
                continue  # no spread at all: try the next seed
            sigma = mp.sqrt(mpf(n * q - s * s) / (n * (n - 1)))
            shift = int(mp.nint(target * sigma / mp.sqrt(n) - mpf(s) / n))
            if abs(shift) > LARGEST_SHIFT:
                break
            first, second = sample_integers(n, seed + attempt, spread_bits, coupling, shift)
            t = exact_t(first, second)
            if t is None:
                continue
            p = probability(df, t, cross_check=True)
            if p < mpf(10) ** -300:
                break  # a double could not hold it to full precision
            row = (n, seed + attempt, spread_bits, coupling, shift, exponent, t, p)
            break
        if row is not None:
            rows.append(row)
    return rows


def main():
    mp.dps = 60
    out = sys.stdout
    out.write("// Generated by tests/scan/make_t_test_reference.py with mpmath "
              f"{mpmath.__version__} (Debian python3-mpmath) on Python "
              f"{sys.version.split()[0]}; do not edit.\n")
    out.write("// n, seed, spreadBits, coupling, shift, exponent, t, two-sided probability\n")
    for size_index, n in enumerate(SIZES):
        for row in rows_for_size(n, size_index):
            n_, seed, spread_bits, coupling, shift, exponent, t, p = row
            out.write(f"{{{n_}, {seed}u, {spread_bits}, {coupling}, {shift}LL, {exponent}, "
                      f"{mp.nstr(t, 21)}, {mp.nstr(p, 21)}}},\n")


if __name__ == "__main__":
    main()
