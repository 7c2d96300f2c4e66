"""Drawing primitives for faceted stones, pearls and polished metal charms.

All drawing is in greys (white highlights down to about #505050 shadows) so that
multiplying by a colour at run time gives a coloured stone.
"""
import math

from svgkit import (Doc, grey, pts_d, cubic, arc, regular, star_pts, rotate_pts,
                    scale_pts, translate_pts, centroid, hash01, lerp_pt, f)

LIGHT = (-0.55, -0.835)   # light comes from the upper left
EDGE = "#505050"


def _shade(points, c, base, amp, seed, jitter=26):
    cx, cy = centroid(points)
    dx, dy = cx - c[0], cy - c[1]
    n = math.hypot(dx, dy) or 1.0
    d = (dx * LIGHT[0] + dy * LIGHT[1]) / n
    j = (hash01(seed, round(cx), round(cy)) - 0.5) * 2 * jitter
    return max(84, min(255, base + amp * d + j))


def bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def resample(dense, n):
    """Picks n points at equal arc length along a closed dense polyline.
    Returns list of (point, index_in_dense)."""
    segs = []
    total = 0.0
    m = len(dense)
    for i in range(m):
        a, b = dense[i], dense[(i + 1) % m]
        L = math.hypot(b[0] - a[0], b[1] - a[1])
        segs.append(L)
        total += L
    out = []
    acc = 0.0
    i = 0
    for k in range(n):
        target = total * k / n
        while acc + segs[i] < target - 1e-9:
            acc += segs[i]
            i += 1
        out.append((dense[i], i))
    return out


def polygon_girdle(corners, per):
    """Girdle points along a polygon, `per` points per edge, corners included."""
    out = []
    k = len(corners)
    for i in range(k):
        a, b = corners[i], corners[(i + 1) % k]
        for s in range(per):
            out.append(lerp_pt(a, b, s / per))
    return out


def sparkle(doc, x, y, r, opacity=1.0, thin=0.18):
    """Four-pointed white star highlight."""
    pts = []
    for i in range(8):
        a = math.radians(-90 + 45 * i)
        rr = r if i % 2 == 0 else r * thin
        pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
    doc.poly(pts, fill="#ffffff", fill_opacity=opacity if opacity < 1 else None)


def brilliant(doc, girdle, c=None, table=0.5, star=0.74, dense=None, seed=1, outline=True,
              edge_w=2.2, glint=True):
    """Brilliant-cut crown seen from above.

    girdle: 2M points (clockwise in screen coordinates). dense: optional smooth
    outline (list of points) with `girdle` given as (point, dense_index) pairs.
    """
    if dense is not None:
        idx = [gi for _, gi in girdle]
        G = [p for p, _ in girdle]
    else:
        idx = None
        G = girdle
    n = len(G)
    M = n // 2
    if c is None:
        c = centroid(dense if dense is not None else G)
    T = [lerp_pt(c, G[2 * j], table) for j in range(M)]
    S = [lerp_pt(c, G[2 * j + 1], star) for j in range(M)]
    outline_pts = dense if dense is not None else G
    # girdle base (fills any gap)
    doc.poly(outline_pts, fill=grey(140))
    edge_kw = dict(stroke="#ffffff", stroke_opacity=0.32, stroke_width=0.9, stroke_linejoin="round")

    def seg(i0, i1):
        """Outline from girdle point i0 to i1 (following the smooth curve)."""
        if idx is None:
            return [G[i0 % n], G[i1 % n]]
        a, b = idx[i0 % n], idx[i1 % n]
        m = len(dense)
        if b < a:
            b += m
        return [dense[k % m] for k in range(a, b + 1)]

    for j in range(M):
        # upper girdle facets
        for half, (i0, i1) in enumerate(((2 * j, 2 * j + 1), (2 * j + 1, 2 * j + 2))):
            pts = [S[j]] + seg(i0, i1)
            g = _shade(pts, c, 150 + (24 if half else -10), 92, seed * 7 + j * 2 + half, 36)
            doc.poly(pts, fill=grey(g), **edge_kw)
        # kites (bezel facets)
        pts = [S[j - 1], T[j], S[j], G[2 * j]]
        doc.poly(pts, fill=grey(_shade(pts, c, 182, 88, seed * 13 + j, 32)), **edge_kw)
        # star facets
        pts = [T[j], T[(j + 1) % M], S[j]]
        doc.poly(pts, fill=grey(_shade(pts, c, 205, 60, seed * 17 + j, 24)), **edge_kw)
    # table
    x0, y0, x1, y1 = bbox(T)
    grad = doc.linear(x0, y0, x1, y1, [(0, "#ffffff"), (0.42, "#d6d6d6"), (0.55, "#b4b4b4"), (1, "#ececec")])
    doc.poly(T, fill=grad, **edge_kw)
    # a reflection band across the table
    if outline:
        doc.poly(outline_pts, fill="none", stroke=EDGE, stroke_width=edge_w, stroke_linejoin="round")
    if glint:
        w = x1 - x0
        h = y1 - y0
        sparkle(doc, x0 + w * 0.28, y0 + h * 0.26, max(w, h) * 0.38)
        doc.circle(x0 + w * 0.28, y0 + h * 0.26, max(w, h) * 0.06, fill="#ffffff")
    return T


def step_cut(doc, corners, insets=(0.0, 0.16, 0.3, 0.42), seed=1, outline=True, edge_w=2.2,
             glint=True, c=None):
    """Step (emerald-style) cut: concentric rows of trapezoid facets and a flat table."""
    if c is None:
        c = centroid(corners)
    x0, y0, x1, y1 = bbox(corners)
    size = min(x1 - x0, y1 - y0) / 2
    rings = [inset_convex(corners, k * size) for k in insets]
    edge_kw = dict(stroke="#ffffff", stroke_opacity=0.3, stroke_width=0.9, stroke_linejoin="round")
    doc.poly(corners, fill=grey(120))
    K = len(corners)
    for r in range(len(rings) - 1):
        A, B = rings[r], rings[r + 1]
        for i in range(K):
            pts = [A[i], A[(i + 1) % K], B[(i + 1) % K], B[i]]
            base = (178, 142, 198, 160)[r % 4]
            doc.poly(pts, fill=grey(_shade(pts, c, base, 85, seed * 11 + r * 31 + i, 14)), **edge_kw)
    Tb = rings[-1]
    tx0, ty0, tx1, ty1 = bbox(Tb)
    grad = doc.linear(tx0, ty0, tx1, ty1, [(0, "#ffffff"), (0.5, "#cacaca"), (1, "#ececec")])
    doc.poly(Tb, fill=grad, **edge_kw)
    # diagonal "hall of mirrors" lines from corners
    for i in range(K):
        doc.line(rings[0][i][0], rings[0][i][1], Tb[i][0], Tb[i][1], stroke="#ffffff",
                 stroke_opacity=0.45, stroke_width=1.0)
    if outline:
        doc.poly(corners, fill="none", stroke=EDGE, stroke_width=edge_w, stroke_linejoin="round")
    if glint:
        w, h = tx1 - tx0, ty1 - ty0
        sparkle(doc, tx0 + w * 0.25, ty0 + h * 0.3, max(12, min(w, h) * 0.45))


def inset_convex(corners, d):
    """Insets a convex polygon (clockwise on screen) by distance d."""
    if d <= 0:
        return list(corners)
    K = len(corners)
    c = centroid(corners)
    lines = []
    for i in range(K):
        a, b = corners[i], corners[(i + 1) % K]
        ex, ey = b[0] - a[0], b[1] - a[1]
        L = math.hypot(ex, ey) or 1
        nx, ny = -ey / L, ex / L
        # make the normal point inwards
        mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        if (c[0] - mx) * nx + (c[1] - my) * ny < 0:
            nx, ny = -nx, -ny
        lines.append(((a[0] + nx * d, a[1] + ny * d), (ex, ey)))
    out = []
    for i in range(K):
        (p, r), (q, s) = lines[i - 1], lines[i]
        den = r[0] * s[1] - r[1] * s[0]
        if abs(den) < 1e-9:
            out.append(q)
            continue
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / den
        out.append((p[0] + r[0] * t, p[1] + r[1] * t))
    return out


def pearl(doc, cx, cy, r, rx=None, rot=0.0, outline=True):
    """Lustrous pearl: radial gradient with a soft rim and a bright highlight."""
    ry = r
    rx = r if rx is None else rx
    grad = doc.radial(cx - rx * 0.35, cy - ry * 0.4, max(rx, ry) * 1.45,
                      [(0, "#ffffff"), (0.35, "#ececec"), (0.75, "#b4b4b4"), (1, "#8a8a8a")])
    tr = ' transform="rotate(%s %s %s)"' % (f(rot), f(cx), f(cy)) if rot else ""
    ol = ' stroke="#6a6a6a" stroke-width="%s"' % f(max(1.0, r * 0.05)) if outline else ""
    doc.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"%s%s/>' % (f(cx), f(cy), f(rx), f(ry), grad, ol, tr))
    # reflected rim light at the lower right
    doc.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#ffffff" fill-opacity="0.22"%s/>'
            % (f(cx + rx * 0.3), f(cy + ry * 0.42), f(rx * 0.45), f(ry * 0.2), tr))
    doc.ellipse(cx - rx * 0.33, cy - ry * 0.38, rx * 0.22, ry * 0.15, fill="#ffffff",
                transform="rotate(-35 %s %s)" % (f(cx - rx * 0.33), f(cy - ry * 0.38)))
    doc.circle(cx - rx * 0.12, cy - ry * 0.55, max(1.2, r * 0.06), fill="#ffffff")


def cabochon(doc, dense, seed=1, outline=True):
    """Smooth domed stone."""
    x0, y0, x1, y1 = bbox(dense)
    w, h = x1 - x0, y1 - y0
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    grad = doc.radial(cx - w * 0.18, cy - h * 0.22, max(w, h) * 0.75,
                      [(0, "#f4f4f4"), (0.3, "#c8c8c8"), (0.75, "#7c7c7c"), (1, "#5a5a5a")])
    doc.poly(dense, fill=grad)
    # inner glow from below (light passing through)
    g2 = doc.radial(cx + w * 0.12, cy + h * 0.28, max(w, h) * 0.4,
                    [(0, "#ffffff", 0.55), (1, "#ffffff", 0)])
    doc.poly(dense, fill=g2)
    if outline:
        doc.poly(dense, fill="none", stroke=EDGE, stroke_width=2.2)
    doc.ellipse(cx - w * 0.2, cy - h * 0.24, w * 0.16, h * 0.09, fill="#ffffff", fill_opacity=0.9,
                transform="rotate(-30 %s %s)" % (f(cx - w * 0.2), f(cy - h * 0.24)))
    doc.circle(cx - w * 0.04, cy - h * 0.33, max(1.5, w * 0.03), fill="#ffffff")


def metal(doc, d, box, stroke_w=2.2, light=True, dark=False):
    """Polished metal / enamel fill for charm shapes. d: path data; box: (x0,y0,x1,y1)."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    if dark:
        stops = [(0, "#dadada"), (0.45, "#9c9c9c"), (1, "#626262")]
    else:
        stops = [(0, "#ffffff"), (0.4, "#dcdcdc"), (0.8, "#a2a2a2"), (1, "#808080")]
    grad = doc.radial(x0 + w * 0.32, y0 + h * 0.28, max(w, h) * 0.85, stops)
    doc.path(d, fill=grad, stroke=EDGE, stroke_width=stroke_w, stroke_linejoin="round")
    return grad


def round_brilliant(doc, cx, cy, r, seed=1, M=8, **kw):
    sub = max(2, min(8, int(r / 6)))  # outline points per girdle segment
    n = 2 * M * sub
    dense = [(cx + r * math.cos(math.radians(-90 + 360.0 * i / n)),
              cy + r * math.sin(math.radians(-90 + 360.0 * i / n))) for i in range(n)]
    gird = [(dense[sub * i], sub * i) for i in range(2 * M)]
    return brilliant(doc, gird, c=(cx, cy), dense=dense, seed=seed, **kw)


def curve_brilliant(doc, dense, M=8, c=None, seed=1, **kw):
    gird = resample(dense, 2 * M)
    return brilliant(doc, gird, c=c, dense=dense, seed=seed, **kw)


# outlines ------------------------------------------------------------
def ellipse_pts(cx, cy, rx, ry, n=96, rot=0.0, start=-90.0):
    pts = [(cx + rx * math.cos(math.radians(start + 360.0 * i / n)),
            cy + ry * math.sin(math.radians(start + 360.0 * i / n))) for i in range(n)]
    return rotate_pts(pts, cx, cy, rot) if rot else pts


def pear_pts(cx, cy, w, h, n=96, rot=0.0):
    """Teardrop with the point at the top. w: half width, h: total height."""
    pts = []
    top = cy - h / 2
    rb = w
    ccy = cy + h / 2 - rb
    for i in range(n):
        t = i / n
        a = 2 * math.pi * t
        # parametric teardrop: x = w sin(a) * sin^m(a/2)
        x = cx + w * math.sin(a) * (math.sin(a / 2) ** 1.0)
        y = top + h * (0.5 - 0.5 * math.cos(a))
        pts.append((x, y))
    return rotate_pts(pts, cx, cy, rot) if rot else pts


def marquise_pts(cx, cy, w, h, n=96, rot=0.0):
    """Pointed ellipse (navette), points at top and bottom."""
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        y = cy - h / 2 * math.cos(a)
        x = cx + w * math.sin(a) * abs(math.sin(a)) ** 0.35
        pts.append((x, y))
    return rotate_pts(pts, cx, cy, rot) if rot else pts


def heart_pts(cx, cy, s, n=120, rot=0.0):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s, cy - (y + 2.5) * s))
    return rotate_pts(pts, cx, cy, rot) if rot else pts


def superellipse_pts(cx, cy, rx, ry, p=4.0, n=96, rot=0.0):
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n - math.pi / 2
        ca, sa = math.cos(a), math.sin(a)
        x = rx * math.copysign(abs(ca) ** (2 / p), ca)
        y = ry * math.copysign(abs(sa) ** (2 / p), sa)
        pts.append((cx + x, cy + y))
    return rotate_pts(pts, cx, cy, rot) if rot else pts


def cut_rect(cx, cy, w, h, cut):
    """Rectangle (half sizes w,h) with cut corners, clockwise from top-left."""
    return [(cx - w + cut, cy - h), (cx + w - cut, cy - h), (cx + w, cy - h + cut), (cx + w, cy + h - cut),
            (cx + w - cut, cy + h), (cx - w + cut, cy + h), (cx - w, cy + h - cut), (cx - w, cy - h + cut)]
