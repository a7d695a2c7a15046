#!/usr/bin/python3
"""tavro-series on a series of map sheets: sheets an hour at several job counts.

    bench/series/run_series.py [BUILD_DIR] [--sheets N] [--size WIDTHxHEIGHT] [--jobs 1,2,4,...]

Makes N sheets (default 16 of 4000 x 3000) of one printed map series with
import_bench_scan (the same legend, each sheet the map east of the one before) as
LZW TIFFs in BUILD_DIR/series, unless they are there. Sheet 0 is the reference:
imported, its palette given to tavro.exe (every entry counted once, 12 classes) for
the tavro.pr1 the series uses. Then, for each job count (default 1, 2, 4 and every
core), the whole series is run afresh (--force) and timed by GNU time, whose peak
resident memory is that of the largest single process of the run: one worker.

Prints sheets an hour, the speed-up over one job and its share of the job count, and
the peak memory per worker, as a Markdown table, also written to
BUILD_DIR/series/series.md. The machine should be quiet while it runs.
"""

import argparse
import os
import subprocess
import sys

GNU_TIME = "/usr/bin/time"


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr}")
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-bench")
    parser.add_argument("--sheets", type=int, default=16)
    parser.add_argument("--size", default="4000x3000")
    parser.add_argument("--jobs", default="")
    options = parser.parse_args()
    width, height = (int(v) for v in options.size.split("x"))
    cores = len(os.sched_getaffinity(0))
    jobs = [int(j) for j in options.jobs.split(",")] if options.jobs else sorted({1, 2, 4, cores})
    bin_dir = os.path.join(options.build, "bin")
    work = os.path.join(options.build, "series")
    os.makedirs(work, exist_ok=True)

    sheets = []
    for k in range(options.sheets):
        sheet = os.path.join(work, f"sheet-{k:02d}-{width}x{height}.tif")
        if not os.path.exists(sheet):
            run([os.path.join(bin_dir, "import_bench_scan"), str(width), str(height), sheet, "lzw", str(k)])
        sheets.append(sheet)

    reference = os.path.join(work, "ref.pcx")
    run([os.path.join(bin_dir, "tavro-import"), "--quiet", sheets[0], reference])
    with open(reference, "rb") as file:
        palette = file.read()[-768:]
    lines = ["12\r\n"] + [" %4d %4d %4d %5d\r\n" % (palette[3 * i] // 4 * 4, palette[3 * i + 1] // 4 * 4,
                                                    palette[3 * i + 2] // 4 * 4, 1) for i in range(256)]
    with open(os.path.join(work, "tavro.pro"), "w", newline="") as file:
        file.write("".join(lines))
    run([os.path.join(bin_dir, "tavro.exe"), "tavro.pro", "tavro.pr1"], cwd=work)

    rows = []
    base = None
    for count in jobs:
        command = [GNU_TIME, "-f", "%e %M", os.path.join(bin_dir, "tavro-series"), "--quiet", "--force",
                   "--jobs", str(count), "--out", os.path.join(work, "out"), "--palette", reference,
                   "--result", os.path.join(work, "tavro.pr1"), *sheets]
        result = run(command)
        seconds, kilobytes = result.stderr.strip().splitlines()[-1].split()
        seconds = float(seconds)
        per_hour = options.sheets * 3600 / seconds
        base = base or per_hour
        speed_up = per_hour / base
        rows.append(f"| {count} | {seconds:.1f} | {per_hour:.0f} | {speed_up:.2f} | {speed_up / count:.2f} | "
                    f"{int(kilobytes) / 1024:.0f} |")
        print(rows[-1], flush=True)

    table = "\n".join([f"{options.sheets} sheets of {width} x {height}, {cores} cores", "",
                       "| jobs | seconds | sheets an hour | speed-up | speed-up / jobs | peak MB a worker |",
                       "|---:|---:|---:|---:|---:|---:|", *rows]) + "\n"
    with open(os.path.join(work, "series.md"), "w") as file:
        file.write(table)
    print(table)


if __name__ == "__main__":
    main()
