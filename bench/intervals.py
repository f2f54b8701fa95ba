"""A benchmark row's ratio with its interval, from the calls the row measured.

A row's two sides are measured in blocks, one call or sample of each side in
turn; the ratio is the plug-in's mean over the offset plus the baseline's
mean (the offset is the hold of a whole call over its hold; a row with no
baseline samples has the offset alone: a hold, or 1 for a time in its own
unit). The interval is a percentile bootstrap over whole blocks: a resample
draws blocks with replacement, so whatever slowed a block slows both of its
sides in the resample as it did in the run.

How sure a verdict is: the measured blocks stand for every run the bench
could have made, and a resampled run draws as many blocks from them; the
share of resampled runs whose own interval meets the target says how often
a run of this many blocks would come to the same verdict.
"""
import numpy as np

LEVEL = 0.90        # two-sided: the upper bound falls under the true ratio in one run in twenty
RESAMPLES = 1000    # bootstrap resamples for an interval
RESAMPLED_RUNS = 1000
SEED = 1            # the same blocks give the same interval every time
BOUNDS = ((1 - LEVEL) / 2, (1 + LEVEL) / 2)


def _ratios(plugin, baseline, offset, weights):
    """The ratio of every resample: each row of weights counts the draws of each block."""
    n = plugin.shape[-1]
    numerator = plugin @ weights.T / n
    denominator = offset + (baseline @ weights.T / n if baseline is not None else 0.0)
    return numerator / denominator


def _sides(plugin, baseline):
    plugin = np.asarray(plugin, dtype=float)
    baseline = None if baseline is None else np.asarray(baseline, dtype=float)
    if baseline is not None and baseline.shape != plugin.shape:
        raise ValueError("the two sides need one sample a block each")
    return plugin, baseline


def _weights(n, count, rng):
    return rng.multinomial(n, np.full(n, 1.0 / n), size=count).astype(float)


def ratio_interval(plugin, baseline=None, offset=0.0):
    """(ratio, low, high): the ratio of the measured blocks and its interval."""
    plugin, baseline = _sides(plugin, baseline)
    rng = np.random.default_rng(SEED)
    ratio = _ratios(plugin, baseline, offset, np.ones((1, plugin.size)))[0]
    low, high = np.quantile(_ratios(plugin, baseline, offset, _weights(plugin.size, RESAMPLES, rng)), BOUNDS)
    return float(ratio), float(low), float(high)


def met(low, high, target_min, target):
    """A row meets its target when its whole interval lies within it."""
    return target_min <= low and high <= target


def resampled_intervals(plugin, baseline=None, offset=0.0):
    """Each resampled run's interval, as (lows, highs)."""
    plugin, baseline = _sides(plugin, baseline)
    n = plugin.size
    rng = np.random.default_rng(SEED + 1)
    runs = rng.integers(0, n, (RESAMPLED_RUNS, n))
    run_plugin = plugin[runs]
    run_baseline = None if baseline is None else baseline[runs]
    ratios = _ratios(run_plugin, run_baseline, offset, _weights(n, RESAMPLES, rng))
    lows, highs = np.quantile(ratios, BOUNDS, axis=1)
    return lows, highs


def share_met(plugin, baseline=None, offset=0.0, target_min=float("-inf"), target=float("inf")):
    """The share of resampled runs whose own interval meets the target."""
    lows, highs = resampled_intervals(plugin, baseline, offset)
    return float(np.mean((target_min <= lows) & (highs <= target)))


def blocks_needed(plugin, baseline=None, offset=0.0, target=1.0, share=0.99):
    """About how many blocks would have the upper bound at or under the target
    in `share` of resampled runs, its distance from the ratio shrinking with
    the square root of the blocks; None where the ratio itself is above it."""
    plugin, baseline = _sides(plugin, baseline)
    ratio = ratio_interval(plugin, baseline, offset)[0]
    if ratio >= target:
        return None
    _, highs = resampled_intervals(plugin, baseline, offset)
    reach = float(np.quantile(highs, share)) - ratio
    return max(plugin.size, int(np.ceil(plugin.size * (reach / (target - ratio)) ** 2)))
