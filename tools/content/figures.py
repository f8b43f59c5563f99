"""Composed word pictures: a child doing the action, drawn places and things, in the flat style of
the Noto emoji they stand beside. A manifest word's `art.layers` lists what goes where (in a
100 x 100 square); this module knows how to draw each kind of layer."""
import math
import re

import svg

SKIN = "#ffca28"
SKIN_SHADE = "#e59600"
HAIR = "#6d4c41"
# Skin tones as (skin, shade): the emoji yellow and three of the people tones beside it, so that the
# children of one game can be told apart at a glance.
SKINS = {"yellow": (SKIN, SKIN_SHADE), "light": ("#f7d7b5", "#d9a878"), "medium": ("#c8905c", "#a06a3a"),
         "dark": ("#8a5a3b", "#66402a")}
INK = "#404040"

# Hand and foot targets (x, y) from the middle of the hips, y down; a figure is 94 units tall,
# head top at -64, feet near +30. `lift` raises the whole child, `face` picks the expression.
POSES = {
    "stand": {"hands": [(-15, -6), (15, -6)], "feet": [(-6, 30), (6, 30)]},
    "kick": {"hands": [(-24, -38), (20, -14)], "feet": [(-6, 30), (25, 18)], "tilt": -6},
    "hop": {"hands": [(-25, -40), (25, -40)], "feet": [(-3, 30), (12, 10)], "lift": 10, "face": "open"},
    "skate": {"hands": [(-26, -30), (25, -22)], "feet": [(-14, 28), (16, 24)], "tilt": 8},
    "eat": {"hands": [(-16, -8), (3, -44)], "feet": [(-6, 30), (6, 30)], "face": "open"},
    "read": {"hands": [(-12, -22), (12, -22)], "feet": [(-6, 30), (6, 30)]},
    "brush": {"hands": [(-15, -6), (6, -42)], "feet": [(-6, 30), (6, 30)], "face": "open"},
    "wash": {"hands": [(-3, -12), (5, -12)], "feet": [(-6, 30), (6, 30)]},
    "dress": {"hands": [(-17, -50), (17, -50)], "feet": [(-6, 30), (6, 30)]},
    "paint": {"hands": [(-18, -14), (24, -36)], "feet": [(-6, 30), (6, 30)]},
    "cut": {"hands": [(-20, -22), (24, -20)], "feet": [(-6, 30), (6, 30)]},
    # cross-legged on the floor: knees out to the sides, feet tucked in under the middle
    "sit": {"hands": [(-12, -22), (12, -22)], "feet": [(0, 17), (1, 17)], "bend": [1, -1]},
    "play": {"hands": [(-22, -40), (22, -40)], "feet": [(-12, 30), (12, 30)], "face": "open"},
    # kneeling at a tower of blocks, one hand putting a block on top, the other holding a car
    "build": {"hands": [(24, -26), (-20, -4)], "feet": [(-14, 17), (12, 17)], "bend": [1, -1], "face": "open"},
    # both hands flat on a sheet, pressing it down
    "press": {"hands": [(-8, -2), (14, -2)], "feet": [(-6, 30), (6, 30)], "tilt": 6},
    # high in the air: knees tucked up, arms flung up
    "jump": {"hands": [(-24, -50), (24, -50)], "feet": [(-9, 20), (9, 20)], "lift": 6, "face": "open"},
    # balancing: arms out wide, one foot lifted
    "balance": {"hands": [(-30, -36), (30, -36)], "feet": [(-2, 30), (14, 24)], "face": "open"},
    # a jumper held over the head, arms up in its sleeves
    "pullon": {"hands": [(-10, -62), (10, -62)], "feet": [(-6, 30), (6, 30)]},
}
ARM = (13.0, 12.0)
LEG = (16.0, 15.0)


def _joint(root, target, lengths, bend):
    """Two-bone reach: the elbow or knee between root and target, bent to the side `bend` (+1/-1)."""
    a, b = lengths
    dx, dy = target[0] - root[0], target[1] - root[1]
    d = math.hypot(dx, dy)
    d = max(1e-3, min(d, a + b - 1e-3))
    ux, uy = dx / math.hypot(dx, dy or 1e-9), dy / math.hypot(dx, dy or 1e-9)
    along = (a * a - b * b + d * d) / (2 * d)
    h = math.sqrt(max(0.0, a * a - along * along))
    joint = (root[0] + ux * along - uy * h * bend, root[1] + uy * along + ux * h * bend)
    end = (root[0] + ux * d, root[1] + uy * d)
    return joint, end


def _poly(pts, color, width):
    return ('<polyline points="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" '
            'stroke-linejoin="round"/>' % (" ".join("%.2f,%.2f" % p for p in pts), color, width))


def child(pose, shirt="#f06e00", trousers="#3f6fd1", hair=HAIR, shoes="#5d4037", girl=False, part="all",
          skin="yellow"):
    """SVG of a child (origin at the hips) in one of POSES; `part` "head" draws only the head, to
    put it in front of something the child holds (a shirt being pulled on). `pose` is a name of
    POSES or a pose of its own (a flash-card clip moves the child from one to another)."""
    p = POSES[pose] if isinstance(pose, str) else pose
    tone, shade = SKINS[skin]
    out = []
    if part == "head":
        return '<g transform="translate(0 %g) rotate(%g 0 0)">%s</g>' % (
            -p.get("lift", 0), p.get("tilt", 0), _head(p.get("face", "smile"), hair, girl, tone, shade))
    shoulders = [(-9.5, -31), (9.5, -31)]
    hips = [(-5.5, 0), (5.5, 0)]
    legs = []
    for i, (hip, foot) in enumerate(zip(hips, p["feet"])):
        bend = p["bend"][i] if "bend" in p else (1 if foot[0] >= hip[0] else -1)
        knee, end = _joint(hip, foot, LEG, bend)
        legs.append((hip, knee, end))
    arms = []
    for i, (sh, hand) in enumerate(zip(shoulders, p["hands"])):
        elbow, end = _joint(sh, hand, ARM, -1 if i == 0 else 1)
        arms.append((sh, elbow, end))

    def leg(hip, knee, end):
        s = [_poly([hip, knee, end], trousers, 9)]
        dirx = 1 if end[0] >= hip[0] - 1 else -1
        if shoes == "none":  # the feet are in something drawn over them (roller skates)
            return "".join(s)
        s.append('<ellipse cx="%.2f" cy="%.2f" rx="7" ry="4.2" fill="%s"/>' % (end[0] + 2.5 * dirx, end[1] + 2, shoes))
        return "".join(s)

    def arm(sh, elbow, end):
        mid = (sh[0] + (elbow[0] - sh[0]) * 0.55, sh[1] + (elbow[1] - sh[1]) * 0.55)
        return (_poly([sh, elbow, end], tone, 6.5) + _poly([sh, mid], shirt, 8)
                + '<circle cx="%.2f" cy="%.2f" r="4.3" fill="%s"/>' % (end[0], end[1], tone))

    out.append(leg(*legs[0]))
    out.append(leg(*legs[1]))
    # neck behind the collar, shorts over the hips, shirt over the body
    out.append('<rect x="-3.2" y="-39" width="6.4" height="7" rx="2" fill="%s"/>' % shade)
    out.append('<rect x="-11.5" y="-8" width="23" height="12" rx="5" fill="%s"/>' % trousers)
    out.append('<path d="M-11 -33 Q0 -37 11 -33 L12.5 -4 Q0 0 -12.5 -4 Z" fill="%s"/>' % shirt)
    out.append('<path d="M-4 -34 Q0 -30 4 -34" fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round" '
               'opacity="0.35"/>' % INK)
    out.append(arm(*arms[0]))
    out.append(arm(*arms[1]))
    out.append(_head(p.get("face", "smile"), hair, girl, tone, shade))
    body = "".join(out)
    lift = p.get("lift", 0)
    return '<g transform="translate(0 %g) rotate(%g 0 0)">%s</g>' % (-lift, p.get("tilt", 0), body)


def _head(face, hair, girl, tone=SKIN, shade=SKIN_SHADE):
    s = []
    if girl:
        s.append('<circle cx="-15" cy="-47" r="5.5" fill="%s"/><circle cx="15" cy="-47" r="5.5" fill="%s"/>' % (hair, hair))
    s.append('<ellipse cx="0" cy="-53" rx="15.5" ry="14" fill="%s"/>' % hair)
    s.append('<circle cx="-14.2" cy="-48.5" r="3.2" fill="%s"/><circle cx="14.2" cy="-48.5" r="3.2" fill="%s"/>'
             % (shade, shade))
    s.append('<circle cx="0" cy="-49" r="14" fill="%s"/>' % tone)
    s.append('<path d="M-14.5 -50 Q-14 -66 0 -66 Q14 -66 14.5 -50 Q11 -58 3 -58 Q-2 -55 -7 -58 Q-12 -57 -14.5 -50 Z" '
             'fill="%s"/>' % hair)
    if face == "sleep":
        s.append('<path d="M-8 -48 Q-5 -45.5 -2 -48 M2 -48 Q5 -45.5 8 -48" fill="none" stroke="%s" '
                 'stroke-width="1.5" stroke-linecap="round"/>' % INK)
    else:
        s.append('<ellipse cx="-5" cy="-48.5" rx="1.8" ry="2.4" fill="%s"/><ellipse cx="5" cy="-48.5" rx="1.8" ry="2.4" '
                 'fill="%s"/>' % (INK, INK))
    if face == "open":
        s.append('<ellipse cx="0" cy="-41.5" rx="3" ry="2.6" fill="#8d3b2b"/>')
    else:
        s.append('<path d="M-4.5 -42.5 Q0 -38.5 4.5 -42.5" fill="none" stroke="%s" stroke-width="1.5" '
                 'stroke-linecap="round"/>' % INK)
    s.append('<ellipse cx="-9" cy="-43.5" rx="2.6" ry="1.6" fill="#ff8a80" opacity="0.6"/>'
             '<ellipse cx="9" cy="-43.5" rx="2.6" ry="1.6" fill="#ff8a80" opacity="0.6"/>')
    return "".join(s)


# ---------------------------------------------------------------- drawn things

def _motion(n=3, length=16, gap=6, color="#64b5f6"):
    return "".join(_poly([(0, i * gap), (-length + i * 3, i * gap)], color, 2.6) for i in range(n))


def _burst(r=9, color="#ffb300"):
    """Short strokes around a point of impact."""
    out = []
    for a in (-150, -110, -70, -30):
        c, si = math.cos(math.radians(a)), math.sin(math.radians(a))
        out.append(_poly([(c * r, si * r), (c * (r + 6), si * (r + 6))], color, 2.4))
    return "".join(out)


def _hop_arc():
    return ('<path d="M-22 18 Q-12 -8 0 14" fill="none" stroke="#64b5f6" stroke-width="2.4" stroke-dasharray="3 4" '
            'stroke-linecap="round"/>')


def _shadow(w=30):
    return '<ellipse cx="0" cy="0" rx="%g" ry="%g" fill="#34406a" opacity="0.18"/>' % (w / 2, w / 9)


def _table(w=60):
    return ('<rect x="%g" y="0" width="%g" height="6" rx="2" fill="#a1887f"/>'
            '<rect x="%g" y="6" width="5" height="22" fill="#8d6e63"/><rect x="%g" y="6" width="5" height="22" fill="#8d6e63"/>'
            % (-w / 2, w, -w / 2 + 4, w / 2 - 9))


def _easel():
    return ('<path d="M-14 -20 L-24 40 M14 -20 L24 40 M0 -26 L0 36" stroke="#8d6e63" stroke-width="3.4" '
            'stroke-linecap="round"/>'
            '<rect x="-22" y="-30" width="44" height="36" rx="2" fill="#fffdf6" stroke="#a1887f" stroke-width="2"/>'
            '<circle cx="10" cy="-19" r="6" fill="#ffca28"/>'
            '<path d="M-18 2 Q-10 -14 -2 -4 Q6 -16 18 2 Z" fill="#66bb6a"/>'
            '<path d="M-16 -10 q6 -8 12 -2" fill="none" stroke="#ef5350" stroke-width="3" stroke-linecap="round"/>'
            '<rect x="-26" y="6" width="52" height="4" rx="1.5" fill="#8d6e63"/>')


def _paper():
    return ('<path d="M-26 -18 L26 -22 L28 18 L-24 22 Z" fill="#ffffff" stroke="#cfd8dc" stroke-width="1.2"/>'
            '<path d="M-20 -4 l5 -10 l5 10 l11 1 l-8 7 l3 11 l-10 -6 l-10 6 l3 -11 l-8 -7 Z" fill="#ffd54f" '
            'stroke="#ffb300" stroke-width="1" transform="translate(8 0) rotate(-8)"/>')


def _glue():
    return ('<g transform="rotate(-35)">'
            '<rect x="-8" y="-8" width="16" height="34" rx="4" fill="#ffffff" stroke="#90a4ae" stroke-width="1.4"/>'
            '<rect x="-8" y="4" width="16" height="12" fill="#ff5d8f"/>'
            '<rect x="-6" y="-16" width="12" height="9" rx="2" fill="#ff9f1c"/>'
            '<path d="M-3 -16 L0 -25 L3 -16 Z" fill="#ff9f1c"/></g>'
            '<path d="M-14 -20 q-4 6 -9 4 q-6 -2 -10 4" fill="none" stroke="#e3f2fd" stroke-width="3.4" '
            'stroke-linecap="round"/>'
            '<path d="M-14 -20 q-4 6 -9 4 q-6 -2 -10 4" fill="none" stroke="#90caf9" stroke-width="1" '
            'stroke-linecap="round"/>')


def _cut_strip():
    return ('<path d="M0 0 q6 8 2 16 q-3 6 3 12" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>'
            '<path d="M0 0 q6 8 2 16 q-3 6 3 12" fill="none" stroke="#cfd8dc" stroke-width="1" stroke-linecap="round" '
            'transform="translate(2.4 0)"/>')


def _blocks():
    s = []
    for x, y, col, letter in ((-14, 0, "#ef5350", "A"), (0, 0, "#42a5f5", "B"), (-7, -14, "#66bb6a", "C")):
        s.append('<rect x="%g" y="%g" width="13" height="13" rx="2" fill="%s"/>' % (x, y, col))
        s.append('<rect x="%g" y="%g" width="9" height="9" rx="1.5" fill="#ffffff" opacity="0.85"/>' % (x + 2, y + 2))
        s.append('<text x="%g" y="%g" font-family="Andika" font-weight="bold" font-size="8.5" text-anchor="middle" '
                 'fill="%s">%s</text>' % (x + 6.5, y + 9.8, col, letter))
    return "".join(s)


def _sink():
    # the tap stands at the side so the child's hands show under its stream
    return ('<path d="M-30 0 h60 l-6 20 q-24 8 -48 0 Z" fill="#eceff1" stroke="#b0bec5" stroke-width="1.4"/>'
            '<rect x="-32" y="-3" width="64" height="5" rx="2.5" fill="#ffffff" stroke="#b0bec5" stroke-width="1.2"/>'
            '<rect x="21" y="-30" width="5" height="28" rx="2" fill="#90a4ae"/>'
            '<path d="M26 -30 h-20 a4 4 0 0 0 -4 4 v3 h5 v-2 h19 Z" fill="#b0bec5"/>'
            '<rect x="18" y="-35" width="11" height="4" rx="2" fill="#78909c"/>'
            '<path d="M4.5 -22 v8" stroke="#4fc3f7" stroke-width="3.2" stroke-linecap="round" opacity="0.9"/>')


def _ticket():
    # notches cut into both short sides, a perforated stub on the right
    return ('<g transform="rotate(-12)">'
            '<path d="M-40 -20 H40 V-5 A5 5 0 0 0 40 5 V20 H-40 V5 A5 5 0 0 0 -40 -5 Z" fill="#ef5350"/>'
            '<path d="M18 -18 v36" stroke="#ffffff" stroke-width="2" stroke-dasharray="3 3"/>'
            '<rect x="-33" y="-14" width="45" height="28" rx="3" fill="none" stroke="#ffcdd2" stroke-width="1.6"/>'
            '<path d="M-11 -9 l3.2 6.5 l7.1 1 l-5.2 5 l1.3 7.1 l-6.4 -3.4 l-6.4 3.4 l1.3 -7.1 l-5.2 -5 l7.1 -1 Z" '
            'fill="#ffeb3b"/>'
            '<circle cx="29" cy="0" r="5" fill="#ffeb3b"/></g>')


def _dunes():
    return ('<path d="M-48 10 Q-30 -12 -8 4 Q12 -16 48 8 L48 22 Q0 30 -48 22 Z" fill="#ffb74d"/>'
            '<path d="M-48 16 Q-20 0 6 14 Q26 4 48 16 L48 24 Q0 32 -48 24 Z" fill="#ffa726"/>'
            '<path d="M-30 -2 q8 -6 14 0" fill="none" stroke="#ffe0b2" stroke-width="1.6" stroke-linecap="round"/>')


def _lake():
    return ('<ellipse cx="0" cy="0" rx="48" ry="22" fill="#8bc34a"/>'
            '<ellipse cx="0" cy="2" rx="38" ry="14" fill="#29b6f6"/>'
            '<ellipse cx="-4" cy="0" rx="30" ry="9" fill="#4fc3f7"/>'
            '<path d="M-18 2 q4 -2 8 0 M6 5 q4 -2 8 0 M-4 -3 q3 -1.5 6 0" fill="none" stroke="#e1f5fe" '
            'stroke-width="1.4" stroke-linecap="round"/>'
            '<path d="M34 -2 v-12 M37 0 v-15 M40 -1 v-10" stroke="#558b2f" stroke-width="1.6" stroke-linecap="round"/>'
            '<ellipse cx="37" cy="-15" rx="1.4" ry="3.2" fill="#795548"/>')


def _barn():
    return ('<path d="M-26 -14 L0 -34 L26 -14 Z" fill="#b71c1c"/>'
            '<rect x="-22" y="-16" width="44" height="34" fill="#e53935"/>'
            '<path d="M-26 -14 L0 -34 L26 -14" fill="none" stroke="#ffffff" stroke-width="3" stroke-linejoin="round"/>'
            '<rect x="-10" y="0" width="20" height="18" fill="#ffffff"/>'
            '<rect x="-8" y="2" width="16" height="16" fill="#c62828"/>'
            '<path d="M-8 2 L8 18 M8 2 L-8 18" stroke="#ffffff" stroke-width="2"/>'
            '<rect x="-5" y="-12" width="10" height="8" fill="#ffffff"/><rect x="-3.6" y="-10.6" width="7.2" height="5.2" '
            'fill="#ffd54f"/>')


def _fence(w=80):
    s = ['<rect x="%g" y="-8" width="%g" height="3" fill="#d7b48a"/><rect x="%g" y="0" width="%g" height="3" '
         'fill="#d7b48a"/>' % (-w / 2, w, -w / 2, w, )]
    for i in range(int(w // 10) + 1):
        x = -w / 2 + i * 10
        s.append('<path d="M%g 8 V-12 l2 -3 l2 3 V8 Z" fill="#e8c9a0"/>' % (x - 2))
    return "".join(s)


def _ground(w=90, color="#9ccc65"):
    return '<ellipse cx="0" cy="0" rx="%g" ry="%g" fill="%s"/>' % (w / 2, w / 10, color)


def _water(w=80):
    return ('<path d="M%g 0 q5 -4 10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 V10 H%g Z" fill="#4fc3f7" '
            'opacity="0.9"/>' % (-w / 2, -w / 2))


def _branch(w=90):
    """A bough with a few leaves, for birds to perch on."""
    return ('<path d="M%g 4 Q0 -4 %g 2" fill="none" stroke="#795548" stroke-width="6" stroke-linecap="round"/>'
            '<path d="M%g 1 q8 -3 12 -12" fill="none" stroke="#795548" stroke-width="3.4" stroke-linecap="round"/>'
            '<ellipse cx="%g" cy="-12" rx="7" ry="3.6" fill="#66bb6a" transform="rotate(-40 %g -12)"/>'
            '<ellipse cx="%g" cy="6" rx="7" ry="3.6" fill="#43a047" transform="rotate(30 %g 6)"/>'
            '<ellipse cx="%g" cy="-3" rx="6" ry="3.2" fill="#66bb6a" transform="rotate(-20 %g -3)"/>'
            % (-w / 2, w / 2, w * 0.18, w * 0.18 + 12, w * 0.18 + 12, -w * 0.3, -w * 0.3, w * 0.45, w * 0.45))


def _stone(w=40):
    """A boulder with a flat foot and a lit face, for an animal to rest against."""
    k = w / 40
    pts = [(-20, 0), (-17, -14), (-8, -22), (6, -21), (16, -12), (20, 0)]
    lit = [(-8, -22), (6, -21), (2, -12), (-12, -10), (-17, -14)]

    def path(ps):
        return " ".join("%s%.1f %.1f" % ("M" if n == 0 else "L", x * k, y * k) for n, (x, y) in enumerate(ps)) + " Z"
    return ('<path d="%s" fill="#a1887f"/><path d="%s" fill="#bcaaa4"/>'
            '<path d="M%g 0 H%g" stroke="#8d6e63" stroke-width="2" stroke-linecap="round"/>'
            % (path(pts), path(lit), -19 * k, 19 * k))


def _tray():
    return ('<rect x="-46" y="-26" width="92" height="52" rx="10" fill="#4db6ac"/>'
            '<rect x="-42" y="-22" width="84" height="44" rx="8" fill="#80cbc4"/>')


def _snips(open=1.0):
    """Small scissors closing on the paper, held in a hand: drawn small, so the cutting is what
    shows. `open` from 0 (closed) to 1."""
    gap = 3.0 * open
    return ('<g transform="rotate(-20)">'
            '<path d="M0 0 L16 %g" stroke="#90a4ae" stroke-width="2.4" stroke-linecap="round"/>'
            '<path d="M0 0 L16 %g" stroke="#b0bec5" stroke-width="2.4" stroke-linecap="round"/>'
            '<circle cx="-4" cy="-3.4" r="3.2" fill="none" stroke="#ff7043" stroke-width="2"/>'
            '<circle cx="-4" cy="3.4" r="3.2" fill="none" stroke="#ff7043" stroke-width="2"/></g>' % (-gap, gap))


def _slit(dx=0.0, dy=0.0):
    """The cut the scissors leave in paper, from where they started to (dx, dy)."""
    return ('<path d="M0 0 L%g %g" stroke="#455a64" stroke-width="1.6" stroke-linecap="round"/>'
            '<path d="M0 0.9 L%g %g" stroke="#ffffff" stroke-width="0.7" stroke-linecap="round"/>' % (dx, dy, dx, dy + 0.9))


def _foam():
    """Toothpaste foam at a mouth: white puffs, not bubbles."""
    return ('<path d="M-6 0 q-2 -5 3 -6 q2 -5 7 -2 q5 -2 6 3 q4 2 0 6 q-2 4 -7 2 q-4 3 -7 -1 q-4 0 -2 -2 Z" '
            'fill="#ffffff" stroke="#cfd8dc" stroke-width="0.8"/>')


def _drops(n=4):
    """Water falling from a tap in drops and a splash."""
    out = []
    for k in range(n):
        x, y = (k % 2) * 4 - 2, k * 6
        out.append('<path d="M%g %g q-2.4 3.4 0 5 q2.4 -1.6 0 -5 Z" fill="#29b6f6"/>' % (x, y))
    return "".join(out)


def _sea(w=80):
    """Open water around an island: a round lagoon with a lighter rim and wave marks."""
    return ('<ellipse cx="0" cy="0" rx="%g" ry="%g" fill="#4fc3f7"/>'
            '<ellipse cx="0" cy="0" rx="%g" ry="%g" fill="none" stroke="#b3e5fc" stroke-width="2"/>'
            '<path d="M%g -4 q4 -3 8 0 t8 0 M%g 8 q4 -3 8 0 t8 0" fill="none" stroke="#e1f5fe" stroke-width="1.6" '
            'stroke-linecap="round"/>' % (w / 2, w / 2.6, w / 2 - 4, w / 2.6 - 4, -w / 2 + 6, w / 2 - 24))


def _jungle():
    """Tall trees with dark round crowns, vines hanging between them and ferns at their feet."""
    out = []
    for x, h, col in ((-30, 70, "#6d4c41"), (2, 80, "#5d4037"), (30, 66, "#6d4c41")):
        out.append('<rect x="%g" y="%g" width="7" height="%g" rx="2" fill="%s"/>' % (x - 3.5, -h + 30, h, col))
    for x, y, r, col in ((-34, -44, 18, "#2e7d32"), (-14, -52, 20, "#388e3c"), (10, -56, 21, "#1b5e20"),
                         (32, -44, 18, "#2e7d32"), (-24, -34, 14, "#43a047"), (22, -36, 15, "#43a047"),
                         (0, -40, 13, "#66bb6a")):
        out.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (x, y, r, col))
    for x0, x1, drop in ((-28, 0, 26), (4, 28, 22), (-40, -30, 30)):
        out.append('<path d="M%g -34 Q%g %g %g -36" fill="none" stroke="#7cb342" stroke-width="2.2" '
                   'stroke-linecap="round"/>' % (x0, (x0 + x1) / 2, -34 + drop, x1))
        for k in range(3):
            t = (k + 1) / 4.0
            lx = x0 + (x1 - x0) * t
            ly = -34 + drop * 4 * t * (1 - t) * 0.5
            out.append('<ellipse cx="%g" cy="%g" rx="3" ry="1.6" fill="#9ccc65" transform="rotate(30 %g %g)"/>'
                       % (lx, ly + 2, lx, ly + 2))
    for x in (-38, -12, 14, 38):
        out.append('<path d="M%g 30 q-10 -12 -12 -2 M%g 30 q0 -16 6 -14 M%g 30 q10 -12 12 -2" fill="none" '
                   'stroke="#558b2f" stroke-width="3" stroke-linecap="round"/>' % (x, x, x))
    return "".join(out)


def _bowl():
    """Soup in a bowl, seen from the side a little above: the soup's surface, its rim and steam."""
    return ('<path d="M-30 -4 Q-28 26 0 28 Q28 26 30 -4 Z" fill="#ffffff" stroke="#90a4ae" stroke-width="1.6"/>'
            '<path d="M-27 6 Q0 16 27 6" fill="none" stroke="#4fc3f7" stroke-width="3"/>'
            '<ellipse cx="0" cy="-4" rx="30" ry="8" fill="#ffffff" stroke="#90a4ae" stroke-width="1.6"/>'
            '<ellipse cx="0" cy="-3.4" rx="25" ry="5.6" fill="#ff8a50"/>'
            '<circle cx="-9" cy="-4" r="2.2" fill="#66bb6a"/><circle cx="6" cy="-2" r="2" fill="#ffd54f"/>'
            '<circle cx="12" cy="-5" r="1.8" fill="#66bb6a"/>'
            '<path d="M-10 -16 q-4 -5 0 -10 q4 -5 0 -10 M2 -15 q-4 -5 0 -10 q4 -5 0 -10 M14 -16 q-4 -5 0 -10" '
            'fill="none" stroke="#b0bec5" stroke-width="2" stroke-linecap="round" opacity="0.8"/>')


def _plate():
    """A lunch plate: a wide plate with a fork and knife either side."""
    return ('<ellipse cx="0" cy="0" rx="36" ry="24" fill="#ffffff" stroke="#b0bec5" stroke-width="1.6"/>'
            '<ellipse cx="0" cy="0" rx="27" ry="17" fill="#f5f5f5" stroke="#e0e0e0" stroke-width="1.2"/>'
            '<path d="M-44 -16 v32 M-47 -16 v8 M-41 -16 v8 M-47 -8 q3 3 6 0" fill="none" stroke="#90a4ae" '
            'stroke-width="1.8" stroke-linecap="round"/>'
            '<path d="M44 -16 v32 M44 -16 q5 6 0 14" fill="none" stroke="#90a4ae" stroke-width="2.2" '
            'stroke-linecap="round"/>')


def _far_shore():
    """A lake seen across: the far shore with low hills and trees, the water, the near bank."""
    return ('<path d="M-50 -12 Q-30 -26 -8 -16 Q14 -28 50 -14 V-4 H-50 Z" fill="#aed581"/>'
            '<path d="M-50 -8 Q-20 -16 10 -8 Q30 -14 50 -8 V0 H-50 Z" fill="#8bc34a"/>'
            '<rect x="-50" y="-4" width="100" height="26" fill="#4fc3f7"/>'
            '<path d="M-50 -4 H50" stroke="#b3e5fc" stroke-width="1.4"/>'
            '<path d="M-34 6 q4 -2 8 0 M-4 12 q4 -2 8 0 M20 4 q4 -2 8 0" fill="none" stroke="#e1f5fe" '
            'stroke-width="1.4" stroke-linecap="round"/>'
            '<path d="M-50 20 Q0 14 50 20 V30 H-50 Z" fill="#7cb342"/>')


def _circus_ball(r=16):
    """A big circus ball with a star, for an acrobat to balance on."""
    return ('<circle cx="0" cy="0" r="%g" fill="#1e88e5"/>'
            '<path d="M%g 0 A%g %g 0 0 1 %g 0 Z" fill="#e53935"/>'
            '<path d="M0 -%g v%g" stroke="#ffffff" stroke-width="3"/>'
            '<path d="M-5 -2 l2 4 l4.5 0.6 l-3.3 3 l0.8 4.5 l-4 -2.2 l-4 2.2 l0.8 -4.5 l-3.3 -3 l4.5 -0.6 Z" '
            'transform="translate(5 -6)" fill="#ffeb3b"/>' % (r, -r, r, r, r, r, 2 * r))


SHAPES = {
    "motion": _motion, "burst": _burst, "hoparc": _hop_arc, "shadow": _shadow, "table": _table, "easel": _easel, "paper": _paper,
    "glue": _glue, "strip": _cut_strip, "blocks": _blocks, "sink": _sink, "ticket": _ticket, "dunes": _dunes,
    "lake": _lake, "barn": _barn, "fence": _fence, "ground": _ground, "water": _water, "tray": _tray,
    "branch": _branch, "stone": _stone, "snips": _snips, "slit": _slit, "foam": _foam, "drops": _drops, "sea": _sea,
    "jungle": _jungle, "bowl": _bowl, "plate": _plate, "farshore": _far_shore, "circusball": _circus_ball,
}


def compose(layers):
    """An svg.Scene (100 x 100) drawing the layers in order."""
    sc = svg.Scene(100, 100)
    for i, layer in enumerate(layers):
        x, y = layer.get("at", [50, 50])
        scale = layer.get("scale", 1.0)
        rot = layer.get("rotate", 0)
        if "emoji" in layer:
            sc.emoji(layer["emoji"], x, y, layer.get("size", 40), rotate=rot, flip=layer.get("flip", False))
            continue
        if "child" in layer:
            opts = {k: layer[k] for k in ("shirt", "trousers", "hair", "shoes", "girl", "part", "skin") if k in layer}
            body = child(layer["child"], **opts)
        elif "shape" in layer:
            if layer["shape"] not in SHAPES:
                raise ValueError("no drawn shape %r (known: %s)" % (layer["shape"], ", ".join(sorted(SHAPES))))
            body = SHAPES[layer["shape"]](**layer.get("args", {}))
        else:
            raise ValueError("layer %d needs 'emoji', 'child' or 'shape'" % i)
        flip = -1 if layer.get("flip") else 1
        sc.raw('<g transform="translate(%g %g) rotate(%g) scale(%g %g)">%s</g>' % (x, y, rot, scale * flip, scale, body))
    return sc


# How a drawn child moves in its flash-card clip: for each pose, the pose it swings to and back
# (hands, feet, lift and tilt, in the figure's units), the seconds of one swing, and what else moves:
# props that go with a hand ("carry": glyph or shape -> hand), props that fly off ("fly"), shapes that
# change ("open", opening and closing "snaps" times a swing), and how far the whole child drops
# ("drop", for a jump that lands). A "push" swing goes slowly to its pose and quickly back; a
# "slit" is left in the paper behind the tips of the shape named, as far as they went; "steps"
# is how many drawings one swing has (ACT_STEPS when not given).
ACTIONS = {
    "cut": {"to": {"hands": [(-20, -24), (14, -23)]}, "period": 2.4, "push": True, "carry": {"snips": 1},
            "open": ["snips"], "snaps": 5, "slit": "snips", "steps": 36},
    "paint": {"to": {"hands": [(-18, -14), (26, -22)]}, "period": 0.9},
    "press": {"to": {"hands": [(-8, 3), (14, 3)], "tilt": 10}, "period": 0.8},
    "jump": {"to": {"hands": [(-18, -8), (18, -8)], "feet": [(-7, 30), (7, 30)], "lift": 0, "face": "open"},
             "period": 1.0, "drop": 16},
    "kick": {"to": {"feet": [(-6, 30), (-16, 24)], "hands": [(-18, -30), (22, -22)]}, "period": 1.2,
             "fly": {"⚽": (18, -24)}},
    "eat": {"to": {"hands": [(-16, -8), (8, -18)]}, "period": 1.0, "carry": {"🥄": 1}},
    "sit": {"to": {"hands": [(-12, -26), (12, -26)], "tilt": -4}, "period": 1.4, "carry": {"📖": 0}},
    "brush": {"to": {"hands": [(-15, -6), (12, -40)]}, "period": 0.35, "carry": {"🪥": 1}},
    "wash": {"to": {"hands": [(3, -14), (-1, -10)]}, "period": 0.45},
    "pullon": {"to": {"hands": [(-12, -46), (12, -46)]}, "period": 1.4, "carry": {"👕": 0}},
    "build": {"to": {"hands": [(22, -38), (-22, -8)]}, "period": 0.9},
    "skate": {"to": {"feet": [(-10, 24), (18, 28)], "tilt": 4}, "period": 0.8},
    "balance": {"to": {"hands": [(-28, -44), (30, -28)], "feet": [(-2, 30), (16, 18)], "tilt": 6}, "period": 1.2},
}


def _swing(act, phase):
    """How far (0 to 1) a swing is towards its pose: there and back evenly, or for a push slowly
    there over three quarters of it and quickly back."""
    if not act.get("push"):
        return 0.5 - 0.5 * math.cos(2 * math.pi * phase)
    if phase < 0.75:
        return 0.5 - 0.5 * math.cos(math.pi * phase / 0.75)
    return 0.5 + 0.5 * math.cos(math.pi * (phase - 0.75) / 0.25)


def _blade_tip(layer):
    """Where the tips of a "snips" layer lie from its place: its blades run 16 units at -20 degrees."""
    k = layer.get("scale", 1.0)
    x, y = 16 * math.cos(math.radians(-20)) * k, 16 * math.sin(math.radians(-20)) * k
    return (-x if layer.get("flip") else x), y


def _mix(a, b, w):
    if isinstance(a, (int, float)):
        return a + (b - a) * w
    return [tuple(p + (q - p) * w for p, q in zip(pa, pb)) for pa, pb in zip(a, b)]


def acting_layers(layers, phase):
    """The word's layers with their drawn child `phase` of the way through its swing (0 and 1: its
    own pose; 0.5: the pose it swings to), and its props moved with it."""
    child = next((layer for layer in layers if layer.get("child") in ACTIONS and layer.get("part") != "head"), None)
    if child is None:
        return layers
    name = child["child"]
    act = ACTIONS[name]
    w = _swing(act, phase)
    rest = dict(POSES[name])
    moved = dict(rest)
    for key, value in act["to"].items():
        if key == "face":
            moved[key] = value if w > 0.5 else rest.get(key, "smile")
        else:
            moved[key] = _mix(rest.get(key, 0), value, w)
    k = child.get("scale", 1.0)
    out = []
    for layer in layers:
        layer = dict(layer)
        key = layer.get("emoji") or layer.get("shape")
        if key in act.get("open", []):
            # opens wider than drawn still and shuts: 1 (as drawn) at the start of every swing
            layer["args"] = dict(layer.get("args", {}), open=1 + 1.1 * math.sin(2 * math.pi * act.get("snaps", 1) * phase)
                                 if "snaps" in act else abs(math.cos(2 * math.pi * phase)))
        if "child" in layer:
            layer["child"] = moved
            if "drop" in act:
                layer["at"] = [layer["at"][0], layer["at"][1] + act["drop"] * w]
        elif key in act.get("carry", {}):
            hand = act["carry"][key]
            hx, hy = rest["hands"][hand]
            mx, my = moved["hands"][hand]
            at = layer["at"]
            layer["at"] = [at[0] + (mx - hx) * k, at[1] + (my - hy) * k - (moved.get("lift", 0) - rest.get("lift", 0)) * k]
            if key == act.get("slit") and phase > 0:
                # the cut runs from where the tips started to as far as they have gone this swing
                far = 1.0 if act.get("push") and phase > 0.75 else w
                tx, ty = act["to"]["hands"][hand]
                x0, y0 = _blade_tip(layer)
                out.append({"shape": "slit", "at": [at[0] + x0, at[1] + y0],
                            "args": {"dx": (tx - hx) * k * far, "dy": (ty - hy) * k * far}})
        elif key in act.get("fly", {}):
            # the ball flies off as the foot comes back through it, and is back at the foot for the next kick
            fx, fy = act["fly"][key]
            f = max(0.0, math.sin(math.pi * min(1.0, phase * 2))) if phase < 0.5 else 0.0
            layer["at"] = [layer["at"][0] + fx * f, layer["at"][1] + fy * f]
        elif key == "shadow" and "drop" in act:
            layer["args"] = dict(layer.get("args", {}), w=layer.get("args", {}).get("w", 30) * (0.8 + 0.4 * w))
        out.append(layer)
    return out


# ---------------------------------------------------------------- characters

def _paths(body):
    return re.findall(r"<(?:path|ellipse|circle)[^>]*/>", body)


def lion_scene():
    """The Noto lion is a face only: its head on the Noto leopard's body, spots taken off and
    recoloured, makes a whole lion in the same style as the zebra, flamingo and elephant."""
    body_src, _ = svg._glyph_source("🐆")
    parts = _paths(body_src)
    keep = [p for p in parts if 'fill="#33312e"' not in p and 'fill="#d2735b"' not in p and 'fill="#ffeacf"' not in p]
    recolour = {"#ff8f04": "#f2a900", "#fd6a21": "#e08a00", "#ffba06": "#ffc83a"}
    body = re.sub(r"#(?:ff8f04|fd6a21|ffba06)", lambda m: recolour[m.group(0)], "".join(keep))
    sc = svg.Scene(128, 128)
    sc.raw(body)
    sc.raw('<ellipse cx="119.5" cy="87" rx="5" ry="4" transform="rotate(35 119.5 87)" fill="#865c50"/>')
    sc.emoji("🦁", 24, 44, 50)
    return sc
