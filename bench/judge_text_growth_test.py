#!/usr/bin/env python3
"""The growth check's rule on rows of known growth: linear and N log N pass,
also with one size disturbed; N^2 and N^3 fail."""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import judge_text_growth as judge  # noqa: E402

SIZES = [16384 * 2**k for k in range(5)]  # 16 to 256 KiB


def row(cost, disturbed=None, by=1.0):
    times = {n: cost(n) for n in SIZES}
    if disturbed:
        times[disturbed] *= by
    return times


class Rule(unittest.TestCase):
    def test_rows_of_known_growth(self):
        cases = [
            ("N", row(lambda n: n * 1e-6), False),
            ("N log N", row(lambda n: n * math.log2(n) * 1e-7), False),
            ("N plus a constant", row(lambda n: 5 + n * 1e-6), False),
            ("N, its largest size disturbed 4x", row(lambda n: n * 1e-6, SIZES[-1], 4), False),
            ("N, its smallest size lucky 3x", row(lambda n: n * 1e-6, SIZES[0], 1 / 3), False),
            ("N^2", row(lambda n: n * n * 1e-12), True),
            ("N^2, its largest size lucky 2x", row(lambda n: n * n * 1e-12, SIZES[-1], 0.5), True),
            ("N^3", row(lambda n: n**3 * 1e-15), True),
        ]
        for label, times, grows in cases:
            with self.subTest(label):
                spans, verdict = judge.verdict(times)
                self.assertEqual(len(spans), 2)
                self.assertEqual(verdict, grows)

    def test_the_bound_lies_between_n_log_n_and_n_squared(self):
        limit = judge.bound(32768, 262144)
        self.assertGreater(limit, 8 * 18 / 15)
        self.assertLess(limit, 64)


if __name__ == "__main__":
    unittest.main()
