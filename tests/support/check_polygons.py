#!/usr/bin/python3
"""A categories.gpkg read back by GDAL/OGR and held against the picture it was traced from.

    check_polygons.py GPKG LABELS [--geotransform A,B,C,D,E,F] [--crs WKT_FILE]

LABELS is the label picture as GDAL reads it (classes.png, or a PGM): value v
is category v + 1. Checks that the layer "categories" has the fields category
and colour (the picture's palette colour as #rrggbb when it has a palette),
that every polygon is valid (GEOS through OGR), turns at every vertex and has
its outer ring counter-clockwise and its holes clockwise, that
each category's area is its pixel count times the pixel's area, that
rasterising the layer at the pixel centres gives the picture back exactly,
and that the layer's CRS is the one given (or none is given). Prints one line
per category, "category K: P polygons, H holes", and ends with status 1 and
the reasons on standard error when a check fails.
"""

import argparse
import sys

from osgeo import gdal, ogr, osr

gdal.UseExceptions()
ogr.UseExceptions()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("gpkg")
    parser.add_argument("labels")
    parser.add_argument("--geotransform", default="0,1,0,0,0,1")
    parser.add_argument("--crs")
    args = parser.parse_args()
    gt = [float(v) for v in args.geotransform.split(",")]
    problems = []

    picture = gdal.Open(args.labels)
    band = picture.GetRasterBand(1)
    truth = band.ReadAsArray().astype("int32") + 1
    width, height = picture.RasterXSize, picture.RasterYSize
    table = band.GetColorTable()
    count = int(truth.max())

    source = ogr.Open(args.gpkg)
    if source.GetLayerCount() != 1:
        problems.append(f"{source.GetLayerCount()} layers")
    layer = source.GetLayerByName("categories")
    if layer is None:
        sys.exit("no layer categories")
    if layer.GetGeomType() != ogr.wkbPolygon:
        problems.append(f"geometry type {ogr.GeometryTypeToName(layer.GetGeomType())}")
    definition = layer.GetLayerDefn()
    fields = {definition.GetFieldDefn(i).GetName(): definition.GetFieldDefn(i).GetType()
              for i in range(definition.GetFieldCount())}
    if fields != {"category": ogr.OFTInteger, "colour": ogr.OFTString}:
        problems.append(f"fields {fields}")

    pixel_area = abs(gt[1] * gt[5] - gt[2] * gt[4])
    areas = [0.0] * (count + 1)
    polygons = [0] * (count + 1)
    holes = [0] * (count + 1)
    for feature in layer:
        category = feature.GetField("category")
        if not 1 <= category <= count:
            problems.append(f"feature {feature.GetFID()}: category {category}")
            continue
        geometry = feature.GetGeometryRef()
        if not geometry.IsValid():
            problems.append(f"feature {feature.GetFID()} (category {category}) is not valid")
        if table is not None:
            entry = table.GetColorEntry(category - 1)
            colour = "#%02x%02x%02x" % tuple(entry[:3])
            if feature.GetField("colour") != colour:
                problems.append(f"category {category}: colour {feature.GetField('colour')}, not {colour}")
        for r in range(geometry.GetGeometryCount()):
            ring = geometry.GetGeometryRef(r)
            points = ring.GetPoints()[:-1]
            doubled = sum(points[i - 1][0] * points[i][1] - points[i][0] * points[i - 1][1]
                          for i in range(len(points)))
            if (doubled < 0) != (r > 0):
                problems.append(f"feature {feature.GetFID()}: ring {r} turns the wrong way")
            for i in range(len(points)):
                (ax, ay), (bx, by), (cx, cy) = points[i - 1][:2], points[i][:2], points[(i + 1) % len(points)][:2]
                cross = (bx - ax) * (cy - by) - (by - ay) * (cx - bx)
                if abs(cross) <= 1e-9 * pixel_area:
                    problems.append(f"feature {feature.GetFID()}: no turn at {points[i]}")
                    break
        areas[category] += geometry.GetArea()
        polygons[category] += 1
        holes[category] += geometry.GetGeometryCount() - 1

    for category in range(1, count + 1):
        expected = float((truth == category).sum()) * pixel_area
        if abs(areas[category] - expected) > 1e-6 * max(expected, pixel_area):
            problems.append(f"category {category}: area {areas[category]}, {expected} expected")

    back = gdal.GetDriverByName("MEM").Create("", width, height, 1, gdal.GDT_Int32)
    back.SetGeoTransform(gt)
    gdal.RasterizeLayer(back, [1], layer, options=["ATTRIBUTE=category"])
    wrong = int((back.GetRasterBand(1).ReadAsArray() != truth).sum())
    if wrong:
        problems.append(f"rasterised back, {wrong} pixels differ from the picture")

    crs = layer.GetSpatialRef()
    if args.crs:
        expected = osr.SpatialReference()
        expected.ImportFromWkt(open(args.crs).read())
        # A layer's CRS comes with x as easting or longitude, which IsSame
        # compares too; a geographic WKT alone would say latitude first.
        expected.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
        if crs is None or not crs.IsSame(expected):
            problems.append(f"CRS {crs.ExportToWkt() if crs else None}")
    elif crs is not None and crs.GetName() != "Undefined geographic SRS":
        problems.append(f"a CRS where none was given: {crs.GetName()}")

    for category in range(1, count + 1):
        print(f"category {category}: {polygons[category]} polygons, {holes[category]} holes")
    if problems:
        print("\n".join(problems[:20]), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
