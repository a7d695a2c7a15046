#!/usr/bin/python3
# GDAL's own eyes on georeferencing: it makes the scans (a GeoTIFF, a rotated
# one, a PNG with the world file and .aux.xml of gdal_translate), and it reads
# the layers back, each of which must lie where the scan lies.
#   georeference_eyes.py make KIND SCAN     writes the scan SCAN (and its sidecars)
#   georeference_eyes.py check SCAN DIR     every picture of DIR at SCAN's place
#   georeference_eyes.py plain DIR          every picture of DIR in pixels only
# DIR's categories.gpkg is held against its classes.png by
# tests/support/check_polygons.py: in SCAN's CRS and place (check, where it
# must be there), or in pixel coordinates and without a CRS (plain, when it is).
# Prints what is wrong, one line each; the exit status is 1 when anything is.
import glob
import os
import subprocess
import sys
import tempfile

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()

KINDS = {
    # kind: (EPSG code, geotransform)
    "geotiff": (32633, (500000.0, 2.5, 0.0, 6000000.0, 0.0, -2.5)),
    "rotated-geotiff": (3857, (1000000.0, 2.0, 0.5, 7000000.0, 0.25, -2.0)),
    "png-with-world-file": (4326, (30.25, 0.001, 0.0, 60.5, 0.0, -0.001)),
    "plain": (None, None),
}


def write_geotiff(path, code, transform):
    scan = gdal.GetDriverByName("GTiff").Create(path, 48, 32, 3, gdal.GDT_Byte)
    picture = numpy.zeros((32, 48), numpy.uint8)
    picture[:, 16:32] = 120
    picture[:, 32:] = 240
    picture[8:24, 8:40] = 60
    for band in (1, 2, 3):
        scan.GetRasterBand(band).WriteArray(numpy.roll(picture, band * 5, axis=1))
    if transform:
        scan.SetGeoTransform(transform)
        crs = osr.SpatialReference()
        crs.ImportFromEPSG(code)
        scan.SetSpatialRef(crs)
    scan = None


def make(kind, scan):
    code, transform = KINDS[kind]
    if kind.endswith("geotiff"):
        write_geotiff(scan, code, transform)
        return
    source = scan + ".source.tif"
    write_geotiff(source, code, transform)
    options = ["-co", "WORLDFILE=YES"] if transform else []
    subprocess.run(["gdal_translate", "-q", "-of", "PNG"] + options + [source, scan], check=True)
    os.remove(source)


def pictures(folder):
    return sorted(glob.glob(os.path.join(folder, "*.png")) + glob.glob(os.path.join(folder, "*.tif")))


def layers(folder):
    return [p for p in pictures(folder) if not p.endswith("legend.png")]


def check(scan, folder):
    reference = gdal.Open(scan)
    transform = reference.GetGeoTransform()
    crs = reference.GetSpatialRef()
    problems = []
    found = layers(folder)
    if not any(p.endswith(".tif") for p in found) or not any(p.endswith("classes.png") for p in found):
        problems.append("no TIFF mask or no classes.png in " + folder)
    for path in found:
        name = os.path.basename(path)
        layer = gdal.Open(path)
        got = layer.GetGeoTransform(can_return_null=True)
        if got is None or any(abs(a - b) > 1e-9 * max(1.0, abs(b)) for a, b in zip(got, transform)):
            problems.append("%s: geotransform %s, the scan's %s" % (name, got, transform))
        layer_crs = layer.GetSpatialRef()
        if layer_crs is None or not layer_crs.IsSame(crs):
            problems.append("%s: CRS %s" % (name, layer_crs.GetName() if layer_crs else None))
        if path.endswith(".tif"):
            band = layer.GetRasterBand(1)
            structure = (layer.GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"),
                         band.GetMetadataItem("NBITS", "IMAGE_STRUCTURE"),
                         layer.GetMetadataItem("MINISWHITE", "IMAGE_STRUCTURE"))
            if structure != ("CCITTFAX4", "1", "YES"):
                problems.append("%s: compression, bits, min-is-white %s" % (name, structure))
            # GDAL reads min-is-white as 1 for black; the PNG mask has 0 there.
            png = gdal.Open(path[:-4] + ".png").ReadAsArray()
            if not numpy.array_equal(band.ReadAsArray(), 1 - png):
                problems.append("%s: not the pixels of its PNG mask" % name)
    return problems + polygons(folder, transform, crs)


CHECK_POLYGONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "check_polygons.py")


def polygons(folder, transform=None, crs=None):
    """check_polygons.py's reasons against categories.gpkg; none for a plain folder without one."""
    gpkg = os.path.join(folder, "categories.gpkg")
    if not os.path.exists(gpkg):
        return ["no categories.gpkg in " + folder] if transform else []
    with tempfile.TemporaryDirectory() as scratch:
        command = [sys.executable, CHECK_POLYGONS, gpkg, os.path.join(folder, "classes.png")]
        if transform:
            # "=" keeps a negative first coefficient from reading as an option.
            command.append("--geotransform=" + ",".join(repr(v) for v in transform))
        if crs:
            wkt = os.path.join(scratch, "scan.wkt")
            with open(wkt, "w") as f:
                f.write(crs.ExportToWkt())
            command += ["--crs", wkt]
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode == 0:
        return []
    return ["categories.gpkg: " + line for line in result.stderr.splitlines()] or ["categories.gpkg: refused"]


def plain(folder):
    problems = polygons(folder)
    for path in pictures(folder):
        layer = gdal.Open(path)
        if layer.GetGeoTransform(can_return_null=True) is not None or layer.GetSpatialRef() is not None:
            problems.append(os.path.basename(path) + ": georeferenced")
    return problems


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
        return 0
    problems = check(sys.argv[2], sys.argv[3]) if sys.argv[1] == "check" else plain(sys.argv[2])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


sys.exit(main())
