"""The targets under the importer's quality table: summarise.py TABLE.md
Ours never worse than the best peer on any scan, and at least 10 % below the best peer
in the geometric mean of the per-scan means."""
import math
import sys

rows = []
ours_column = None
for line in open(sys.argv[1], encoding="utf-8"):
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if cells[0] == "scan":  # the header: ours, then the peers
        ours_column = next(i for i, c in enumerate(cells) if c.startswith("ours"))
        continue
    if ours_column is None or len(cells) <= ours_column + 1 or cells[0].startswith("---"):
        continue
    means = [float(c.split("/")[0]) for c in cells[ours_column:]]
    rows.append((cells[0], means[0], min(means[1:])))

def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))

print()
worse = [name for name, ours, best in rows if ours > best]
for name, ours, best in rows:
    print(f"- {name}: ours {ours:.3f}, best peer {best:.3f} ({(ours / best - 1) * 100:+.1f} %)")
ours_g = geomean([r[1] for r in rows])
best_g = geomean([r[2] for r in rows])
print(f"- geometric mean: ours {ours_g:.3f}, best peers {best_g:.3f} ({(ours_g / best_g - 1) * 100:+.1f} %; target -10 %)")
print(f"- never worse than the best peer: {'yes' if not worse else 'no, on ' + ', '.join(worse)}")
