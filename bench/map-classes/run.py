#!/usr/bin/python3
"""Map classes: tavro's chain beside the usual peers, on printed maps with a known class for every pixel.

    bench/map-classes/run.py [BUILD_DIR] [--size 4000x3000] [--only NAME ...] [--jobs N] [--no-peers]
                             [--no-speed] [--runs N] [--import-options=O] [--export-options=O]
                             [--today OTHER_BUILD_DIR] [--out docs/map-classes.md]

For each sheet of mapgen.suite() (made in BUILD_DIR/map-classes/sheets unless there):

* tavro's chain: tavro-import [--descreen], F4's counts of the legend at zoom
  1 (the 198 x 148 pixels inside the 200 x 150 view placed on it) or the whole
  image's counts written as tavro.pro with K = 80, tavro.exe tavro.pro
  tavro.pr1, tavro-export [--clean] --result tavro.pr1, classes.png read back.
  Today's chain always; the new one with whichever of --descreen and --clean
  the built programs accept.
* the peers, given the true number of classes: k-means in CIELAB
  (scikit-learn, 10 starts, fitted on a seeded sample of pixels, every pixel
  predicted); the same plus otbcli_ClassificationMapRegularization radius 2;
  a Gaussian descreen (sigma half the screen period) + k-means + the same
  majority filter.

Measures against the truth: the adjusted Rand index; F1 of each class once
each category is given to the class it covers most (mean and worst); the
number of categories; speckle = 8-connected pieces of the categories so
mapped over the 8-connected pieces of the truth. Speed rows: tavro-import on
a 6000 x 4500 scan beside pngquant --nofs 256, tavro-export on the 8000 x
8000 reference image, each also with --descreen or --clean when accepted.
The Markdown table is printed and written to --out, every figure to
BUILD_DIR/map-classes/results.json. bench/map-classes/README.md has the rest.
"""

import argparse
import importlib.machinery
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

THREADS_PER_JOB = 3
for variable in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS"):
    os.environ.setdefault(variable, str(THREADS_PER_JOB))

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402
from scipy import ndimage  # noqa: E402

import mapgen  # noqa: E402

GNU_TIME = "/usr/bin/time"
PNGQUANT = "/usr/bin/pngquant"
OTB_MAJORITY = "otbcli_ClassificationMapRegularization"
START_K = 80
KMEANS_SAMPLE = 200_000
F4_CHECK_SHEET = "map10-100lpi"
EIGHT = np.ones((3, 3), dtype=bool)

# The targets for tavro's new chain, on every map.
TARGET_ARI = 0.90
TARGET_MEAN_F1 = 0.88
TARGET_WORST_F1 = 0.70
TARGET_CATEGORIES = (0.7, 1.5)
TARGET_SPECKLE = 2.0


# ---- the programs and what they accept ----------------------------------------

class Programs:
    def __init__(self, build):
        bin_dir = os.path.abspath(os.path.join(build, "bin"))
        self.importer = os.path.join(bin_dir, "tavro-import")
        self.exporter = os.path.join(bin_dir, "tavro-export")
        self.categoriser = os.path.join(bin_dir, "tavro.exe")
        self.viewer = os.path.join(bin_dir, "tavro")
        for path in (self.importer, self.exporter, self.categoriser):
            if not os.access(path, os.X_OK):
                raise SystemExit(f"run.py: no {path}; make bench builds it")
        self.descreen = accepts(self.importer, "--descreen")
        self.clean = accepts(self.exporter, "--clean")
        self.otb = shutil.which(OTB_MAJORITY)


def accepts(program, option):
    """Whether the program takes the option: named in its --help, or taken before --version
    (which ends with status 0 where an unknown option ends with status 1)."""
    helped = subprocess.run([program, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if option.encode() in helped.stdout:
        return True
    tried = subprocess.run([program, option, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return tried.returncode == 0


def run_checked(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        options = " ".join(a for a in command[1:] if a.startswith("--"))
        raise RuntimeError(f"{os.path.basename(command[0])} {options} ended with status {result.returncode}: "
                           f"{result.stderr.decode(errors='replace').strip()}")
    return result


# ---- tavro's chain --------------------------------------------------------------

def pcx_indices_and_palette(path):
    """The palette indices and the palette as tavro holds it: 6-bit components of an 8-bit palette block."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 769 or data[-769] != 12:
        raise RuntimeError(f"{path}: no 256-colour palette block")
    palette = np.frombuffer(data[-768:], dtype=np.uint8).reshape(256, 3)
    im = Image.open(path)
    indices = np.array(im)
    return indices, palette >> 2


def histogram_text(palette6, counts, k=START_K):
    """tavro.pro as F5 writes it: K, then R G B (6-bit times 4) and the count of every index, CR LF."""
    lines = ["%d\r\n" % k]
    for i in range(256):
        r, g, b = (int(v) * 4 for v in palette6[i])
        lines.append(" %4d %4d %4d %5ld\r\n" % (r, g, b, int(counts[i])))
    return "".join(lines)


def read_result(path):
    """tavro.pr1: the number of categories and the category (1..N) of every palette index."""
    with open(path) as f:
        lines = [line.strip() for line in f if line.strip()]
    n = int(lines[0])
    category = np.array([int(v) for v in lines[1 + n:1 + n + 256]], dtype=np.int32)
    return n, category


def legend_counts(indices, legend):
    """F4's counts of the legend at zoom 1: the view (200 x 150) placed on the legend, the band drawn on
    the view's edge, and F4 counts the cells one pixel inside it, 198 x 148."""
    x, y, w, h = legend
    return np.bincount(indices[y + 1:y + h - 1, x + 1:x + w - 1].ravel(), minlength=256)


class Chain:
    """One row of tavro's: the options given to the importer and the exporter, and whose counts F5 hands over."""

    def __init__(self, label, import_options, export_options, counts_from, judged, build):
        self.label = label
        self.build = build               # whose programs run it
        self.import_options = list(import_options)
        self.export_options = list(export_options)
        self.counts_from = counts_from   # "legend" or "whole"
        self.judged = judged             # the new chain, held against the targets


def tavro_chain(programs, sheet_stem, work, legend, chain, imports):
    """Runs the chain; returns (category map, seconds). `imports` keeps each import's PCX and seconds,
    so that the rows of one import (the legend's and the whole image's counts) share it."""
    key = (chain.build, *chain.import_options)
    if key not in imports:
        pcx = os.path.join(work, f"import-{len(imports)}.pcx")
        started = time.perf_counter()
        run_checked([programs.importer, "--quiet", *chain.import_options, sheet_stem + ".png", pcx])
        imports[key] = (pcx, time.perf_counter() - started)
    pcx, import_seconds = imports[key]
    started = time.perf_counter() - import_seconds   # every row counts its import
    indices, palette6 = pcx_indices_and_palette(pcx)
    if chain.counts_from == "legend":
        counts = legend_counts(indices, legend)
    else:
        counts = np.bincount(indices.ravel(), minlength=256)
    folder = tempfile.mkdtemp(prefix="chain-", dir=work)
    with open(os.path.join(folder, "tavro.pro"), "w", newline="") as f:
        f.write(histogram_text(palette6, counts))
    run_checked([programs.categoriser, "tavro.pro", "tavro.pr1"], cwd=folder)
    out = os.path.join(folder, "layers")
    run_checked([programs.exporter, "--quiet", *chain.export_options, "--result",
                 os.path.join(folder, "tavro.pr1"), "--out", out, pcx])
    classes = np.array(Image.open(os.path.join(out, "classes.png")))
    seconds = time.perf_counter() - started
    shutil.rmtree(folder, ignore_errors=True)
    return classes, seconds


def check_f4(programs, pcx, legend, work):
    """Whether tavro's own F4 over the legend, driven by an input script, writes the tavro.pro computed
    here, byte for byte. The view starts at the legend's corner and the band is drawn on the view's edge."""
    if not os.access(programs.viewer, os.X_OK):
        return "not checked (no tavro program)"
    x, y, w, h = legend
    folder = os.path.join(work, "f4-check")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    os.symlink(os.path.abspath(pcx), os.path.join(folder, "map.pcx"))
    settle = "text pause.txt\n" * 6   # lines that let the program act on a key before the next one arrives
    right, bottom = 2 * (w - 1), h - 1    # mouse x is twice the screen column
    script = (f"key Enter\nclick 5 5\nmouse 0 0 1\nmouse {right} {bottom} 1\nmouse {right} {bottom} 0\n"
              "key F4\n" + settle + "key F5\n" + settle + "key Esc\nkey Enter\n")
    with open(os.path.join(folder, "input.txt"), "w") as f:
        f.write(script)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(TAVRO_INPUT="input.txt", TAVRO_VIDEO="headless")
    # Mode P: F5 writes tavro.pro and runs the categoriser beside tavro, but opens no colour editor.
    result = subprocess.run([programs.viewer, "map.pcx", str(x), str(y), "1", "P"], cwd=folder, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    written = os.path.join(folder, "tavro.pro")
    if not os.path.exists(written):
        return f"not checked (tavro wrote no tavro.pro, status {result.returncode})"
    indices, palette6 = pcx_indices_and_palette(pcx)
    with open(written, newline="") as f:
        same = f.read() == histogram_text(palette6, legend_counts(indices, legend))
    return "the same bytes" if same else "DIFFERENT bytes"


# ---- the peers ----------------------------------------------------------------

def srgb_to_lab(rgb):
    """CIELAB (D65) of 8-bit sRGB, float32, N x 3."""
    v = np.arange(256) / 255.0
    lut = np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4).astype(np.float32)
    lin = lut[rgb.reshape(-1, 3)]
    m = np.array([[0.4124564, 0.3575761, 0.1804375],
                  [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]], dtype=np.float32)
    xyz = lin @ m.T / np.array([0.95047, 1.0, 1.08883], dtype=np.float32)
    f = np.where(xyz > 216 / 24389, np.cbrt(xyz), (24389 / 27 * xyz + 16) / 116)
    return np.column_stack([116 * f[:, 1] - 16, 500 * (f[:, 0] - f[:, 1]), 200 * (f[:, 1] - f[:, 2])]).astype(np.float32)


def kmeans_labels(rgb, k, seed):
    from sklearn.cluster import KMeans
    lab = srgb_to_lab(rgb)
    rng = np.random.default_rng(seed)
    sample = lab[rng.choice(len(lab), size=min(KMEANS_SAMPLE, len(lab)), replace=False)]
    model = KMeans(n_clusters=k, n_init=10, random_state=seed).fit(sample)
    labels = np.concatenate([model.predict(lab[i:i + 2_000_000]) for i in range(0, len(lab), 2_000_000)])
    return labels.reshape(rgb.shape[:2]).astype(np.uint8)


def majority(labels, work, name, radius=2):
    """otbcli_ClassificationMapRegularization: labels 1..N, 0 never used (it is OTB's NoData by default)."""
    source, target = os.path.join(work, name + "-in.tif"), os.path.join(work, name + "-out.tif")
    Image.fromarray((labels + 1).astype(np.uint8), "L").save(source)
    run_checked([OTB_MAJORITY, "-io.in", source, "-io.out", target, "uint8", "-ip.radius", str(radius),
                 "-ip.suvbool", "false", "-ip.nodatalabel", "255", "-ip.undecidedlabel", "254", "-ram", "1024"])
    out = np.array(Image.open(target)).astype(np.int32) - 1
    os.remove(source)
    os.remove(target)
    return out


def gaussian_descreen(rgb, period):
    sigma = period / 2.0   # the screen's fundamental falls to exp(-pi^2 / 2) = 0.7 %
    out = np.empty_like(rgb)
    for c in range(3):
        out[..., c] = np.clip(np.rint(ndimage.gaussian_filter(rgb[..., c].astype(np.float32), sigma,
                                                              mode="nearest")), 0, 255)
    return out


# ---- measures -------------------------------------------------------------------

def pieces(mask_labels, n):
    return sum(ndimage.label(mask_labels == c, structure=EIGHT)[1] for c in range(n))


def measure(truth, labels, n_classes, truth_pieces):
    present = np.flatnonzero(np.bincount(labels.ravel()))
    compact = np.zeros(int(labels.max()) + 1, dtype=np.int64)
    compact[present] = np.arange(len(present))
    lab = compact[labels]
    m = len(present)
    table = np.bincount(truth.ravel().astype(np.int64) * m + lab.ravel(), minlength=n_classes * m)
    table = table.reshape(n_classes, m).astype(np.float64)

    def pairs(x):
        return (x * (x - 1) / 2).sum()

    total = pairs(table)
    rows, cols = pairs(table.sum(axis=1)), pairs(table.sum(axis=0))
    all_pairs = table.sum() * (table.sum() - 1) / 2
    expected = rows * cols / all_pairs
    ari = (total - expected) / (0.5 * (rows + cols) - expected)

    to_class = table.argmax(axis=0)
    mapped = to_class[lab].astype(np.uint8)
    confusion = np.zeros((n_classes, n_classes))
    for j in range(m):
        confusion[:, to_class[j]] += table[:, j]
    true_count, predicted = confusion.sum(axis=1), confusion.sum(axis=0)
    f1 = 2 * np.diag(confusion) / np.maximum(1, true_count + predicted)
    return {
        "ari": float(ari),
        "f1": f1.tolist(),
        "mean_f1": float(f1.mean()),
        "worst_f1": float(f1.min()),
        "worst_class": int(f1.argmin()),
        "categories": m,
        "speckle": pieces(mapped, n_classes) / truth_pieces,
    }


def check_measures():
    """The adjusted Rand index and the F1 computed here against scikit-learn's own, on a made labelling."""
    from sklearn.metrics import adjusted_rand_score, f1_score
    rng = np.random.default_rng(5)
    truth = rng.integers(0, 4, size=(120, 90)).astype(np.uint8)
    labels = np.where(rng.random(truth.shape) < 0.7, truth * 2 + rng.integers(0, 2, truth.shape),
                      rng.integers(0, 9, truth.shape)).astype(np.uint8)
    ours = measure(truth, labels, 4, pieces(truth, 4))
    table = np.zeros((4, 9))
    np.add.at(table, (truth.ravel(), labels.ravel()), 1)
    mapped = table.argmax(axis=0)[labels]
    theirs_f1 = f1_score(truth.ravel(), mapped.ravel(), labels=range(4), average=None)
    if abs(ours["ari"] - adjusted_rand_score(truth.ravel(), labels.ravel())) > 1e-9 or \
            not np.allclose(ours["f1"], theirs_f1, atol=1e-9):
        raise SystemExit("run.py: the measures disagree with scikit-learn's")


# ---- one sheet ------------------------------------------------------------------

def run_sheet(build, name, stem, chains, peers):
    programs = Programs(build)
    with open(stem + ".json") as f:
        info = json.load(f)
    legend = (info["legend"]["x"], info["legend"]["y"], info["legend"]["width"], info["legend"]["height"])
    n = info["classes"]
    truth = np.array(Image.open(stem + "-truth.png"))
    truth_pieces = pieces(truth, n)
    rgb = np.array(Image.open(stem + ".png").convert("RGB"))
    work = tempfile.mkdtemp(prefix=f"map-classes-{name}-")
    rows = []
    try:
        imports = {}
        for chain in chains:
            try:
                classes, seconds = tavro_chain(Programs(chain.build), stem, work, legend, chain, imports)
            except (RuntimeError, OSError) as failure:   # a program under way may fail on a sheet: the rest go on
                rows.append({"chain": chain.label, "judged": chain.judged, "failed": str(failure)[:300]})
                continue
            rows.append({"chain": chain.label, "judged": chain.judged, "seconds": seconds,
                         **measure(truth, classes, n, truth_pieces)})
        if peers and programs.otb:
            started = time.perf_counter()
            labels = kmeans_labels(rgb, n, seed=0)
            kmeans_seconds = time.perf_counter() - started
            rows.append({"chain": "k-means CIELAB", "seconds": kmeans_seconds, **measure(truth, labels, n, truth_pieces)})
            started = time.perf_counter()
            smoothed = majority(labels, work, "kmeans")
            rows.append({"chain": "k-means + majority r2", "seconds": kmeans_seconds + time.perf_counter() - started,
                         **measure(truth, smoothed, n, truth_pieces)})
            started = time.perf_counter()
            descreened = gaussian_descreen(rgb, info["period_px"])
            smoothed = majority(kmeans_labels(descreened, n, seed=0), work, "gauss")
            rows.append({"chain": f"Gaussian σ {info['period_px'] / 2:.1f} + k-means + majority r2",
                         "seconds": time.perf_counter() - started, **measure(truth, smoothed, n, truth_pieces)})
        f4 = None
        plain = [pcx for key, (pcx, _) in imports.items() if len(key) == 1]   # an import without options
        if name == F4_CHECK_SHEET and plain:
            f4 = check_f4(programs, plain[0], legend, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return {"name": name, "info": info, "rows": rows, "f4": f4}


# ---- speed rows -------------------------------------------------------------------

def measured(command, cwd=None):
    """Wall seconds and peak resident MiB of one run, by GNU time."""
    started = time.perf_counter()
    result = subprocess.run([GNU_TIME, "-f", "%M", *command], cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - started
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} ended with status {result.returncode}: {result.stderr.strip()}")
    return seconds, int(result.stderr.strip().splitlines()[-1]) / 1024


def median_runs(command, runs, cwd=None, fresh=None):
    """The median wall time and the highest peak of `runs` runs; `fresh` (a folder) is removed before each."""
    results = []
    for _ in range(runs):
        if fresh:
            shutil.rmtree(fresh, ignore_errors=True)
        results.append(measured(command, cwd))
    return statistics.median(t for t, _ in results), max(m for _, m in results)


def speed_rows(build, programs, sheets_dir, runs):
    """Today's import and export beside their yardsticks always; --descreen and --clean when accepted."""
    rows = []
    stem = os.path.join(sheets_dir, "speed-6000x4500")
    sheet = mapgen.Sheet(6000, 4500, ruling=100, classes=10, seed=200)
    if not same_sheet(stem, sheet):
        sheet.write(stem)
    work = tempfile.mkdtemp(prefix="map-classes-speed-")
    try:
        png = stem + ".png"
        out = os.path.join(work, "out.pcx")
        quant = median_runs([PNGQUANT, "--nofs", "--force", "--output", os.path.join(work, "q.png"), "256", png],
                            runs)
        if programs.descreen:
            descreen = median_runs([programs.importer, "--quiet", "--descreen", png, out], runs)
            rows.append(("tavro-import --descreen, 6000 x 4500 PNG", descreen, quant, "pngquant --nofs 256",
                         "≤ 0.5 × pngquant, < 96 MiB", descreen[0] <= 0.5 * quant[0] and descreen[1] < 96))
        today = median_runs([programs.importer, "--quiet", png, out], runs)
        rows.append(("tavro-import (today), 6000 x 4500 PNG", today, quant, "pngquant --nofs 256", "", None))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    image = os.path.abspath(os.path.join(build, "reference", "photo-8000x8000.pcx"))
    if not os.path.exists(image):
        rows.append(("tavro-export, 8000 x 8000 reference", None, None,
                     f"no {image} (`cmake --build {build} --target bench_images` makes it)", "", None))
        return rows
    compare = importlib.machinery.SourceFileLoader(
        "export_compare", os.path.join(ROOT, "bench", "export", "export_compare")).load_module()
    work = tempfile.mkdtemp(prefix="map-classes-export-")
    try:
        compare.write_result(image, os.path.join(work, "tavro.pr1"))   # 16 categories of about equal counts
        today = median_runs([programs.exporter, "--quiet", "--out", "today", image], runs, work,
                            os.path.join(work, "today"))
        if programs.clean:
            clean = median_runs([programs.exporter, "--quiet", "--clean", "--out", "clean", image], runs, work,
                                 os.path.join(work, "clean"))
            rows.append(("tavro-export --clean, 8000 x 8000 reference, 16 categories", clean, today,
                         "tavro-export (today)", "≤ 2 × today", clean[0] <= 2 * today[0]))
        rows.append(("tavro-export (today), 8000 x 8000 reference, 16 categories", today, None, "", "", None))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return rows


# ---- the table ------------------------------------------------------------------

def mark(ok):
    return "" if ok is None else (" ✓" if ok else " ✗")


def summary(results):
    """One line a map: tavro's first row (the new chain's legend row when there is one) and the best peer."""
    out = ["## Summary", "",
           "| map | tavro | ARI | mean F1 | worst F1 | categories | speckle | best peer's ARI | its worst F1 |",
           "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    for result in results:
        names = result["info"]["names"]
        ours = next((r for r in result["rows"] if "judged" in r and "ari" in r), None)
        peers = [r for r in result["rows"] if "judged" not in r and "ari" in r]
        best = max(peers, key=lambda r: r["ari"]) if peers else None
        cells = [result["name"]]
        cells += ([ours["chain"], f"{ours['ari']:.3f}", f"{ours['mean_f1']:.3f}",
                   f"{ours['worst_f1']:.3f} ({names[ours['worst_class']]})", str(ours["categories"]),
                   f"{ours['speckle']:.1f}"] if ours else ["failed"] + [""] * 5)
        cells += ([f"{best['ari']:.3f} ({best['chain']})", f"{best['worst_f1']:.3f} ({names[best['worst_class']]})"]
                  if best else ["", ""])
        out.append("| " + " | ".join(cells) + " |")
    return out + [""]


def misses(results, speeds):
    """Every target a row of the new chain misses, with the distance to it."""
    out = []
    for result in results:
        info = result["info"]
        n, names = info["classes"], info["names"]
        lo, hi = int(np.ceil(TARGET_CATEGORIES[0] * n)), int(np.floor(TARGET_CATEGORIES[1] * n))
        best_peer = max((r["ari"] for r in result["rows"] if "judged" not in r and "ari" in r), default=0.0)
        target_ari = max(TARGET_ARI, best_peer)
        for r in result["rows"]:
            if not r.get("judged") or "ari" not in r:
                continue
            missed = []
            if r["ari"] < target_ari:
                missed.append(f"ARI {r['ari']:.3f}, {target_ari - r['ari']:.3f} short of {target_ari:.3f}")
            if r["mean_f1"] < TARGET_MEAN_F1:
                missed.append(f"mean F1 {r['mean_f1']:.3f}, {TARGET_MEAN_F1 - r['mean_f1']:.3f} short")
            if r["worst_f1"] < TARGET_WORST_F1:
                weak = [f"{names[c]} {f:.2f}" for c, f in enumerate(r["f1"]) if f < TARGET_WORST_F1]
                missed.append(f"worst F1 {r['worst_f1']:.3f}, {TARGET_WORST_F1 - r['worst_f1']:.3f} short "
                              f"(below {TARGET_WORST_F1}: {', '.join(weak)})")
            if not lo <= r["categories"] <= hi:
                far = r["categories"] - hi if r["categories"] > hi else lo - r["categories"]
                missed.append(f"{r['categories']} categories, {far} {'over' if r['categories'] > hi else 'under'} "
                              f"{lo} to {hi}")
            if r["speckle"] > TARGET_SPECKLE:
                missed.append(f"speckle {r['speckle']:.1f}, {r['speckle'] - TARGET_SPECKLE:.1f} over")
            if missed:
                out.append(f"- {result['name']}, {r['chain'].split(', ', 1)[-1]}: " + "; ".join(missed) + ".")
    for what, ours, theirs, against, target, ok in speeds:
        if ok is False and ours and theirs:
            out.append(f"- {what}: {ours[0]:.2f} s, {ours[1]:.0f} MiB against {against} {theirs[0]:.2f} s "
                       f"({ours[0] / theirs[0]:.2f} x; target {target}).")
    if not out:
        return []
    return ["## Targets not reached (measured by this run)", ""] + out + [""]


def short_summary(results, speeds):
    """The new chain's targets in one paragraph: how many of its rows reach each."""
    rows = []
    for result in results:
        n = result["info"]["classes"]
        lo, hi = int(np.ceil(TARGET_CATEGORIES[0] * n)), int(np.floor(TARGET_CATEGORIES[1] * n))
        best_peer = max((r["ari"] for r in result["rows"] if "judged" not in r and "ari" in r), default=0.0)
        for r in result["rows"]:
            if r.get("judged") and "ari" in r:
                rows.append((r["ari"] >= max(TARGET_ARI, best_peer), r["mean_f1"] >= TARGET_MEAN_F1,
                             r["worst_f1"] >= TARGET_WORST_F1, lo <= r["categories"] <= hi,
                             r["speckle"] <= TARGET_SPECKLE))
    if not rows:
        return []
    names = ("ARI", "mean F1", "worst F1", "categories", "speckle")
    reached = [sum(row[i] for row in rows) for i in range(len(names))]
    text = (f"In short: of the new chain's {len(rows)} rows (every sheet, F5 on the legend and on the whole "
            "image), " + ", ".join(f"{reached[i]} reach the {names[i]} target" for i in range(len(names))) +
            f"; {sum(all(row) for row in rows)} reach all five.")
    timed = [(what, ok) for what, _, _, _, _, ok in speeds if ok is not None]
    if timed:
        text += " Speed: " + "; ".join(f"{what} {'reached' if ok else 'missed'}" for what, ok in timed) + "."
    return [text, ""]


def table(results, speeds, chains_note, f4_note, size):
    out = [f"Sheets of {size[0]} x {size[1]} pixels at 300 dpi (bench/map-classes, `make bench`). "
           f"{chains_note} The peers are given the true number of classes. ARI: adjusted Rand index; "
           "F1 after each category is given to the class it covers most (mean over the classes, and the worst "
           "class); categories: how many the result holds; speckle: 8-connected pieces of the categories so "
           "mapped over the printed pieces; s: wall seconds of the whole chain (tavro's: import, categoriser "
           "and export), four sheets measured at once. ✓/✗ against the targets, on the rows of tavro's new "
           "chain; the ARI target is the greater of 0.90 and the best peer's on that map. The ARI and F1 are "
           "checked against scikit-learn's own on a made labelling before every run.", ""]
    if f4_note:
        out += [f4_note, ""]
    out += short_summary(results, speeds) + summary(results) + misses(results, speeds)
    notes = os.path.join(HERE, "NOTES.md")
    if os.path.exists(notes):
        with open(notes) as f:
            out += [f.read().rstrip(), ""]
    out += ["## By map", ""]
    for result in results:
        info = result["info"]
        n = info["classes"]
        names = info["names"]
        lo, hi = int(np.ceil(TARGET_CATEGORIES[0] * n)), int(np.floor(TARGET_CATEGORIES[1] * n))
        peers = [r for r in result["rows"] if "judged" not in r]
        best_peer = max((r["ari"] for r in peers if "ari" in r), default=0.0)
        target_ari = max(TARGET_ARI, best_peer)
        out.append(f"### {result['name']}: {n} classes, {info['ruling_lpi']:g} lpi ({info['period_px']:g} px), "
                   f"{info['screen']} screens")
        out.append("")
        out.append("| chain | ARI | mean F1 | worst F1 (class) | categories | speckle | s |")
        out.append("|---|---:|---:|---:|---:|---:|---:|")
        for r in result["rows"]:
            judged = r.get("judged", False)
            if "failed" in r:
                out.append(f"| {r['chain']} | failed: {r['failed'].replace('|', '/')} | | | | | |")
                continue
            ok = (lambda cond: mark(cond if judged else None))
            out.append(f"| {r['chain']} | {r['ari']:.3f}{ok(r['ari'] >= target_ari)} | "
                       f"{r['mean_f1']:.3f}{ok(r['mean_f1'] >= TARGET_MEAN_F1)} | "
                       f"{r['worst_f1']:.3f} ({names[r['worst_class']]}){ok(r['worst_f1'] >= TARGET_WORST_F1)} | "
                       f"{r['categories']}{ok(lo <= r['categories'] <= hi)} | "
                       f"{r['speckle']:.1f}{ok(r['speckle'] <= TARGET_SPECKLE)} | {r['seconds']:.1f} |")
        out.append(f"| *target* | ≥ {target_ari:.3f} | ≥ {TARGET_MEAN_F1} | ≥ {TARGET_WORST_F1} | {lo} to {hi} | "
                   f"≤ {TARGET_SPECKLE:g} | |")
        out.append("")
        for r in result["rows"]:
            if r.get("judged") and "f1" in r:
                out.append(f"F1 by class, {r['chain']}: " +
                           ", ".join(f"{names[c]} {f:.2f}" for c, f in enumerate(r["f1"])) + ".")
                out.append("")
    if speeds:
        out.append("## Speed (median wall time, peak resident memory by GNU time)")
        out.append("")
        out.append("| run | s | MiB | against | s | MiB | target |")
        out.append("|---|---:|---:|---|---:|---:|---|")
        for what, ours, theirs, against, target, ok in speeds:
            if ours is None:
                out.append(f"| {what} | | | {against} | | | |")
                continue
            against_cells = f"{theirs[0]:.2f} | {theirs[1]:.0f}" if theirs else " | "
            out.append(f"| {what} | {ours[0]:.2f} | {ours[1]:.0f} | {against} | {against_cells} | {target}{mark(ok)} |")
        out.append("")
    return "\n".join(out)


def same_sheet(stem, sheet):
    """Whether the sheet kept at stem was made with these parameters by this generator."""
    try:
        with open(stem + ".json") as f:
            kept = json.load(f)
    except (OSError, ValueError):
        return False
    return (kept == json.loads(json.dumps(sheet.describe())) and os.path.exists(stem + ".png")
            and os.path.exists(stem + "-truth.png"))


def size_arg(text):
    w, h = (int(v) for v in text.lower().split("x"))
    return w, h


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build-bench")
    parser.add_argument("--size", type=size_arg, default=(4000, 3000))
    parser.add_argument("--only", nargs="*", help="sheet names (mapgen.suite())")
    parser.add_argument("--jobs", type=int, default=4, help="sheets measured at once")
    parser.add_argument("--runs", type=int, default=3, help="runs of each speed measurement")
    parser.add_argument("--today", metavar="BUILD_DIR",
                        help="today's rows from the programs of this build (e.g. one of the code before the new chain)")
    parser.add_argument("--no-speed", action="store_true", help="leave out the speed rows")
    parser.add_argument("--no-peers", action="store_true", help="only tavro's rows (quicker, for tuning)")
    parser.add_argument("--import-options", default="", metavar="'OPTIONS'",
                        help="more options for the new chain's tavro-import, e.g. '--colours 128'")
    parser.add_argument("--export-options", default="", metavar="'OPTIONS'",
                        help="more options for the new chain's tavro-export")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "map-classes.md"))
    args = parser.parse_args()

    check_measures()
    programs = Programs(args.build)
    if not programs.otb:
        print(f"run.py: no {OTB_MAJORITY} (Debian's otb-bin): the peers are left out", file=sys.stderr)
    # Today's rows: the programs of --today when given (a build of the code before the new chain, whose
    # categoriser is today's too), otherwise this build's without --descreen and --clean.
    today_build = args.today or args.build
    new_options = programs.descreen or programs.clean or args.import_options or args.export_options
    Programs(today_build)
    today = "tavro today" if args.today or not new_options else "tavro without --descreen, --clean"
    chains = [Chain(f"{today}, F5 on the legend", [], [], "legend", False, today_build),
              Chain(f"{today}, F5 on the whole image", [], [], "whole", False, today_build)]
    if new_options:
        import_options = (["--descreen"] if programs.descreen else []) + args.import_options.split()
        export_options = (["--clean"] if programs.clean else []) + args.export_options.split()
        options = " ".join(import_options + export_options)
        chains = [Chain(f"tavro {options}, F5 on the legend", import_options, export_options, "legend", True, args.build),
                  Chain(f"tavro {options}, F5 on the whole image", import_options, export_options, "whole", True, args.build)
                  ] + chains
        missing = [o for o, on in (("--descreen", programs.descreen), ("--clean", programs.clean)) if not on]
        chains_note = (f"tavro's new chain (`{options}`" + (f"; {' and '.join(missing)} not yet accepted" if missing else "")
                       + ") beside " + (f"today's (the programs of `{args.today}`)." if args.today else
                                        "the same programs without --descreen and --clean."))
    else:
        chains_note = ("Today's chain only: neither `tavro-import --descreen` nor `tavro-export --clean` is accepted "
                       "by the programs measured, so no row is judged against the targets.")

    sheets_dir = os.path.join(args.build, "map-classes", "sheets")
    os.makedirs(sheets_dir, exist_ok=True)
    suite = [(name, kw) for name, kw in mapgen.suite() if not args.only or name in args.only]
    stems = {}
    for name, kwargs in suite:
        stem = os.path.join(sheets_dir, f"{name}-{args.size[0]}x{args.size[1]}")
        stems[name] = stem
        if not same_sheet(stem, mapgen.Sheet(args.size[0], args.size[1], **kwargs)):
            started = time.time()
            mapgen.Sheet(args.size[0], args.size[1], **kwargs).write(stem)
            print(f"made {stem}.png in {time.time() - started:.1f} s", flush=True)

    started = time.time()
    load_before = os.getloadavg()[0]
    with ProcessPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(run_sheet, args.build, name, stems[name], chains, not args.no_peers) for name, _ in suite]
        results = []
        for future in futures:
            result = future.result()
            results.append(result)
            print(f"{result['name']}: measured", flush=True)
    f4 = next((r["f4"] for r in results if r["f4"]), None)
    f4_note = None
    if f4:
        f4_note = ("F5 on the legend hands over F4's counts of it at zoom 1: the 200 x 150 view placed on the "
                   "legend, the band on the view's edge, the 198 x 148 pixels inside it counted. tavro's own F4 and "
                   f"F5, driven by an input script on map10-100lpi, wrote {f4} as this benchmark's tavro.pro.")
    speeds = []
    if not args.no_speed:
        try:
            speeds = speed_rows(args.build, programs, sheets_dir, args.runs)
        except RuntimeError as failure:
            speeds = [("speed", None, None, f"failed: {str(failure)[:300]}", "", None)]
    text = "\n".join(["# Map classes: tavro's chain beside the usual peers", "",
                      "Written by `bench/map-classes/run.py` (the last step of `make bench`); how the sheets are "
                      "made and how to run parts of it: `bench/map-classes/README.md`.", "",
                      table(results, speeds, chains_note, f4_note, args.size),
                      f"Measured in {time.time() - started:.0f} s by `bench/map-classes/run.py`; the machine's "
                      f"load average (1 minute) {load_before:.1f} at the start, {os.getloadavg()[0]:.1f} at the "
                      f"end, on {os.cpu_count()} cores.", ""])
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    with open(os.path.join(args.build, "map-classes", "results.json"), "w") as f:
        json.dump({"results": results, "speed": speeds}, f, indent=1)


if __name__ == "__main__":
    main()
