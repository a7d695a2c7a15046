#!/usr/bin/env python3
"""Quality benchmark of tavro.exe, the categoriser, against scikit-learn's k-means.

For every fixture (palette histograms written by categoriser_fixtures) and every K in
8, 16, 32 and 80:

* Search: the partition into exactly K clusters that the categoriser's search finds (the
  same search as tavro.exe, before near-duplicate categories are merged) against
  KMeans(init="k-means++", n_init=10, algorithm="lloyd") fitted on the same weighted
  Oklab colours, median over ten seeds, and against the best error known for the fixture.
* Output: what tavro.exe writes: the number of categories N, the run time, the error at N
  against scikit-learn fitted for N clusters, and the weighted mean and 95th percentile
  CIEDE2000 difference between each colour and the colour of its category.

Every error is recomputed here from the labels alone: the weighted mean squared Oklab
distance of each colour to the weighted centroid of its category.
"""

import argparse
import concurrent.futures
import hashlib
import json
import math
import os
import statistics
import subprocess
import sys
import time

# One thread: k-means on a few hundred colours is faster without a thread pool, and the
# results do not depend on the number of cores.
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy as np  # noqa: E402
from sklearn.cluster import KMeans  # noqa: E402

KS = (8, 16, 32, 80)
SEEDS = range(10)
NEAR_DUPLICATE = 0.02
TIMING_RUNS = 5
BEST_STARTS_OURS = 3000
BEST_SWAPS_OURS = 3000
BEST_SEEDS_SKLEARN = 300  # times n_init=10: 3000 starts
HERE = os.path.dirname(os.path.abspath(__file__))
BEST_KNOWN_PATH = os.path.join(HERE, "best_known.json")


# --- colour conversions -------------------------------------------------------------

def srgb_to_linear(c):
    v = np.asarray(c, dtype=float) / 255.0
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(lin):
    v = np.clip(lin, 0.0, 1.0)
    return np.clip(np.where(v <= 0.0031308, 12.92 * v, 1.055 * v ** (1 / 2.4) - 0.055) * 255.0, 0.0, 255.0)


def oklab(rgb):
    lin = srgb_to_linear(rgb)
    m1 = np.array([[0.4122214708, 0.5363325363, 0.0514459929],
                   [0.2119034982, 0.6806995451, 0.1073969566],
                   [0.0883024619, 0.2817188376, 0.6299787005]])
    m2 = np.array([[0.2104542553, 0.7936177850, -0.0040720468],
                   [1.9779984951, -2.4285922050, 0.4505937099],
                   [0.0259040371, 0.7827717662, -0.8086757660]])
    return np.cbrt(lin @ m1.T) @ m2.T


def oklab_to_srgb(lab):
    m2i = np.array([[1.0, 0.3963377774, 0.2158037573],
                    [1.0, -0.1055613458, -0.0638541728],
                    [1.0, -0.0894841775, -1.2914855480]])
    m1i = np.array([[4.0767416621, -3.3077115913, 0.2309699292],
                    [-1.2684380046, 2.6097574011, -0.3413193965],
                    [-0.0041960863, -0.7034186147, 1.7076147010]])
    lms = (np.asarray(lab) @ m2i.T) ** 3
    return linear_to_srgb(lms @ m1i.T)


def cielab(rgb):
    """CIE L*a*b* under D65 from sRGB 0..255."""
    lin = srgb_to_linear(rgb)
    m = np.array([[0.4124564, 0.3575761, 0.1804375],
                  [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = lin @ m.T / np.array([0.95047, 1.0, 1.08883])
    eps = 216 / 24389
    kappa = 24389 / 27
    f = np.where(xyz > eps, np.cbrt(xyz), (kappa * xyz + 16) / 116)
    return np.stack([116 * f[:, 1] - 16, 500 * (f[:, 0] - f[:, 1]), 200 * (f[:, 1] - f[:, 2])], axis=1)


def ciede2000(lab1, lab2):
    """CIEDE2000 colour difference of matching rows, kL = kC = kH = 1."""
    lab1 = np.asarray(lab1, dtype=float)
    lab2 = np.asarray(lab2, dtype=float)
    l1, a1, b1 = lab1[:, 0], lab1[:, 1], lab1[:, 2]
    l2, a2, b2 = lab2[:, 0], lab2[:, 1], lab2[:, 2]
    c1 = np.hypot(a1, b1)
    c2 = np.hypot(a2, b2)
    c_mean7 = ((c1 + c2) / 2) ** 7
    g = 0.5 * (1 - np.sqrt(c_mean7 / (c_mean7 + 25.0 ** 7)))
    a1p = (1 + g) * a1
    a2p = (1 + g) * a2
    c1p = np.hypot(a1p, b1)
    c2p = np.hypot(a2p, b2)
    h1p = np.where((a1p == 0) & (b1 == 0), 0.0, np.degrees(np.arctan2(b1, a1p)) % 360)
    h2p = np.where((a2p == 0) & (b2 == 0), 0.0, np.degrees(np.arctan2(b2, a2p)) % 360)
    dl = l2 - l1
    dc = c2p - c1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(c1p * c2p == 0, 0.0, dh)
    dhh = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    lpm = (l1 + l2) / 2
    cpm = (c1p + c2p) / 2
    hsum = h1p + h2p
    hpm = np.where(c1p * c2p == 0, hsum,
                   # Hues half a turn apart (Sharma's pair 14) come out a hair either
                   # side of 180 degrees in floating point; both sides are one case.
                   np.where(np.abs(h1p - h2p) <= 180 + 1e-9, hsum / 2,
                            np.where(hsum < 360, (hsum + 360) / 2, (hsum - 360) / 2)))
    t = (1 - 0.17 * np.cos(np.radians(hpm - 30)) + 0.24 * np.cos(np.radians(2 * hpm))
         + 0.32 * np.cos(np.radians(3 * hpm + 6)) - 0.20 * np.cos(np.radians(4 * hpm - 63)))
    dtheta = 30 * np.exp(-(((hpm - 275) / 25) ** 2))
    cpm7 = cpm ** 7
    rc = 2 * np.sqrt(cpm7 / (cpm7 + 25.0 ** 7))
    sl = 1 + 0.015 * (lpm - 50) ** 2 / np.sqrt(20 + (lpm - 50) ** 2)
    sc = 1 + 0.045 * cpm
    sh = 1 + 0.015 * cpm * t
    rt = -np.sin(np.radians(2 * dtheta)) * rc
    return np.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dhh / sh) ** 2 + rt * (dc / sc) * (dhh / sh))


# Sharma, Wu and Dalal (2005), "The CIEDE2000 colour-difference formula: implementation
# notes, supplementary test data, and mathematical observations", table 1.
SHARMA_PAIRS = [
    (50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425),
    (50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615),
    (50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412),
    (50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000),
    (50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000),
    (50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000),
    (50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669),
    (50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669),
    (50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792),
    (50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792),
    (50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195),
    (50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195),
    (50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045),
    (50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045),
    (50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461),
    (50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065),
    (50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492),
    (50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977),
    (50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030),
    (50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535),
    (50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000),
    (50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000),
    (50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000),
    (50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000),
    (60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644),
    (63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630),
    (61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731),
    (35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645),
    (22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373),
    (36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146),
    (90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441),
    (90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381),
    (6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377),
    (2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082),
]


def check_ciede2000():
    pairs = np.array(SHARMA_PAIRS)
    forward = ciede2000(pairs[:, 0:3], pairs[:, 3:6])
    backward = ciede2000(pairs[:, 3:6], pairs[:, 0:3])
    worst = max(np.max(np.abs(forward - pairs[:, 6])), np.max(np.abs(backward - pairs[:, 6])))
    if worst > 5e-5:
        sys.exit("bench: the CIEDE2000 code misses the published test pairs by %.6f" % worst)
    return len(pairs)


# --- files ----------------------------------------------------------------------------

def read_pro(path):
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").split("\n")
    entries = [tuple(int(v) for v in line.split()) for line in lines[1:257]]
    return np.array([e[:3] for e in entries]), np.array([e[3] for e in entries], dtype=float)


def write_pro(template, k, path):
    with open(template, "rb") as f:
        text = f.read().decode("ascii")
    with open(path, "wb") as f:
        f.write(("%d\r\n" % k + text.split("\r\n", 1)[1]).encode("ascii"))


def read_pr1(path):
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").split("\r\n")
    n = int(lines[0])
    colours = np.array([[float(v) for v in lines[1 + i].split()] for i in range(n)])
    labels = np.array([int(lines[1 + n + i]) - 1 for i in range(256)])
    return n, colours, labels


class Problem:
    """The distinct colours of a histogram that carry weight, as the categoriser sees them."""

    def __init__(self, rgb, counts):
        keys = [tuple(c) for c in rgb]
        distinct = sorted(set(keys))
        where = {c: i for i, c in enumerate(distinct)}
        summed = np.zeros(len(distinct))
        for c, n in zip(keys, counts):
            summed[where[c]] += n
        self.index_to_distinct = np.array([where[c] for c in keys])
        weight = summed if summed.sum() > 0 else np.ones(len(distinct))
        self.used = np.nonzero(weight > 0)[0]
        self.rgb = np.array(distinct, dtype=float)[self.used]
        self.weight = weight[self.used]
        self.points = oklab(self.rgb)
        self.lab = cielab(self.rgb)
        # first palette index of each used distinct colour
        first = {}
        for index, d in enumerate(self.index_to_distinct):
            first.setdefault(d, index)
        self.first_index = np.array([first[d] for d in self.used])

    def labels_from_palette(self, palette_labels):
        """Per used colour, its category; checks that identical colours share one."""
        by_distinct = {}
        for index, d in enumerate(self.index_to_distinct):
            if by_distinct.setdefault(d, palette_labels[index]) != palette_labels[index]:
                raise SystemExit("bench: identical palette colours in different categories")
        return np.array([by_distinct[d] for d in self.used])

    def error(self, labels):
        total = 0.0
        for c in np.unique(labels):
            members = labels == c
            w = self.weight[members]
            centre = (w[:, None] * self.points[members]).sum(axis=0) / w.sum()
            total += (w * ((self.points[members] - centre) ** 2).sum(axis=1)).sum()
        # a category of identical colours leaves only rounding of the centroid, ~1e-34
        return 0.0 if total < 1e-24 * self.weight.sum() else total / self.weight.sum()

    def delta_e(self, labels, colours):
        """Weighted mean and 95th percentile CIEDE2000 of each colour to its category colour."""
        d = ciede2000(self.lab, cielab(np.asarray(colours)[labels]))
        order = np.argsort(d, kind="stable")
        cumulative = np.cumsum(self.weight[order]) / self.weight.sum()
        p95 = d[order][min(np.searchsorted(cumulative, 0.95), len(d) - 1)]
        return float((d * self.weight).sum() / self.weight.sum()), float(p95)

    def kmeans(self, k, seed, n_init=10):
        k = min(k, len(self.points))
        model = KMeans(n_clusters=k, init="k-means++", n_init=n_init, algorithm="lloyd", random_state=seed)
        model.fit(self.points, sample_weight=self.weight)
        labels = model.labels_
        centres = np.array([(self.weight[labels == c][:, None] * self.points[labels == c]).sum(axis=0)
                            / self.weight[labels == c].sum() if np.any(labels == c) else model.cluster_centers_[c]
                            for c in range(k)])
        return labels, oklab_to_srgb(centres)


def close_pairs(problem, labels):
    centres = []
    for c in np.unique(labels):
        w = problem.weight[labels == c]
        centres.append((w[:, None] * problem.points[labels == c]).sum(axis=0) / w.sum())
    centres = np.array(centres)
    d = np.sqrt(((centres[:, None, :] - centres[None, :, :]) ** 2).sum(axis=2))
    return int((d[np.triu_indices(len(centres), 1)] < NEAR_DUPLICATE).sum())


def ratio(ours, theirs):
    if theirs == 0:
        return 1.0 if ours == 0 else math.inf
    return ours / theirs


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# --- the runs -------------------------------------------------------------------------

def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("bench: %s failed (%d): %s" % (" ".join(command), result.returncode, result.stderr))


def timed_tavro(tavro, pro, pr1):
    times = []
    for _ in range(TIMING_RUNS):
        start = time.perf_counter()
        run([tavro, pro, pr1])
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000.0


def our_search(fixtures_tool, pro, pr1, problem, starts=None, swaps=None):
    run([fixtures_tool, "solve", pro, pr1] + ([str(starts), str(swaps)] if starts else []))
    return problem.error(problem.labels_from_palette(read_pr1(pr1)[2]))


def sklearn_median(problem, k):
    runs = [problem.kmeans(k, seed) for seed in SEEDS]
    errors = [problem.error(labels) for labels, _ in runs]
    delta = [problem.delta_e(labels, colours) for labels, colours in runs]
    pairs = [close_pairs(problem, labels) for labels, _ in runs]
    return (statistics.median(errors), statistics.median(d[0] for d in delta),
            statistics.median(d[1] for d in delta), statistics.median(pairs))


def best_known_error(job):
    """The least error over BEST_STARTS_OURS starts and BEST_SWAPS_OURS swaps of the
    categoriser's search and BEST_SEEDS_SKLEARN fits of scikit-learn with n_init=10, for
    exactly k clusters."""
    fixtures_tool, template, k, work = job
    problem = Problem(*read_pro(template))
    name = os.path.basename(template)[:-4]
    pro = os.path.join(work, "best-%s-%d.pro" % (name, k))
    write_pro(template, k, pro)
    ours = our_search(fixtures_tool, pro, pro[:-4] + ".pr1", problem, BEST_STARTS_OURS, BEST_SWAPS_OURS)
    theirs = min(problem.error(problem.kmeans(k, seed)[0]) for seed in range(1000, 1000 + BEST_SEEDS_SKLEARN))
    return min(ours, theirs)


def fill_best_known(stored, names, fixtures_dir, fixtures_tool, work, jobs):
    """Computes the missing best known errors, several at a time; True if any was missing."""
    missing = []
    for name in names:
        template = os.path.join(fixtures_dir, name + ".pro")
        points = len(Problem(*read_pro(template)).points)
        for key in sorted({str(min(k, points)) for k in KS}, key=int):
            if key not in stored[name]["best"]:
                missing.append((name, key, (fixtures_tool, template, int(key), work)))
    if not missing:
        return False
    print("bench: computing %d best known errors in %d processes (slow)" % (len(missing), jobs), flush=True)
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for (name, key, _), value in zip(missing, pool.map(best_known_error, [m[2] for m in missing])):
            stored[name]["best"][key] = value
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True, help="folder with tavro.exe and categoriser_fixtures")
    parser.add_argument("--work", required=True, help="scratch folder for fixtures and results")
    parser.add_argument("--refresh-best", action="store_true",
                        help="compute the best known errors anew (slow) and store them in best_known.json")
    parser.add_argument("--skip-best", action="store_true",
                        help="do not compute missing best known errors (quick runs while tuning)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                        help="processes for computing best known errors")
    parser.add_argument("--only", help="run only the fixtures whose name contains this")
    args = parser.parse_args()

    tavro = os.path.join(args.bin, "tavro.exe")
    fixtures_tool = os.path.join(args.bin, "categoriser_fixtures")
    fixtures_dir = os.path.join(args.work, "fixtures")
    runs_dir = os.path.join(args.work, "runs")
    os.makedirs(fixtures_dir, exist_ok=True)
    os.makedirs(runs_dir, exist_ok=True)
    pairs_checked = check_ciede2000()
    run([fixtures_tool, "make", fixtures_dir])

    stored = {}
    if os.path.exists(BEST_KNOWN_PATH):
        with open(BEST_KNOWN_PATH) as f:
            stored = json.load(f)
    names = sorted(f[:-4] for f in os.listdir(fixtures_dir) if f.endswith(".pro"))
    if args.only:
        names = [n for n in names if args.only in n]

    problems_found = []
    changed = False
    for name in names:
        digest = sha256(os.path.join(fixtures_dir, name + ".pro"))
        entry = stored.get(name)
        if entry is not None and entry.get("sha256") != digest:
            problems_found.append("%s: the fixture changed since its best known errors were stored" % name)
            entry = None
        if entry is None or args.refresh_best:
            stored[name] = {"sha256": digest, "best": {}}
            changed = True
    if not args.skip_best:
        changed = fill_best_known(stored, names, fixtures_dir, fixtures_tool, args.work, args.jobs) or changed
        if changed:
            with open(BEST_KNOWN_PATH, "w") as f:
                json.dump(stored, f, indent=1, sort_keys=True)
                f.write("\n")

    search_rows = []
    output_rows = []
    slowest = 0.0
    for name in names:
        template = os.path.join(fixtures_dir, name + ".pro")
        problem = Problem(*read_pro(template))
        for k in KS:
            pro = os.path.join(runs_dir, "%s-%d.pro" % (name, k))
            pr1 = os.path.join(runs_dir, "%s-%d.pr1" % (name, k))
            write_pro(template, k, pro)

            # the search for exactly K
            ours_k = our_search(fixtures_tool, pro, pr1 + ".search", problem)
            sk_k, sk_de_mean, sk_de_p95, sk_pairs = sklearn_median(problem, k)
            best = min(stored[name]["best"].get(str(min(k, len(problem.points))), math.inf), ours_k, sk_k)
            search_rows.append((name, k, ours_k, sk_k, ratio(ours_k, sk_k), ratio(ours_k, best)))

            # what tavro.exe writes
            ms = timed_tavro(tavro, pro, pr1)
            if k == 80:
                slowest = max(slowest, ms)
            n, colours, palette_labels = read_pr1(pr1)
            labels = problem.labels_from_palette(palette_labels)
            ours_n = problem.error(labels)
            de_mean, de_p95 = problem.delta_e(labels, colours)
            sk_n, _, _, sk_n_pairs = sklearn_median(problem, n)
            output_rows.append((name, k, n, ms, de_mean, de_p95, sk_de_mean, sk_de_p95, sk_pairs,
                                ours_n * 1e4, sk_n * 1e4, ratio(ours_n, sk_n), sk_n_pairs))

    report(search_rows, output_rows, slowest, pairs_checked, problems_found, os.path.join(args.work, "table.md"))


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def report(search_rows, output_rows, slowest, pairs_checked, problems_found, path):
    out = []
    out.append("Search for exactly K categories (weighted mean squared Oklab error, x 1e-4):\n")
    out.append("| fixture | K | tavro | scikit-learn | ratio | to best known |")
    out.append("|---|---:|---:|---:|---:|---:|")
    for name, k, ours, theirs, r, gap in search_rows:
        out.append("| %s | %d | %.4f | %.4f | %.3f | %+.2f %% |" % (name, k, ours * 1e4, theirs * 1e4, r, (gap - 1) * 100))
    ratios = [r for *_, r, _ in search_rows]
    nontrivial = [r for (_, _, ours, theirs, r, _) in search_rows if theirs > 0]
    gaps = [g for *_, g in search_rows]
    out.append("")
    out.append("- worst ratio to scikit-learn: %.4f (%d of %d cases above 1, %d equal); geometric mean %.3f over "
               "all cases, %.3f over the %d cases where scikit-learn's error is not 0"
               % (max(ratios), sum(r > 1 for r in ratios), len(ratios), sum(r == 1 for r in ratios),
                  geometric_mean(ratios), geometric_mean(nontrivial), len(nontrivial)))
    out.append("- worst distance to the best known error: %+.2f %%" % ((max(gaps) - 1) * 100))
    out.append("")
    out.append("What tavro.exe writes: N categories, centres at least %.2f apart in Oklab; CIEDE2000 of each colour "
               "to the colour of its category, weighted mean and 95th percentile; scikit-learn for K and for N "
               "clusters, with its number of centre pairs closer than %.2f:\n" % (NEAR_DUPLICATE, NEAR_DUPLICATE))
    out.append("| fixture | K | N | ms | dE00 mean | dE00 p95 | sklearn K: dE00 mean | p95 | close pairs "
               "| error at N | sklearn N | ratio | close pairs |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for row in output_rows:
        out.append("| %s | %d | %d | %.1f | %.2f | %.2f | %.2f | %.2f | %g | %.4f | %.4f | %.3f | %g |" % row)
    out.append("")
    out.append("- slowest run with K = 80: %.1f ms (median of %d runs, process start included)" % (slowest, TIMING_RUNS))
    out.append("- CIEDE2000 code checked against the %d published test pairs of Sharma, Wu and Dalal" % pairs_checked)
    for p in problems_found:
        out.append("- warning: " + p)
    text = "\n".join(out) + "\n"
    with open(path, "w") as f:
        f.write(text)
    print(text)


if __name__ == "__main__":
    main()
