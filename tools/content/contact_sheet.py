#!/usr/bin/python3
"""Puts many pictures of the content tree on one sheet for review.

Usage: contact_sheet.py OUT.png CELL FILE... (each picture fitted into a CELL x CELL square on a
checkerboard, so transparent parts show)."""
import math
import os
import sys

from PIL import Image, ImageDraw

out, cell, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
cols = min(len(files), max(1, int(math.ceil(math.sqrt(len(files) * 1.6)))))
rows = int(math.ceil(len(files) / cols))
sheet = Image.new("RGBA", (cols * cell, rows * (cell + 18)), (255, 255, 255, 255))
d = ImageDraw.Draw(sheet)
for i, f in enumerate(files):
    x, y = (i % cols) * cell, (i // cols) * (cell + 18)
    for cy in range(0, cell, 16):
        for cx in range(0, cell, 16):
            if (cx // 16 + cy // 16) % 2:
                d.rectangle((x + cx, y + cy, x + cx + 15, y + cy + 15), fill=(225, 225, 232, 255))
    im = Image.open(f).convert("RGBA")
    im.thumbnail((cell - 6, cell - 6))
    sheet.alpha_composite(im, (x + (cell - im.width) // 2, y + (cell - im.height) // 2))
    d.text((x + 4, y + cell + 2), os.path.basename(f)[:cell // 7], fill=(0, 0, 0, 255))
sheet.save(out)
