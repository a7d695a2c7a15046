"""Pillow's quantisers for the importer's quality benchmark, without dithering:
pillow_quantise.py SOURCE.png mediancut|libimagequant RESULT.png"""
import sys

from PIL import Image

source, method, result = sys.argv[1:4]
image = Image.open(source).convert("RGB")
quantiser = Image.Quantize.MEDIANCUT if method == "mediancut" else Image.Quantize.LIBIMAGEQUANT
image.quantize(256, method=quantiser, dither=Image.Dither.NONE).convert("RGB").save(result, compress_level=1)
