#!/usr/bin/python3
"""tavro-series on a printed map series: the classes of every sheet against its truth, and sheets an hour.

    bench/series/run_series.py [BUILD_DIR] [--sheets N] [--size WIDTHxHEIGHT] [--jobs 1,2,4,...]
                               [--runs 3] [--no-quality] [--no-speed] [--out docs/series-benchmarks.md]

Makes N sheets (default 16 of 4000 x 3000) of one printed map series with
bench/map-classes/mapgen.py (mapgen.series: the same ten classes, inks, legend and
ruling, a different map on each sheet, each with the class of every pixel) in
BUILD_DIR/series/sheets, unless they are there from the same generator.

Sheet 0 is the reference, categorised as a user does with the new chain:
tavro-import --descreen, F5 with K = 80 on F4's counts of the legend at zoom 1 (as
bench/map-classes/run.py computes them), tavro.exe tavro.pro tavro.pr1, and
tavro-export --clean --result tavro.pr1 for its own classes.

Quality: tavro-series --descreen --clean --palette REF --result tavro.pr1 over every
sheet (the reference among them), each sheet's classes.png against its truth: the
adjusted Rand index beside the reference sheet's (target: every sheet within 0.03 of
it), F1 by class once every category is given to the class it covers most.

Speed: for each job count (default 1, 2, 4 and every core) the same series run afresh
(--force) --runs times, the job counts in turn in each round, timed by GNU time; the
median wall time, the CPU time over the wall time (cores busy), and the highest peak
resident memory, which GNU time takes from the largest single process of the run: one
worker's program. The load average is noted before each run, since the figures mean
little on a busy machine.

The Markdown is printed, written to BUILD_DIR/series/series.md and to --out.
"""

import argparse
import importlib.machinery
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAP_CLASSES = os.path.join(ROOT, "bench", "map-classes")
sys.path.insert(0, MAP_CLASSES)

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

import mapgen  # noqa: E402

# The map classes benchmark's own F4 counts, tavro.pro, tavro.pr1 reader and measures.
classes_run = importlib.machinery.SourceFileLoader("map_classes_run", os.path.join(MAP_CLASSES, "run.py")).load_module()

GNU_TIME = "/usr/bin/time"
START_K = 80
TARGET_ARI_GAP = 0.03
TARGET_SPEED_SHARE = 0.8


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr}")
    return result


def make_sheets(work, count, width, height):
    """The series' sheets (stems: STEM.png, STEM-truth.png, STEM.json), made only when missing or stale."""
    folder = os.path.join(work, "sheets")
    os.makedirs(folder, exist_ok=True)
    stems = []
    for name, kwargs in mapgen.series(count):
        stem = os.path.join(folder, f"{name}-{width}x{height}")
        sheet = mapgen.Sheet(width, height, **kwargs)
        if not classes_run.same_sheet(stem, sheet):
            started = time.time()
            sheet.write(stem)
            print(f"made {stem}.png in {time.time() - started:.1f} s", flush=True)
        stems.append(stem)
    return stems


def categorise_reference(bin_dir, stem, work):
    """The user's round on the reference sheet: import with --descreen, F4 on the legend, F5 (K = 80)."""
    reference = os.path.join(work, "ref.pcx")
    run([os.path.join(bin_dir, "tavro-import"), "--quiet", "--descreen", stem + ".png", reference])
    indices, palette6 = classes_run.pcx_indices_and_palette(reference)
    legend = json.load(open(stem + ".json"))["legend"]
    counts = classes_run.legend_counts(indices, (legend["x"], legend["y"], legend["width"], legend["height"]))
    with open(os.path.join(work, "tavro.pro"), "w", newline="") as file:
        file.write(classes_run.histogram_text(palette6, counts, START_K))
    run([os.path.join(bin_dir, "tavro.exe"), "tavro.pro", "tavro.pr1"], cwd=work)
    own = os.path.join(work, "ref-categories")
    shutil.rmtree(own, ignore_errors=True)
    run([os.path.join(bin_dir, "tavro-export"), "--quiet", "--clean", "--result", os.path.join(work, "tavro.pr1"),
         "--out", own, reference])
    return reference, os.path.join(own, "classes.png")


def judge(classes_png, stem):
    truth = np.array(Image.open(stem + "-truth.png"))
    n = int(truth.max()) + 1
    labels = np.array(Image.open(classes_png))
    return classes_run.measure(truth, labels, n, classes_run.pieces(truth, n))


def series_command(bin_dir, work, reference, jobs, stems):
    return [os.path.join(bin_dir, "tavro-series"), "--quiet", "--force", "--jobs", str(jobs), "--descreen", "--clean",
            "--out", os.path.join(work, "out"), "--palette", reference, "--result", os.path.join(work, "tavro.pr1"),
            *[stem + ".png" for stem in stems]]


def quality(bin_dir, work, reference, reference_classes, stems, cores):
    run(series_command(bin_dir, work, reference, cores, stems))
    names = mapgen.SHEET_CLASSES[10]
    with ProcessPoolExecutor(4) as pool:
        ref = pool.submit(judge, reference_classes, stems[0])
        sheets = [pool.submit(judge, os.path.join(work, "out", os.path.basename(stem) + "-categories", "classes.png"),
                              stem) for stem in stems]
        ref = ref.result()
        sheets = [f.result() for f in sheets]
    floor = ref["ari"] - TARGET_ARI_GAP
    lines = ["| sheet | ARI | ARI − reference's | mean F1 | worst F1 (class) | categories | speckle |",
             "|---|---:|---:|---:|---:|---:|---:|",
             f"| reference: {os.path.basename(stems[0])}, tavro-export --clean on its own import | {ref['ari']:.3f} | | "
             f"{ref['mean_f1']:.3f} | {ref['worst_f1']:.3f} ({names[ref['worst_class']]}) | {ref['categories']} | "
             f"{ref['speckle']:.1f} |"]
    for stem, r in zip(stems, sheets):
        mark = "✓" if r["ari"] >= floor else "✗"
        lines.append(f"| {os.path.basename(stem)} | {r['ari']:.3f} {mark} | {r['ari'] - ref['ari']:+.3f} | "
                     f"{r['mean_f1']:.3f} | {r['worst_f1']:.3f} ({names[r['worst_class']]}) | {r['categories']} | "
                     f"{r['speckle']:.1f} |")
    aris = [r["ari"] for r in sheets]
    passed = sum(a >= floor for a in aris)
    lines += ["", f"Every sheet's ARI: {min(aris):.3f} to {max(aris):.3f} (median {statistics.median(aris):.3f}) "
              f"against the reference sheet's {ref['ari']:.3f}; {passed} of {len(aris)} sheets at or above "
              f"{floor:.3f} (the reference's less {TARGET_ARI_GAP}) ✓/✗. A sheet better than the reference passes."]
    return lines, {"reference": ref, "sheets": sheets}


def speed(bin_dir, work, reference, stems, jobs, runs, cores):
    """Rounds of every job count in turn, so that a change in the machine's load falls on all of them."""
    measured = {count: [] for count in jobs}
    for _ in range(runs):
        for count in jobs:
            load = os.getloadavg()[0]
            result = run([GNU_TIME, "-f", "%e %U %S %M", *series_command(bin_dir, work, reference, count, stems)])
            wall, user, system, kilobytes = result.stderr.strip().splitlines()[-1].split()
            measured[count].append({"load": load, "seconds": float(wall), "cpu_seconds": float(user) + float(system),
                                    "peak_mib": int(kilobytes) / 1024})
            print(f"{count} jobs: {wall} s, load {load:.1f}", flush=True)
    lines = ["| jobs | load average before | seconds (median) | sheets an hour | speed-up | speed-up / jobs | "
             "cores busy | CPU s a sheet | peak MiB a worker |",
             "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    base = None
    for count in jobs:
        runs_of = measured[count]
        loads = [r["load"] for r in runs_of]
        wall = statistics.median(r["seconds"] for r in runs_of)
        cpu_seconds = statistics.median(r["cpu_seconds"] for r in runs_of)
        per_hour = len(stems) * 3600 / wall
        base = base or per_hour
        speed_up = per_hour / base
        share = speed_up / min(count, cores)
        mark = "✓" if share >= TARGET_SPEED_SHARE else "✗"
        lines.append(f"| {count} | {min(loads):.0f} to {max(loads):.0f} | {wall:.1f} | {per_hour:.0f} | {speed_up:.2f} | "
                     f"{share:.2f} {mark} | {cpu_seconds / wall:.1f} | {cpu_seconds / len(stems):.2f} | "
                     f"{max(r['peak_mib'] for r in runs_of):.0f} |")
    return lines, measured


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default="build-bench")
    parser.add_argument("--sheets", type=int, default=16)
    parser.add_argument("--size", default="4000x3000")
    parser.add_argument("--jobs", default="", help="job counts, e.g. 1,2,4,15 (default 1, 2, 4 and every core)")
    parser.add_argument("--runs", type=int, default=3, help="runs of each job count; the median is shown")
    parser.add_argument("--no-quality", action="store_true")
    parser.add_argument("--no-speed", action="store_true")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "series-benchmarks.md"))
    options = parser.parse_args()
    width, height = (int(v) for v in options.size.lower().split("x"))
    cores = len(os.sched_getaffinity(0))
    jobs = [int(j) for j in options.jobs.split(",")] if options.jobs else sorted({1, 2, 4, cores})
    bin_dir = os.path.abspath(os.path.join(options.build, "bin"))
    work = os.path.abspath(os.path.join(options.build, "series"))
    os.makedirs(work, exist_ok=True)

    if not options.no_quality:
        classes_run.check_measures()   # the ARI and F1 against scikit-learn's own, on a made labelling
    stems = make_sheets(work, options.sheets, width, height)
    reference, reference_classes = categorise_reference(bin_dir, stems[0], work)
    with open(os.path.join(work, "tavro.pr1")) as file:
        categories = int(file.readline())

    text = ["# tavro-series on a printed map series", "",
            "Written by `bench/series/run_series.py` (run by `make bench`). "
            f"{options.sheets} sheets of {width} x {height} at 300 dpi from `bench/map-classes/mapgen.py` "
            "(`mapgen.series`: ten classes, the same inks, legend and 100 lpi ruling, a different map on each "
            "sheet). The reference is sheet 0, categorised as a user does: `tavro-import --descreen`, F5 with "
            f"K = {START_K} on F4's counts of the legend at zoom 1, `tavro.exe` ({categories} categories). "
            "Every sheet then goes through `tavro-series --descreen --clean --palette ref.pcx --result tavro.pr1`. "
            f"Measured on {cores} cores.", ""]
    results = {}
    if not options.no_quality:
        lines, results["quality"] = quality(bin_dir, work, reference, reference_classes, stems, cores)
        text += ["## Classes of every sheet against its truth", "",
                 "ARI: adjusted Rand index; F1 once every category is given to the class it covers most (mean over "
                 "the classes, and the worst class); speckle: 8-connected pieces of the categories so mapped over "
                 "the printed pieces.", "", *lines, ""]
    if not options.no_speed:
        lines, results["speed"] = speed(bin_dir, work, reference, stems, jobs, options.runs, cores)
        text += ["## Sheets an hour", "",
                 f"The whole series afresh (`--force`), {options.runs} rounds of every job count in turn, the median; "
                 "speed-up over one job, and its share of the job count (target ≥ "
                 f"{TARGET_SPEED_SHARE} up to the {cores} cores, on a quiet machine). Peak memory: GNU time's, "
                 "that of the largest single process: one worker's program. Cores busy: the run's CPU time (user "
                 "and system, every child's) over its wall time. A job is a core: while sheets wait, each sheet's "
                 "programs work on one thread (beside it only the threads that stream the scan in and the layers "
                 "out), and the last sheets share the cores the others leave "
                 "(`TAVRO_THREADS`), so one job is one core and, when the sheets are not a multiple of the jobs, "
                 "the last round is a few sheets on many threads. The load average (one minute) is the machine's "
                 "before each run, lowest to highest: other users' work and the tail of this benchmark's run before.",
                 "", *lines, ""]
    text = "\n".join(text)
    with open(os.path.join(work, "series.md"), "w") as file:
        file.write(text)
    with open(os.path.join(work, "results.json"), "w") as file:
        json.dump(results, file, indent=1)
    if options.out:
        with open(options.out, "w") as file:
            file.write(text)
    print(text)


if __name__ == "__main__":
    main()
