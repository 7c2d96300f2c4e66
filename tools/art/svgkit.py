"""Small helpers for writing SVG files in the subset the app's rasteriser reads.

Only path/rect/circle/ellipse/polygon/line, groups with transforms and
linear/radial gradients are produced. Everything is deterministic.
"""
import math


def f(v):
    """Formats a number compactly (1 decimal, no trailing zeros)."""
    s = "%.1f" % v
    if s.endswith(".0"):
        s = s[:-2]
    if s == "-0":
        s = "0"
    return s


def f2(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    if s in ("-0", ""):
        s = "0"
    return s


def grey(level):
    """level 0..255 -> #rrggbb grey."""
    level = max(0, min(255, int(round(level))))
    return "#%02x%02x%02x" % (level, level, level)


def pts_d(points, closed=True):
    """Path data for a polyline/polygon."""
    if not points:
        return ""
    out = ["M%s %s" % (f(points[0][0]), f(points[0][1]))]
    prev = None
    for x, y in points[1:]:
        cur = (f(x), f(y))
        if cur == prev:
            continue
        out.append("L%s %s" % cur)
        prev = cur
    if closed:
        out.append("Z")
    return "".join(out)


def attrs(**kw):
    parts = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        if isinstance(v, float):
            v = f2(v)
        parts.append('%s="%s"' % (k, v))
    return " ".join(parts)


class Doc:
    def __init__(self, w, h, vw=None, vh=None):
        self.w, self.h = w, h
        self.vw = vw if vw is not None else w
        self.vh = vh if vh is not None else h
        self.defs = []
        self.body = []
        self._gid = 0

    def add(self, s):
        self.body.append(s)

    def _newid(self, prefix):
        self._gid += 1
        return "%s%d" % (prefix, self._gid)

    def linear(self, x1, y1, x2, y2, stops):
        """stops: list of (offset, colour) or (offset, colour, opacity). Returns url(#id)."""
        gid = self._newid("l")
        s = ['<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">'
             % (gid, f(x1), f(y1), f(x2), f(y2))]
        s += [self._stop(st) for st in stops]
        s.append("</linearGradient>")
        self.defs.append("".join(s))
        return "url(#%s)" % gid

    def radial(self, cx, cy, r, stops, fx=None, fy=None):
        gid = self._newid("r")
        extra = ""
        if fx is not None:
            extra = ' fx="%s" fy="%s"' % (f(fx), f(fy))
        s = ['<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s"%s>'
             % (gid, f(cx), f(cy), f(r), extra)]
        s += [self._stop(st) for st in stops]
        s.append("</radialGradient>")
        self.defs.append("".join(s))
        return "url(#%s)" % gid

    @staticmethod
    def _stop(st):
        if len(st) == 3:
            return '<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f2(st[0]), st[1], f2(st[2]))
        return '<stop offset="%s" stop-color="%s"/>' % (f2(st[0]), st[1])

    # element helpers -------------------------------------------------
    def path(self, d, **kw):
        self.add('<path d="%s" %s/>' % (d, attrs(**kw)))

    def poly(self, points, closed=True, **kw):
        self.path(pts_d(points, closed), **kw)

    def circle(self, cx, cy, r, **kw):
        self.add('<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), attrs(**kw)))

    def ellipse(self, cx, cy, rx, ry, **kw):
        self.add('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), attrs(**kw)))

    def rect(self, x, y, w, h, rx=0, **kw):
        r = ' rx="%s"' % f(rx) if rx else ""
        self.add('<rect x="%s" y="%s" width="%s" height="%s"%s %s/>' % (f(x), f(y), f(w), f(h), r, attrs(**kw)))

    def line(self, x1, y1, x2, y2, **kw):
        self.add('<line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (f(x1), f(y1), f(x2), f(y2), attrs(**kw)))

    def group(self, transform, inner):
        self.add('<g transform="%s">%s</g>' % (transform, "".join(inner)))

    def text(self):
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
                % (f(self.w), f(self.h), f(self.vw), f(self.vh)))
        defs = "<defs>%s</defs>" % "".join(self.defs) if self.defs else ""
        return head + defs + "\n".join(self.body) + "</svg>\n"

    def save(self, path):
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(self.text())


# geometry -----------------------------------------------------------
def cubic(p0, p1, p2, p3, n=16):
    out = []
    for i in range(n + 1):
        t = i / n
        a = (1 - t) ** 3
        b = 3 * (1 - t) ** 2 * t
        c = 3 * (1 - t) * t * t
        d = t ** 3
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


def quad(p0, p1, p2, n=12):
    out = []
    for i in range(n + 1):
        t = i / n
        out.append(((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                    (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]))
    return out


def arc(cx, cy, rx, ry, a0, a1, n=24):
    """Points on an ellipse arc, angles in degrees (0 = +x, 90 = +y i.e. down in SVG)."""
    out = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


def spiral(cx, cy, r0, r1, a0, turns, n=60, direction=1):
    """Archimedean-ish spiral from radius r0 at angle a0 (deg) to r1 after `turns`."""
    out = []
    for i in range(n + 1):
        t = i / n
        a = math.radians(a0 + direction * 360 * turns * t)
        r = r0 + (r1 - r0) * t
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def regular(cx, cy, r, n, rot=-90.0):
    return [(cx + r * math.cos(math.radians(rot + 360.0 * i / n)),
             cy + r * math.sin(math.radians(rot + 360.0 * i / n))) for i in range(n)]


def star_pts(cx, cy, r_out, r_in, n, rot=-90.0):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + 180.0 * i / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def rotate_pts(points, cx, cy, deg):
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def scale_pts(points, cx, cy, k, ky=None):
    ky = k if ky is None else ky
    return [(cx + (x - cx) * k, cy + (y - cy) * ky) for x, y in points]


def translate_pts(points, dx, dy):
    return [(x + dx, y + dy) for x, y in points]


def mirror_x(points, cx):
    return [(2 * cx - x, y) for x, y in reversed(points)]


def centroid(points):
    n = len(points)
    return (sum(p[0] for p in points) / n, sum(p[1] for p in points) / n)


def hash01(*vals):
    """Deterministic pseudo-random number in [0,1) from integers/floats."""
    h = 2166136261
    for v in vals:
        for ch in repr(round(v, 3) if isinstance(v, float) else v):
            h ^= ord(ch)
            h = (h * 16777619) & 0xFFFFFFFF
    return (h % 10007) / 10007.0


def lerp(a, b, t):
    return a + (b - a) * t


def lerp_pt(p, q, t):
    return (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t)
