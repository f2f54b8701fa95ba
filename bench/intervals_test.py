"""The interval of a row's ratio and the share of resampled runs that meet
its target, on blocks whose answer is known."""
import unittest

import numpy as np

import intervals

STEPS = [1.6, 2.4, 1.9, 3.1, 1.7, 2.2, 5.0, 1.8]  # ms, one a block


class RatioIntervalTest(unittest.TestCase):
    def test_known_ratios(self):
        # name, plug-in, baseline, offset, (ratio, low, high) or None for "around the ratio"
        cases = [
            ("every block 20 % slower: every resample says so", [1.2 * s for s in STEPS], STEPS, 0.0,
             (1.2, 1.2, 1.2)),
            ("the same steps on both sides", STEPS, STEPS, 0.0, (1.0, 1.0, 1.0)),
            ("a whole call: the hold plus the same steps", [1500 + s for s in STEPS], STEPS, 1500.0,
             (1.0, 1.0, 1.0)),
            ("no baseline: the mean in its own unit", [5.0] * 6, None, 1.0, (5.0, 5.0, 5.0)),
            ("no baseline, over a hold", [1500.0, 1503.0], None, 1500.0, (1.001, 1.0, 1.002)),
        ]
        for name, plugin, baseline, offset, expected in cases:
            with self.subTest(name):
                ratio, low, high = intervals.ratio_interval(plugin, baseline, offset)
                np.testing.assert_allclose((ratio, low, high), expected, rtol=1e-9)

    def test_blocks_keep_their_sides_together(self):
        # Each block slowed both sides alike: paired, the plug-in's 5 % shows
        # through the blocks' spread; the same values out of their blocks do not.
        rng = np.random.default_rng(3)
        load = rng.uniform(1.0, 3.0, 40)
        plugin, baseline = 1.05 * load + rng.normal(0, 0.01, 40), load
        _, paired_low, paired_high = intervals.ratio_interval(plugin, baseline)
        _, apart_low, apart_high = intervals.ratio_interval(rng.permutation(plugin), baseline)
        self.assertLess(1.0, paired_low)
        self.assertLess(paired_high, 1.1)
        self.assertLess(paired_high - paired_low, (apart_high - apart_low) / 5)

    def test_sides_of_different_lengths_are_refused(self):
        with self.assertRaises(ValueError):
            intervals.ratio_interval([1.0, 2.0], [1.0])


class VerdictTest(unittest.TestCase):
    def test_met_needs_the_whole_interval_within_the_target(self):
        # low, high, target_min, target, met
        cases = [
            (0.95, 1.05, 0.0, 1.10, True),
            (1.02, 1.12, 0.0, 1.10, False),  # the ratio meets, its interval does not
            (0.995, 1.01, 0.99, 1.02, True),
            (0.985, 1.01, 0.99, 1.02, False),
        ]
        for low, high, target_min, target, expected in cases:
            with self.subTest(low=low, high=high):
                self.assertEqual(intervals.met(low, high, target_min, target), expected)

    def test_share_of_resampled_runs_that_meet(self):
        rng = np.random.default_rng(5)
        baseline = rng.uniform(1.5, 2.5, 60)
        noise = rng.normal(0.0, 1.0, 60)
        # ratio of the blocks, its spread block to block, lowest share, highest share of a target of 1.10
        cases = [
            (1.00, 0.02, 1.0, 1.0),   # identical steps, far under the target
            (1.15, 0.02, 0.0, 0.0),   # a planted 15 %, far over it
            (1.09, 0.10, 0.1, 0.9),   # close to it: some runs meet, some do not
        ]
        for ratio, spread, lowest, highest in cases:
            with self.subTest(ratio=ratio):
                plugin = ratio * baseline * (1 + spread * noise)
                share = intervals.share_met(plugin, baseline, target=1.10)
                self.assertGreaterEqual(share, lowest)
                self.assertLessEqual(share, highest)

    def test_blocks_needed(self):
        rng = np.random.default_rng(7)
        baseline = rng.uniform(1.5, 2.5, 30)
        tight = baseline * rng.normal(1.0, 0.01, 30)
        loose = baseline * rng.normal(1.0, 0.3, 30)
        self.assertEqual(intervals.blocks_needed(tight, baseline, target=1.1), 30)
        self.assertGreater(intervals.blocks_needed(loose, baseline, target=1.1), 30)
        self.assertIsNone(intervals.blocks_needed(1.2 * baseline, baseline, target=1.1))


if __name__ == "__main__":
    unittest.main()
