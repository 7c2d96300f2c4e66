"""UI icons (128 x 128, white on transparent), frames, logo and screen backdrops."""
import math
import random

from svgkit import Doc, f, pts_d, cubic, quad, arc, regular, star_pts, rotate_pts, translate_pts, scale_pts

WHITE = "#ffffff"
SW = 10  # standard stroke width


def icon():
    return Doc(128, 128)


def st(doc, d, w=SW, **kw):
    doc.path(d, fill="none", stroke=WHITE, stroke_width=w, stroke_linecap="round", stroke_linejoin="round", **kw)


def fl(doc, d, **kw):
    doc.path(d, fill=WHITE, **kw)


def heart_d(cx, cy, s):
    pts = []
    for i in range(48):
        t = 2 * math.pi * i / 48
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s, cy - (y + 2.5) * s))
    return pts_d(pts)


def arrow_d(x0, y0, x1, y1, head=22):
    a = math.atan2(y1 - y0, x1 - x0)
    hx1 = x1 - head * math.cos(a - 0.6)
    hy1 = y1 - head * math.sin(a - 0.6)
    hx2 = x1 - head * math.cos(a + 0.6)
    hy2 = y1 - head * math.sin(a + 0.6)
    return "M%s %sL%s %sM%s %sL%s %sL%s %s" % (f(x0), f(y0), f(x1), f(y1), f(hx1), f(hy1), f(x1), f(y1), f(hx2), f(hy2))


def speaker(doc):
    fl(doc, "M18 48H40L66 24V104L40 80H18Z")


def i_sound_on():
    d = icon()
    speaker(d)
    st(d, "M80 46Q92 64 80 82", w=9)
    st(d, "M92 32Q114 64 92 96", w=9)
    return d


def i_sound_off():
    d = icon()
    speaker(d)
    st(d, "M82 46L110 82M110 46L82 82", w=10)
    return d


def i_save():
    d = icon()
    st(d, "M22 18H90L108 36V108H22Z", w=9)
    fl(d, "M40 18H84V48H40Z")
    d.rect(36, 70, 56, 30, rx=4, fill=WHITE)
    return d


def i_load():
    d = icon()
    fl(d, "M14 32Q14 26 20 26H48L58 36H106Q112 36 112 42V50H14Z")
    fl(d, "M14 56H114L104 102Q103 106 98 106H22Q16 106 16 100Z")
    return d


def i_gallery():
    d = icon()
    d.circle(64, 64, 46, fill="none", stroke=WHITE, stroke_width=9)
    st(d, "M18 64H110M64 18Q40 64 64 110M64 18Q88 64 64 110M26 40H102M26 88H102", w=6)
    return d


def cloud_d(dy=0):
    return ("M34 %sQ14 %s 16 %sQ18 %s 38 %sQ44 %s 68 %sQ90 %s 96 %sQ116 %s 114 %sQ112 %s 96 %sZ"
            % tuple(f(v + dy) for v in (92, 92, 74, 56, 58, 30, 32, 34, 54, 58, 76, 92, 92)))


def i_upload():
    d = icon()
    st(d, cloud_d(), w=8)
    st(d, arrow_d(64, 100, 64, 52, head=18), w=9)
    return d


def i_share():
    d = icon()
    for x, y in ((92, 28), (32, 64), (92, 100)):
        d.circle(x, y, 15, fill=WHITE)
    st(d, "M92 28L32 64L92 100", w=8)
    return d


def i_camera():
    d = icon()
    fl(d, "M16 42Q16 34 24 34H40L48 22H80L88 34H104Q112 34 112 42V96Q112 104 104 104H24Q16 104 16 96Z")
    d.circle(64, 68, 24, fill="#000000", fill_opacity=0)
    d.circle(64, 68, 22, fill="none", stroke="#000000", stroke_width=0)
    # the lens as a ring cut by drawing with evenodd
    d.path("M16 42Q16 34 24 34H40L48 22H80L88 34H104Q112 34 112 42V96Q112 104 104 104H24Q16 104 16 96Z"
           "M64 44a24 24 0 1 0 0.01 0ZM64 56a12 12 0 1 1 -0.01 0Z", fill=WHITE, fill_rule="evenodd")
    return d


def i_camera_clean():
    d = icon()
    d.path("M16 42Q16 34 24 34H40L48 22H80L88 34H104Q112 34 112 42V96Q112 104 104 104H24Q16 104 16 96Z"
           + circle_d(64, 68, 25, reverse=True), fill=WHITE, fill_rule="evenodd")
    d.circle(64, 68, 14, fill=WHITE)
    d.circle(96, 48, 5, fill="#ffffff", fill_opacity=0)
    return d


def circle_d(cx, cy, r, reverse=False, n=40):
    pts = [(cx + r * math.cos(2 * math.pi * k / n), cy + r * math.sin(2 * math.pi * k / n)) for k in range(n)]
    return pts_d(pts[::-1] if reverse else pts)


def i_preview():
    d = icon()
    outline = quad((8, 64), (64, 2), (120, 64), 20) + quad((120, 64), (64, 126), (8, 64), 20)[1:]
    d.path(pts_d(outline) + circle_d(64, 64, 27, reverse=True), fill=WHITE, fill_rule="evenodd")
    d.circle(64, 64, 15, fill=WHITE)
    return d


def i_arrow(angle):
    def make():
        d = icon()
        p = rotate_pts([(28, 64), (100, 64)], 64, 64, angle)
        st(d, arrow_d(p[0][0], p[0][1], p[1][0], p[1][1], head=34), w=13)
        return d
    return make


def i_chev(angle):
    def make():
        d = icon()
        pts = rotate_pts([(48, 28), (84, 64), (48, 100)], 64, 64, angle)
        st(d, pts_d(pts, False), w=14)
        return d
    return make


def magnifier(d):
    d.circle(54, 54, 34, fill="none", stroke=WHITE, stroke_width=10)
    st(d, "M80 80L110 110", w=16)


def i_zoom_in():
    d = icon()
    magnifier(d)
    st(d, "M38 54H70M54 38V70", w=9)
    return d


def i_zoom_out():
    d = icon()
    magnifier(d)
    st(d, "M38 54H70", w=9)
    return d


def i_rotate(direction):
    """direction 1: counter-clockwise arrow, -1: clockwise."""
    def make():
        d = icon()
        a0 = -60
        pts = arc(64, 68, 40, 40, a0, 235, n=30)
        a = math.radians(a0)
        tx, ty = math.sin(a), -math.cos(a)  # points back along the arc
        nx, ny = -ty, tx
        sx, sy = pts[0]
        head = [(sx + tx * 22, sy + ty * 22), (sx - tx * 4 + nx * 20, sy - ty * 4 + ny * 20),
                (sx - tx * 4 - nx * 20, sy - ty * 4 - ny * 20)]
        if direction < 0:
            pts = [(128 - x, y) for x, y in pts]
            head = [(128 - x, y) for x, y in head]
        st(d, pts_d(pts[2:], False), w=11)
        fl(d, pts_d(head), stroke=WHITE, stroke_width=4, stroke_linejoin="round")
        return d
    return make


def i_delete():
    d = icon()
    st(d, "M20 32H108M50 32V20H78V32", w=9)
    fl(d, "M30 40H98L92 108Q91 114 85 114H43Q37 114 36 108Z")
    for x in (50, 64, 78):
        d.line(x, 54, x, 100, stroke="#000000", stroke_opacity=0)
    d.path("M30 40H98L92 108Q91 114 85 114H43Q37 114 36 108Z M46 52H54V102H46Z M60 52H68V102H60Z M74 52H82V102H74Z",
           fill=WHITE, fill_rule="evenodd")
    return d


def i_cross():
    d = icon()
    st(d, "M64 16V112M16 64H112", w=10)
    for a in (0, 90, 180, 270):
        pts = rotate_pts([(48, 30), (64, 12), (80, 30)], 64, 64, a)
        fl(d, pts_d(pts))
    return d


def i_close():
    d = icon()
    st(d, "M30 30L98 98M98 30L30 98", w=16)
    return d


def i_like():
    d = icon()
    fl(d, heart_d(64, 62, 3.3))
    return d


def i_report():
    d = icon()
    st(d, "M30 112V16", w=10)
    fl(d, "M34 18Q56 8 74 20Q92 30 108 22V72Q92 80 74 70Q56 58 34 68Z")
    return d


def i_download():
    d = icon()
    st(d, arrow_d(64, 14, 64, 78, head=28), w=12)
    st(d, "M16 84V108H112V84", w=10)
    return d


def stadium_pts(cx, cy, half_len, r, deg, n=14):
    """A rounded bar (two half circles joined), turned by deg about its middle."""
    pts = arc(cx + half_len, cy, r, r, -90, 90, n) + arc(cx - half_len, cy, r, r, 90, 270, n)
    return rotate_pts(pts, cx, cy, deg)


def i_link():
    # Two chain links on a diagonal, overlapping in the middle.
    d = icon()
    st(d, pts_d(stadium_pts(44, 84, 18, 20, -45)), w=11)
    st(d, pts_d(stadium_pts(84, 44, 18, 20, -45)), w=11)
    return d


def i_reset():
    d = icon()
    fl(d, "M64 14L118 60H102V112H74V80H54V112H26V60H10Z")
    return d


def i_background():
    d = icon()
    # paint bucket
    pts = rotate_pts([(30, 44), (82, 44), (78, 104), (34, 104)], 56, 74, -30)
    fl(d, pts_d(pts))
    st(d, pts_d(rotate_pts(arc(56, 44, 24, 26, 180, 360, 16), 56, 74, -30), False), w=8)
    fl(d, "M100 70Q116 96 104 104Q92 106 94 92Q96 82 100 70Z")
    return d


def i_album():
    d = icon()
    d.path("M14 22H114V106H14Z M24 32V96H104V32Z", fill=WHITE, fill_rule="evenodd")
    fl(d, "M28 92L54 58L72 80L84 68L100 92Z")
    d.circle(86, 48, 9, fill=WHITE)
    return d


def i_games():
    d = icon()
    for x, y in ((16, 16), (70, 16), (16, 70), (70, 70)):
        d.rect(x, y, 42, 42, rx=10, fill=WHITE)
    return d


def i_star():
    d = icon()
    fl(d, pts_d(star_pts(64, 68, 56, 24, 5)), stroke=WHITE, stroke_width=6, stroke_linejoin="round")
    return d


def i_check():
    d = icon()
    st(d, "M20 66L50 96L108 32", w=16)
    return d


def i_caution():
    d = icon()
    d.path("M64 10L122 112H6Z M58 42H70L68 80H60Z M64 88A7 7 0 1 0 64.01 88Z", fill=WHITE, fill_rule="evenodd",
           stroke=WHITE, stroke_width=6, stroke_linejoin="round")
    return d


def i_pointer():
    d = icon()
    # a hand pointing up with the index finger
    hand = ("M52 14Q52 6 60 6Q68 6 68 14V58"
            "Q68 50 76 50Q84 50 84 58V62Q84 54 92 54Q100 54 100 62V68Q100 60 108 60Q116 60 116 68V92"
            "Q116 112 100 122H62Q52 118 44 106L24 76Q20 68 26 64Q32 60 38 66L52 82Z")
    d.path(hand, fill=WHITE, stroke="#b8b8b8", stroke_width=3, stroke_linejoin="round")
    for x in (68, 84, 100):
        d.path("M%d 62V80" % x, fill="none", stroke="#b8b8b8", stroke_width=3, stroke_linecap="round")
    return d


def i_page(direction):
    def make():
        d = icon()
        pts = [(56, 24), (96, 64), (56, 104)]
        pts2 = [(30, 24), (70, 64), (30, 104)]
        if direction < 0:
            pts = [(128 - x, y) for x, y in pts]
            pts2 = [(128 - x, y) for x, y in pts2]
        st(d, pts_d(pts, False), w=13)
        st(d, pts_d(pts2, False), w=13)
        return d
    return make


def i_clear():
    d = icon()
    st(d, "M96 12L62 66", w=10)
    fl(d, "M48 58L80 78L70 96Q56 118 20 118Q34 106 36 92Z")
    st(d, "M44 100L56 82M56 108L66 90", w=4, stroke_opacity=0.0)
    return d


def i_clock():
    d = icon()
    d.circle(64, 64, 48, fill="none", stroke=WHITE, stroke_width=10)
    st(d, "M64 34V66L86 80", w=10)
    return d


def i_flame():
    d = icon()
    fl(d, "M64 8Q70 34 88 50Q108 70 100 94Q92 120 64 122Q36 120 28 96Q22 74 40 56Q44 74 54 78Q46 46 64 8Z")
    return d


def i_sort_dl():
    return i_download()


def frame_selection():
    d = Doc(160, 160)
    d.circle(80, 80, 72, fill="none", stroke=WHITE, stroke_width=5, stroke_dasharray="14 9", stroke_linecap="round")
    d.circle(80, 80, 64, fill="none", stroke=WHITE, stroke_width=2, stroke_opacity=0.55)
    for a in (0, 90, 180, 270):
        p = rotate_pts([(80, 4)], 80, 80, a)[0]
        pts = []
        for i in range(8):
            ang = math.radians(-90 + 45 * i)
            rr = 8 if i % 2 == 0 else 2
            pts.append((p[0] + rr * math.cos(ang), p[1] + rr * math.sin(ang)))
        d.poly(pts, fill=WHITE)
    return d


def frame_highlight():
    d = Doc(200, 200)
    d.rect(8, 8, 184, 184, rx=30, fill="none", stroke=WHITE, stroke_width=10)
    d.rect(18, 18, 164, 164, rx=22, fill="none", stroke=WHITE, stroke_width=3, stroke_opacity=0.5)
    return d


# logo -----------------------------------------------------------------------
GOLD = [(0, "#fff3c4"), (0.45, "#f3c55a"), (0.7, "#d8962c"), (1, "#fbe3a0")]


def letter_paths(x0, base=430):
    """Monoline lettering of the title as (path data, next x) per letter."""
    xh = 150  # x-height
    top = base - xh
    asc = base - 250
    out = []
    x = x0
    # L
    out.append("M%s %sV%sH%s" % (f(x), f(asc), f(base), f(x + 100)))
    x += 150
    # u
    out.append("M%s %sV%sQ%s %s %s %sQ%s %s %s %sV%sM%s %sV%s" % (
        f(x), f(top), f(base - 55), f(x), f(base), f(x + 50), f(base), f(x + 100), f(base), f(x + 100), f(base - 55),
        f(top), f(x + 100), f(top), f(base)))
    x += 150
    # m
    out.append("M%s %sV%sM%s %sQ%s %s %s %sQ%s %s %s %sV%sM%s %sQ%s %s %s %sQ%s %s %s %sV%s" % (
        f(x), f(base), f(top), f(x), f(top + 50), f(x), f(top), f(x + 42), f(top), f(x + 84), f(top), f(x + 84),
        f(top + 50), f(base), f(x + 84), f(top + 50), f(x + 84), f(top), f(x + 126), f(top), f(x + 168), f(top),
        f(x + 168), f(top + 50), f(base)))
    x += 218
    # i (the dot is drawn as a gem separately)
    ix = x
    out.append("M%s %sV%s" % (f(x), f(top + 8), f(base)))
    x += 50
    # t
    out.append("M%s %sV%sQ%s %s %s %sM%s %sH%s" % (
        f(x + 20), f(asc + 40), f(base - 36), f(x + 20), f(base), f(x + 64), f(base), f(x - 14), f(top + 6), f(x + 62)))
    x += 100
    # r
    out.append("M%s %sV%sM%s %sQ%s %s %s %s" % (
        f(x), f(base), f(top), f(x), f(top + 62), f(x + 6), f(top), f(x + 78), f(top)))
    x += 108
    # o
    out.append("M%s %sA%s %s 0 1 0 %s %sA%s %s 0 1 0 %s %sZ" % (
        f(x), f(base - xh / 2), f(62), f(xh / 2), f(x + 124), f(base - xh / 2), f(62), f(xh / 2), f(x), f(base - xh / 2)))
    x += 166
    # v
    out.append("M%s %sL%s %sL%s %s" % (f(x), f(top), f(x + 56), f(base), f(x + 112), f(top)))
    x += 152
    # e
    out.append("M%s %sH%sQ%s %s %s %sQ%s %s %s %sQ%s %s %s %sQ%s %s %s %s" % (
        f(x + 4), f(base - 78), f(x + 122), f(x + 122), f(top), f(x + 62), f(top), f(x), f(top), f(x), f(base - 74),
        f(x), f(base), f(x + 66), f(base), f(x + 104), f(base), f(x + 120), f(base - 26)))
    x += 122
    return out, ix, x


def logo():
    d = Doc(1200, 520)
    # lettering: measure and centre
    letters, ix, end = letter_paths(0)
    k = 1080.0 / (end + 60)
    d.add('<g transform="translate(%s %s) scale(%s)">' % (f(600 - k * end / 2), f(330 - k * 330), "%.4f" % k))
    data = "".join(letters)
    grad = d.linear(0, 170, 0, 440, GOLD)
    rose = d.linear(0, 170, 0, 440, [(0, "#ffd6e8"), (1, "#e06aa0")])
    # soft outer glow and violet outline
    d.path(data, fill="none", stroke="#ffffff", stroke_opacity=0.25, stroke_width=70, stroke_linecap="round", stroke_linejoin="round")
    d.path(data, fill="none", stroke="#5a1f78", stroke_width=52, stroke_linecap="round", stroke_linejoin="round")
    d.path(data, fill="none", stroke=rose, stroke_width=44, stroke_linecap="round", stroke_linejoin="round")
    d.path(data, fill="none", stroke=grad, stroke_width=34, stroke_linecap="round", stroke_linejoin="round")
    hl = "".join(letters)
    d.add('<g transform="translate(-4 -6)">')
    d.path(hl, fill="none", stroke="#ffffff", stroke_opacity=0.4, stroke_width=6, stroke_linecap="round", stroke_linejoin="round")
    d.add("</g>")
    # the dot of the i is a pink gem
    gem(d, ix, 236, 26)
    d.add("</g>")
    # tiara above the middle letters
    tiara(d, 600, 150)
    # sparkles
    for x, y, r in ((130, 120, 26), (1080, 150, 30), (1010, 60, 16), (210, 60, 14), (900, 470, 18), (300, 480, 14)):
        sparkle(d, x, y, r, "#ffffff")
    return d


def sparkle(d, x, y, r, col, op=1.0):
    pts = []
    for i in range(8):
        a = math.radians(-90 + 45 * i)
        rr = r if i % 2 == 0 else r * 0.18
        pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
    d.poly(pts, fill=col, fill_opacity=op if op < 1 else None)


def gem(d, cx, cy, r):
    pts = [(cx, cy - r), (cx + r, cy - r * 0.1), (cx, cy + r * 1.1), (cx - r, cy - r * 0.1)]
    g = d.linear(cx - r, cy - r, cx + r, cy + r, [(0, "#ffd0ea"), (0.5, "#ff5aa8"), (1, "#a0186a")])
    d.poly(pts, fill=g, stroke="#5a1f78", stroke_width=5, stroke_linejoin="round")
    d.poly([(cx, cy - r), (cx + r, cy - r * 0.1), (cx, cy + r * 0.05)], fill="#ffffff", fill_opacity=0.35)
    sparkle(d, cx - r * 0.35, cy - r * 0.3, r * 0.55, "#ffffff")


def tiara(d, cx, by):
    """Small gold tiara centred at cx with its band at by."""
    R = 520
    cy = by + R

    def w(u, v):
        a = u / R
        return (cx + (R + v) * math.sin(a), cy - (R + v) * math.cos(a))

    grad = d.linear(0, by - 120, 0, by + 30, GOLD)
    band = [w(u, 12) for u in range(-200, 201, 10)] + [w(u, -12) for u in range(200, -201, -10)]
    shapes = [band]
    for k in range(-4, 5):
        u = k * 48
        h = 96 - abs(k) * 18 + (18 if k == 0 else 0)
        s = 20
        spike = [w(u - s, 8), w(u - s * 0.4, h * 0.55), w(u, h), w(u + s * 0.4, h * 0.55), w(u + s, 8)]
        shapes.append(spike)
    for sh in shapes[1:] + shapes[:1]:
        d.poly(sh, fill=grad, stroke="#5a1f78", stroke_width=5, stroke_linejoin="round")
    for k in range(-4, 5):
        u = k * 48
        h = 96 - abs(k) * 18 + (18 if k == 0 else 0)
        x, y = w(u, h + 10)
        pg = d.radial(x - 3, y - 3, 12, [(0, "#ffffff"), (1, "#f0c0e0")])
        d.circle(x, y, 9 if k else 13, fill=pg, stroke="#5a1f78", stroke_width=3)
    gx, gy = w(0, 40)
    gem(d, gx, gy, 20)


def backdrop(top, bottom, seed, sparkle_col, sparkle_op, tiaras=True, glow=None):
    d = Doc(1440, 2560)
    g = d.linear(0, 0, 0, 2560, [(0, top), (1, bottom)])
    d.rect(0, 0, 1440, 2560, fill=g)
    if glow:
        rg = d.radial(720, 1100, 1100, [(0, glow[0], glow[1]), (1, glow[0], 0)])
        d.rect(0, 0, 1440, 2560, fill=rg)
    rnd = random.Random(seed)
    # soft bokeh circles
    for _ in range(26):
        x, y, r = rnd.uniform(0, 1440), rnd.uniform(0, 2560), rnd.uniform(40, 160)
        rg = d.radial(x, y, r, [(0, sparkle_col, sparkle_op * 0.35), (1, sparkle_col, 0)])
        d.circle(x, y, r, fill=rg)
    if tiaras:
        for (x, y, s) in ((360, 520, 1.0), (1120, 1350, 1.3), (420, 2150, 0.9)):
            faint_tiara(d, x, y, s, sparkle_col, 0.07)
    for _ in range(90):
        x, y = rnd.uniform(0, 1440), rnd.uniform(0, 2560)
        r = rnd.choice((6, 10, 16, 24, 34))
        sparkle(d, x, y, r, sparkle_col, sparkle_op * rnd.uniform(0.4, 1.0))
    for _ in range(140):
        x, y = rnd.uniform(0, 1440), rnd.uniform(0, 2560)
        d.circle(x, y, rnd.uniform(1.5, 4), fill=sparkle_col, fill_opacity=sparkle_op * rnd.uniform(0.3, 0.9))
    return d


def faint_tiara(d, cx, by, s, col, op):
    R = 600 * s
    cy = by + R

    def w(u, v):
        a = u / R
        return (cx + (R + v) * math.sin(a), cy - (R + v) * math.cos(a))

    parts = []
    parts.append(pts_d([w(u, 18 * s) for u in range(int(-300 * s), int(300 * s) + 1, 12)] +
                       [w(u, -18 * s) for u in range(int(300 * s), int(-300 * s) - 1, -12)]))
    for k in range(-5, 6):
        u = k * 56 * s
        h = (190 - abs(k) * 30) * s
        ws = 24 * s
        parts.append(pts_d([w(u - ws, 10), w(u - ws * 0.3, h * 0.6), w(u, h), w(u + ws * 0.3, h * 0.6), w(u + ws, 10)]))
        x, y = w(u, h + 14 * s)
        r = 11 * s
        parts.append("M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0Z" % (f(x - r), f(y), f(r), f(r), f(2 * r), f(r), f(r), f(-2 * r)))
    d.path("".join(parts), fill=col, fill_opacity=op)


def title_back():
    return backdrop("#2a0f4e", "#c2507e", 7, "#ffffff", 0.9, tiaras=True, glow=("#ff9ad0", 0.35))


def editor_back():
    return backdrop("#efe6f7", "#fbf3e6", 8, "#b89ad0", 0.45, tiaras=False, glow=("#ffffff", 0.6))


def i_mirror():
    d = icon()
    fl(d, "M56 24L56 104L14 104Z")
    st(d, "M72 24L72 104L114 104Z", w=8)
    for y in range(10, 120, 20):
        d.rect(61, y, 6, 12 if y < 110 else 10, rx=3, fill=WHITE)
    return d


def i_upright():
    d = icon()
    fl(d, "M64 14L92 50H74V92H54V50H36Z")
    d.rect(22, 102, 84, 12, rx=6, fill=WHITE)
    return d


# The editor's tool icons: undo/redo, duplicate, symmetry and the four layer moves.
def i_undo(direction):
    d = icon()
    if direction < 0:
        st(d, "M40 52H80C96 52 106 64 106 78C106 92 96 104 80 104H52", w=11)
        fl(d, "M22 52L46 30V74Z")
    else:
        st(d, "M88 52H48C32 52 22 64 22 78C22 92 32 104 48 104H76", w=11)
        fl(d, "M106 52L82 30V74Z")
    return d


def i_duplicate():
    d = icon()
    d.rect(20, 20, 62, 62, rx=10, fill="none", stroke=WHITE, stroke_width=11, stroke_linecap="round",
           stroke_linejoin="round")
    d.rect(48, 48, 62, 62, rx=10, fill=WHITE)
    return d


def i_symmetry():
    d = icon()
    d.path("M64 14V114", stroke=WHITE, stroke_width=6, stroke_dasharray="10 8")
    fl(d, "M50 64L20 40V88Z")
    d.path("M78 64L108 40V88Z", fill="none", stroke=WHITE, stroke_width=7, stroke_linejoin="round")
    return d


def i_layer(move):
    """move: "front" and "back" go all the way (a bar marks the end), "forward"/"backward" one step."""
    d = icon()
    up = move in ("front", "forward")
    whole = move in ("front", "back")
    box_y, box_h = ((64 if up else 20), 44) if whole else ((54 if up else 24), 50)
    d.rect(34, box_y, 60, box_h, rx=8, fill="none", stroke=WHITE, stroke_width=7)
    if whole:
        st(d, "M28 14H100" if up else "M28 114H100", w=11)
        fl(d, "M64 24L90 52H38Z" if up else "M64 104L90 76H38Z")
    else:
        fl(d, "M64 14L92 42H36Z" if up else "M64 114L92 86H36Z")
    return d


# Designing together: two people side by side (one drawn whole, the other outlined, as the
# mirror icon pairs its halves), and leaving a room: a door with an arrow going out.
def i_together():
    d = icon()
    d.circle(44, 40, 17, fill=WHITE)
    fl(d, "M12 106Q12 66 44 66Q76 66 76 106Z")
    d.circle(86, 46, 15, fill="none", stroke=WHITE, stroke_width=8)
    st(d, "M66 76Q74 70 86 70Q116 70 116 106H82", w=8)
    return d


def i_leave():
    d = icon()
    st(d, "M70 20H28V108H70", w=10)
    st(d, arrow_d(54, 64, 112, 64, head=22), w=11)
    return d


ICONS = [
    ("mirror", i_mirror), ("upright", i_upright),
    ("sound_on", i_sound_on), ("sound_off", i_sound_off), ("save", i_save), ("load", i_load),
    ("gallery", i_gallery), ("upload", i_upload), ("share", i_share), ("camera", i_camera_clean),
    ("preview", i_preview), ("next", i_arrow(0)), ("back", i_arrow(180)), ("up", i_chev(-90)),
    ("down", i_chev(90)), ("left", i_chev(180)), ("right", i_chev(0)), ("zoom_in", i_zoom_in),
    ("zoom_out", i_zoom_out), ("turn_ccw", i_rotate(1)), ("turn_cw", i_rotate(-1)),
    ("delete", i_delete), ("cross", i_cross), ("close", i_close), ("like", i_like), ("report", i_report),
    ("download", i_download), ("reset", i_reset), ("background", i_background), ("album", i_album),
    ("games", i_games), ("star", i_star), ("check", i_check), ("caution", i_caution), ("pointer", i_pointer),
    ("page_prev", i_page(-1)), ("page_next", i_page(1)), ("clear", i_clear), ("sort_new", i_clock),
    ("sort_like", i_like), ("sort_dl", i_sort_dl), ("sort_trend", i_flame),
    ("link", i_link), ("together", i_together), ("leave", i_leave),
    ("undo", lambda: i_undo(-1)), ("redo", lambda: i_undo(1)), ("duplicate", i_duplicate),
    ("symmetry", i_symmetry), ("layer_front", lambda: i_layer("front")),
    ("layer_forward", lambda: i_layer("forward")), ("layer_backward", lambda: i_layer("backward")),
    ("layer_back", lambda: i_layer("back")),
]


def all_docs():
    out = [(name, fn()) for name, fn in ICONS]
    out.append(("selection_frame", frame_selection()))
    out.append(("highlight_frame", frame_highlight()))
    out.append(("logo", logo()))
    out.append(("title_back", title_back()))
    out.append(("editor_back", editor_back()))
    return out
