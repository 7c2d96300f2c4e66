"""The 86 jewel pictures (160 x 160, greys, tinted at run time)."""
import math

from svgkit import (Doc, grey, pts_d, cubic, quad, arc, regular, star_pts, rotate_pts, scale_pts,
                    translate_pts, mirror_x, centroid, f, lerp_pt, spiral)
from gems import (brilliant, step_cut, pearl, cabochon, metal, round_brilliant, curve_brilliant,
                  ellipse_pts, pear_pts, marquise_pts, heart_pts, superellipse_pts, cut_rect,
                  polygon_girdle, sparkle, bbox, EDGE, inset_convex)

C = 80.0


def new():
    return Doc(160, 160)


def D(points):
    return pts_d(points)


def metal_poly(doc, pts, **kw):
    metal(doc, pts_d(pts), bbox(pts), **kw)


def wire(doc, pts, w=6.0, closed=False):
    """A polished metal wire: dark edge, light body, white highlight."""
    d = pts_d(pts, closed)
    doc.path(d, fill="none", stroke=EDGE, stroke_width=w + 2.4, stroke_linecap="round", stroke_linejoin="round")
    doc.path(d, fill="none", stroke="#c4c4c4", stroke_width=w, stroke_linecap="round", stroke_linejoin="round")
    doc.path(d, fill="none", stroke="#f4f4f4", stroke_width=w * 0.45, stroke_linecap="round",
             stroke_linejoin="round")


def petal_pts(cx, cy, length, width, angle, n=24, tip=1.0, base_w=0.25):
    """A petal from (cx,cy) outwards at angle (deg, 0 = up)."""
    pts = []
    for i in range(n + 1):
        t = i / n
        a = math.pi * t
        along = length * (1 - math.cos(a)) / 2
        half = width * math.sin(a) ** 0.8 * (base_w + (1 - base_w) * math.sin(a / 2) ** tip)
        pts.append((half, -along))
    # back along the other side
    out = [(p[0], p[1]) for p in pts] + [(-p[0], p[1]) for p in reversed(pts[1:-1])]
    return rotate_pts([(cx + x, cy + y) for x, y in out], cx, cy, angle)


def leaf_pts(cx, cy, length, width, angle, n=28):
    """A pointed leaf from its stem (cx, cy) outwards at angle (deg, 0 = up)."""
    right, left = [], []
    for i in range(n + 1):
        t = i / n
        half = width * math.sin(math.pi * t) ** 0.9 * (1 - 0.25 * t)
        right.append((half, -length * t))
        left.append((-half * 0.92, -length * t))
    out = right + list(reversed(left[1:-1]))
    return rotate_pts([(cx + x, cy + y) for x, y in out], cx, cy, angle)


def leaf_vein(doc, cx, cy, length, angle, w=1.6):
    p = rotate_pts([(cx, cy), (cx, cy - length * 0.85)], cx, cy, angle)
    doc.path(pts_d(p, False), stroke="#ffffff", stroke_opacity=0.7, stroke_width=w, fill="none",
             stroke_linecap="round")


def small_stone(doc, cx, cy, r, seed=3):
    round_brilliant(doc, cx, cy, r, seed=seed, M=6 if r < 14 else 8, edge_w=1.4 if r < 14 else 1.8)


def bezel_ring(doc, cx, cy, r, w=4.0):
    doc.circle(cx, cy, r + w / 2, fill="none", stroke=EDGE, stroke_width=w + 2.2)
    doc.circle(cx, cy, r + w / 2, fill="none", stroke="#d0d0d0", stroke_width=w)
    doc.circle(cx, cy, r + w / 2, fill="none", stroke="#ffffff", stroke_width=w * 0.35, stroke_opacity=0.8)


# --- faceted stones --------------------------------------------------
def j_round(doc):
    round_brilliant(doc, C, C, 66, seed=1)


def j_round_small(doc):
    round_brilliant(doc, C, C, 62, seed=2, M=6)


def j_oval(doc):
    curve_brilliant(doc, ellipse_pts(C, C, 50, 68), M=8, seed=3)


def j_oval_wide(doc):
    curve_brilliant(doc, ellipse_pts(C, C, 70, 50, start=0), M=8, seed=33)


def j_pear(doc):
    curve_brilliant(doc, pear_pts(C, C, 62, 140), M=8, c=(C, C + 16), seed=4)


def j_marquise(doc):
    curve_brilliant(doc, marquise_pts(C, C, 42, 144), M=8, seed=5, table=0.45)


def j_heart(doc):
    curve_brilliant(doc, heart_pts(C, C + 2, 4.25), M=10, c=(C, C + 4), seed=6, table=0.48)


def j_cushion(doc):
    curve_brilliant(doc, superellipse_pts(C, C, 64, 64, p=3.2), M=8, seed=7)


def j_princess(doc):
    s = 60
    corners = [(C - s, C - s), (C + s, C - s), (C + s, C + s), (C - s, C + s)]
    brilliant(doc, polygon_girdle(corners, 4), c=(C, C), seed=8, table=0.52)


def j_radiant(doc):
    brilliant(doc, polygon_girdle(cut_rect(C, C, 50, 66, 16), 2), c=(C, C), seed=9, table=0.5)


def j_trillion(doc):
    r = 74
    corners = regular(C, C + 12, r, 3)
    brilliant(doc, polygon_girdle(corners, 4), c=(C, C + 12), seed=10, table=0.45, star=0.7)


def j_kite(doc):
    corners = [(C, 8), (C + 50, C - 18), (C, 152), (C - 50, C - 18)]
    brilliant(doc, polygon_girdle(corners, 4), c=(C, C - 12), seed=11, table=0.45)


def j_shield(doc):
    corners = [(C - 58, 16), (C + 58, 16), (C + 58, 80), (C, 148), (C - 58, 80)]
    brilliant(doc, polygon_girdle(corners, 2), c=(C, 70), seed=12, table=0.5)


def j_hexagon(doc):
    brilliant(doc, polygon_girdle(regular(C, C, 70, 6, rot=0), 2), c=(C, C), seed=13, table=0.52)


def j_octagon(doc):
    brilliant(doc, polygon_girdle(regular(C, C, 70, 8, rot=-67.5), 2), c=(C, C), seed=14, table=0.52)


def j_emerald(doc):
    step_cut(doc, cut_rect(C, C, 48, 68, 14), seed=15)


def j_baguette(doc):
    step_cut(doc, [(C - 30, 12), (C + 30, 12), (C + 30, 148), (C - 30, 148)], insets=(0, 0.22, 0.42, 0.6), seed=16)


def j_tapered(doc):
    step_cut(doc, [(C - 34, 12), (C + 34, 12), (C + 20, 148), (C - 20, 148)], insets=(0, 0.22, 0.42, 0.6), seed=17)


def j_asscher(doc):
    step_cut(doc, cut_rect(C, C, 64, 64, 20), insets=(0, 0.14, 0.27, 0.4, 0.52), seed=18)


def j_carre(doc):
    step_cut(doc, [(C - 60, C - 60), (C + 60, C - 60), (C + 60, C + 60), (C - 60, C + 60)], seed=19)


def j_hex_step(doc):
    pts = [(C - 30, 10), (C + 30, 10), (C + 48, C), (C + 30, 150), (C - 30, 150), (C - 48, C)]
    step_cut(doc, pts, insets=(0, 0.2, 0.4, 0.58), seed=20)


def j_half_moon(doc):
    dense = arc(C, C + 30, 72, 72, 180, 360, n=48)
    curve_brilliant(doc, dense, M=7, c=(C, C + 8), seed=21, table=0.45)


def j_rose_cut(doc):
    # dome of triangular facets, no table
    r = 64
    doc.circle(C, C, r, fill=grey(120))
    ring1 = [(C + r * math.cos(math.radians(-90 + 30 * i)), C + r * math.sin(math.radians(-90 + 30 * i))) for i in range(12)]
    ring2 = [(C + r * 0.55 * math.cos(math.radians(-75 + 60 * i)), C + r * 0.55 * math.sin(math.radians(-75 + 60 * i))) for i in range(6)]
    from gems import _shade
    for i in range(12):
        a, b = ring1[i], ring1[(i + 1) % 12]
        m = ring2[i // 2]
        pts = [a, b, m]
        doc.poly(pts, fill=grey(_shade(pts, (C, C), 140, 80, i, 30)), stroke="#ffffff", stroke_opacity=0.3, stroke_width=0.9)
    for i in range(6):
        a, b = ring2[i], ring2[(i + 1) % 6]
        pts = [a, b, ring1[(2 * i + 2) % 12]]
        doc.poly(pts, fill=grey(_shade(pts, (C, C), 170, 80, i + 40, 30)), stroke="#ffffff", stroke_opacity=0.3, stroke_width=0.9)
        pts = [a, b, (C, C)]
        doc.poly(pts, fill=grey(_shade(pts, (C, C), 200, 60, i + 80, 20)), stroke="#ffffff", stroke_opacity=0.3, stroke_width=0.9)
    doc.circle(C, C, r, fill="none", stroke=EDGE, stroke_width=2.2)
    sparkle(doc, C - 22, C - 24, 26)


def j_cabochon_oval(doc):
    cabochon(doc, ellipse_pts(C, C, 50, 68))



def j_cabochon_heart(doc):
    cabochon(doc, heart_pts(C, C + 2, 4.2))



# --- pearls and drops -------------------------------------------------
def j_pearl(doc):
    pearl(doc, C, C, 60)


def j_pearl_small(doc):
    pearl(doc, C, C, 52)


def j_pearl_cluster(doc):
    pearl(doc, C - 30, C + 20, 32)
    pearl(doc, C + 30, C + 20, 32)
    pearl(doc, C, C - 26, 32)
    pearl(doc, C, C + 4, 20)


def j_pearl_drop(doc):
    # a cap and a teardrop pearl
    dense = pear_pts(C, C + 10, 52, 130)
    x0, y0, x1, y1 = bbox(dense)
    grad = doc.radial(C - 18, C + 6, 80, [(0, "#ffffff"), (0.35, "#ececec"), (0.75, "#b4b4b4"), (1, "#8a8a8a")])
    doc.poly(dense, fill=grad, stroke="#6a6a6a", stroke_width=2.4)
    doc.ellipse(C - 16, C + 10, 12, 20, fill="#ffffff", fill_opacity=0.9, transform="rotate(20 %s %s)" % (f(C - 16), f(C + 10)))
    cap = cubic((C - 18, 30), (C - 16, 10), (C + 16, 10), (C + 18, 30), 12)
    metal_poly(doc, cap + [(C + 8, 38), (C - 8, 38)])
    doc.circle(C, 12, 7, fill="none", stroke=EDGE, stroke_width=6)
    doc.circle(C, 12, 7, fill="none", stroke="#e4e4e4", stroke_width=3.5)


def j_baroque(doc):
    pts = []
    for i in range(72):
        a = 2 * math.pi * i / 72
        r = 58 + 7 * math.sin(3 * a + 0.6) + 4 * math.cos(5 * a)
        pts.append((C + r * math.cos(a) * 0.92, C + r * math.sin(a)))
    grad = doc.radial(C - 22, C - 26, 95, [(0, "#ffffff"), (0.35, "#eaeaea"), (0.75, "#b0b0b0"), (1, "#858585")])
    doc.poly(pts, fill=grad, stroke="#6a6a6a", stroke_width=2.4)
    doc.ellipse(C - 20, C - 24, 14, 9, fill="#ffffff", transform="rotate(-35 %s %s)" % (f(C - 20), f(C - 24)))
    doc.ellipse(C + 18, C + 22, 16, 7, fill="#ffffff", fill_opacity=0.25)


def j_drop(doc):
    cabochon(doc, pear_pts(C, C, 52, 146))


def j_briolette(doc):
    dense = pear_pts(C, C, 54, 146)
    x0, y0, x1, y1 = bbox(dense)
    doc.poly(dense, fill=grey(130))
    from gems import _shade
    # rows of triangular facets
    rows = [0.0, 0.28, 0.55, 0.8, 1.0]
    cols = 6
    def pt(u, v):
        # u across -1..1, v along 0 (top) .. 1 (bottom)
        y = y0 + (y1 - y0) * v
        # width at that height from the dense outline
        best = max((p for p in dense if abs(p[1] - y) < 4), key=lambda p: p[0], default=(C, y))
        half = best[0] - C
        return (C + half * u, y)
    for r in range(len(rows) - 1):
        for k in range(cols):
            u0 = -1 + 2 * k / cols
            u1 = -1 + 2 * (k + 1) / cols
            um = (u0 + u1) / 2
            off = (1 / cols) if r % 2 else 0
            a, b = pt(u0 + off, rows[r]), pt(u1 + off if u1 + off <= 1 else 1, rows[r])
            m = pt(min(1, um + off), rows[r + 1])
            for tri in ([a, b, m], [m, pt(min(1, u1 + off), rows[r + 1]), b]):
                doc.poly(tri, fill=grey(_shade(tri, (C, C + 10), 150, 90, r * 20 + k, 40)), stroke="#ffffff", stroke_opacity=0.3, stroke_width=0.8)
    doc.poly(dense, fill="none", stroke=EDGE, stroke_width=2.2)
    sparkle(doc, C - 18, C + 8, 24)


def j_bead(doc):
    # a round bead with a drilled ring band
    doc.add("")
    grad = doc.radial(C - 20, C - 22, 90, [(0, "#ffffff"), (0.4, "#d8d8d8"), (1, "#6c6c6c")])
    doc.ellipse(C, C, 64, 54, fill=grad, stroke=EDGE, stroke_width=2.2)
    for k in (-1, 1):
        doc.ellipse(C + k * 52, C, 8, 40, fill="#9a9a9a", stroke=EDGE, stroke_width=1.6)
    doc.ellipse(C - 18, C - 24, 16, 8, fill="#ffffff", transform="rotate(-20 %s %s)" % (f(C - 18), f(C - 24)))


# --- stars and sparkles -----------------------------------------------
def faceted_star(doc, pts, c, seed=1):
    """Star polygon with each point split into a light and a dark half."""
    from gems import _shade
    n = len(pts)
    doc.poly(pts, fill=grey(140))
    for i in range(0, n, 2):
        tip = pts[i]
        l, r = pts[i - 1], pts[(i + 1) % n]
        for tri in ([c, l, tip], [c, tip, r]):
            doc.poly(tri, fill=grey(_shade(tri, c, 165, 90, seed + i, 18)), stroke="#ffffff", stroke_opacity=0.25, stroke_width=0.8)
    doc.poly(pts, fill="none", stroke=EDGE, stroke_width=2.2, stroke_linejoin="round")


def j_star5(doc):
    faceted_star(doc, star_pts(C, C + 6, 76, 32, 5), (C, C + 6), seed=1)
    sparkle(doc, C - 14, C - 14, 18)


def j_star6(doc):
    faceted_star(doc, star_pts(C, C, 74, 40, 6), (C, C), seed=2)
    sparkle(doc, C - 12, C - 16, 18)


def j_star4(doc):
    pts = star_pts(C, C, 76, 18, 4)
    faceted_star(doc, pts, (C, C), seed=3)
    faceted_star(doc, star_pts(C, C, 40, 12, 4, rot=-45), (C, C), seed=4)


def j_star8(doc):
    faceted_star(doc, star_pts(C, C, 74, 44, 8, rot=-90), (C, C), seed=5)
    round_brilliant(doc, C, C, 26, seed=6, M=6, edge_w=1.6)


def j_starburst(doc):
    for k in range(12):
        ang = k * 30
        L = 74 if k % 2 == 0 else 52
        pts = rotate_pts([(C, C - L), (C + 7, C - 20), (C - 7, C - 20)], C, C, ang)
        metal_poly(doc, pts, stroke_w=1.6)
    round_brilliant(doc, C, C, 30, seed=7, M=8, edge_w=1.8)


def j_twinkle(doc):
    pts = []
    for i in range(8):
        a = math.radians(-90 + 45 * i)
        r = 76 if i % 4 == 0 else (46 if i % 2 == 0 else 14)
        pts.append((C + r * math.cos(a), C + r * math.sin(a)))
    faceted_star(doc, pts, (C, C), seed=8)



# --- flowers -----------------------------------------------------------
def flower(doc, n, length, width, rot=0.0, center=20, seed=1, tip=1.0, notch=False, base_w=0.25, cy=C):
    for i in range(n):
        ang = rot + 360.0 * i / n
        pts = petal_pts(C, cy, length, width, ang, tip=tip, base_w=base_w)
        if notch:
            # small notch at the petal tip (cherry blossom)
            tipx, tipy = rotate_pts([(C, cy - length)], C, cy, ang)[0]
            inner = rotate_pts([(C, cy - length * 0.86)], C, cy, ang)[0]
            best = min(range(len(pts)), key=lambda k: (pts[k][0] - tipx) ** 2 + (pts[k][1] - tipy) ** 2)
            pts = pts[:best] + [inner] + pts[best + 1:]
        metal_poly(doc, pts, stroke_w=2.0)
        # petal crease
        p = rotate_pts([(C, cy - center * 0.9), (C, cy - length * 0.7)], C, cy, ang)
        doc.path(pts_d(p, False), stroke="#ffffff", stroke_opacity=0.55, stroke_width=2.2, fill="none", stroke_linecap="round")
    if center:
        round_brilliant(doc, C, cy, center, seed=seed, M=6 if center < 18 else 8, edge_w=1.6)


def j_flower5(doc):
    flower(doc, 5, 74, 30, center=22, seed=1)


def j_flower6(doc):
    flower(doc, 6, 74, 24, center=20, seed=2, tip=0.5)


def j_daisy(doc):
    flower(doc, 12, 74, 12, center=24, seed=3, base_w=0.5)


def j_sakura(doc):
    flower(doc, 5, 72, 30, rot=0, center=14, seed=4, notch=True, tip=0.3)
    for i in range(5):
        p = rotate_pts([(C, C - 24)], C, C, 36 + 72 * i)[0]
        doc.circle(p[0], p[1], 4, fill="#ffffff", stroke=EDGE, stroke_width=1.2)


def j_forget_me_not(doc):
    for i in range(5):
        p = rotate_pts([(C, C - 40)], C, C, 72 * i)[0]
        grad = doc.radial(p[0] - 10, p[1] - 10, 48, [(0, "#ffffff"), (0.5, "#d0d0d0"), (1, "#8a8a8a")])
        doc.circle(p[0], p[1], 34, fill=grad, stroke=EDGE, stroke_width=2.0)
        doc.circle(p[0] - 8, p[1] - 10, 6, fill="#ffffff", fill_opacity=0.85)
    pearl(doc, C, C, 20)


def j_rose(doc):
    # concentric swirl of petals
    grad = doc.radial(C - 20, C - 24, 100, [(0, "#ffffff"), (0.5, "#c8c8c8"), (1, "#7a7a7a")])
    outer = []
    for i in range(90):
        a = 2 * math.pi * i / 90
        r = 66 + 5 * math.cos(5 * a)
        outer.append((C + r * math.cos(a), C + r * math.sin(a)))
    doc.poly(outer, fill=grad, stroke=EDGE, stroke_width=2.2)
    for k, (r0, a0) in enumerate(((52, 10), (40, 100), (30, 200), (20, 300))):
        pts = arc(C, C, r0, r0 * 0.95, a0, a0 + 250, n=30)
        doc.path(pts_d(pts, False), stroke=EDGE, stroke_width=2.0, fill="none", stroke_linecap="round")
        doc.path(pts_d(translate_pts(pts, -1.5, -2), False), stroke="#ffffff", stroke_width=2.0, fill="none", stroke_opacity=0.8, stroke_linecap="round")
    sp = spiral(C, C, 2, 14, 0, 1.3, n=30)
    doc.path(pts_d(sp, False), stroke=EDGE, stroke_width=2.2, fill="none", stroke_linecap="round")


def j_tulip(doc):
    stem = [(C, 150), (C, 96)]
    wire(doc, stem, w=5)
    metal_poly(doc, leaf_pts(C, 146, 50, 14, -35), stroke_w=1.8)
    metal_poly(doc, leaf_pts(C, 146, 46, 13, 40), stroke_w=1.8)
    body = cubic((C - 36, 30), (C - 44, 90), (C - 20, 106), (C, 106), 16) + cubic((C, 106), (C + 20, 106), (C + 44, 90), (C + 36, 30), 16)[1:]
    body += [(C + 20, 50), (C, 18), (C - 20, 50)]
    metal_poly(doc, body)
    mid = cubic((C - 14, 96), (C - 20, 60), (C - 10, 40), (C, 22), 12) + cubic((C, 22), (C + 10, 40), (C + 20, 60), (C + 14, 96), 12)[1:]
    doc.path(pts_d(mid, False), stroke="#ffffff", stroke_opacity=0.6, stroke_width=2.4, fill="none")


def j_lily(doc):
    # fleur-de-lis
    centre = cubic((C, 8), (C + 26, 40), (C + 24, 78), (C, 100), 16) + cubic((C, 100), (C - 24, 78), (C - 26, 40), (C, 8), 16)[1:]
    right = cubic((C + 8, 100), (C + 70, 96), (C + 82, 30), (C + 44, 38), 16) + cubic((C + 44, 38), (C + 70, 52), (C + 50, 82), (C + 8, 84), 16)[1:]
    metal_poly(doc, right)
    metal_poly(doc, mirror_x(right, C))
    metal_poly(doc, centre)
    band = [(C - 40, 96), (C + 40, 96), (C + 40, 112), (C - 40, 112)]
    metal_poly(doc, band)
    foot = cubic((C - 10, 112), (C - 30, 130), (C - 24, 150), (C, 152), 10) + cubic((C, 152), (C + 24, 150), (C + 30, 130), (C + 10, 112), 10)[1:]
    metal_poly(doc, foot)
    doc.path(pts_d([(C, 20), (C, 92)], False), stroke="#ffffff", stroke_opacity=0.6, stroke_width=2.5, fill="none")


def j_bud(doc):
    wire(doc, cubic((C, 154), (C - 4, 120), (C + 6, 110), (C, 84), 12), w=5)
    metal_poly(doc, leaf_pts(C, 128, 44, 14, -50), stroke_w=1.8)
    body = pear_pts(C, 58, 36, 96)
    body = [(x, 2 * 58 - y + 0) for x, y in body]  # point at the top after flip? keep round at bottom
    body = pear_pts(C, 58, 36, 96)
    metal_poly(doc, body)
    metal_poly(doc, leaf_pts(C - 4, 100, 40, 16, -25), stroke_w=1.6)
    metal_poly(doc, leaf_pts(C + 4, 100, 40, 16, 25), stroke_w=1.6)



# --- leaves --------------------------------------------------------------
def j_leaf(doc):
    pts = leaf_pts(C - 30, 140, 130, 40, 28)
    metal_poly(doc, pts)
    leaf_vein(doc, C - 30, 140, 130, 28, w=2.4)
    for k in range(4):
        t = 0.22 + 0.17 * k
        base = rotate_pts([(C - 30, 140 - 130 * t)], C - 30, 140, 28)[0]
        for s in (-1, 1):
            tip = rotate_pts([(C - 30 + s * 24, 140 - 130 * t - 18)], C - 30, 140, 28)[0]
            doc.path(pts_d([base, tip], False), stroke="#ffffff", stroke_opacity=0.5, stroke_width=1.6, fill="none")


def j_leaf_pair(doc):
    wire(doc, [(C, 152), (C, 70)], w=4)
    for ang, y in ((-40, 130), (40, 120), (-40, 96), (40, 86)):
        pts = leaf_pts(C, y, 58, 18, ang)
        metal_poly(doc, pts, stroke_w=1.8)
        leaf_vein(doc, C, y, 58, ang)
    pts = leaf_pts(C, 72, 64, 18, 0)
    metal_poly(doc, pts, stroke_w=1.8)
    leaf_vein(doc, C, 72, 64, 0)


def j_laurel(doc):
    path = arc(C + 70, C + 30, 92, 100, 180, 250, n=20)
    wire(doc, path, w=4)
    for k in range(6):
        p = path[2 + k * 3]
        ang = -50 + k * 14
        metal_poly(doc, leaf_pts(p[0], p[1], 40, 11, ang - 55), stroke_w=1.6)
        metal_poly(doc, leaf_pts(p[0], p[1], 40, 11, ang + 35), stroke_w=1.6)
    pearl(doc, path[-1][0], path[-1][1], 8)


def j_ivy(doc):
    pts = []
    # ivy leaf: five pointed lobes
    for i in range(100):
        a = 2 * math.pi * i / 100
        r = 56 + 16 * math.cos(5 * a) ** 3
        pts.append((C + r * math.sin(a), C - 4 - r * math.cos(a) * 0.95))
    metal_poly(doc, pts)
    for i in range(5):
        p = rotate_pts([(C, C - 56)], C, C + 6, 72 * i)[0]
        doc.path(pts_d([(C, C + 6), p], False), stroke="#ffffff", stroke_opacity=0.6, stroke_width=2, fill="none")
    wire(doc, [(C, C + 8), (C + 6, 152)], w=4)



# --- creatures and charms ----------------------------------------------------
def j_butterfly(doc):
    upper = cubic((C, C - 4), (C + 30, C - 70), (C + 82, C - 64), (C + 72, C - 20), 16) + cubic((C + 72, C - 20), (C + 66, C + 4), (C + 30, C + 6), (C, C + 2), 10)[1:]
    lower = cubic((C, C + 2), (C + 40, C + 6), (C + 64, C + 30), (C + 50, C + 56), 14) + cubic((C + 50, C + 56), (C + 36, C + 76), (C + 8, C + 50), (C, C + 12), 12)[1:]
    for wing in (upper, lower):
        metal_poly(doc, wing)
        metal_poly(doc, mirror_x(wing, C))
    for s in (-1, 1):
        small_stone(doc, C + s * 40, C - 30, 14, seed=3)
        small_stone(doc, C + s * 30, C + 32, 10, seed=4)
    body = ellipse_pts(C, C + 8, 8, 42, n=40)
    metal_poly(doc, body, dark=True)
    for s in (-1, 1):
        doc.path(pts_d(quad((C, C - 30), (C + s * 8, C - 56), (C + s * 22, C - 64)), False), stroke=EDGE, stroke_width=3, fill="none", stroke_linecap="round")
        doc.circle(C + s * 22, C - 64, 4, fill="#e0e0e0", stroke=EDGE, stroke_width=1.5)


def j_dragonfly(doc):
    for s in (-1, 1):
        for k, (ang, L) in enumerate(((-12, 70), (16, 62))):
            pts = ellipse_pts(0, 0, L / 2, 13, n=40)
            pts = [(C + s * (x + L / 2 + 4), C - 26 + k * 22 + y) for x, y in pts]
            pts = rotate_pts(pts, C, C - 26 + k * 22, s * ang)
            metal_poly(doc, pts, stroke_w=1.8)
            doc.path(pts_d([(C, C - 26 + k * 22), rotate_pts([(C + s * (L - 4), C - 26 + k * 22)], C, C - 26 + k * 22, s * ang)[0]], False), stroke="#ffffff", stroke_opacity=0.55, stroke_width=1.4, fill="none")
    for k in range(6):
        pearl(doc, C, C + 8 + k * 11, 6.5 - k * 0.5, outline=True)
    round_brilliant(doc, C, C - 32, 14, seed=5, M=6, edge_w=1.4)


def j_bee(doc):
    for s in (-1, 1):
        w = ellipse_pts(C + s * 30, C - 30, 30, 20, n=40, rot=s * -30)
        grad = doc.radial(C + s * 24, C - 40, 40, [(0, "#ffffff"), (1, "#b8b8b8")])
        doc.poly(w, fill=grad, stroke=EDGE, stroke_width=2, fill_opacity=0.92)
    body = ellipse_pts(C, C + 20, 34, 46, n=60)
    metal_poly(doc, body)
    for k in range(3):
        y = C + 4 + k * 18
        half = 34 * math.sqrt(max(0, 1 - ((y - C - 20) / 46) ** 2))
        doc.rect(C - half + 2, y, 2 * half - 4, 8, fill="#6e6e6e", rx=3)
    doc.circle(C, C - 26, 18, fill=doc.radial(C - 6, C - 32, 24, [(0, "#e8e8e8"), (1, "#707070")]), stroke=EDGE, stroke_width=2)
    for s in (-1, 1):
        doc.path(pts_d(quad((C + s * 6, C - 40), (C + s * 10, C - 58), (C + s * 22, C - 64)), False), stroke=EDGE, stroke_width=3, fill="none", stroke_linecap="round")
    doc.path(pts_d([(C, 150), (C - 5, 138), (C + 5, 138)]), fill=EDGE)


def j_swan(doc):
    body = cubic((C - 64, C + 20), (C - 60, C + 64), (C + 40, C + 70), (C + 66, C + 30), 16)
    body += cubic((C + 66, C + 30), (C + 40, C + 30), (C + 10, C + 10), (C - 4, C - 20), 14)[1:]
    body += cubic((C - 4, C - 20), (C - 20, C - 56), (C + 4, C - 74), (C + 16, C - 60), 14)[1:]
    body += cubic((C + 16, C - 60), (C + 24, C - 50), (C + 30, C - 52), (C + 40, C - 46), 6)[1:]
    body += cubic((C + 40, C - 46), (C + 26, C - 40), (C + 12, C - 50), (C + 6, C - 44), 6)[1:]
    body += cubic((C + 6, C - 44), (C - 4, C - 30), (C + 16, C - 6), (C + 6, C + 10), 10)[1:]
    body += cubic((C + 6, C + 10), (C - 20, C - 10), (C - 50, C - 6), (C - 64, C + 20), 12)[1:]
    metal_poly(doc, body)
    wing = cubic((C - 44, C + 22), (C - 20, C - 6), (C + 20, C + 10), (C + 40, C + 34), 14) + cubic((C + 40, C + 34), (C + 10, C + 50), (C - 30, C + 44), (C - 44, C + 22), 12)[1:]
    metal_poly(doc, wing, dark=True)
    doc.circle(C + 14, C - 56, 3, fill=EDGE)


def j_dove(doc):
    body = cubic((C - 70, C + 10), (C - 30, C - 10), (C + 20, C - 14), (C + 46, C - 22), 12)
    body += cubic((C + 46, C - 22), (C + 58, C - 34), (C + 72, C - 30), (C + 76, C - 24), 6)[1:]
    body += cubic((C + 76, C - 24), (C + 66, C - 18), (C + 64, C - 4), (C + 50, C + 14), 8)[1:]
    body += cubic((C + 50, C + 14), (C + 20, C + 40), (C - 30, C + 40), (C - 70, C + 10), 12)[1:]
    metal_poly(doc, body)
    wing = cubic((C - 20, C - 4), (C - 30, C - 50), (C - 10, C - 76), (C + 20, C - 74), 12) + cubic((C + 20, C - 74), (C + 6, C - 50), (C + 14, C - 20), (C + 14, C - 10), 10)[1:]
    metal_poly(doc, wing)
    for k in range(3):
        doc.path(pts_d(quad((C - 14 + k * 8, C - 10), (C - 14 + k * 8, C - 40), (C - 4 + k * 10, C - 60 + k * 6)), False), stroke="#8a8a8a", stroke_width=1.6, fill="none")
    doc.circle(C + 60, C - 26, 3, fill=EDGE)


def j_moon(doc):
    outer = arc(C, C, 70, 70, 60, 300, n=40)
    inner = arc(C + 26, C - 8, 54, 54, 290, 70, n=40)
    pts = outer + inner
    metal_poly(doc, pts)
    doc.path(pts_d(arc(C, C, 60, 60, 120, 220, n=20), False), stroke="#ffffff", stroke_opacity=0.7, stroke_width=3, fill="none", stroke_linecap="round")


def j_moon_star(doc):
    outer = arc(C - 4, C + 4, 66, 66, 60, 300, n=40)
    inner = arc(C + 22, C - 4, 52, 52, 290, 70, n=40)
    metal_poly(doc, outer + inner)
    faceted_star(doc, star_pts(C + 34, C - 6, 30, 13, 5), (C + 34, C - 6), seed=4)


def j_sun(doc):
    for k in range(16):
        L = 76 if k % 2 == 0 else 62
        w = 10 if k % 2 == 0 else 8
        pts = [(C, C - L)] + [(C + w, C - 40), (C - w, C - 40)]
        pts = rotate_pts(pts, C, C, k * 22.5)
        metal_poly(doc, pts, stroke_w=1.6)
    grad = doc.radial(C - 12, C - 14, 60, [(0, "#ffffff"), (0.6, "#cfcfcf"), (1, "#8a8a8a")])
    doc.circle(C, C, 44, fill=grad, stroke=EDGE, stroke_width=2.2)
    round_brilliant(doc, C, C, 30, seed=9, M=8, edge_w=1.4)


def j_snowflake(doc):
    for k in range(6):
        arm = [(C, C), (C, C - 72)]
        branches = [((C, C - 30), (C - 16, C - 46)), ((C, C - 30), (C + 16, C - 46)),
                    ((C, C - 52), (C - 11, C - 63)), ((C, C - 52), (C + 11, C - 63))]
        pts = rotate_pts(arm, C, C, k * 60)
        wire(doc, pts, w=6)
        for a, b in branches:
            wire(doc, rotate_pts([a, b], C, C, k * 60), w=4.5)
    for k in range(6):
        p = rotate_pts([(C, C - 72)], C, C, k * 60)[0]
        doc.circle(p[0], p[1], 5.5, fill="#f0f0f0", stroke=EDGE, stroke_width=1.6)
    round_brilliant(doc, C, C, 18, seed=10, M=6, edge_w=1.4)


def j_crown(doc):
    pts = [(C - 64, 124), (C - 70, 44), (C - 38, 80), (C, 26), (C + 38, 80), (C + 70, 44), (C + 64, 124)]
    metal_poly(doc, pts)
    band = [(C - 66, 116), (C + 66, 116), (C + 66, 140), (C - 66, 140)]
    metal_poly(doc, band, dark=True)
    for x, y in ((C - 70, 40), (C, 20), (C + 70, 40)):
        pearl(doc, x, y, 9)
    for k in range(-2, 3):
        small_stone(doc, C + k * 26, 128, 8, seed=k + 5)
    small_stone(doc, C, 86, 15, seed=3)


def j_tiara_mini(doc):
    pts = arc(C, 210, 100, 110, 212, 328, n=30)
    band = pts + list(reversed(arc(C, 210, 86, 96, 212, 328, n=30)))
    metal_poly(doc, band)
    for k in range(-2, 3):
        a = math.radians(270 + k * 20)
        bx, by = C + 93 * math.cos(a), 210 + 103 * math.sin(a)
        h = 46 - abs(k) * 12
        spike = [(bx - 10, by + 2), (bx, by - h), (bx + 10, by + 2)]
        metal_poly(doc, rotate_pts(spike, bx, by, k * 20), stroke_w=1.6)
        tip = rotate_pts([(bx, by - h)], bx, by, k * 20)[0]
        pearl(doc, tip[0], tip[1], 7 - abs(k))
    small_stone(doc, C, 100, 11, seed=4)


def j_bow(doc):
    for s in (-1, 1):
        loop = cubic((C, C), (C + s * 30, C - 60), (C + s * 84, C - 40), (C + s * 70, C), 16) + cubic((C + s * 70, C), (C + s * 84, C + 40), (C + s * 30, C + 50), (C, C), 16)[1:]
        metal_poly(doc, loop)
        inner = cubic((C + s * 12, C - 4), (C + s * 30, C - 34), (C + s * 60, C - 24), (C + s * 56, C), 10)
        doc.path(pts_d(inner, False), stroke="#8a8a8a", stroke_width=2, fill="none")
        tail = [(C + s * 6, C + 10), (C + s * 40, C + 72), (C + s * 30, C + 64), (C + s * 24, C + 76), (C + s * -6, C + 16)]
        metal_poly(doc, tail, stroke_w=1.8)
    doc.ellipse(C, C, 15, 19, fill=doc.radial(C - 5, C - 6, 22, [(0, "#ffffff"), (1, "#8c8c8c")]), stroke=EDGE, stroke_width=2)


def j_clover4(doc):
    for k in range(4):
        h = heart_pts(0, 0, 2.1)
        h = [(C + x, C - 36 - y * -1) for x, y in h]
        h = [(C + x, C + y - 34) for x, y in heart_pts(0, 0, 2.2)]
        h = rotate_pts(h, C, C, 45 + k * 90)
        metal_poly(doc, h)
        v = rotate_pts([(C, C - 8), (C, C - 52)], C, C, 45 + k * 90)
        doc.path(pts_d(v, False), stroke="#ffffff", stroke_opacity=0.55, stroke_width=2, fill="none")
    wire(doc, [(C, C), (C + 16, C + 50), (C + 28, C + 72)], w=5)
    small_stone(doc, C, C, 11)


def j_shamrock(doc):
    for k in range(3):
        h = [(C + x, C + y - 32) for x, y in heart_pts(0, 0, 2.3)]
        h = rotate_pts(h, C, C - 6, k * 120)
        h = translate_pts(h, 0, -6)
        metal_poly(doc, h)
    wire(doc, [(C, C - 4), (C - 6, C + 50), (C - 16, C + 74)], w=5)


def j_key(doc):
    wire(doc, arc(C, 44, 28, 28, 0, 360, n=40), w=9, closed=True)
    for k in range(4):
        p = rotate_pts([(C, 44 - 28)], C, 44, 45 + k * 90)[0]
        pearl(doc, p[0], p[1], 6)
    wire(doc, [(C, 74), (C, 148)], w=10)
    for y, w in ((116, 22), (134, 30)):
        wire(doc, [(C, y), (C + w, y)], w=8)
    small_stone(doc, C, 44, 13)



def j_cross(doc):
    w = 18
    pts = [(C - w, 10), (C + w, 10), (C + w, 44), (C + 52, 44), (C + 52, 78), (C + w, 78), (C + w, 150),
           (C - w, 150), (C - w, 78), (C - 52, 78), (C - 52, 44), (C - w, 44)]
    metal_poly(doc, pts)
    for x, y in ((C, 26), (C - 36, 61), (C + 36, 61), (C, 96), (C, 128)):
        small_stone(doc, x, y, 11)
    small_stone(doc, C, 61, 14, seed=7)


def j_maltese(doc):
    for k in range(4):
        pts = [(C, C - 8), (C - 30, C - 74), (C, C - 58), (C + 30, C - 74)]
        metal_poly(doc, rotate_pts(pts, C, C, k * 90))
    small_stone(doc, C, C, 20)


def j_shield_crest(doc):
    pts = [(C - 58, 16)] + cubic((C - 58, 16), (C - 20, 24), (C + 20, 8), (C + 58, 16), 12)[1:]
    pts += cubic((C + 58, 16), (C + 62, 80), (C + 40, 124), (C, 150), 14)[1:]
    pts += cubic((C, 150), (C - 40, 124), (C - 62, 80), (C - 58, 16), 14)[1:]
    metal_poly(doc, pts)
    inner = scale_pts(pts, C, 72, 0.78)
    doc.poly(inner, fill="none", stroke="#ffffff", stroke_opacity=0.7, stroke_width=3)
    curve_brilliant(doc, heart_pts(C, 76, 2.2), M=8, seed=3, edge_w=1.6)


def j_heart_charm(doc):
    h = heart_pts(C, C + 4, 4.4)
    grad = doc.radial(C - 30, C - 28, 130, [(0, "#ffffff"), (0.3, "#e6e6e6"), (0.7, "#a0a0a0"), (1, "#707070")])
    doc.poly(h, fill=grad, stroke=EDGE, stroke_width=2.4)
    doc.ellipse(C - 32, C - 26, 16, 10, fill="#ffffff", transform="rotate(-40 %s %s)" % (f(C - 32), f(C - 26)))
    doc.ellipse(C + 30, C - 30, 7, 4, fill="#ffffff", fill_opacity=0.8, transform="rotate(40 %s %s)" % (f(C + 30), f(C - 30)))


def j_double_heart(doc):
    curve_brilliant(doc, heart_pts(C - 20, C - 8, 2.9, rot=-15), M=8, seed=1, edge_w=1.8)
    curve_brilliant(doc, heart_pts(C + 22, C + 18, 2.9, rot=15), M=8, seed=2, edge_w=1.8)


def j_winged_heart(doc):
    for s in (-1, 1):
        for k in range(3):
            L = 46 - k * 8
            pts = ellipse_pts(0, 0, L, 10, n=30)
            base = (C + s * 24, C - 4 + k * 14)
            pts = [(base[0] + s * (x + L), base[1] + y) for x, y in pts]
            pts = rotate_pts(pts, base[0], base[1], s * (-25 + k * 22))
            metal_poly(doc, pts, stroke_w=1.8)
    curve_brilliant(doc, heart_pts(C, C + 6, 2.6), M=8, seed=3, edge_w=1.8)


def j_heart_outline(doc):
    h = heart_pts(C, C + 2, 4.1)
    wire(doc, h + [h[0]], w=10)
    for k in range(0, 120, 20):
        p = h[k]
        pearl(doc, p[0], p[1], 7)


def j_shell(doc):
    fan = [(C, 140)] + arc(C, 140, 74, 118, 205, 335, n=40) + [(C, 140)]
    metal_poly(doc, fan)
    for k in range(9):
        a = 210 + 120 * k / 8
        p = (C + 70 * math.cos(math.radians(a)), 140 + 112 * math.sin(math.radians(a)))
        doc.path(pts_d([(C, 136), p], False), stroke="#8a8a8a", stroke_width=2.2, fill="none")
        doc.path(pts_d([(C + 2, 136), (p[0] + 2.5, p[1])], False), stroke="#ffffff", stroke_opacity=0.7, stroke_width=1.6, fill="none")
    hinge = [(C - 22, 136), (C + 22, 136), (C + 14, 152), (C - 14, 152)]
    metal_poly(doc, hinge, dark=True)


def j_feather(doc):
    spine = cubic((C - 40, 150), (C - 20, 90), (C + 10, 40), (C + 40, 8), 20)
    left = []
    right = []
    for i, p in enumerate(spine):
        t = i / (len(spine) - 1)
        w = 30 * math.sin(math.pi * min(1, t * 1.15)) ** 0.7 if t > 0.12 else 0
        left.append((p[0] - w * 0.8, p[1] - w * 0.5))
        right.append((p[0] + w * 0.8, p[1] + w * 0.5))
    pts = left + list(reversed(right))
    metal_poly(doc, pts)
    for i in range(3, len(spine) - 1, 2):
        p = spine[i]
        doc.path(pts_d([p, (p[0] - 20, p[1] - 4)], False), stroke="#8a8a8a", stroke_width=1.4, fill="none")
        doc.path(pts_d([p, (p[0] + 14, p[1] + 14)], False), stroke="#8a8a8a", stroke_width=1.4, fill="none")
    doc.path(pts_d(spine, False), stroke="#ffffff", stroke_width=3, fill="none", stroke_linecap="round")



def j_scroll(doc):
    s1 = spiral(C - 30, C + 20, 4, 36, 90, 1.35, n=60, direction=-1)
    s2 = spiral(C + 30, C - 20, 4, 36, 270, 1.35, n=60, direction=-1)
    wire(doc, list(reversed(s1)) + s2, w=9)
    small_stone(doc, C - 30, C + 20, 9)
    small_stone(doc, C + 30, C - 20, 9)



def j_pendant(doc):
    doc.circle(C, 16, 8, fill="none", stroke=EDGE, stroke_width=6)
    doc.circle(C, 16, 8, fill="none", stroke="#e4e4e4", stroke_width=3.5)
    curve_brilliant(doc, pear_pts(C, 90, 46, 116), M=8, c=(C, 102), seed=4, edge_w=2)
    cap = [(C - 16, 34), (C + 16, 34), (C + 8, 44), (C - 8, 44)]
    metal_poly(doc, cap, stroke_w=1.8)


def j_halo(doc):
    for k in range(16):
        p = rotate_pts([(C, C - 62)], C, C, k * 22.5)[0]
        pearl(doc, p[0], p[1], 11)
    round_brilliant(doc, C, C, 46, seed=11)


def j_oval_halo(doc):
    ring = ellipse_pts(C, C, 56, 70, n=18)
    for p in ring:
        round_brilliant(doc, p[0], p[1], 9, seed=int(p[0]), M=6, edge_w=1.2, glint=False)
    curve_brilliant(doc, ellipse_pts(C, C, 40, 54), M=8, seed=12)


def j_marquise_trio(doc):
    for ang in (-38, 38):
        pts = marquise_pts(C, 68, 20, 90, n=60)
        pts = rotate_pts(pts, C, 124, ang)
        curve_brilliant(doc, pts, M=6, seed=ang + 50, edge_w=1.8)
    curve_brilliant(doc, marquise_pts(C, 66, 22, 110, n=60), M=6, seed=3, edge_w=1.8)
    pearl(doc, C, 132, 14)


def j_cluster(doc):
    for k in range(6):
        p = rotate_pts([(C, C - 46)], C, C, k * 60)[0]
        round_brilliant(doc, p[0], p[1], 24, seed=k + 20, M=6, edge_w=1.6)
    round_brilliant(doc, C, C, 26, seed=30, M=8, edge_w=1.6)


def j_chandelier(doc):
    wire(doc, [(C, 8), (C, 30)], w=4)
    small_stone(doc, C, 30, 14)
    for s in (-1, 1):
        wire(doc, cubic((C, 40), (C + s * 10, 60), (C + s * 40, 56), (C + s * 44, 80), 10), w=4)
        curve_brilliant(doc, pear_pts(C + s * 44, 110, 18, 56), M=6, c=(C + s * 44, 116), seed=s + 7, edge_w=1.6)
    wire(doc, [(C, 44), (C, 66)], w=4)
    curve_brilliant(doc, pear_pts(C, 108, 24, 80), M=8, c=(C, 116), seed=9, edge_w=1.6)


def j_centrepiece(doc):
    # large pear under a small crown of pearls
    for k in range(-3, 4):
        p = (C + k * 14, 30 - (3 - abs(k)) * 5)
        pearl(doc, p[0], p[1], 7)
    doc.path(pts_d(arc(C, 60, 46, 36, 200, 340, 20), False), fill="none", stroke=EDGE, stroke_width=7)
    doc.path(pts_d(arc(C, 60, 46, 36, 200, 340, 20), False), fill="none", stroke="#e0e0e0", stroke_width=4)
    curve_brilliant(doc, pear_pts(C, 98, 46, 112), M=8, c=(C, 110), seed=13)


def j_bezel_round(doc):
    bezel_ring(doc, C, C, 52, w=10)
    for k in range(6):
        p = rotate_pts([(C, C - 62)], C, C, k * 60)[0]
        doc.circle(p[0], p[1], 6, fill="#e6e6e6", stroke=EDGE, stroke_width=1.6)
    round_brilliant(doc, C, C, 52, seed=14)



def j_hourglass_bow(doc):
    # ribbon rosette
    for k in range(8):
        pts = petal_pts(C, C, 70, 22, k * 45 + 22.5, tip=0.4, base_w=0.4)
        metal_poly(doc, pts, stroke_w=1.8)
    for k in range(8):
        pts = petal_pts(C, C, 46, 18, k * 45, tip=0.4, base_w=0.4)
        metal_poly(doc, pts, stroke_w=1.6, dark=True)
    pearl(doc, C, C, 20)



JEWELS = [
    ("Round brilliant", 1.0, j_round),
    ("Oval", 1.0, j_oval),
    ("Pear", 1.0, j_pear),
    ("Marquise", 1.0, j_marquise),
    ("Heart cut", 1.0, j_heart),
    ("Emerald cut", 1.0, j_emerald),
    ("Princess", 1.0, j_princess),
    ("Trillion", 1.0, j_trillion),
    ("Baguette", 0.7, j_baguette),
    ("Cushion", 1.0, j_cushion),
    ("Asscher", 1.0, j_asscher),
    ("Radiant", 1.0, j_radiant),
    ("Small round", 0.6, j_round_small),
    ("Wide oval", 1.0, j_oval_wide),
    ("Tapered baguette", 0.7, j_tapered),
    ("Carre", 0.8, j_carre),
    ("Long hexagon", 0.8, j_hex_step),
    ("Kite", 1.0, j_kite),
    ("Shield cut", 1.0, j_shield),
    ("Hexagon", 1.0, j_hexagon),
    ("Octagon", 1.0, j_octagon),
    ("Half moon", 0.8, j_half_moon),
    ("Rose cut", 1.0, j_rose_cut),
    ("Cabochon", 1.0, j_cabochon_oval),
    ("Heart cabochon", 1.0, j_cabochon_heart),
    ("Pearl", 0.8, j_pearl),
    ("Small pearl", 0.6, j_pearl_small),
    ("Pearl cluster", 1.0, j_pearl_cluster),
    ("Pearl drop", 0.9, j_pearl_drop),
    ("Baroque pearl", 0.9, j_baroque),
    ("Drop", 1.0, j_drop),
    ("Briolette", 1.0, j_briolette),
    ("Bead", 0.7, j_bead),
    ("Star", 1.0, j_star5),
    ("Six-point star", 1.0, j_star6),
    ("Twinkle", 0.8, j_twinkle),
    ("Compass star", 1.0, j_star4),
    ("Star jewel", 1.2, j_star8),
    ("Starburst", 1.2, j_starburst),
    ("Flower 5 petals", 1.0, j_flower5),
    ("Flower 6 petals", 1.0, j_flower6),
    ("Daisy", 1.0, j_daisy),
    ("Cherry blossom", 1.0, j_sakura),
    ("Forget-me-not", 1.0, j_forget_me_not),
    ("Rose", 1.0, j_rose),
    ("Tulip", 1.0, j_tulip),
    ("Fleur-de-lis", 1.2, j_lily),
    ("Flower bud", 1.0, j_bud),
    ("Leaf", 1.0, j_leaf),
    ("Leaf sprig", 1.0, j_leaf_pair),
    ("Laurel", 1.0, j_laurel),
    ("Ivy leaf", 1.0, j_ivy),
    ("Butterfly", 1.2, j_butterfly),
    ("Dragonfly", 1.2, j_dragonfly),
    ("Bee", 0.9, j_bee),
    ("Swan", 1.0, j_swan),
    ("Dove", 1.0, j_dove),
    ("Crescent moon", 1.0, j_moon),
    ("Moon and star", 1.0, j_moon_star),
    ("Sun", 1.2, j_sun),
    ("Snowflake", 1.0, j_snowflake),
    ("Crown charm", 1.0, j_crown),
    ("Little tiara", 1.0, j_tiara_mini),
    ("Bow", 1.0, j_bow),
    ("Four-leaf clover", 1.0, j_clover4),
    ("Shamrock", 1.0, j_shamrock),
    ("Key", 1.0, j_key),
    ("Cross", 1.0, j_cross),
    ("Maltese cross", 1.0, j_maltese),
    ("Crest", 1.2, j_shield_crest),
    ("Heart charm", 1.0, j_heart_charm),
    ("Double heart", 1.0, j_double_heart),
    ("Winged heart", 1.2, j_winged_heart),
    ("Pearl heart", 1.0, j_heart_outline),
    ("Shell", 1.0, j_shell),
    ("Feather", 1.0, j_feather),
    ("Halo solitaire", 1.3, j_halo),
    ("Oval halo", 1.4, j_oval_halo),
    ("Marquise spray", 1.3, j_marquise_trio),
    ("Cluster", 1.2, j_cluster),
    ("Chandelier drop", 1.3, j_chandelier),
    ("Centre pendeloque", 1.5, j_centrepiece),
    ("Bezel solitaire", 1.2, j_bezel_round),
    ("Pendant", 1.0, j_pendant),
    ("Scroll", 1.0, j_scroll),
    ("Rosette", 1.0, j_hourglass_bow),
]
