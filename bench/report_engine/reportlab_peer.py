#!/usr/bin/env python3
"""The benchmark's page drawn with ReportLab's canvas, as a peer to compare the engine's PDF
writer with.

Reads the display list that bench_report_engine dumps (one command a line, millimetres from the
top-left corner), draws every page with Liberation fonts embedded as subsets, and prints
    peer=reportlab rows=N pages=P seconds=S cpu=C
with the best wall and CPU seconds of `runs` runs (reading the dump is not timed).

Usage: reportlab_peer.py DUMP OUTPUT.pdf ROWS [runs]
"""
import os
import sys
import time

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader

FONT_DIR = "/usr/share/fonts/truetype/liberation2"
FACES = {(0, 0): "Regular", (1, 0): "Bold", (0, 1): "Italic", (1, 1): "BoldItalic"}
MM = 72 / 25.4
ASCENT = 0.905  # Liberation Sans, of the font size
CONDENSE = 0x8000
ALIGN_RIGHT, ALIGN_HCENTER = 0x2, 0x4


def load(path):
    pages, fonts, size = [], {}, (0, 0)
    folder = os.path.dirname(path)
    with open(path, encoding="utf-8") as f:
        for raw in f:
            parts = raw.rstrip("\n").split("\t")
            kind = parts[0]
            if kind == "size":
                size = (float(parts[1]), float(parts[2]))
            elif kind == "font":
                fonts[int(parts[1])] = ("LiberationSans-" + FACES[(int(parts[2]), int(parts[3]))],
                                        float(parts[4]))
            elif kind == "page":
                pages.append([])
            elif kind == "text":
                x, y, w, h = (float(v) * MM for v in parts[2:6])
                pages[-1].append(("text", int(parts[1]), x, y, w, h, int(parts[6]),
                                  int(parts[7], 16), parts[8]))
            elif kind == "line":
                x1, y1, x2, y2 = (float(v) * MM for v in parts[1:5])
                pages[-1].append(("line", x1, y1, x2, y2, float(parts[5]), int(parts[6], 16)))
            elif kind == "image":
                x, y, w, h = (float(v) * MM for v in parts[1:5])
                pages[-1].append(("image", x, y, w, h, os.path.join(folder, parts[5])))
    return size, fonts, pages


def rgb(c):
    return ((c >> 16) & 255) / 255, ((c >> 8) & 255) / 255, (c & 255) / 255


def draw(size, fonts, pages, out):
    for name in {f[0] for f in fonts.values()}:
        pdfmetrics.registerFont(TTFont(name, os.path.join(FONT_DIR, name + ".ttf")))
    images = {}
    width, height = size
    c = canvas.Canvas(out, pagesize=size, pageCompression=1)
    for page in pages:
        font = color = None
        for cmd in page:
            if cmd[0] == "text":
                _, fid, x, y, w, h, flags, col, text = cmd
                name, pt = fonts[fid]
                if (name, pt) != font:
                    c.setFont(name, pt)
                    font = (name, pt)
                if col != color:
                    c.setFillColorRGB(*rgb(col))
                    color = col
                base = height - y - ASCENT * pt
                advance = pdfmetrics.stringWidth(text, name, pt)
                if flags & CONDENSE and advance > w > 0:
                    c.saveState()
                    c.translate(x, base)
                    c.scale(w / advance, 1)
                    c.drawString(0, 0, text)
                    c.restoreState()
                elif flags & ALIGN_RIGHT:
                    c.drawRightString(x + w, base, text)
                elif flags & ALIGN_HCENTER:
                    c.drawCentredString(x + w / 2, base, text)
                else:
                    c.drawString(x, base, text)
            elif cmd[0] == "line":
                _, x1, y1, x2, y2, weight, col = cmd
                c.setStrokeColorRGB(*rgb(col))
                c.setLineWidth(weight)
                c.line(x1, height - y1, x2, height - y2)
            else:
                _, x, y, w, h, path = cmd
                if path not in images:
                    images[path] = ImageReader(path)
                c.drawImage(images[path], x, height - y - h, w, h)
        c.showPage()
    c.save()


def main():
    dump, out, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    size, fonts, pages = load(dump)
    best_wall = best_cpu = float("inf")
    for _ in range(runs):
        wall, cpu = time.perf_counter(), time.process_time()
        draw(size, fonts, pages, out)
        best_wall = min(best_wall, time.perf_counter() - wall)
        best_cpu = min(best_cpu, time.process_time() - cpu)
    print(f"peer=reportlab rows={rows} pages={len(pages)} seconds={best_wall:.3f} cpu={best_cpu:.3f}")


if __name__ == "__main__":
    main()
