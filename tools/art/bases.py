"""The 15 tiara bases, each with one to three colour layers (1500 x 1100, white/light greys).

Shapes are designed in "unrolled" band coordinates (u along the band, v up from the
band's centre line) and bent onto a circular arc, so that every part follows the
curve of the band and leans outwards towards the ends like a worn tiara.
"""
import math

from svgkit import Doc, f, pts_d, cubic, quad, arc, regular, star_pts, rotate_pts, lerp_pt

W, H = 1500, 1100

OUTLINE = "#a0a0a0"
SOFT = "#c8c8c8"


class Frame:
    def __init__(self, top=800.0, R=1000.0, span=0.59, cx=750.0):
        self.R = R
        self.cx = cx
        self.cy = top + R
        self.U = R * span  # half length of the band along its centre line

    def w(self, u, v):
        a = u / self.R
        r = self.R + v
        return (self.cx + r * math.sin(a), self.cy - r * math.cos(a))

    def warp(self, pts, step=10.0):
        out = []
        n = len(pts)
        for i in range(n):
            p = pts[i]
            out.append(self.w(*p))
            if i + 1 < n:
                q = pts[i + 1]
                L = math.hypot(q[0] - p[0], q[1] - p[1])
                k = int(L // step)
                for s in range(1, k + 1):
                    t = s / (k + 1)
                    out.append(self.w(p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t))
        return out

    def env(self, u, hc, he, p=1.6):
        t = min(1.0, abs(u) / self.U)
        return he + (hc - he) * math.cos(t * math.pi / 2) ** p


def new_layers(n):
    return [Doc(W, H) for _ in range(n)]


def bbox(pts):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)


def mir(pts):
    return [(-x, y) for x, y in reversed(pts)]


def sym(pts):
    return [pts, mir(pts)]


def closed_loop(pts):
    return pts + [pts[0]]


# drawing -------------------------------------------------------------------
def solid(doc, fr, local, tone=0, outline=OUTLINE, ow=3.5, closed=True, warp=True):
    pts = fr.warp(local + ([local[0]] if closed else [])) if warp else local
    x0, y0, x1, y1 = bbox(pts)
    top = ("#ffffff", "#f2f2f2", "#e4e4e4")[tone]
    bot = ("#d8d8d8", "#cfcfcf", "#c8c8c8")[tone]
    g = doc.linear(x0, y0, x0 + (x1 - x0) * 0.3, y1,
                   [(0, top), (0.3, "#f6f6f6" if tone == 0 else top), (0.62, bot), (0.85, "#e6e6e6"), (1, bot)])
    doc.path(pts_d(pts), fill=g, stroke=outline, stroke_width=ow, stroke_linejoin="round")
    return pts


def wire(doc, fr, local, w=16.0, closed=False, warp=True):
    pts = fr.warp(local + ([local[0]] if closed else [])) if warp else local
    d = pts_d(pts, False)
    doc.path(d, fill="none", stroke=OUTLINE, stroke_width=w + 5, stroke_linecap="round", stroke_linejoin="round")
    doc.path(d, fill="none", stroke="#d6d6d6", stroke_width=w, stroke_linecap="round", stroke_linejoin="round")
    doc.path(d, fill="none", stroke="#ffffff", stroke_width=w * 0.4, stroke_linecap="round", stroke_linejoin="round")
    return pts


def ball(doc, fr, u, v, r):
    x, y = fr.w(u, v)
    g = doc.radial(x - r * 0.35, y - r * 0.4, r * 1.5, [(0, "#ffffff"), (0.5, "#ececec"), (1, "#c8c8c8")])
    doc.circle(x, y, r, fill=g, stroke=OUTLINE, stroke_width=3)


def setting(doc, fr, u, v, r, prongs=True):
    """A round bezel cup where a stone can sit."""
    x, y = fr.w(u, v)
    if prongs:
        for k in range(4):
            a = math.radians(45 + 90 * k)
            px, py = x + (r + 4) * math.cos(a), y + (r + 4) * math.sin(a)
            doc.circle(px, py, r * 0.22 + 2, fill="#f4f4f4", stroke=OUTLINE, stroke_width=2.5)
    g = doc.linear(x - r, y - r, x + r, y + r, [(0, "#ffffff"), (1, "#d0d0d0")])
    doc.circle(x, y, r, fill=g, stroke=OUTLINE, stroke_width=3)
    g2 = doc.linear(x - r, y - r, x + r, y + r, [(0, "#d2d2d2"), (1, "#fafafa")])
    doc.circle(x, y, r * 0.68, fill=g2, stroke="#b4b4b4", stroke_width=2)


def band(doc, fr, v0, v1, U=None, tone=0, cap=True):
    U = fr.U if U is None else U
    n = 80
    top = [(-U + 2 * U * i / n, v1) for i in range(n + 1)]
    bot = [(U - 2 * U * i / n, v0) for i in range(n + 1)]
    rr = (v1 - v0) / 2
    vc = (v0 + v1) / 2
    capR = [(U + rr * math.sin(math.pi * i / 12), vc + rr * math.cos(math.pi * i / 12)) for i in range(13)] if cap else []
    capL = [(-U - rr * math.sin(math.pi * i / 12), vc - rr * math.cos(math.pi * i / 12)) for i in range(13)] if cap else []
    return solid(doc, fr, top + capR + bot + capL, tone=tone)


def band_beads(doc, fr, v, r, step, U=None, skip=None):
    U = fr.U if U is None else U
    n = int(2 * U // step)
    for i in range(n + 1):
        u = -n * step / 2 + i * step
        if skip and skip(u):
            continue
        ball(doc, fr, u, v, r)


def engraved_line(doc, fr, v, U=None, w=3.0):
    U = fr.U if U is None else U
    pts = fr.warp([(-U, v), (U, v)])
    doc.path(pts_d(pts, False), fill="none", stroke=SOFT, stroke_width=w, stroke_linecap="round")


# local shape helpers (y up) ------------------------------------------------------
def up(pts):
    """Converts screen-style (y down) points to y-up."""
    return [(x, -y) for x, y in pts]


def at(pts, u, v, rot=0.0, s=1.0):
    """Places y-up local points at (u, v) rotated by rot degrees (counter-clockwise) and scaled."""
    a = math.radians(rot)
    c, si = math.cos(a), math.sin(a)
    return [(u + s * (x * c - y * si), v + s * (x * si + y * c)) for x, y in pts]


def heart_local(size, n=80):
    out = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        out.append((x * size / 16, (y + 5) * size / 16))
    return out


def teardrop_local(w, h, n=60, point_up=True):
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n
        x = w * math.sin(a) * math.sin(a / 2)
        y = h * (0.5 + 0.5 * math.cos(a))
        out.append((x, y if point_up else h - y))
    return out


def ellipse_local(rx, ry, n=48):
    return [(rx * math.cos(2 * math.pi * i / n), ry * math.sin(2 * math.pi * i / n)) for i in range(n)]


def spiral_local(cx, cy, r0, r1, a0, turns, n=50, direction=1):
    out = []
    for i in range(n + 1):
        t = i / n
        a = math.radians(a0 + direction * 360 * turns * t)
        r = r0 + (r1 - r0) * t
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def leaf_local(L, Wd, n=20):
    right, left = [], []
    for i in range(n + 1):
        t = i / n
        half = Wd * math.sin(math.pi * t) ** 0.85 * (1 - 0.3 * t)
        right.append((half, L * t))
        left.append((-half, L * t))
    return right + list(reversed(left[1:-1]))


def fleur_local(s):
    """Fleur-de-lis, base at (0,0), height about 2.2 s."""
    centre = up(cubic((0, -2.2 * s), (0.42 * s, -1.6 * s), (0.4 * s, -0.9 * s), (0, -0.5 * s), 14)
                + cubic((0, -0.5 * s), (-0.4 * s, -0.9 * s), (-0.42 * s, -1.6 * s), (0, -2.2 * s), 14)[1:])
    right = up(cubic((0.08 * s, -0.5 * s), (0.25 * s, -1.25 * s), (0.95 * s, -1.6 * s), (1.08 * s, -1.05 * s), 16)
               + cubic((1.08 * s, -1.05 * s), (1.14 * s, -0.72 * s), (0.98 * s, -0.5 * s), (0.8 * s, -0.5 * s), 10)[1:]
               + cubic((0.8 * s, -0.5 * s), (0.86 * s, -0.72 * s), (0.7 * s, -0.95 * s), (0.5 * s, -0.85 * s), 10)[1:]
               + cubic((0.5 * s, -0.85 * s), (0.3 * s, -0.76 * s), (0.2 * s, -0.6 * s), (0.1 * s, -0.42 * s), 8)[1:])
    bar = [(-0.62 * s, 0.42 * s), (0.62 * s, 0.42 * s), (0.62 * s, 0.62 * s), (-0.62 * s, 0.62 * s)]
    foot = up(cubic((-0.16 * s, -0.42 * s), (-0.4 * s, -0.1 * s), (-0.3 * s, 0.1 * s), (0, 0.05 * s), 10)
              + cubic((0, 0.05 * s), (0.3 * s, 0.1 * s), (0.4 * s, -0.1 * s), (0.16 * s, -0.42 * s), 10)[1:])
    return centre, right, mir(right), bar, foot


def star_local(ro, ri, n=5, rot=90.0):
    out = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = math.radians(rot + 180.0 * i / n)
        out.append((r * math.cos(a), r * math.sin(a)))
    return out


def arch_local(u0, u1, h, bulge=0.55, n=24):
    """Pointed (ogee-free) arch from (u0,0) to the tip (mid,h) to (u1,0)."""
    m = (u0 + u1) / 2
    w = (u1 - u0) / 2
    a = cubic((u0, 0), (u0, h * bulge), (m - w * 0.1, h * 0.85), (m, h), n)
    b = cubic((m, h), (m + w * 0.1, h * 0.85), (u1, h * bulge), (u1, 0), n)
    return a + b[1:]


def round_arch_local(u0, u1, h, n=30):
    m = (u0 + u1) / 2
    w = (u1 - u0) / 2
    return [(m - w * math.cos(math.pi * i / n), h * math.sin(math.pi * i / n)) for i in range(n + 1)]


# the designs ----------------------------------------------------------------------
def b_classic():
    """Classic band: a row of pointed arches with pearls, a tall centre peak."""
    fr = Frame(top=800)
    (d,) = new_layers(1)
    N = 9
    step = 2 * fr.U / N
    arches = []
    for i in range(N):
        u0 = -fr.U + i * step
        u1 = u0 + step
        uc = (u0 + u1) / 2
        h = fr.env(uc, 560, 150)
        arches.append((u0, u1, uc, h))
    # arch silhouettes as solid plates with a pierced inner arch (drawn as lighter inset)
    for u0, u1, uc, h in arches:
        outer = arch_local(u0 + 4, u1 - 4, h)
        solid(d, fr, outer + [(u0 + 4, 0)])
        inner = arch_local(u0 + 26, u1 - 26, h * 0.72)
        doc_inner = fr.warp(inner + [inner[0]])
        d.path(pts_d(doc_inner), fill="#d6d6d6", stroke=OUTLINE, stroke_width=3)
        wire(d, fr, arch_local(u0 + 44, u1 - 44, h * 0.5), w=10)
    for u0, u1, uc, h in arches:
        ball(d, fr, uc, h + 18, 20 if abs(uc) > 1 else 30)
    # centre teardrop mount
    h0 = arches[N // 2][3]
    solid(d, fr, at(teardrop_local(70, 200), 0, h0 * 0.42 - 30))
    setting(d, fr, 0, h0 * 0.42 + 30, 42)
    band(d, fr, -34, 34)
    engraved_line(d, fr, 20)
    engraved_line(d, fr, -20)
    for i in range(N + 1):
        u = -fr.U + i * step
        setting(d, fr, u, 0, 17, prongs=False)
    return [d]


def b_heart():
    """Heart princess: swagged hearts rising to a large heart crest; inner filigree layer."""
    fr = Frame(top=790)
    l1, l2 = new_layers(2)
    band(l1, fr, -36, 36)
    # side hearts
    items = []
    for k in range(1, 5):
        u = k * 128
        s = fr.env(u, 210, 70) * 0.48
        v = 40 + s * 0.9
        items.append((u, v, s))
    # scroll wires linking hearts to the band
    for u, v, s in items:
        for sg in (-1, 1):
            wire(l1, fr, [(sg * (u - s * 0.9), 30), (sg * u, v - s * 0.2)], w=14)
    for u, v, s in items:
        for sg in (-1, 1):
            solid(l1, fr, at(heart_local(s), sg * u, v - s * 0.35, rot=-sg * 4))
    # big central heart with swirls
    hs = 270
    cv = 40
    for sg in (-1, 1):
        sp = spiral_local(sg * 150, 210, 70, 10, 180 if sg > 0 else 0, 1.1, direction=-sg)
        wire(l1, fr, [(sg * 10, 40)] + sp, w=18)
    solid(l1, fr, at(heart_local(hs), 0, cv))
    # layer 2: heart inlay and band inlay, small hearts inside
    inner = [(x * 0.72, y * 0.72 + hs * 0.12 + cv) for x, y in heart_local(hs)]
    solid(l2, fr, inner)
    for u, v, s in items:
        for sg in (-1, 1):
            solid(l2, fr, at(heart_local(s * 0.6), sg * u, v - s * 0.35 + s * 0.12, rot=-sg * 4))
    band(l2, fr, -16, 16, U=fr.U - 20)
    for i in range(-7, 8):
        x, y = fr.w(i * 78, 0)
        l2.circle(x, y, 9, fill="#ffffff", stroke=OUTLINE, stroke_width=2.5)
    # pearls along the top of the big heart
    for sg in (-1, 1):
        for k in range(4):
            ball(l1, fr, sg * (40 + k * 36), cv + hs * 1.12 - k * 24 - k * k * 4, 13)
    ball(l1, fr, 0, cv + hs * 0.86, 16)
    return [l1, l2]


def b_fleur():
    """Fleur royale: fleur-de-lis crest and side fleurs, jewelled band, settings."""
    fr = Frame(top=800)
    l1, l2, l3 = new_layers(3)
    band(l1, fr, -40, 40)
    # pointed connecting arches
    pos = [0, 190, 360, 510]
    sizes = [150, 95, 70, 50]
    for i in range(len(pos) - 1):
        for sg in (-1, 1):
            a = arch_local(pos[i] + 30, pos[i + 1] - 20, fr.env((pos[i] + pos[i + 1]) / 2, 380, 100))
            wire(l1, fr, [(sg * x, y) for x, y in a], w=16)
    for u, s in zip(pos, sizes):
        for sg in ((1,) if u == 0 else (-1, 1)):
            parts = fleur_local(s)
            for k, p in enumerate(parts):
                solid(l1, fr, at(p, sg * u, 40 + 0.62 * s))
    # layer 2: band inlay and fleur bars
    band(l2, fr, -18, 18, U=fr.U - 10)
    for u, s in zip(pos, sizes):
        for sg in ((1,) if u == 0 else (-1, 1)):
            parts = fleur_local(s)
            solid(l2, fr, at(parts[3], sg * u, 40 + 0.62 * s))
            solid(l2, fr, at(parts[4], sg * u, 40 + 0.62 * s))
    # layer 3: settings
    for i in range(-8, 9):
        setting(l3, fr, i * 66, 0, 13, prongs=False)
    for u, s in zip(pos, sizes):
        for sg in ((1,) if u == 0 else (-1, 1)):
            setting(l3, fr, sg * u, 40 + 0.62 * s + 1.35 * s, s * 0.16 + 6)
    return [l1, l2, l3]


def b_kokoshnik():
    """Kokoshnik: a fringe of radiating spikes, tallest at the centre."""
    fr = Frame(top=820, R=1150)
    (d,) = new_layers(1)
    N = 31
    step = 2 * (fr.U - 10) / (N - 1)
    # backing plate (lower half) for a solid silhouette
    outline = []
    for i in range(61):
        u = -fr.U + 2 * fr.U * i / 60
        outline.append((u, fr.env(u, 300, 60, p=1.3)))
    solid(d, fr, [(-fr.U, 0)] + outline + [(fr.U, 0)], tone=2)
    for i in range(N):
        u = -fr.U + 10 + i * step
        h = fr.env(u, 600, 110, p=1.3)
        w = step * 0.42
        spike = [(u - w, 20), (u - w * 0.55, h * 0.6), (u, h), (u + w * 0.55, h * 0.6), (u + w, 20)]
        solid(d, fr, spike)
        wire(d, fr, [(u, 36), (u, h * 0.82)], w=5)
        ball(d, fr, u, h + 12, 11 if i != N // 2 else 20)
    band(d, fr, -34, 34)
    band_beads(d, fr, 0, 12, 44)
    return [d]


def b_laurel():
    """Laurel wreath: two leafy branches rising to a central knot; berries on layer 2."""
    fr = Frame(top=810)
    l1, l2 = new_layers(2)
    band(l1, fr, -26, 26)
    for sg in (-1, 1):
        # the branch climbs from the end of the band towards the centre
        stem = []
        for i in range(41):
            t = i / 40
            u = sg * (fr.U - 30) * (1 - t)
            v = 60 + fr.env(u, 360, 40) * (0.35 + 0.5 * t)
            stem.append((u, v))
        wire(l1, fr, stem, w=12)
        for i in range(2, 40, 3):
            (u, v), (u2, v2) = stem[i], stem[i + 1]
            ang = math.degrees(math.atan2(v2 - v, u2 - u))
            L = 70 + 40 * (i / 40)
            solid(l1, fr, at(leaf_local(L, L * 0.26), u, v, rot=ang - 90 + 45))
            solid(l1, fr, at(leaf_local(L, L * 0.26), u, v, rot=ang - 90 - 45))
        for i in range(4, 40, 6):
            (u, v) = stem[i]
            ball(l2, fr, u, v + 30, 12)
            ball(l2, fr, u, v - 30, 12)
    # central rosette
    for k in range(8):
        solid(l1, fr, at(leaf_local(120, 34), 0, 360, rot=k * 45))
    solid(l2, fr, at(ellipse_local(56, 56), 0, 360))
    for k in range(8):
        a = math.radians(k * 45 + 22.5)
        ball(l2, fr, 78 * math.cos(a), 360 + 78 * math.sin(a), 14)
    # leaf lower supports
    for sg in (-1, 1):
        wire(l1, fr, [(sg * 30, 30), (sg * 40, 250)], w=12)
    band(l2, fr, -10, 10, U=fr.U - 10)
    return [l1, l2]


def b_starlight():
    """Starlight: stars on slender rays; star inlays; settings for stones."""
    fr = Frame(top=810)
    l1, l2, l3 = new_layers(3)
    band(l1, fr, -34, 34)
    rays = [(0, 560, 120), (150, 400, 78), (290, 300, 64), (420, 220, 52), (540, 150, 42)]
    # swag arcs between rays
    for i in range(len(rays) - 1):
        u0, u1 = rays[i][0], rays[i + 1][0]
        for sg in (-1, 1):
            pts = [(sg * (u0 + (u1 - u0) * t / 20), 36 + 140 * math.sin(math.pi * t / 20) * (1 - i * 0.18)) for t in range(21)]
            wire(l1, fr, pts, w=10)
    for u, h, r in rays:
        for sg in ((1,) if u == 0 else (-1, 1)):
            wire(l1, fr, [(sg * u, 30), (sg * u, h - r * 0.6)], w=16)
            solid(l1, fr, at(star_local(r, r * 0.45), sg * u, h, rot=90 - sg * 0))
            solid(l2, fr, at(star_local(r * 0.62, r * 0.28), sg * u, h))
            setting(l3, fr, sg * u, h, r * 0.24 + 4, prongs=False)
    # little stars scattered
    for u, v, r in ((75, 300, 26), (220, 240, 22), (360, 160, 18), (480, 110, 14)):
        for sg in (-1, 1):
            solid(l2, fr, at(star_local(r, r * 0.45), sg * u, v))
    band(l2, fr, -14, 14, U=fr.U - 12)
    for i in range(-9, 10):
        setting(l3, fr, i * 60, 0, 11, prongs=False)
    return [l1, l2, l3]


def b_waves():
    """Ocean waves: rolling wave crests rising to a centre curl; foam layer."""
    fr = Frame(top=800)
    l1, l2 = new_layers(2)
    band(l1, fr, -30, 30)
    # wave crests as solid curls
    N = 7
    step = 2 * fr.U / N
    for i in range(N):
        uc = -fr.U + step * (i + 0.5)
        h = fr.env(uc, 420, 130)
        sg = 1 if uc >= 0 else -1
        if abs(uc) < 1:
            sg = 1
        w = step * 0.6
        # crest: a rising curve that curls over towards the centre line of the tiara
        base0 = (uc - sg * w, 20)
        base1 = (uc + sg * w * 0.9, 20)
        body = cubic(base0, (uc - sg * w * 0.9, h * 0.6), (uc - sg * w * 0.3, h), (uc + sg * w * 0.2, h * 0.95), 18)
        body += cubic((uc + sg * w * 0.2, h * 0.95), (uc + sg * w * 0.6, h * 0.9), (uc + sg * w * 0.7, h * 0.62), (uc + sg * w * 0.45, h * 0.55), 10)[1:]
        body += cubic((uc + sg * w * 0.45, h * 0.55), (uc + sg * w * 0.3, h * 0.5), (uc + sg * w * 0.2, h * 0.72), (uc + sg * w * 0.02, h * 0.62), 10)[1:]
        body += cubic((uc + sg * w * 0.02, h * 0.62), (uc + sg * w * 0.2, h * 0.3), (uc + sg * w * 0.6, h * 0.2), base1, 12)[1:]
        solid(l1, fr, body)
        # foam curl on layer 2
        sp = spiral_local(uc + sg * w * 0.25, h * 0.75, 8, h * 0.16, 0 if sg > 0 else 180, 0.9, n=30, direction=sg)
        wire(l2, fr, sp, w=9)
        ball(l2, fr, uc - sg * w * 0.45, h * 0.45, 10)
        ball(l2, fr, uc - sg * w * 0.62, h * 0.25, 8)
    # centre: tall double curl
    for sg in (-1, 1):
        curl = cubic((0, 30), (sg * 40, 300), (sg * 160, 520), (sg * 60, 600), 24)
        wire(l1, fr, curl, w=20)
        sp = spiral_local(sg * 100, 560, 50, 6, 110 if sg > 0 else 70, 0.85, n=30, direction=-sg)
        wire(l1, fr, sp, w=14)
    solid(l1, fr, at(teardrop_local(50, 160), 0, 520))
    setting(l2, fr, 0, 580, 26)
    # wave line on the band
    wave = [(u, 12 * math.sin(u / 30)) for u in [(-fr.U + 10) + i * 6 for i in range(int((2 * fr.U - 20) / 6) + 1)]]
    wire(l2, fr, wave, w=8)
    return [l1, l2]


def b_swag():
    """Garland: hanging swags between posts with drops; swag layer; bezel layer."""
    fr = Frame(top=800)
    l1, l2, l3 = new_layers(3)
    posts = [-520, -390, -260, -130, 0, 130, 260, 390, 520]
    band(l1, fr, -30, 30)
    hts = [fr.env(u, 520, 170) for u in posts]
    for u, h in zip(posts, hts):
        wire(l1, fr, [(u, 20), (u, h - 40)], w=16)
        solid(l1, fr, at(teardrop_local(30 if u else 42, 90 if u else 130), u, h - 50))
    # top garlands: upper swag line connecting post tops
    for i in range(len(posts) - 1):
        u0, u1 = posts[i], posts[i + 1]
        h0, h1 = hts[i] - 70, hts[i + 1] - 70
        pts = []
        for k in range(21):
            t = k / 20
            u = u0 + (u1 - u0) * t
            v = h0 + (h1 - h0) * t - 110 * math.sin(math.pi * t)
            pts.append((u, v))
        wire(l2, fr, pts, w=14)
        # second, lower swag
        pts2 = [(u, v - 60 + 30 * math.sin(math.pi * k / 20)) for k, (u, v) in enumerate(pts)]
        wire(l2, fr, pts2, w=10)
        # drop hanging from the swag centre
        mu, mv = pts[10]
        solid(l1, fr, at(teardrop_local(18, 70, point_up=True), mu, mv - 80))
        setting(l3, fr, mu, mv - 58, 12, prongs=False)
    for u, h in zip(posts, hts):
        setting(l3, fr, u, h - 10, 24 if u else 36)
        ball(l1, fr, u, h + 40, 14 if u else 20)
    band(l2, fr, -12, 12, U=fr.U - 10)
    for u in range(-560, 561, 40):
        setting(l3, fr, u, 0, 9, prongs=False)
    return [l1, l2, l3]


def b_gothic():
    """Gothic arcade: pointed arches with trefoils and pinnacles."""
    fr = Frame(top=800)
    (d,) = new_layers(1)
    N = 7
    step = 2 * fr.U / N
    for i in range(N):
        u0 = -fr.U + i * step
        u1 = u0 + step
        uc = (u0 + u1) / 2
        h = fr.env(uc, 480, 190)
        outer = arch_local(u0, u1, h, bulge=0.75)
        solid(d, fr, outer + [(u0, 0)])
        # pierced window shown as a recessed panel
        inner = arch_local(u0 + 24, u1 - 24, h * 0.8, bulge=0.75)
        d.path(pts_d(fr.warp(inner + [inner[0]])), fill="#d4d4d4", stroke=OUTLINE, stroke_width=3)
        # mullion and trefoil
        wire(d, fr, [(uc, 10), (uc, h * 0.45)], w=9)
        for k in range(3):
            a = math.radians(90 + k * 120)
            cx, cy = uc + 0.13 * step * math.cos(a), h * 0.58 + 0.13 * step * math.sin(a)
            wire(d, fr, at(ellipse_local(0.1 * step, 0.1 * step, 24), cx, cy), w=7, closed=True)
        wire(d, fr, arch_local(u0 + 24, uc, h * 0.45, bulge=0.7), w=8)
        wire(d, fr, arch_local(uc, u1 - 24, h * 0.45, bulge=0.7), w=8)
        # crocket finial
        solid(d, fr, at(star_local(26, 10, 4), uc, h + 14))
    for i in range(N + 1):
        u = -fr.U + i * step
        h = fr.env(u, 480, 190) * 0.75
        pin = [(u - 16, 20), (u - 12, h), (u, h + 70), (u + 12, h), (u + 16, 20)]
        solid(d, fr, pin)
        ball(d, fr, u, h + 78, 12)
    band(d, fr, -36, 36)
    for i in range(-14, 15):
        x, y = fr.w(i * 40, 0)
        d.path(pts_d([(x, y - 12), (x + 10, y), (x, y + 12), (x - 10, y)]), fill="#f6f6f6", stroke=OUTLINE, stroke_width=2.5)
    return [d]


def b_scrolls():
    """Scroll filigree: a scrolling vine with C-scrolls around a cartouche; inlay layer."""
    fr = Frame(top=800)
    l1, l2 = new_layers(2)
    U = fr.U - 20
    vine = [(u, 30 + fr.env(u, 290, 60)) for u in [-U + 2 * U * i / 80 for i in range(81)]]
    wire(l1, fr, vine, w=16)
    # lower C-scrolls between the band and the vine
    pos = [40 + 86 * k for k in range(7)]
    for k, u in enumerate(pos):
        top = 30 + fr.env(u, 290, 60)
        r = (top - 30) / 2
        for sg in (-1, 1):
            sp = spiral_local(sg * u, 30 + r, r, 6, -90, 0.92, n=40, direction=1 if (k + (sg > 0)) % 2 else -1)
            wire(l1, fr, sp, w=12)
            ball(l2, fr, sp[-1][0], sp[-1][1], 9)
    # upper scrolls rising from the vine
    for k, u in enumerate(pos[1:]):
        v = 30 + fr.env(u, 290, 60)
        r = max(24, 70 - k * 8)
        for sg in (-1, 1):
            sp = spiral_local(sg * (u - r), v + r * 0.1, r, 6, 0 if sg > 0 else 180, 0.95, n=36, direction=sg)
            wire(l1, fr, [(sg * u, v)] + sp, w=12)
            solid(l1, fr, at(leaf_local(r * 1.4, r * 0.34), sg * u, v, rot=-sg * 30))
    # cartouche on the vine's peak
    for sg in (-1, 1):
        wire(l1, fr, spiral_local(sg * 160, 470, 60, 8, 180 if sg > 0 else 0, 0.9, n=30, direction=-sg), w=14)
    solid(l1, fr, at(ellipse_local(112, 150, 64), 0, 440))
    solid(l2, fr, at(ellipse_local(84, 120, 64), 0, 440))
    solid(l1, fr, at(teardrop_local(30, 100), 0, 580))
    ball(l2, fr, 0, 610, 14)
    band(l1, fr, -32, 32)
    band(l2, fr, -12, 12, U=fr.U - 16)
    return [l1, l2]


def b_sunburst():
    """Sunburst: alternating long and short rays behind a sun disc; settings on layer 3."""
    fr = Frame(top=800)
    l1, l2, l3 = new_layers(3)
    cx, cv = 0, 175
    N = 21
    for i in range(N):
        a = math.radians(12 + 156 * i / (N - 1))
        long_ = i % 2 == 0
        L = (520 if long_ else 380) * (1 - 0.25 * abs(math.cos(a)))
        w = 30 if long_ else 20
        ca, sa = math.cos(a), math.sin(a)
        base = (cx + 120 * ca, cv + 120 * sa)
        tip = (cx + L * ca, cv + L * sa)
        nx, ny = -sa, ca
        ray = [(base[0] + nx * w, base[1] + ny * w), (tip[0] + nx * 3, tip[1] + ny * 3),
               (tip[0] - nx * 3, tip[1] - ny * 3), (base[0] - nx * w, base[1] - ny * w)]
        solid(l1 if long_ else l2, fr, ray)
        if long_:
            ball(l1, fr, cx + (L + 16) * ca, cv + (L + 16) * sa, 13)
    for sg in (-1, 1):
        for k in range(4):
            u = sg * (400 + k * 50)
            h = fr.env(u, 300, 90)
            solid(l2, fr, [(u - 16, 20), (u, h), (u + 16, 20)])
            ball(l1, fr, u, h + 14, 10)
    solid(l1, fr, at(ellipse_local(170, 170, 72), cx, cv))
    solid(l2, fr, at(ellipse_local(128, 128, 72), cx, cv))
    for k in range(14):
        a = math.radians(k * 360 / 14)
        setting(l3, fr, cx + 150 * math.cos(a), cv + 150 * math.sin(a), 11, prongs=False)
    setting(l3, fr, cx, cv, 64)
    band(l1, fr, -34, 34)
    band(l2, fr, -14, 14, U=fr.U - 12)
    for i in range(-9, 10):
        if abs(i) > 2:
            setting(l3, fr, i * 60, 0, 11, prongs=False)
    return [l1, l2, l3]


def b_floral():
    """Flower garden: blossoms on curling stems, with petals on layer 2."""
    fr = Frame(top=810)
    l1, l2 = new_layers(2)
    band(l1, fr, -28, 28)
    flowers = [(0, 480, 95), (170, 380, 70), (330, 270, 58), (470, 170, 46)]
    for u, v, r in flowers:
        for sg in ((1,) if u == 0 else (-1, 1)):
            stem = cubic((sg * (u + 30), 20), (sg * (u - 40), v * 0.35), (sg * (u + 40), v * 0.65), (sg * u, v), 20)
            wire(l1, fr, stem, w=12)
            mid = stem[len(stem) // 2]
            solid(l1, fr, at(leaf_local(r * 1.1, r * 0.32), mid[0], mid[1], rot=sg * -50))
            solid(l1, fr, at(leaf_local(r * 0.9, r * 0.28), mid[0], mid[1], rot=sg * 40))
    for u, v, r in flowers:
        for sg in ((1,) if u == 0 else (-1, 1)):
            for k in range(5):
                petal = at(leaf_local(r, r * 0.55), sg * u, v, rot=k * 72)
                solid(l1, fr, petal)
            for k in range(5):
                petal = at(leaf_local(r * 0.62, r * 0.36), sg * u, v, rot=k * 72 + 36)
                solid(l2, fr, petal)
            ball(l2, fr, sg * u, v, r * 0.24)
    # buds in between
    for u, v in ((90, 260), (250, 200), (400, 130), (540, 90)):
        for sg in (-1, 1):
            wire(l1, fr, [(sg * u, 20), (sg * u, v)], w=8)
            solid(l2, fr, at(teardrop_local(16, 44), sg * u, v - 4))
    band(l2, fr, -10, 10, U=fr.U - 10)
    return [l1, l2]


def crescent_local(c1, r1, c2, r2, n=120):
    """Outer circle (c1, r1) minus inner circle (c2, r2), horns pointing up."""
    outer, inner = [], []
    for i in range(n + 1):
        a = math.radians(90 + 360.0 * i / n)
        p = (c1[0] + r1 * math.cos(a), c1[1] + r1 * math.sin(a))
        if math.hypot(p[0] - c2[0], p[1] - c2[1]) >= r2:
            outer.append(p)
    for i in range(n + 1):
        a = math.radians(90 - 360.0 * i / n)
        p = (c2[0] + r2 * math.cos(a), c2[1] + r2 * math.sin(a))
        if math.hypot(p[0] - c1[0], p[1] - c1[1]) <= r1:
            inner.append(p)
    return outer + inner


def b_moon():
    """Moon and stars: a crescent crest cradling a star, stars along a scalloped frame."""
    fr = Frame(top=800)
    (d,) = new_layers(1)
    N = 11
    step = 2 * fr.U / N
    for i in range(N):
        u0 = -fr.U + i * step
        u1 = u0 + step
        uc = (u0 + u1) / 2
        h = fr.env(uc, 230, 90)
        wire(d, fr, round_arch_local(u0, u1, h), w=13)
        if abs(uc) > 60:
            wire(d, fr, [(uc, h), (uc, h + 20)], w=8)
            solid(d, fr, at(star_local(30, 13), uc, h + 44))
    # sweeping branches from the band to the crescent horns
    for sg in (-1, 1):
        wire(d, fr, cubic((sg * 140, 30), (sg * 260, 200), (sg * 250, 420), (sg * 150, 520), 20), w=14)
        wire(d, fr, cubic((sg * 250, 330), (sg * 330, 380), (sg * 340, 440), (sg * 310, 480), 12), w=10)
        solid(d, fr, at(star_local(34, 14), sg * 310, 500))
    wire(d, fr, [(0, 30), (0, 260)], w=22)
    solid(d, fr, crescent_local((0, 440), 190, (0, 520), 160))
    solid(d, fr, at(star_local(96, 40), 0, 510))
    setting(d, fr, 0, 510, 24, prongs=False)
    band(d, fr, -34, 34)
    for i in range(-13, 14):
        x, y = fr.w(i * 44, 0)
        d.circle(x, y, 8, fill="#ffffff", stroke=OUTLINE, stroke_width=2.5)
    return [d]


def b_lattice():
    """Lattice diadem: a tall kokoshnik panel of diamond trellis with settings."""
    fr = Frame(top=800, R=1100)
    l1, l2, l3 = new_layers(3)
    U = fr.U
    outline = []
    for i in range(81):
        u = -U + 2 * U * i / 80
        outline.append((u, fr.env(u, 520, 80, p=1.2)))
    # frame rim
    rim = [(-U, 0)] + outline + [(U, 0)]
    solid(l1, fr, rim)
    inner = [(u * 0.96, max(20, v * 0.9 - 24)) for u, v in outline]
    l1.path(pts_d(fr.warp(inner + [inner[0]])), fill="#dadada", stroke=OUTLINE, stroke_width=3)
    # diamond trellis, clipped to the inner outline by sampling
    cell = 74

    def inside(u, v):
        if abs(u) > U * 0.95:
            return False
        return 20 < v < fr.env(u / 0.96, 520, 80, p=1.2) * 0.9 - 30

    lines = []
    for k in range(-20, 21):
        for sgn in (-1, 1):
            seg = []
            for s in range(0, 121):
                v = s * 5
                u = k * cell + sgn * v
                if inside(u, v):
                    seg.append((u, v))
                elif seg:
                    if len(seg) > 2:
                        lines.append(seg)
                    seg = []
            if len(seg) > 2:
                lines.append(seg)
    for seg in lines:
        wire(l2, fr, seg, w=9)
    # settings at the crossings
    for k in range(-20, 21):
        for m in range(0, 12):
            u = k * cell / 2 + (m % 2) * 0
            v = m * cell / 2
            if (k + m) % 2:
                continue
            if inside(u, v) and v > 30:
                setting(l3, fr, u, v, 12, prongs=False)
    # crest on the top
    top = fr.env(0, 520, 80, p=1.2)
    solid(l1, fr, at(teardrop_local(46, 130), 0, top - 40))
    setting(l3, fr, 0, top + 10, 26)
    for sg in (-1, 1):
        for k in range(1, 8):
            u = sg * k * 76
            ball(l1, fr, u, fr.env(u, 520, 80, p=1.2) + 14, 13)
    band(l1, fr, -34, 34)
    band(l2, fr, -14, 14, U=U - 12)
    return [l1, l2, l3]


def b_lotus():
    """Lotus: overlapping broad petals like a blooming crown."""
    fr = Frame(top=800)
    (d,) = new_layers(1)
    petals = []
    N = 9
    for i in range(N):
        t = -1 + 2 * i / (N - 1)
        u = t * (fr.U - 70)
        h = fr.env(u, 540, 200)
        w = 95 - abs(t) * 25
        petals.append((abs(t), u, h, w))
    # back row (between) first
    for i in range(N - 1):
        u = (petals[i][1] + petals[i + 1][1]) / 2
        h = fr.env(u, 460, 170) * 0.92
        w = 70
        p = cubic((u - w, 10), (u - w * 1.2, h * 0.6), (u - w * 0.3, h * 0.9), (u, h), 18) + cubic((u, h), (u + w * 0.3, h * 0.9), (u + w * 1.2, h * 0.6), (u + w, 10), 18)[1:]
        solid(d, fr, p, tone=2)
    for _, u, h, w in sorted(petals, key=lambda p: -p[0]):
        p = cubic((u - w, 10), (u - w * 1.3, h * 0.55), (u - w * 0.35, h * 0.88), (u, h), 20) + cubic((u, h), (u + w * 0.35, h * 0.88), (u + w * 1.3, h * 0.55), (u + w, 10), 20)[1:]
        solid(d, fr, p)
        # vein lines
        for k in (-1, 0, 1):
            vein = cubic((u + k * w * 0.3, 30), (u + k * w * 0.55, h * 0.4), (u + k * w * 0.35, h * 0.7), (u + k * w * 0.05, h * 0.86), 14)
            d.path(pts_d(fr.warp(vein), False), fill="none", stroke=SOFT, stroke_width=4, stroke_linecap="round")
        ball(d, fr, u, h * 0.45, 16 if u else 26)
    band(d, fr, -36, 36)
    engraved_line(d, fr, 22)
    engraved_line(d, fr, -22)
    for i in range(-10, 11):
        x, y = fr.w(i * 56, 0)
        d.circle(x, y, 10, fill="#ffffff", stroke=OUTLINE, stroke_width=2.5)
    return [d]


BASES = [
    ("Classic band", 1, b_classic),
    ("Heart princess", 2, b_heart),
    ("Fleur royale", 3, b_fleur),
    ("Kokoshnik", 1, b_kokoshnik),
    ("Laurel wreath", 2, b_laurel),
    ("Starlight", 3, b_starlight),
    ("Ocean waves", 2, b_waves),
    ("Garland swags", 3, b_swag),
    ("Gothic arcade", 1, b_gothic),
    ("Scroll filigree", 2, b_scrolls),
    ("Sunburst", 3, b_sunburst),
    ("Flower garden", 2, b_floral),
    ("Moon and stars", 1, b_moon),
    ("Lattice diadem", 3, b_lattice),
    ("Lotus", 1, b_lotus),
]
