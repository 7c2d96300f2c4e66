"""Background patterns (1440 x 2560, white with transparency, tinted at run time)."""
import math
import random

from svgkit import Doc, f, pts_d, cubic, quad, arc, regular, star_pts, rotate_pts, translate_pts, scale_pts

W, H = 1440, 2560


def new():
    return Doc(W, H)


def heart_path(cx, cy, s, rot=0.0):
    pts = []
    for i in range(24):
        t = 2 * math.pi * i / 24
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s, cy - (y + 2.5) * s))
    if rot:
        pts = rotate_pts(pts, cx, cy, rot)
    return pts_d(pts)


def sparkle_path(x, y, r, thin=0.2):
    pts = []
    for i in range(8):
        a = math.radians(-90 + 45 * i)
        rr = r if i % 2 == 0 else r * thin
        pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
    return pts_d(pts)


def p_dots():
    d = new()
    step = 160
    parts = []
    for row in range(int(H / step * 2) + 2):
        y = row * step / 2
        off = (step / 2) if row % 2 else 0
        for col in range(-1, int(W / step) + 2):
            x = col * step + off
            parts.append("M%s %sa34 34 0 1 0 68 0a34 34 0 1 0 -68 0Z" % (f(x - 34), f(y)))
    d.path("".join(parts), fill="#ffffff", fill_opacity=0.85)
    return d


def p_stripes():
    d = new()
    w = 90
    parts = []
    for k in range(-20, 40):
        x0 = k * 2 * w
        parts.append(pts_d([(x0, 0), (x0 + w, 0), (x0 + w - H * 0.5, H), (x0 - H * 0.5, H)]))
    d.path("".join(parts), fill="#ffffff", fill_opacity=0.7)
    thin = []
    for k in range(-20, 40):
        x0 = k * 2 * w + w * 1.5
        thin.append(pts_d([(x0, 0), (x0 + 10, 0), (x0 + 10 - H * 0.5, H), (x0 - H * 0.5, H)]))
    d.path("".join(thin), fill="#ffffff", fill_opacity=0.45)
    return d


def p_argyle():
    d = new()
    cw, ch = 240, 360
    a, b = [], []
    for row in range(-1, int(H / ch) + 2):
        for col in range(-1, int(W / cw) + 2):
            cx = col * cw + (cw / 2 if row % 2 else 0)
            cy = row * ch / 1.0
            dia = pts_d([(cx, cy - ch / 2), (cx + cw / 2, cy), (cx, cy + ch / 2), (cx - cw / 2, cy)])
            ((a if (row + col) % 2 == 0 else b)).append(dia)
    d.path("".join(a), fill="#ffffff", fill_opacity=0.75)
    d.path("".join(b), fill="#ffffff", fill_opacity=0.35)
    lines = []
    for k in range(-12, 24):
        x0 = k * cw
        lines.append(pts_d([(x0, 0), (x0 + H * cw / (2 * ch) * 2, H)], False))
        lines.append(pts_d([(x0, 0), (x0 - H * cw / (2 * ch) * 2, H)], False))
    d.path("".join(lines), fill="none", stroke="#ffffff", stroke_width=5, stroke_dasharray="18 14", stroke_opacity=0.9)
    return d


def p_hearts():
    d = new()
    big, small = [], []
    step = 200
    for row in range(int(H / step) + 2):
        for col in range(-1, int(W / step) + 2):
            x = col * step + (step / 2 if row % 2 else 0)
            y = row * step
            if (row + col) % 3 == 0:
                small.append(heart_path(x, y, 2.2, rot=-15))
            else:
                big.append(heart_path(x, y, 3.6, rot=15 if col % 2 else -10))
    d.path("".join(big), fill="#ffffff", fill_opacity=0.85)
    d.path("".join(small), fill="#ffffff", fill_opacity=0.5)
    return d


def p_stars():
    d = new()
    rnd = random.Random(11)
    groups = {0.9: [], 0.6: [], 0.35: []}
    for row in range(18):
        for col in range(8):
            x = col * 190 + (95 if row % 2 else 0) + rnd.uniform(-40, 40)
            y = row * 150 + rnd.uniform(-40, 40)
            r = rnd.choice((26, 34, 46, 60))
            op = rnd.choice((0.9, 0.6, 0.35))
            groups[op].append(pts_d(star_pts(x, y, r, r * 0.45, 5, rot=-90 + rnd.uniform(-20, 20))))
    for op, parts in groups.items():
        d.path("".join(parts), fill="#ffffff", fill_opacity=op)
    return d


def damask_motif(cx, cy, s):
    """One damask medallion as path data (mirror symmetric)."""
    parts = []

    def both(pts):
        parts.append(pts_d(pts))
        parts.append(pts_d([(2 * cx - x, y) for x, y in reversed(pts)]))

    # central flame
    flame = cubic((cx, cy - 120 * s), (cx + 40 * s, cy - 60 * s), (cx + 36 * s, cy), (cx, cy + 40 * s), 7)
    flame += cubic((cx, cy + 40 * s), (cx - 36 * s, cy), (cx - 40 * s, cy - 60 * s), (cx, cy - 120 * s), 7)[1:]
    parts.append(pts_d(flame))
    # side scroll leaves
    leaf = cubic((cx + 10 * s, cy + 30 * s), (cx + 90 * s, cy + 20 * s), (cx + 110 * s, cy - 70 * s), (cx + 60 * s, cy - 90 * s), 7)
    leaf += cubic((cx + 60 * s, cy - 90 * s), (cx + 80 * s, cy - 50 * s), (cx + 60 * s, cy - 10 * s), (cx + 10 * s, cy + 10 * s), 7)[1:]
    both(leaf)
    low = cubic((cx + 6 * s, cy + 50 * s), (cx + 70 * s, cy + 60 * s), (cx + 100 * s, cy + 120 * s), (cx + 50 * s, cy + 150 * s), 6)
    low += cubic((cx + 50 * s, cy + 150 * s), (cx + 60 * s, cy + 110 * s), (cx + 40 * s, cy + 80 * s), (cx + 6 * s, cy + 70 * s), 6)[1:]
    both(low)
    # stem drop
    drop = cubic((cx, cy + 60 * s), (cx + 16 * s, cy + 100 * s), (cx + 14 * s, cy + 140 * s), (cx, cy + 170 * s), 5)
    drop += cubic((cx, cy + 170 * s), (cx - 14 * s, cy + 140 * s), (cx - 16 * s, cy + 100 * s), (cx, cy + 60 * s), 5)[1:]
    parts.append(pts_d(drop))
    # dots
    for k, (dx, dy, r) in enumerate(((0, -150, 10), (120, -40, 9), (110, 100, 5), (0, 200, 9))):
        for sg in ((1,) if dx == 0 else (-1, 1)):
            x, y = cx + sg * dx * s, cy + dy * s
            rr = r * s
            parts.append("M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0Z" % (f(x - rr), f(y), f(rr), f(rr), f(2 * rr), f(rr), f(rr), f(-2 * rr)))
    return "".join(parts)


def p_damask():
    d = new()
    a, b = [], []
    cw, ch = 480, 520
    for row in range(-1, int(H / ch) + 2):
        for col in range(-1, int(W / cw) + 2):
            cx = col * cw + (cw / 2 if row % 2 else 0)
            cy = row * ch + 200
            (a if row % 2 == 0 else b).append(damask_motif(cx, cy, 1.15))
    d.path("".join(a), fill="#ffffff", fill_opacity=0.8)
    d.path("".join(b), fill="#ffffff", fill_opacity=0.55)
    # small diamonds between the medallions
    dia = []
    for row in range(-1, int(H / ch) + 2):
        for col in range(-1, int(W / cw) + 2):
            cx = col * cw + (0 if row % 2 else cw / 2)
            cy = row * ch + 200
            dia.append(pts_d([(cx, cy - 40), (cx + 22, cy), (cx, cy + 40), (cx - 22, cy)]))
    d.path("".join(dia), fill="#ffffff", fill_opacity=0.6)
    return d


def p_lace():
    d = new()
    rowh = 240
    scal = 120
    solid, holes, rings = [], [], []
    for row in range(int(H / rowh) + 2):
        y = row * rowh
        # scalloped strip
        pts = [(0 - scal, y - 40)]
        for k in range(-1, int(W / scal) + 2):
            x0 = k * scal
            pts += arc(x0 + scal / 2, y + 30, scal / 2, 46, 180, 0, n=8)
        pts = [(p[0], p[1]) for p in pts]
        top = [(W + scal, y - 40), (W + scal, y - 80), (-scal, y - 80)]
        solid.append(pts_d(pts + top))
        for k in range(-1, int(W / scal) + 2):
            x = k * scal + scal / 2
            holes.append("M%s %sa14 14 0 1 0 28 0a14 14 0 1 0 -28 0Z" % (f(x - 14), f(y - 20)))
            if k % 2:
                continue
            # little flower of dots under every other scallop
            for j in range(6):
                a = math.radians(60 * j)
                px, py = x + 30 * math.cos(a), y + 120 + 30 * math.sin(a)
                rings.append("M%s %sa11 11 0 1 0 22 0a11 11 0 1 0 -22 0Z" % (f(px - 11), f(py)))
            rings.append("M%s %sa8 8 0 1 0 16 0a8 8 0 1 0 -16 0Z" % (f(x - 8), f(y + 120)))
    d.path("".join(solid), fill="#ffffff", fill_opacity=0.78)
    d.path("".join(holes), fill="#ffffff", fill_opacity=0.0, stroke="#ffffff", stroke_width=4, stroke_opacity=0.9)
    d.path("".join(rings), fill="#ffffff", fill_opacity=0.5)
    return d


def p_waves():
    d = new()
    parts_a, parts_b = [], []
    gap = 110
    for row in range(-1, int(H / gap) + 2):
        y0 = row * gap
        pts = [(x, y0 + 34 * math.sin(x / 90.0 + row * 0.6)) for x in range(-20, W + 40, 20)]
        (parts_a if row % 2 == 0 else parts_b).append(pts_d(pts, False))
    d.path("".join(parts_a), fill="none", stroke="#ffffff", stroke_width=26, stroke_opacity=0.8, stroke_linecap="round")
    d.path("".join(parts_b), fill="none", stroke="#ffffff", stroke_width=10, stroke_opacity=0.5, stroke_linecap="round")
    return d


def p_sparkles():
    d = new()
    rnd = random.Random(5)
    groups = {0.95: [], 0.6: [], 0.3: []}
    dots = []
    for row in range(20):
        for col in range(8):
            x = col * 190 + (95 if row % 2 else 0) + rnd.uniform(-60, 60)
            y = row * 135 + rnd.uniform(-50, 50)
            r = rnd.choice((20, 30, 44, 62))
            groups[rnd.choice((0.95, 0.6, 0.3))].append(sparkle_path(x, y, r, thin=0.16))
            for _ in range(2):
                dx, dy = x + rnd.uniform(-80, 80), y + rnd.uniform(-70, 70)
                rr = rnd.uniform(3, 7)
                dots.append("M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0Z" % (f(dx - rr), f(dy), f(rr), f(rr), f(2 * rr), f(rr), f(rr), f(-2 * rr)))
    for op, parts in groups.items():
        d.path("".join(parts), fill="#ffffff", fill_opacity=op)
    d.path("".join(dots), fill="#ffffff", fill_opacity=0.7)
    return d


def p_checker():
    d = new()
    s = 160
    a, b = [], []
    for row in range(int(H / s) + 1):
        for col in range(int(W / s) + 1):
            r = pts_d([(col * s, row * s), (col * s + s, row * s), (col * s + s, row * s + s), (col * s, row * s + s)])
            if (row + col) % 2 == 0:
                a.append(r)
    d.path("".join(a), fill="#ffffff", fill_opacity=0.6)
    # small diamonds on the crossings
    for row in range(int(H / s) + 2):
        for col in range(int(W / s) + 2):
            x, y = col * s, row * s
            b.append(pts_d([(x, y - 22), (x + 22, y), (x, y + 22), (x - 22, y)]))
    d.path("".join(b), fill="#ffffff", fill_opacity=0.9)
    return d


def p_petals():
    d = new()
    rnd = random.Random(21)
    groups = {0.85: [], 0.55: [], 0.3: []}
    for row in range(12):
        for col in range(5):
            x = col * 300 + (150 if row % 2 else 0) + rnd.uniform(-60, 60)
            y = row * 230 + rnd.uniform(-50, 50)
            L = rnd.uniform(90, 150)
            ang = rnd.uniform(0, 360)
            pts = cubic((0, 0), (L * 0.55, -L * 0.2), (L * 0.9, -L * 0.3), (L, 0), 10)
            pts += cubic((L, 0), (L * 0.94, L * 0.14), (L * 0.86, L * 0.02), (L * 0.8, L * 0.12), 4)[1:]
            pts += cubic((L * 0.8, L * 0.12), (L * 0.6, L * 0.4), (L * 0.2, L * 0.2), (0, 0), 10)[1:]
            pts = rotate_pts(translate_pts(pts, x, y), x, y, ang)
            groups[rnd.choice((0.85, 0.55, 0.3))].append(pts_d(pts))
    for op, parts in groups.items():
        d.path("".join(parts), fill="#ffffff", fill_opacity=op)
    return d


def crown_path(cx, cy, s):
    pts = [(-60, 30), (-70, -40), (-36, -6), (0, -60), (36, -6), (70, -40), (60, 30)]
    pts = [(cx + x * s, cy + y * s) for x, y in pts]
    out = pts_d(pts)
    for x, y in ((-70, -48), (0, -70), (70, -48)):
        r = 9 * s
        out += "M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0Z" % (f(cx + x * s - r), f(cy + y * s), f(r), f(r), f(2 * r), f(r), f(r), f(-2 * r))
    out += pts_d([(cx - 62 * s, cy + 38 * s), (cx + 62 * s, cy + 38 * s), (cx + 62 * s, cy + 52 * s), (cx - 62 * s, cy + 52 * s)])
    return out


def p_crowns():
    d = new()
    a, b = [], []
    step = 240
    for row in range(int(H / step) + 2):
        for col in range(-1, int(W / step) + 2):
            x = col * step + (step / 2 if row % 2 else 0)
            y = row * step
            if row % 2:
                b.append(crown_path(x, y, 0.9))
            else:
                a.append(crown_path(x, y, 1.2))
    d.path("".join(a), fill="#ffffff", fill_opacity=0.85)
    d.path("".join(b), fill="#ffffff", fill_opacity=0.5)
    dots = []
    for row in range(int(H / step) + 2):
        for col in range(-1, int(W / step) + 2):
            x = col * step + (0 if row % 2 else step / 2)
            y = row * step
            dots.append(sparkle_path(x, y, 18))
    d.path("".join(dots), fill="#ffffff", fill_opacity=0.7)
    return d


def p_plain():
    """A clear picture: only the colour layer shows."""
    return new()


PATTERNS = [
    ("Polka dots", p_dots),
    ("Stripes", p_stripes),
    ("Argyle", p_argyle),
    ("Hearts", p_hearts),
    ("Stars", p_stars),
    ("Damask", p_damask),
    ("Lace", p_lace),
    ("Waves", p_waves),
    ("Sparkles", p_sparkles),
    ("Checker", p_checker),
    ("Petals", p_petals),
    ("Crowns", p_crowns),
    ("Plain", p_plain),
]
# Shown right after "None" in the palette; its id comes after the older patterns' ids.
PALETTE_FIRST = ["Plain"]
