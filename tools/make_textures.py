#!/usr/bin/env python3
"""Draws the plant textures of the sample models into data/textures (run by hand):

    python3 tools/make_textures.py [folder] [--seed N]

Barks (colour, normal, height; 1024 x 1024, tiling in both directions) and cut-out pictures
(colour with alpha, normal; 512 x 512): a broadleaf, a needle sprig, a palm frond, a grass tuft
and a flower. Everything is drawn from one seed with numpy's generator, so the same seed writes
the same files. Cut-outs stand upright: the stem or base at the bottom edge, the tip at the top.
Normal maps are tangent-space (red +X, green +Y up the picture, blue out of the surface).

Needs Debian's python3-numpy and python3-pil.
"""
import argparse
import os

import numpy as np
from PIL import Image

TAU = 2.0 * np.pi


# ---- noise ---------------------------------------------------------------------------------

def periodic_noise(rng, size, freq_x, freq_y=None, falloff=2.0):
    """Tiling noise in -1..1: white noise shaped in the frequency domain. freq_x and freq_y are
    the feature counts across the picture (x: columns, y: rows); falloff shapes the spectrum."""
    freq_y = freq_x if freq_y is None else freq_y
    h, w = size
    white = rng.standard_normal((h, w))
    fy = np.fft.fftfreq(h)[:, None] * h / max(freq_y, 1e-3)
    fx = np.fft.fftfreq(w)[None, :] * w / max(freq_x, 1e-3)
    r = np.sqrt(fx * fx + fy * fy)
    spectrum = np.fft.fft2(white) / (1.0 + r ** falloff * 4.0)
    spectrum[0, 0] = 0.0
    out = np.real(np.fft.ifft2(spectrum))
    return out / (np.abs(out).max() + 1e-9)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def normal_map(height, strength):
    """Tangent-space normals of a height field (rows top-down in the picture), wrapping."""
    dx = (np.roll(height, -1, axis=1) - np.roll(height, 1, axis=1)) * 0.5
    dy = (np.roll(height, 1, axis=0) - np.roll(height, -1, axis=0)) * 0.5  # +Y is up the picture
    nx, ny, nz = -dx * strength, -dy * strength, np.ones_like(height)
    length = np.sqrt(nx * nx + ny * ny + nz * nz)
    rgb = np.stack([nx / length, ny / length, nz / length], axis=-1) * 0.5 + 0.5
    return to_bytes(rgb)


def to_bytes(a):
    return (np.clip(a, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8)


def lerp_colour(stops, t):
    """Colour ramp: stops is a list of (position, (r, g, b)) in 0..1, t any shape."""
    t = np.clip(t, 0.0, 1.0)
    out = np.zeros(t.shape + (3,))
    positions = [p for p, _ in stops]
    for c in range(3):
        out[..., c] = np.interp(t, positions, [col[c] for _, col in stops])
    return out


def save(image, folder, name):
    path = os.path.join(folder, name)
    image.save(path, optimize=True)
    print(path)


# ---- barks -----------------------------------------------------------------------------------

def furrowed_bark(rng, n):
    """Deep vertical furrows between long, broken ridges with cross cracks (an old broadleaf or
    conifer trunk)."""
    # Ridges: a warped vertical stripe pattern, 7 ridges around, each broken into long plates.
    y, x = np.mgrid[0:n, 0:n] / n
    warp = periodic_noise(rng, (n, n), 3, 2) * 0.7 + periodic_noise(rng, (n, n), 10, 5) * 0.2
    stripes = np.abs(np.sin((x * 7.0 + warp) * np.pi))  # 0 in a furrow, 1 on a ridge's crest
    width = 0.5 + 0.2 * periodic_noise(rng, (n, n), 6, 3)
    ridges = smoothstep(0.0, np.clip(width, 0.2, 0.8), stripes) ** 1.2
    # Cross cracks: the plates part where a stretched noise crosses zero.
    plates = periodic_noise(rng, (n, n), 3, 12) + 0.15 * periodic_noise(rng, (n, n), 20, 30)
    cracks = smoothstep(0.03, 0.18, np.abs(plates))
    fine = periodic_noise(rng, (n, n), 50, 20) * 0.5 + periodic_noise(rng, (n, n), 150, 80) * 0.5
    crest = periodic_noise(rng, (n, n), 14, 6)
    height = ridges * (0.55 + 0.45 * cracks) * (0.75 + 0.25 * crest) + fine * 0.07
    height = (height - height.min()) / (height.max() - height.min())
    tone = periodic_noise(rng, (n, n), 5, 5)
    lichen = smoothstep(0.5, 0.8, periodic_noise(rng, (n, n), 12, 12)) * smoothstep(0.55, 0.9, height)
    colour = lerp_colour([(0.0, (0.07, 0.05, 0.035)), (0.2, (0.17, 0.12, 0.085)), (0.45, (0.33, 0.26, 0.19)),
                          (0.75, (0.45, 0.39, 0.32)), (1.0, (0.56, 0.51, 0.45))], height)
    colour *= (1.0 + 0.12 * tone + 0.1 * fine)[..., None]
    colour = colour * (1.0 - 0.5 * lichen[..., None]) + np.array([0.50, 0.55, 0.40]) * 0.5 * lichen[..., None]
    return colour, height


def palm_bark(rng, n):
    """Ringed leaf scars of a palm stem: horizontal bands with fibrous vertical strands."""
    y, x = np.mgrid[0:n, 0:n] / n
    wobble = periodic_noise(rng, (n, n), 2, 6) * 0.35
    rings = np.mod(y * 8.0 + wobble, 1.0)  # eight scars per repeat
    scar = smoothstep(0.0, 0.12, rings) * (1.0 - smoothstep(0.78, 1.0, rings))
    band = 0.35 + 0.65 * scar * (0.7 + 0.3 * np.sin(rings * np.pi))
    fibres = periodic_noise(rng, (n, n), 120, 8) * 0.5 + periodic_noise(rng, (n, n), 50, 4) * 0.5
    height = band + 0.12 * fibres * scar
    height = (height - height.min()) / (height.max() - height.min())
    tone = periodic_noise(rng, (n, n), 4, 4)
    colour = lerp_colour([(0.0, (0.12, 0.09, 0.06)), (0.35, (0.30, 0.24, 0.17)),
                          (0.75, (0.50, 0.43, 0.33)), (1.0, (0.60, 0.54, 0.44))], height)
    colour *= (1.0 + 0.1 * tone + 0.08 * fibres)[..., None]
    return colour, height


def write_bark(folder, name, colour, height, strength):
    save(Image.fromarray(to_bytes(colour), "RGB"), folder, name + "_color.png")
    save(Image.fromarray(normal_map(height, strength), "RGB"), folder, name + "_normal.png")
    save(Image.fromarray(to_bytes(height), "L"), folder, name + "_height.png")


# ---- cut-outs ----------------------------------------------------------------------------------

def supersampled_mask(draw, n, factor=2):
    """A coverage mask of n x n from a function of (x, y) in 0..1 (y up), drawn larger and
    shrunk, for soft edges."""
    m = n * factor
    y, x = np.mgrid[0:m, 0:m] + 0.5
    x, y = x / m, 1.0 - y / m
    big = draw(x, y).astype(np.float32)
    return big.reshape(n, factor, n, factor).mean(axis=(1, 3))


def grid(n):
    y, x = np.mgrid[0:n, 0:n] + 0.5
    return x / n, 1.0 - y / n


def segment_distance(px, py, ax, ay, bx, by):
    """Distance from points to a segment and the parameter along it."""
    vx, vy = bx - ax, by - ay
    t = np.clip(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0)
    dx, dy = px - (ax + t * vx), py - (ay + t * vy)
    return np.sqrt(dx * dx + dy * dy), t


def broadleaf(rng, n):
    """An ovate leaf with a serrated edge, a midrib, pinnate side veins and a short stalk."""
    base, tip = 0.1, 0.97
    def outline(x, y):
        t = (y - base) / (tip - base)
        inside_t = (t > 0.0) & (t < 1.0)
        tt = np.clip(t, 0.0, 1.0)
        half = 0.36 * np.sin(np.pi * tt ** 0.8) * (1.0 - 0.25 * tt)
        # Serration: small teeth pointing to the tip, about 22 per side.
        tooth = np.mod(tt * 22.0, 1.0)
        half = half * (1.0 - 0.07 * tooth * smoothstep(0.05, 0.2, tt))
        blade = inside_t & (np.abs(x - 0.5) < half)
        stalk = (y > 0.0) & (y <= base + 0.01) & (np.abs(x - 0.5) < 0.012)
        return blade | stalk
    alpha = supersampled_mask(outline, n)
    x, y = grid(n)
    t = np.clip((y - base) / (tip - base), 0.0, 1.0)
    half = 0.36 * np.sin(np.pi * t ** 0.8) * (1.0 - 0.25 * t) + 1e-3
    u = (x - 0.5) / half  # -1..1 across the blade
    # Midrib and side veins running out and up towards the edge.
    midrib = np.exp(-((x - 0.5) / 0.007) ** 2)
    phase = t * 11.0 - np.abs(u) * 0.9
    side = np.exp(-((np.mod(phase, 1.0) - 0.5) / 0.04) ** 2) * smoothstep(0.0, 0.1, np.abs(u)) * (1.0 - 0.6 * np.abs(u))
    fine_veins = np.exp(-((np.mod(phase * 4.0 + u * 2.0, 1.0) - 0.5) / 0.08) ** 2) * 0.3
    veins = np.maximum(midrib, side * 0.8) + fine_veins * 0.25
    mottling = periodic_noise(rng, (n, n), 12) * 0.5 + periodic_noise(rng, (n, n), 40) * 0.5
    shade = 0.55 + 0.35 * (1.0 - np.abs(u)) + 0.06 * mottling
    colour = lerp_colour([(0.0, (0.07, 0.18, 0.04)), (0.5, (0.19, 0.38, 0.09)), (1.0, (0.32, 0.52, 0.14))], shade)
    colour = colour * (1.0 - veins[..., None] * 0.25) + np.array([0.72, 0.80, 0.42]) * veins[..., None] * 0.25
    edge = smoothstep(0.75, 1.0, np.abs(u))
    colour = colour * (1.0 - 0.25 * edge[..., None]) + np.array([0.35, 0.30, 0.08]) * 0.25 * edge[..., None]
    stalk = y < base + 0.01
    colour[stalk] = (0.40, 0.42, 0.16)
    height = 0.5 + 0.5 * veins - 0.15 * np.abs(u) ** 2 + 0.03 * mottling
    return colour, alpha, height


def needle_sprig(rng, n):
    """A conifer sprig: a twig up the middle with side shoots, each covered in needles."""
    x, y = grid(n)
    coverage = np.zeros((n, n))
    shade = np.zeros((n, n))
    height = np.zeros((n, n))
    def needles_along(ax, ay, bx, by, length, count, width, spread):
        nonlocal coverage, shade, height
        for i in range(count):
            s = (i + 0.5) / count
            cx, cy = ax + (bx - ax) * s, ay + (by - ay) * s
            axis = np.arctan2(by - ay, bx - ax)
            for side in (-1.0, 1.0):
                angle = axis + side * (spread + rng.uniform(-0.15, 0.15))
                taper = 1.0 - 0.5 * s
                l = length * taper * rng.uniform(0.85, 1.1)
                ex, ey = cx + np.cos(angle) * l, cy + np.sin(angle) * l
                d, t = segment_distance(x, y, cx, cy, ex, ey)
                w = width * (1.0 - 0.7 * t)
                hit = np.clip(1.0 - d / w, 0.0, 1.0) ** 0.5
                light = 0.55 + 0.45 * np.cos(np.clip(d / w, 0, 1) * np.pi / 2.0) + rng.uniform(-0.08, 0.08)
                better = hit > coverage
                shade = np.where(better, light * (0.7 + 0.3 * t), shade)
                height = np.where(better, hit, height)
                coverage = np.maximum(coverage, hit)
    def twig(ax, ay, bx, by, width):
        nonlocal coverage, shade, height
        d, _ = segment_distance(x, y, ax, ay, bx, by)
        hit = np.clip(1.0 - d / width, 0.0, 1.0) ** 0.5
        shade = np.where(hit > 0.2, 0.25, shade)
        height = np.maximum(height, hit)
        coverage = np.maximum(coverage, hit)
        return hit > 0.2
    twig_masks = []
    needles_along(0.5, 0.05, 0.5, 0.97, 0.15, 40, 0.011, 0.8)
    for i, s in enumerate(np.linspace(0.22, 0.8, 4)):
        side = -1.0 if i % 2 == 0 else 1.0
        ax, ay = 0.5, 0.05 + 0.9 * s
        bx, by = 0.5 + side * 0.3 * (1.0 - 0.4 * s), ay + 0.16
        needles_along(ax, ay, bx, by, 0.1, 16, 0.01, 0.85)
        twig_masks.append(twig(ax, ay, bx, by, 0.004))
    twig_masks.append(twig(0.5, 0.02, 0.5, 0.9, 0.006))
    alpha = np.clip(coverage * 1.6, 0.0, 1.0)
    colour = lerp_colour([(0.0, (0.03, 0.10, 0.05)), (0.6, (0.10, 0.27, 0.12)), (1.0, (0.25, 0.42, 0.20))], shade)
    for mask in twig_masks:
        colour[mask] = (0.30, 0.20, 0.11)
    return colour, alpha, height


def palm_frond(rng, n):
    """A palm frond seen from above: a rachis up the middle with long, narrow leaflets slanting
    towards the tip on both sides, shorter near the base and the tip."""
    x, y = grid(n)
    coverage = np.zeros((n, n))
    shade = np.zeros((n, n))
    height = np.zeros((n, n))
    count = 30
    for i in range(count):
        s = 0.04 + 0.94 * (i + 0.5) / count
        length = 0.47 * np.sin(np.pi * min(1.0, 0.15 + 0.95 * s)) ** 0.7
        for side in (-1.0, 1.0):
            angle = np.pi / 2.0 - side * (1.05 - 0.45 * s) + rng.uniform(-0.05, 0.05)
            ax, ay = 0.5, s
            ex, ey = ax + np.cos(angle) * length, ay + np.sin(angle) * length * 0.55
            ex = np.clip(ex, 0.01, 0.99)
            d, t = segment_distance(x, y, ax, ay, ex, ey)
            w = 0.014 * np.sin(np.pi * np.clip(t * 0.9 + 0.1, 0.0, 1.0)) + 0.001
            hit = np.clip(1.0 - d / w, 0.0, 1.0)
            rib = np.exp(-(d / (0.25 * w + 1e-4)) ** 2)
            light = 0.55 + 0.35 * (1.0 - np.clip(d / w, 0, 1)) + 0.15 * rib + rng.uniform(-0.06, 0.06)
            better = hit > coverage
            shade = np.where(better, light * (0.8 + 0.2 * t), shade)
            height = np.where(better, 0.4 * hit + 0.6 * rib, height)
            coverage = np.maximum(coverage, hit)
    d, t = segment_distance(x, y, 0.5, 0.0, 0.5, 0.99)
    w = 0.012 * (1.0 - 0.7 * t) + 0.002
    rachis = np.clip(1.0 - d / w, 0.0, 1.0)
    alpha = np.clip(np.maximum(coverage, rachis) * 2.0, 0.0, 1.0)
    colour = lerp_colour([(0.0, (0.06, 0.16, 0.04)), (0.6, (0.20, 0.38, 0.10)), (1.0, (0.42, 0.55, 0.18))], shade)
    on_rachis = rachis > 0.3
    colour[on_rachis] = lerp_colour([(0.0, (0.45, 0.45, 0.20)), (1.0, (0.60, 0.58, 0.30))], t)[on_rachis]
    height = np.maximum(height, rachis)
    return colour, alpha, height


def grass_tuft(rng, n):
    """A tuft of grass blades fanning out from the bottom edge, some bending over."""
    x, y = grid(n)
    coverage = np.zeros((n, n))
    shade = np.zeros((n, n))
    height = np.zeros((n, n))
    blades = 11
    for i in range(blades):
        lean = (i - (blades - 1) / 2.0) / blades * 1.1 + rng.uniform(-0.08, 0.08)
        top = rng.uniform(0.6, 0.97)
        bend = rng.uniform(0.0, 0.25) * np.sign(lean)
        base_x = 0.5 + lean * 0.12
        steps = 40
        for k in range(steps):
            t0, t1 = k / steps, (k + 1) / steps
            def at(t):
                return (base_x + lean * 0.35 * t + bend * t * t, top * t - abs(bend) * 0.5 * t ** 3)
            ax, ay = at(t0)
            bx, by = at(t1)
            d, s = segment_distance(x, y, ax, ay, bx, by)
            t = t0 + (t1 - t0) * s
            w = 0.022 * (1.0 - t) ** 0.8 + 0.0015
            hit = np.clip(1.0 - d / w, 0.0, 1.0)
            fold = 1.0 - np.abs(d / w)
            light = (0.5 + 0.4 * t + 0.2 * fold) * (0.9 + 0.2 * (i % 3) / 2.0)
            better = hit > coverage
            shade = np.where(better, light, shade)
            height = np.where(better, fold, height)
            coverage = np.maximum(coverage, hit)
    alpha = np.clip(coverage * 2.0, 0.0, 1.0)
    colour = lerp_colour([(0.0, (0.09, 0.18, 0.05)), (0.6, (0.28, 0.46, 0.12)), (1.0, (0.60, 0.66, 0.30))], shade)
    return colour, alpha, height


def flower(rng, n):
    """A five-petalled flower head on: pink petals with darker veins, a yellow centre."""
    x, y = grid(n)
    dx, dy = x - 0.5, y - 0.5
    r = np.sqrt(dx * dx + dy * dy) / 0.48
    a = np.arctan2(dy, dx)
    petals = 5
    local = np.mod(a * petals / TAU + 0.25, 1.0) - 0.5  # -0.5..0.5 across a petal
    notch = 1.0 - 0.12 * np.exp(-(local / 0.06) ** 2)
    petal_edge = (0.55 + 0.45 * np.cos(local * np.pi) ** 0.6) * notch
    alpha = supersampled_mask(lambda sx, sy: np.sqrt((sx - 0.5) ** 2 + (sy - 0.5) ** 2) / 0.48 <
                              (0.55 + 0.45 * np.cos((np.mod(np.arctan2(sy - 0.5, sx - 0.5) * petals / TAU + 0.25, 1.0) - 0.5) * np.pi) ** 0.6) *
                              (1.0 - 0.12 * np.exp(-((np.mod(np.arctan2(sy - 0.5, sx - 0.5) * petals / TAU + 0.25, 1.0) - 0.5) / 0.06) ** 2)), n)
    veins = np.exp(-((np.mod(local * 7.0, 1.0) - 0.5) / 0.12) ** 2) * smoothstep(0.2, 0.5, r)
    gap = np.exp(-(local / 0.5 / 0.08) ** 2) * 0.0
    shade = 0.45 + 0.45 * smoothstep(0.1, 0.9, r / petal_edge) - 0.2 * veins - gap
    colour = lerp_colour([(0.0, (0.55, 0.10, 0.30)), (0.5, (0.85, 0.35, 0.55)), (1.0, (0.98, 0.75, 0.85))], shade)
    centre = smoothstep(0.22, 0.16, r)
    dots = (np.sin(dx * 180.0) * np.sin(dy * 180.0) > 0.3) * 0.15
    colour = colour * (1.0 - centre[..., None]) + (np.array([0.95, 0.75, 0.10]) * (0.85 + dots[..., None])) * centre[..., None]
    height = 0.5 + 0.3 * (1.0 - r) - 0.2 * veins + 0.3 * centre
    return colour, alpha, height


def clear_border(alpha, width=3):
    """Cards map the picture's edges exactly (texture coordinates 0 and 1), where a repeating
    texture blends in the opposite edge: the outermost texels of a cut-out hold nothing, so that
    a stem at the bottom edge draws no line along the card's top."""
    out = alpha.copy()
    out[:width] = 0.0
    out[-width:] = 0.0
    out[:, :width] = 0.0
    out[:, -width:] = 0.0
    return out


def nearest_fill(rgb, inside):
    """Every texel outside the mask takes the colour of the nearest texel inside it (jump
    flooding over the texel grid, with two refining passes), so that filtering and mip levels
    at a cut-out's edge average its own colours, never a background."""
    h, w = inside.shape
    ys, xs = np.mgrid[0:h, 0:w]
    seed_y = np.where(inside, ys, -1)
    seed_x = np.where(inside, xs, -1)
    far = np.iinfo(np.int64).max

    def distance(sy, sx):
        return np.where(sy >= 0, (sy - ys) ** 2 + (sx - xs) ** 2, far)

    best = distance(seed_y, seed_x)
    steps = []
    step = 1 << int(np.ceil(np.log2(max(h, w))))
    while step >= 1:
        steps.append(step)
        step //= 2
    for step in steps + [2, 1]:
        for dy in (-step, 0, step):
            for dx in (-step, 0, step):
                if dy == 0 and dx == 0:
                    continue
                # The seeds of the texel at (y + dy, x + dx), none beyond the picture.
                cy = np.full_like(seed_y, -1)
                cx = np.full_like(seed_x, -1)
                y0, y1 = max(0, -dy), min(h, h - dy)
                x0, x1 = max(0, -dx), min(w, w - dx)
                if y0 >= y1 or x0 >= x1:
                    continue
                cy[y0:y1, x0:x1] = seed_y[y0 + dy:y1 + dy, x0 + dx:x1 + dx]
                cx[y0:y1, x0:x1] = seed_x[y0 + dy:y1 + dy, x0 + dx:x1 + dx]
                d = distance(cy, cx)
                better = d < best
                seed_y = np.where(better, cy, seed_y)
                seed_x = np.where(better, cx, seed_x)
                best = np.where(better, d, best)
    out = rgb.copy()
    outside = ~inside & (seed_y >= 0)
    out[outside] = rgb[seed_y[outside], seed_x[outside]]
    return out


def write_cutout(folder, name, colour, alpha, height, strength):
    # Colour under transparent texels (alpha below one half) is the nearest covered texel's.
    alpha = clear_border(alpha)
    a = to_bytes(alpha)
    rgb = nearest_fill(to_bytes(colour), a >= 128)
    out = Image.fromarray(np.dstack([rgb, a]), "RGBA")
    save(out, folder, name + "_color.png")
    save(Image.fromarray(normal_map(height * alpha, strength), "RGB"), folder, name + "_normal.png")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "data", "textures"))
    parser.add_argument("--seed", type=int, default=2024)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    rng = np.random.default_rng(args.seed)
    write_bark(args.folder, "bark_furrowed", *furrowed_bark(rng, 1024), strength=12.0)
    write_bark(args.folder, "bark_palm", *palm_bark(rng, 1024), strength=10.0)
    write_cutout(args.folder, "leaf_broadleaf", *broadleaf(rng, 512), strength=6.0)
    write_cutout(args.folder, "leaf_needles", *needle_sprig(rng, 512), strength=4.0)
    write_cutout(args.folder, "leaf_palm_frond", *palm_frond(rng, 512), strength=4.0)
    write_cutout(args.folder, "grass_blades", *grass_tuft(rng, 512), strength=4.0)
    write_cutout(args.folder, "flower", *flower(rng, 512), strength=4.0)


if __name__ == "__main__":
    main()
