#!/usr/bin/env python3
# Draws the small icons of the colour picker into data/app_data (run once; the outputs are
# committed): "Asset Bars/undo_faded.png", a faded grey arrow turning back to the left, and
# "AppStyle/eyedropper.png", a dropper lying from the top right to the bottom left.
# Shapes are distance fields (tools/icon_drawing.py).
import math, os

from icon_drawing import png, render, segment, triangle

SIZE = 16

def undo_faded():
    cx, cy, radius = 8.5, 9.0, 4.5
    def arc(px, py):
        d = abs(math.hypot(px - cx, py - cy) - radius)
        angle = math.degrees(math.atan2(py - cy, px - cx))  # y down: -90 is the top
        return d < 1.1 and -90 < angle <= 90  # the right half, top to bottom
    def head(px, py):
        return triangle(px, py, (8.8, 1.2), (8.8, 7.8), (4.0, 4.5))
    grey = (150, 150, 150, 170)
    return render([(arc, grey), (head, grey)], SIZE)

def eyedropper():
    def glass(px, py):
        return segment(px, py, 3.0, 13.0, 9.5, 6.5) < 1.6
    def tip(px, py):
        return segment(px, py, 1.8, 14.2, 3.2, 12.8) < 0.8
    def collar(px, py):
        return segment(px, py, 8.5, 5.5, 10.5, 7.5) < 1.1 or segment(px, py, 7.6, 8.4, 11.4, 4.6) < 0.9
    def bulb(px, py):
        return segment(px, py, 10.5, 5.5, 13.0, 3.0) < 2.1
    return render([(glass, (210, 225, 235, 255)), (tip, (60, 60, 60, 255)), (collar, (90, 90, 90, 255)),
                   (bulb, (45, 45, 45, 255))], SIZE)

here = os.path.dirname(os.path.abspath(__file__))
app_data = os.path.join(here, "..", "data", "app_data")
png(os.path.join(app_data, "Asset Bars", "undo_faded.png"), undo_faded(), SIZE)
png(os.path.join(app_data, "AppStyle", "eyedropper.png"), eyedropper(), SIZE)
