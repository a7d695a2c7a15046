#!/usr/bin/python3
"""The importer's speed and memory beside pngquant, whole processes, in one run.

    bench/import-speed/run_speed.py [BUILD_DIR] [--runs N] [--size WIDTHxHEIGHT]

Makes a map-like scan (default 12000 x 9000) in BUILD_DIR/import-speed as an
uncompressed TIFF, an LZW TIFF and a PNG, unless they are there already, then
times, interleaved so that all see the same machine:

* tavro-import --quiet on each of the three;
* pngquant --nofs 256 on the PNG (Debian's pngquant), its output thrown away.

Prints the median and the fastest wall time of each, its peak resident memory
(by GNU time) and the ratio of pngquant's median to it, as a Markdown table,
also written to BUILD_DIR/import-speed/speed.md.
"""

import argparse
import os
import statistics
import subprocess
import sys

GNU_TIME = "/usr/bin/time"
PNGQUANT = "/usr/bin/pngquant"


def measured(command):
    """Wall seconds and peak resident kilobytes of one run."""
    result = subprocess.run([GNU_TIME, "-f", "%e %M", *command], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"failed ({result.returncode}): {' '.join(command)}\n{result.stderr}")
    seconds, kilobytes = result.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kilobytes)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build-bench")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size", default="12000x9000")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    work = os.path.join(args.build, "import-speed")
    os.makedirs(work, exist_ok=True)
    maker = os.path.join(args.build, "bin", "import_bench_scan")
    importer = os.path.join(args.build, "bin", "tavro-import")
    stem = os.path.join(work, f"map-{width}x{height}")
    inputs = {
        "TIFF, uncompressed": (stem + ".tif", "none"),
        "TIFF, LZW": (stem + "-lzw.tif", "lzw"),
        "PNG": (stem + ".png", ""),
    }
    for path, compression in inputs.values():
        if not os.path.exists(path):
            print(f"making {path}", flush=True)
            subprocess.run([maker, str(width), str(height), path] + ([compression] if compression else []),
                           check=True)
    output = os.path.join(work, "out.pcx")
    cases = [(f"tavro-import, {name}", [importer, "--quiet", path, output]) for name, (path, _) in inputs.items()]
    png = inputs["PNG"][0]
    cases.append(("pngquant --nofs 256, PNG", [PNGQUANT, "--nofs", "--force", "--output",
                                               os.path.join(work, "pngquant.png"), "256", png]))
    times = {name: [] for name, _ in cases}
    memory = {name: 0 for name, _ in cases}
    for run in range(args.runs):
        for name, command in cases:
            seconds, kilobytes = measured(command)
            times[name].append(seconds)
            memory[name] = max(memory[name], kilobytes)
            print(f"run {run + 1}: {name}: {seconds:.2f} s, {kilobytes / 1024:.0f} MB", flush=True)
    reference = statistics.median(times[cases[-1][0]])
    decoded_mb = width * height * 3 / 1e6
    lines = [
        f"{width} x {height} ({width * height / 1e6:.0f} MP; {decoded_mb:.0f} MB decoded at 24 bits, a quarter "
        f"is {decoded_mb / 4:.0f} MB), {args.runs} runs each, interleaved, {os.cpu_count()} cores.",
        "",
        "| program, input | median s | fastest s | peak RSS MB | pngquant's median / this |",
        "|---|---|---|---|---|",
    ]
    for name, _ in cases:
        median = statistics.median(times[name])
        lines.append(f"| {name} | {median:.2f} | {min(times[name]):.2f} | {memory[name] / 1024:.0f} | "
                     f"{reference / median:.2f} |")
    table = "\n".join(lines) + "\n"
    print()
    print(table, end="")
    with open(os.path.join(work, "speed.md"), "w") as out:
        out.write(table)


if __name__ == "__main__":
    main()
