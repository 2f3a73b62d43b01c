#!/usr/bin/env python3
# Draws the tree window's tool-bar and ribbon icons into "data/app_data/Tree Window ToolBar"
# (run once; the outputs are committed). 19 x 19 pixels, drawn with tools/icon_drawing.py.
import math, os

from icon_drawing import png, render, segment, triangle

SIZE = 19

def line(ax, ay, bx, by, w):
    return lambda px, py: segment(px, py, ax, ay, bx, by) < w

def disc(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) < r

def ring(cx, cy, r, w):
    return lambda px, py: abs(math.hypot(px - cx, py - cy) - r) < w

def box(x0, y0, x1, y1):
    return lambda px, py: x0 <= px <= x1 and y0 <= py <= y1

def tri(a, b, c):
    return lambda px, py: triangle(px, py, a, b, c)

GREY = (200, 200, 200, 255)
DARK = (70, 70, 70, 255)
RED = (220, 60, 60, 255)
GREEN = (80, 190, 80, 255)
BLUE = (70, 110, 230, 255)
BROWN = (140, 95, 55, 255)
LEAF = (90, 170, 60, 255)
YELLOW = (235, 200, 60, 255)

def arrow(ax, ay, bx, by, colour):
    # A shaft from a to b with a head at b.
    dx, dy = bx - ax, by - ay
    n = math.hypot(dx, dy)
    ux, uy = dx / n, dy / n
    hx, hy = bx - ux * 4, by - uy * 4
    return [(line(ax, ay, hx, hy, 1.0), colour),
            (tri((bx, by), (hx - uy * 3, hy + ux * 3), (hx + uy * 3, hy - ux * 3)), colour)]

ICONS = {
    "select": [(tri((5, 2), (5, 16), (14, 10)), GREY), (line(9, 12, 12, 17, 1.2), GREY)],
    "move": arrow(9.5, 9.5, 9.5, 1.5, GREEN) + arrow(9.5, 9.5, 17.5, 9.5, RED) + arrow(9.5, 9.5, 2.5, 16.5, BLUE),
    "rotate": [(ring(9.5, 9.5, 6.5, 1.1), GREEN), (tri((14, 2), (18, 7), (12, 8)), GREEN)],
    "scale": [(box(2, 10, 9, 17), GREY), (line(7, 12, 16, 3, 1.0), GREY), (box(12, 2, 17, 7), RED)],
    "edit_generators": [(disc(5, 5, 3), GREY), (disc(14, 5, 3), GREY), (disc(9.5, 14, 3), YELLOW),
                        (line(5, 5, 9.5, 14, 0.8), GREY), (line(14, 5, 9.5, 14, 0.8), GREY)],
    "edit_nodes": [(line(9.5, 18, 9.5, 3, 1.4), BROWN), (line(9.5, 10, 15, 5, 1.0), BROWN),
                   (disc(15, 5, 2.5), YELLOW)],
    "zoom_all": [(ring(8, 8, 5, 1.1), GREY), (line(11.5, 11.5, 17, 17, 1.5), GREY), (box(5.5, 7.3, 10.5, 8.7), GREY),
                 (box(7.3, 5.5, 8.7, 10.5), GREY)],
    "zoom_selected": [(ring(8, 8, 5, 1.1), YELLOW), (line(11.5, 11.5, 17, 17, 1.5), GREY), (disc(8, 8, 2.2), YELLOW)],
    "highlight": [(ring(9.5, 9.5, 7, 1.0), YELLOW), (disc(9.5, 9.5, 4), GREY)],
    "leaves": [(lambda px, py: ((px - 9.5) * 0.7 + (py - 9.5) * 0.7) ** 2 / 50 + ((px - 9.5) * 0.7 - (py - 9.5) * 0.7) ** 2 / 12 < 1,
                LEAF), (line(4, 15, 14, 5, 0.6), (40, 110, 30, 255))],
    "fronds": [(line(9.5, 18, 9.5, 2, 0.8), LEAF)] + [(line(9.5, y, 9.5 + s * (6 - (y - 2) / 3), y - 3, 0.9), LEAF)
                                                      for y in (6, 10, 14) for s in (-1, 1)],
    "branches": [(line(9.5, 18, 9.5, 2, 1.6), BROWN), (line(9.5, 11, 16, 5, 1.1), BROWN),
                 (line(9.5, 8, 4, 3, 1.0), BROWN)],
    "zones": [(ring(9.5, 9.5, 7, 0.8), (120, 180, 230, 255)), (disc(9.5, 9.5, 2.5), (120, 180, 230, 255))],
    "proxies": [(box(4, 4, 15, 15), (150, 150, 150, 120)), (ring(9.5, 9.5, 4, 0.8), GREY)],
    "add_force": arrow(2.5, 9.5, 17, 9.5, RED) + [(box(2, 3, 3.5, 16), RED)],
    "mesh_force": [(tri((3, 16), (9.5, 3), (16, 16)), (150, 150, 150, 255)), (line(3, 16, 16, 16, 0.8), DARK),
                   (line(9.5, 3, 9.5, 16, 0.6), DARK)],
    "add_collision": [(disc(9.5, 9.5, 7), (120, 120, 220, 200)), (ring(9.5, 9.5, 7, 0.7), BLUE)],
    "wind": [(line(2, 6, 13, 6, 1.0), GREY), (ring(13, 4, 2, 0.9), GREY), (line(2, 10, 16, 10, 1.0), GREY),
             (line(2, 14, 11, 14, 1.0), GREY), (ring(11, 16, 2, 0.9), GREY)],
    "edit_season_icon": [(disc(6.5, 6.5, 4), YELLOW), (lambda px, py: math.hypot(px - 12, py - 12) < 5 and px + py > 22,
                                                       (200, 110, 40, 255))],
}

here = os.path.dirname(os.path.abspath(__file__))
folder = os.path.join(here, "..", "data", "app_data", "Tree Window ToolBar")
for name, layers in ICONS.items():
    png(os.path.join(folder, name + ".png"), render(layers, SIZE), SIZE)
