#!/usr/bin/env python3
"""Prints the reference medians of Fisher's F distribution for calibration_test.cpp.

Each median is found twice at 40 digits with mpmath (Debian: python3-mpmath)
and the script stops if the two disagree beyond 1e-30:

  as the root of the lower tail, I_{nq/(nq+d)}(n/2, d/2) = 1/2, and
  for n = 1 by integrating Student's t density from 0 to sqrt(q) (the median
  of t^2 is the square of the upper quartile of |t|), for n > 1 as the root of
  the upper tail taken from the mirrored function, I_{d/(d+nq)}(d/2, n/2) = 1/2.

Only for regenerating the table; the build and the tests never run it. Usage:

  python3 tests/scan/make_f_median_reference.py
"""

import mpmath
from mpmath import mp, mpf

mp.dps = 40

CASES = [(1, 1), (1, 2), (1, 3), (1, 4), (1, 9), (1, 19), (1, 29), (1, 49), (1, 99), (1, 999),
         (1, 9999), (2, 5), (3, 10), (4, 40), (5, 2), (10, 1), (30, 300)]


def lower_tail_median(n, d):
    n, d = mpf(n), mpf(d)
    return mpmath.findroot(lambda q: mpmath.betainc(n / 2, d / 2, 0, n * q / (n * q + d), regularized=True)
                           - mpf(1) / 2, (mpf('0.01'), mpf(20)), solver='anderson')


def second_median(n, d):
    if n == 1:
        d = mpf(d)
        c = mpmath.gamma((d + 1) / 2) / (mpmath.sqrt(d * mpmath.pi) * mpmath.gamma(d / 2))
        half_mass = lambda s: 2 * mpmath.quad(lambda u: c * (1 + u * u / d) ** (-(d + 1) / 2), [0, s])
        s = mpmath.findroot(lambda s: half_mass(s) - mpf(1) / 2, mpf('0.7'))
        return s * s
    n, d = mpf(n), mpf(d)
    return mpmath.findroot(lambda q: mpmath.betainc(d / 2, n / 2, 0, d / (d + n * q), regularized=True)
                           - mpf(1) / 2, (mpf('0.01'), mpf(20)), solver='anderson')


def main():
    for n, d in CASES:
        first = lower_tail_median(n, d)
        second = second_median(n, d)
        if abs(first - second) > mpf('1e-30') * first:
            raise SystemExit(f"F({n}, {d}): the two medians disagree: {first} and {second}")
        print(f"    {{{n}, {d}, {mpmath.nstr(first, 20)}}},")
    # The limit as d grows: the median of chi-square with one degree of freedom,
    # the square of the upper quartile of the standard normal.
    print("chi-square(1) median:", mpmath.nstr(2 * mpmath.erfinv(mpf(1) / 2) ** 2, 20))
    # The quantile at 5/9 of F(1, 29) over its median: where the median of t^2
    # moves when one window in ten is an outlier far out in the tail.
    q = mpmath.findroot(lambda q: mpmath.betainc(mpf(1) / 2, mpf(29) / 2, 0, q / (q + 29), regularized=True)
                        - mpf(5) / 9, mpf('0.6'))
    print("F(1, 29) quantile 5/9:", mpmath.nstr(q, 20), "over the median:",
          mpmath.nstr(q / lower_tail_median(1, 29), 20))


if __name__ == "__main__":
    main()
