"""Printed maps with a known class for every pixel, as a 300 dpi scanner sees them.

A sheet is drawn as vector-like geometry on the pixel grid (areas, lines,
lettering, a legend); the geometry is the truth, one class number a pixel.
The print is then simulated: area tints as halftone screens of the process
inks C, M, Y, K (round dots, or lines, each ink at its own angle), lines and
lettering as solid spot inks knocking out what lies below. The screens are
drawn on a finer grid (SUPERSAMPLE x SUPERSAMPLE points a pixel), the light
every point reflects is the paper's times each ink's transmittance, and a
scanner pixel sees the mean of its points, blurred by the optics and with
sensor noise on top.

Everything follows from the sheet's parameters and its seed: the same call
writes the same bytes.
"""

import json
import math
import os
from concurrent.futures import ProcessPoolExecutor

import numpy as np
from PIL import Image
from scipy import ndimage, spatial

# Raised whenever the same parameters would draw other pixels, so that kept sheets are made anew.
GENERATOR_VERSION = 3
DPI = 300
SUPERSAMPLE = 3          # screen points a pixel along each axis; 150 lpi at 300 dpi is a 2-pixel period
LEGEND_SIZE = (200, 150)  # width, height, as F4 counts a fragment at zoom 1
LEGEND_MARGIN = 16

# Reflectance of the paper and transmittance of each process ink, linear RGB.
PAPER = np.array([0.94, 0.93, 0.88])
PROCESS_INKS = {                       # order = bit in the ink code
    "C": np.array([0.12, 0.58, 0.90]),
    "M": np.array([0.88, 0.18, 0.52]),
    "Y": np.array([0.96, 0.88, 0.10]),
    "K": np.array([0.09, 0.09, 0.10]),
}
PROCESS_ANGLES = {"C": 15.0, "M": 75.0, "Y": 0.0, "K": 45.0}

# The classes. An area class has ink coverages (C, M, Y, K, 0..1); a line or
# lettering class has a solid spot ink (its reflectance, linear RGB).
CLASS_BOOK = {
    "paper": {"kind": "area", "cover": (0, 0, 0, 0)},
    "forest": {"kind": "area", "cover": (0.50, 0.0, 0.70, 0.0)},
    "water": {"kind": "area", "cover": (0.35, 0.06, 0.0, 0.0)},
    "field": {"kind": "area", "cover": (0.0, 0.12, 0.50, 0.0)},
    "urban": {"kind": "area", "cover": (0.0, 0.40, 0.22, 0.18)},
    "road": {"kind": "line", "ink": (0.78, 0.07, 0.05)},
    "river": {"kind": "line", "ink": (0.04, 0.22, 0.68)},
    "contour": {"kind": "line", "ink": (0.42, 0.18, 0.06)},
    "lettering": {"kind": "line", "ink": (0.035, 0.035, 0.04)},
    "boundary": {"kind": "line", "ink": (0.36, 0.08, 0.40)},
}
SHEET_CLASSES = {
    10: ["paper", "forest", "water", "field", "urban", "road", "river", "contour", "lettering", "boundary"],
    5: ["paper", "forest", "water", "road", "lettering"],
}

# A 5 x 7 font of our own: each glyph is 7 rows of 5 bits, the top row first.
FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11100 10010 10001 10001 10001 10010 11100",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11111 00010 00100 00010 00001 10001 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
}
GLYPHS = {ch: np.array([[c == "1" for c in row] for row in rows.split()], dtype=bool) for ch, rows in FONT.items()}


class Sheet:
    """One map sheet's parameters; `draw()` makes its truth, `print_scan()` its scan."""

    def __init__(self, width, height, ruling=100, classes=10, seed=1, line_screen=False,
                 angle_offset=0.0, blur=0.5, noise=2.5, supersample=SUPERSAMPLE, workers=6):
        if classes not in SHEET_CLASSES:
            raise ValueError(f"classes must be one of {sorted(SHEET_CLASSES)}")
        if width < LEGEND_SIZE[0] + 2 * LEGEND_MARGIN or height < LEGEND_SIZE[1] + 2 * LEGEND_MARGIN:
            raise ValueError("the sheet must hold the 200 x 150 legend with its margin")
        self.width, self.height = width, height
        self.ruling, self.seed = ruling, seed
        self.names = SHEET_CLASSES[classes]
        self.line_screen = line_screen
        self.angle_offset = angle_offset
        self.blur, self.noise = blur, noise
        self.supersample = supersample
        self.workers = workers
        self.legend = (LEGEND_MARGIN, LEGEND_MARGIN, LEGEND_SIZE[0], LEGEND_SIZE[1])  # x, y, w, h
        self.rng = np.random.default_rng(seed)
        self.truth = None

    def index(self, name):
        return self.names.index(name) if name in self.names else None

    # ---- geometry: the truth ------------------------------------------------

    def draw(self):
        truth = self._areas()
        for name in ("contour", "river", "road", "boundary"):
            if self.index(name) is not None:
                getattr(self, "_" + name + "s")(truth)
        if self.index("lettering") is not None:
            self._labels(truth)
        self._legend(truth)
        self.truth = truth
        return truth

    def _smooth_noise(self, height, width, scale, amplitude, components=5):
        """A smooth random field: a sum of plane waves, built separably."""
        field = np.zeros((height, width), dtype=np.float32)
        ys = np.arange(height, dtype=np.float32)[:, None]
        xs = np.arange(width, dtype=np.float32)[None, :]
        for _ in range(components):
            angle = self.rng.uniform(0, 2 * math.pi)
            k = 2 * math.pi / (scale * self.rng.uniform(0.6, 1.6))
            phase = self.rng.uniform(0, 2 * math.pi)
            kx, ky = k * math.cos(angle), k * math.sin(angle)
            field += (np.sin(kx * xs) * np.cos(ky * ys + phase) + np.cos(kx * xs) * np.sin(ky * ys + phase))
        return field * (amplitude / math.sqrt(components))

    def _areas(self):
        """Area classes as warped Voronoi cells, drawn at half resolution."""
        area_names = [n for n in self.names if CLASS_BOOK[n]["kind"] == "area"]
        h2, w2 = (self.height + 1) // 2, (self.width + 1) // 2
        cell = 150.0 / 2
        count = max(len(area_names) * 2, int(w2 * h2 / (cell * cell)))
        seeds = np.column_stack([self.rng.uniform(0, w2, count), self.rng.uniform(0, h2, count)])
        weights = np.array([3.0 if n == "paper" else 2.0 for n in area_names])
        labels = self.rng.choice(len(area_names), size=count, p=weights / weights.sum())
        labels[: len(area_names)] = np.arange(len(area_names))   # every area class is on the sheet
        wx = self._smooth_noise(h2, w2, 90, 18)
        wy = self._smooth_noise(h2, w2, 90, 18)
        xs = np.arange(w2, dtype=np.float32)[None, :] + wx
        ys = np.arange(h2, dtype=np.float32)[:, None] + wy
        points = np.column_stack([np.broadcast_to(xs, (h2, w2)).ravel(), np.broadcast_to(ys, (h2, w2)).ravel()])
        owner = spatial.cKDTree(seeds).query(points, workers=self.workers)[1].reshape(h2, w2)
        half = np.array([self.index(area_names[l]) for l in labels], dtype=np.uint8)[owner]
        return np.repeat(np.repeat(half, 2, axis=0), 2, axis=1)[: self.height, : self.width].copy()

    @staticmethod
    def _disk(width):
        """Pixel offsets of a round pen `width` pixels across (a 2-pixel pen is a 2 x 2 square)."""
        centre = (width - 1) / 2.0
        shift = (width - 1) // 2
        return np.array([(dy - shift, dx - shift) for dy in range(width) for dx in range(width)
                         if (dy - centre) ** 2 + (dx - centre) ** 2 <= (width / 2.0) ** 2 + 0.01])

    def _paint(self, truth, points, width, value, keep=None):
        """Sets every pixel the pen touches along `points` (N x 2 float, x then y)."""
        if keep is not None:
            points = points[keep]
        p = np.rint(points).astype(np.int64)
        for dy, dx in self._disk(width):
            x, y = p[:, 0] + dx, p[:, 1] + dy
            inside = (x >= 0) & (x < self.width) & (y >= 0) & (y < self.height)
            truth[y[inside], x[inside]] = value

    def _wander(self, length, start, heading, turn=0.015, step=0.4):
        """A smooth wandering path: heading changes slowly, `step` pixels a point."""
        n = int(length / step)
        bend = np.cumsum(self.rng.normal(0, turn, n))
        bend = ndimage.gaussian_filter1d(bend, 60)
        angles = heading + bend
        xs = start[0] + np.cumsum(step * np.cos(angles))
        ys = start[1] + np.cumsum(step * np.sin(angles))
        return np.column_stack([xs, ys])

    def _edge_start(self):
        side = self.rng.integers(4)
        w, h = self.width, self.height
        if side == 0:
            return (0.0, self.rng.uniform(0, h)), self.rng.uniform(-0.5, 0.5)
        if side == 1:
            return (w - 1.0, self.rng.uniform(0, h)), math.pi + self.rng.uniform(-0.5, 0.5)
        if side == 2:
            return (self.rng.uniform(0, w), 0.0), math.pi / 2 + self.rng.uniform(-0.5, 0.5)
        return (self.rng.uniform(0, w), h - 1.0), -math.pi / 2 + self.rng.uniform(-0.5, 0.5)

    def _per_area(self, per_megapixel):
        return max(1, int(round(per_megapixel * self.width * self.height / 1e6)))

    def _roads(self, truth):
        value = self.index("road")
        for i in range(self._per_area(0.8)):
            start, heading = self._edge_start()
            path = self._wander(1.5 * (self.width + self.height), start, heading, turn=0.01)
            self._paint(truth, path, (3, 5)[i % 2], value)

    def _rivers(self, truth):
        value = self.index("river")
        for _ in range(self._per_area(0.6)):
            start, heading = self._edge_start()
            path = self._wander(1.2 * (self.width + self.height), start, heading, turn=0.03)
            thirds = np.arange(len(path)) * 3 // len(path)
            for width in (1, 2, 3):           # a stream that widens downstream
                self._paint(truth, path, width, value, keep=thirds == width - 1)

    def _contours(self, truth):
        value = self.index("contour")
        for _ in range(self._per_area(0.4)):
            cx, cy = self.rng.uniform(0, self.width), self.rng.uniform(0, self.height)
            phi = np.linspace(0, 2 * math.pi, 6000, endpoint=False)
            shape = sum(self.rng.uniform(0.05, 0.18) * np.cos(k * phi + self.rng.uniform(0, 6.3)) for k in (2, 3, 5))
            for level in range(1, 9):
                r = 28.0 * level * (1 + shape)
                pts = np.column_stack([cx + r * np.cos(phi) * 1.3, cy + r * np.sin(phi)])
                self._paint(truth, pts, 2 if level % 5 == 0 else 1, value)

    def _boundarys(self, truth):
        value = self.index("boundary")
        for _ in range(self._per_area(0.4)):
            start, heading = self._edge_start()
            path = self._wander(self.width + self.height, start, heading, turn=0.02)
            along = np.arange(len(path)) * 0.4
            self._paint(truth, path, 2, value, keep=(along // 14) % 3 != 2)   # dashes 28 px, gaps 14 px

    def _text(self, truth, x, y, word, scale, value):
        for i, ch in enumerate(word):
            glyph = GLYPHS.get(ch)
            if glyph is None:
                continue
            big = np.kron(glyph, np.ones((scale, scale), dtype=bool))
            gx = x + i * 6 * scale
            ys, xs = np.nonzero(big)
            ys, xs = ys + y, xs + gx
            inside = (xs >= 0) & (xs < self.width) & (ys >= 0) & (ys < self.height)
            truth[ys[inside], xs[inside]] = value

    def _labels(self, truth):
        value = self.index("lettering")
        letters = np.array(list("ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        for _ in range(self._per_area(40)):
            word = "".join(self.rng.choice(letters, self.rng.integers(3, 9)))
            scale = int(self.rng.choice([2, 2, 3, 4]))
            x = int(self.rng.integers(0, max(1, self.width - 6 * scale * len(word))))
            y = int(self.rng.integers(0, max(1, self.height - 7 * scale)))
            self._text(truth, x, y, word, scale, value)

    def _legend(self, truth):
        """A swatch or sample of every class, two columns of cells 100 x 30, labelled."""
        lx, ly, lw, lh = self.legend
        truth[ly:ly + lh, lx:lx + lw] = self.index("paper")
        lettering = self.index("lettering")
        for i, name in enumerate(self.names):
            cx, cy = lx + (i % 2) * 100, ly + (i // 2) * 30
            value = self.index(name)
            if CLASS_BOOK[name]["kind"] == "area":
                truth[cy + 4:cy + 26, cx + 4:cx + 44] = value
                if name == "paper":   # paper on paper: a frame of lettering ink shows the swatch
                    truth[cy + 4:cy + 26, [cx + 4, cx + 43]] = lettering
                    truth[[cy + 4, cy + 25], cx + 4:cx + 44] = lettering
            elif name == "lettering":
                self._text(truth, cx + 4, cy + 8, "AB", 2, value)
            else:
                width = {"road": 5, "river": 3, "contour": 2, "boundary": 2}[name]
                xs = np.arange(cx + 4, cx + 44, 0.4)
                pts = np.column_stack([xs, cy + 15 + 5 * np.sin((xs - cx) / 6.0)])
                self._paint(truth, pts, width, value)
            self._text(truth, cx + 52, cy + 8, name[:3].upper(), 2, lettering)

    # ---- printing and scanning ----------------------------------------------

    def print_scan(self):
        """The scan as H x W x 3 uint8."""
        if self.truth is None:
            self.draw()
        bands = [(y, min(self.height, y + 128)) for y in range(0, self.height, 128)]
        linear = np.empty((self.height, self.width, 3), dtype=np.float32)
        job = _PrintJob(self)
        if self.workers > 1 and len(bands) > 1:
            with ProcessPoolExecutor(self.workers, initializer=_set_job, initargs=(job,)) as pool:
                for (y0, y1), band in zip(bands, pool.map(_print_band, bands)):
                    linear[y0:y1] = band
        else:
            _set_job(job)
            for y0, y1 in bands:
                linear[y0:y1] = _print_band((y0, y1))
        if self.blur > 0:
            for c in range(3):
                linear[..., c] = ndimage.gaussian_filter(linear[..., c], self.blur, mode="nearest")
        encoded = _srgb(linear) * 255.0
        noise_rng = np.random.default_rng([self.seed, 99])
        encoded += noise_rng.normal(0, self.noise, encoded.shape).astype(np.float32)
        return np.clip(np.rint(encoded), 0, 255).astype(np.uint8)

    def describe(self):
        return {
            "classes": len(self.names),
            "names": self.names,
            "legend": {"x": self.legend[0], "y": self.legend[1], "width": self.legend[2], "height": self.legend[3]},
            "ruling_lpi": self.ruling,
            "dpi": DPI,
            "period_px": DPI / self.ruling,
            "screen": "line" if self.line_screen else "dot",
            "angles": {k: v + self.angle_offset for k, v in PROCESS_ANGLES.items()},
            "width": self.width,
            "height": self.height,
            "seed": self.seed,
            "blur_sigma_px": self.blur,
            "noise_sigma": self.noise,
            "supersample": self.supersample,
            "generator": GENERATOR_VERSION,
        }

    def write(self, stem):
        """stem.png (the scan), stem-truth.png (class numbers), stem.json."""
        os.makedirs(os.path.dirname(stem) or ".", exist_ok=True)
        scan = self.print_scan()
        Image.fromarray(scan, "RGB").save(stem + ".png", compress_level=1, dpi=(DPI, DPI))  # as a scanner writes it
        Image.fromarray(self.truth, "L").save(stem + "-truth.png", compress_level=1)
        with open(stem + ".json", "w") as f:
            json.dump(self.describe(), f, indent=1)
            f.write("\n")
        return scan


def _srgb(linear):
    linear = np.clip(linear, 0.0, 1.0)
    return np.where(linear <= 0.0031308, 12.92 * linear, 1.055 * np.power(linear, 1 / 2.4) - 0.055)


def _dot_thresholds():
    """Coverage -> threshold of the round-dot spot function (cos u + cos v) / 2, by quantiles."""
    g = np.linspace(0, 2 * math.pi, 512, endpoint=False)
    f = np.sort(((np.cos(g)[:, None] + np.cos(g)[None, :]) / 2).ravel())
    return f


_DOT_SORTED = _dot_thresholds()


def threshold(cover, line):
    """Ink is printed where the spot function exceeds this; its area share is `cover`."""
    if cover <= 0:
        return 2.0
    if cover >= 1:
        return -2.0
    if line:
        return math.cos(math.pi * cover)
    return float(_DOT_SORTED[min(len(_DOT_SORTED) - 1, int((1 - cover) * len(_DOT_SORTED)))])


class _PrintJob:
    """What the workers need to print a band: the truth and the ink tables."""

    def __init__(self, sheet):
        self.truth = sheet.truth
        self.width = sheet.width
        self.s = sheet.supersample
        self.period = DPI / sheet.ruling
        ink_names = list(PROCESS_INKS)
        self.angles = [math.radians(PROCESS_ANGLES[k] + sheet.angle_offset) for k in ink_names]
        n = len(sheet.names)
        self.thresholds = np.full((len(ink_names), n), 2.0, dtype=np.float32)
        spot = []
        self.spot_of_class = np.zeros(n, dtype=np.uint8)
        line_screen_classes = {"field", "urban"} if sheet.line_screen else set()
        self.line_classes = np.zeros(n, dtype=bool)
        for c, name in enumerate(sheet.names):
            entry = CLASS_BOOK[name]
            if entry["kind"] == "area":
                self.line_classes[c] = name in line_screen_classes
                for i, cover in enumerate(entry["cover"]):
                    self.thresholds[i, c] = threshold(cover, name in line_screen_classes)
            else:
                spot.append(np.array(entry["ink"]))
                self.spot_of_class[c] = 16 + len(spot) - 1
        # Colours of every ink combination (codes 0..15: process ink bits) and of every spot ink.
        table = []
        for code in range(16):
            r = PAPER.copy()
            for bit, ink in enumerate(PROCESS_INKS.values()):
                if code >> bit & 1:
                    r = r * ink
            table.append(r)
        self.table = np.array(table + spot, dtype=np.float32)


_JOB = None


def _set_job(job):
    global _JOB
    _JOB = job


def _print_band(rows):
    job = _JOB
    y0, y1 = rows
    s = job.s
    truth = job.truth[y0:y1]
    h, w = truth.shape
    hi = np.repeat(np.repeat(truth, s, axis=0), s, axis=1)
    # Screen point coordinates in pixels of the sheet: the centres of the finer grid.
    ys = (y0 + (np.arange(h * s, dtype=np.float64) + 0.5) / s)
    xs = (np.arange(w * s, dtype=np.float64) + 0.5) / s
    k = 2 * math.pi / job.period
    code = np.zeros(hi.shape, dtype=np.uint8)
    line_mask = job.line_classes[hi]
    for bit, angle in enumerate(job.angles):
        t = job.thresholds[bit][hi]
        if not (t < 1.5).any():
            continue
        ca, sa = math.cos(angle), math.sin(angle)
        # cos(k(x ca + y sa)) and cos(k(-x sa + y ca)), each as a sum of two outer products
        u = (np.cos(k * ca * xs)[None, :] * np.cos(k * sa * ys)[:, None]
             - np.sin(k * ca * xs)[None, :] * np.sin(k * sa * ys)[:, None]).astype(np.float32)
        v = (np.cos(k * sa * xs)[None, :] * np.cos(k * ca * ys)[:, None]
             + np.sin(k * sa * xs)[None, :] * np.sin(k * ca * ys)[:, None]).astype(np.float32)
        spot = np.where(line_mask, u, (u + v) * np.float32(0.5))
        code |= (spot > t).astype(np.uint8) << bit
    spots = job.spot_of_class[hi]
    code = np.where(spots > 0, spots, code)
    colour = job.table[code]                                  # (h s) x (w s) x 3
    return colour.reshape(h, s, w, s, 3).mean(axis=(1, 3))


def suite():
    """The benchmark's sheets: (name, Sheet keyword arguments)."""
    sheets = []
    for i, ruling in enumerate((150, 100, 75, 50)):
        sheets.append((f"map10-{ruling}lpi", dict(ruling=ruling, classes=10, seed=100 + i,
                                                  angle_offset=(0.0, 7.5, 3.0, 0.0)[i])))
    sheets.append(("map10-75lpi-lines", dict(ruling=75, classes=10, seed=120, line_screen=True)))
    sheets.append(("map5-100lpi", dict(ruling=100, classes=5, seed=130)))
    sheets.append(("map5-50lpi", dict(ruling=50, classes=5, seed=131, angle_offset=7.5)))
    return sheets


def series(count=16, first_seed=400):
    """A printed map series: `count` sheets of one legend, the same ten classes, inks and
    100 lpi ruling, each a different map (its own seed). (name, Sheet keyword arguments);
    sheet 0 is the one a user categorises with care."""
    return [(f"series-{k:02d}", dict(ruling=100, classes=10, seed=first_seed + k, angle_offset=7.5))
            for k in range(count)]
