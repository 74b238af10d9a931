#!/usr/bin/env python3
# Draws the application's 32 x 32 cursor images into Resources/: black shapes with a white rim so that
# they show on any picture, each with its hot spot (the cursor table's) on the tool's working point.
import math
import os

from pngimage import png

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Resources')
SIZE = 32
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
RED = (210, 0, 0, 255)
YELLOW = (245, 200, 60, 255)
BLUE = (40, 90, 220, 255)


class Canvas:
    def __init__(self):
        self.px = [None] * (SIZE * SIZE)

    def put(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y * SIZE + x] = c

    def fill(self, inside, c=BLACK):
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(x + 0.5, y + 0.5):
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, w=2.0, c=BLACK):
        dx, dy = x1 - x0, y1 - y0
        n = dx * dx + dy * dy or 1.0

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / n))
            px, py = x0 + t * dx, y0 + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
        self.fill(inside, c)

    def ring(self, cx, cy, r, w=2.0, c=BLACK, a0=0.0, a1=360.0):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            a = math.degrees(math.atan2(cy - y, x - cx)) % 360
            return abs(d - r) <= w / 2 and (a0 <= a <= a1 or a0 <= a + 360 <= a1)
        self.fill(inside, c)

    def disk(self, cx, cy, r, c=BLACK):
        self.fill(lambda x, y: math.hypot(x - cx, y - cy) <= r, c)

    def rect(self, x0, y0, x1, y1, c=BLACK, filled=False, w=1.5):
        if filled:
            self.fill(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, c)
        else:
            for a, b, p, q in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
                self.line(a, b, p, q, w, c)

    def polygon(self, points, c=BLACK):
        def inside(x, y):
            hit = False
            for i in range(len(points)):
                (ax, ay), (bx, by) = points[i], points[i - 1]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit
        self.fill(inside, c)

    def arrow(self, x0, y0, x1, y1, heads=(False, True), w=2.0, c=BLACK):
        # A shaft with filled heads at the chosen ends.
        self.line(x0, y0, x1, y1, w, c)
        length = math.hypot(x1 - x0, y1 - y0) or 1.0
        ux, uy = (x1 - x0) / length, (y1 - y0) / length
        for on, (tx, ty), s in ((heads[0], (x0, y0), -1), (heads[1], (x1, y1), 1)):
            if on:
                bx, by = tx - s * ux * 6, ty - s * uy * 6
                self.polygon([(tx, ty), (bx - uy * 4, by + ux * 4), (bx + uy * 4, by - ux * 4)], c)

    def image(self):
        out = []
        for y in range(SIZE):
            for x in range(SIZE):
                c = self.px[y * SIZE + x]
                if c is None:
                    # The rim: empty pixels beside ink.
                    near = any(self.px[(y + j) * SIZE + x + i] is not None
                               for j in (-1, 0, 1) for i in (-1, 0, 1)
                               if 0 <= x + i < SIZE and 0 <= y + j < SIZE)
                    c = WHITE if near else (0, 0, 0, 0)
                out.append(c)
        return out


# ---- the tools' pictures; each draws with its working point at (hx, hy)

def pencil(c, hx, hy):
    c.line(hx + 4, hy - 4, hx + 24, hy - 24, 7)
    c.line(hx + 5, hy - 5, hx + 23, hy - 23, 3.5, YELLOW)
    c.line(hx, hy, hx + 4, hy - 4, 2.5)


def select_arrow(c, hx, hy):
    c.polygon([(hx, hy), (hx, hy + 16), (hx + 4, hy + 12), (hx + 7, hy + 19), (hx + 10, hy + 18),
               (hx + 7, hy + 11), (hx + 12, hy + 11)])


def badge(c, kind, x=24, y=8):
    if kind in ('+', '+-'):
        c.line(x - 4, y, x + 4, y, 2)
        c.line(x, y - 4, x, y + 4, 2)
    if kind == '-':
        c.line(x - 4, y, x + 4, y, 2)
    if kind == '+-':
        c.line(x - 4, y + 7, x + 4, y + 7, 2)


def forbidden(c, cx=24, cy=24, r=6):
    c.ring(cx, cy, r, 2.5, RED)
    c.line(cx - r * 0.7, cy - r * 0.7, cx + r * 0.7, cy + r * 0.7, 2.5, RED)


def camera(c, hx, hy):
    c.rect(hx - 8, hy - 5, hx + 8, hy + 6, filled=True)
    c.disk(hx, hy, 3.5, WHITE)
    c.disk(hx, hy, 1.5)
    c.rect(hx - 5, hy - 8, hx - 1, hy - 5, filled=True)


def tape(c, hx, hy):
    c.line(hx, hy, hx + 20, hy - 20, 3)
    for i in range(1, 5):
        x, y = hx + 4 * i, hy - 4 * i
        c.line(x, y, x + 3, y + 3, 1.5)
    c.disk(hx + 22, hy - 22, 4)


def push_pull(c, hx, hy):
    c.arrow(hx, hy + 14, hx, hy, (False, True), 2.5)
    c.rect(hx - 9, hy + 15, hx + 9, hy + 25)


def follow_me(c, hx, hy):
    c.polygon([(hx, hy), (hx, hy + 12), (hx + 3, hy + 9), (hx + 12, hy + 3), (hx + 9, hy)])
    c.ring(hx + 14, hy + 14, 9, 2, BLACK, 270, 360)


def dolly(c, hx, hy):
    c.arrow(hx, hy - 3, hx, hy - 14, (False, True), 2.5)
    c.arrow(hx, hy + 3, hx, hy + 14, (False, True), 2.5)
    c.disk(hx, hy, 2.5)


def turn(c, hx, hy):
    c.ring(hx, hy, 10, 2.5, BLACK, 20, 160)
    c.ring(hx, hy, 10, 2.5, BLACK, 200, 340)
    c.polygon([(hx + 10, hy - 8), (hx + 14, hy - 1), (hx + 6, hy - 1)])
    c.polygon([(hx - 10, hy + 8), (hx - 14, hy + 1), (hx - 6, hy + 1)])
    c.disk(hx, hy, 2)


def walk(c, hx, hy):
    for ox, oy in ((-5, 3), (5, -5)):
        c.disk(hx + ox, hy + oy, 4)
        c.disk(hx + ox, hy + oy + 7, 2.5)


def magnifier(c, hx, hy):
    c.ring(hx, hy, 7, 2.5)
    c.line(hx + 5, hy + 5, hx + 15, hy + 15, 4)


def move(c, hx, hy):
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.arrow(hx, hy, hx + dx * 13, hy + dy * 13, (False, True), 2)


def rotate(c, hx, hy):
    c.ring(hx, hy, 10, 2, BLACK, 0, 180)
    c.line(hx - 12, hy, hx + 12, hy, 2)
    c.polygon([(hx - 10, hy - 2), (hx - 14, hy - 8), (hx - 6, hy - 8)])


def offset(c, hx, hy):
    c.line(hx, hy, hx + 18, hy, 2)
    c.line(hx, hy, hx, hy + 18, 2)
    c.line(hx + 5, hy + 5, hx + 18, hy + 5, 2)
    c.line(hx + 5, hy + 5, hx + 5, hy + 18, 2)


def eraser(c, hx, hy):
    c.polygon([(hx, hy), (hx + 14, hy - 14), (hx + 20, hy - 8), (hx + 6, hy + 6)])
    c.polygon([(hx + 14, hy - 14), (hx + 18, hy - 18), (hx + 24, hy - 12), (hx + 20, hy - 8)], RED)


def bucket(c, hx, hy, dots):
    c.polygon([(hx + 4, hy - 14), (hx + 14, hy - 24), (hx + 24, hy - 14), (hx + 14, hy - 4)])
    c.line(hx + 4, hy - 14, hx, hy - 2, 2.5, BLUE)
    c.disk(hx, hy, 2, BLUE)
    for i in range(dots):
        c.disk(hx + 20 + 0, hy - 2 - 5 * i, 1.5)


def eyedropper(c, hx, hy):
    c.line(hx, hy, hx + 16, hy - 16, 2.5)
    c.line(hx + 14, hy - 14, hx + 20, hy - 20, 5)
    c.disk(hx + 23, hy - 23, 4)


def person(c, hx, hy):
    c.disk(hx, hy - 19, 3)
    c.line(hx, hy - 15, hx, hy - 6, 3)
    c.line(hx - 6, hy - 12, hx + 6, hy - 12, 2)
    c.line(hx, hy - 6, hx - 4, hy, 2)
    c.line(hx, hy - 6, hx + 4, hy, 2)
    c.disk(hx, hy, 1.5, RED)


def protractor(c, hx, hy):
    c.ring(hx, hy, 12, 2, BLACK, 270, 450)
    c.line(hx, hy - 12, hx, hy + 12, 2)
    c.disk(hx, hy, 2)


def text(c, hx, hy):
    c.line(hx + 8, hy - 22, hx + 22, hy - 22, 2.5)
    c.line(hx + 15, hy - 22, hx + 15, hy - 6, 2.5)
    c.line(hx, hy, hx, hy - 8, 1.5)
    c.line(hx, hy, hx + 6, hy, 1.5)


def hand(c, hx, hy, pointing):
    if pointing:
        c.line(hx, hy + 1, hx, hy + 12, 4)
        c.rect(hx - 2, hy + 10, hx + 11, hy + 22, filled=True)
    else:
        for i in range(4):
            c.line(hx - 6 + 4 * i, hy - 8, hx - 6 + 4 * i, hy + 2, 3.5)
        c.rect(hx - 8, hy, hx + 8, hy + 12, filled=True)


def resize(c, hx, hy, degrees):
    a = math.radians(degrees)
    dx, dy = math.cos(a) * 12, -math.sin(a) * 12
    c.arrow(hx - dx, hy - dy, hx + dx, hy + dy, (True, True), 2)


def north(c, hx, hy):
    c.arrow(hx, hy + 12, hx, hy - 12, (False, True), 2.5)
    c.line(hx + 6, hy + 12, hx + 6, hy + 2, 1.5)
    c.line(hx + 6, hy + 2, hx + 12, hy + 12, 1.5)
    c.line(hx + 12, hy + 12, hx + 12, hy + 2, 1.5)


def crosshair(c, hx, hy):
    c.line(hx - 8, hy, hx + 8, hy, 1.5)
    c.line(hx, hy - 8, hx, hy + 8, 1.5)
    c.rect(hx + 6, hy - 20, hx + 20, hy - 8)


def scale_box(c, hx, hy):
    c.rect(hx, hy, hx + 14, hy + 14)
    c.arrow(hx + 4, hy + 4, hx + 20, hy + 20, (False, True), 2)


def no_drop(c, hx, hy):
    forbidden(c, hx, hy, 10)


def soi(c):
    # Marks the cursors of the search-and-orbit variant.
    c.rect(25, 25, 30, 30, BLUE, filled=True)


# id, image name, hot spot: the cursor table, with the picture each draws.
CURSORS = [
    (632, 'cursor_Pencil', 1, 31, [pencil]),
    (633, 'cursor_Select', 5, 9, [select_arrow]),
    (634, 'cursor_SelectAdd', 5, 9, [select_arrow, lambda c, x, y: badge(c, '+')]),
    (636, 'cursor_SelectSubtract', 5, 9, [select_arrow, lambda c, x, y: badge(c, '-')]),
    (635, 'cursor_SelectInvert', 5, 9, [select_arrow, lambda c, x, y: badge(c, '+-')]),
    (419, 'cursor_Camera', 10, 10, [camera]),
    (637, 'cursor_Rectangle', 1, 31, [pencil, lambda c, x, y: c.rect(18, 20, 29, 29)]),
    (638, 'cursor_Measure', 5, 23, [tape]),
    (731, 'cursor_Measure_makeConstr', 5, 23, [tape, lambda c, x, y: badge(c, '+', 24, 26)]),
    (639, 'cursor_PushPull', 15, 3, [push_pull]),
    (755, 'cursor_PushPullCopy', 15, 3, [push_pull, lambda c, x, y: badge(c, '+', 26, 8)]),
    (707, 'cursor_no_PushPull', 15, 3, [push_pull, lambda c, x, y: forbidden(c, 25, 8)]),
    (640, 'cursor_FollowMe', 5, 5, [follow_me]),
    (678, 'cursor_no_FollowMe', 5, 5, [follow_me, lambda c, x, y: forbidden(c)]),
    (1003, 'cursor_Dolly', 16, 16, [dolly]),
    (418, 'cursor_Turn', 16, 16, [turn]),
    (420, 'cursor_Walk', 16, 16, [walk]),
    (421, 'cursor_Zoom', 11, 11, [magnifier]),
    (422, 'cursor_ZoomWindow', 11, 11, [magnifier, lambda c, x, y: c.rect(7, 7, 15, 15, w=1)]),
    (641, 'cursor_Move', 16, 16, [move]),
    (642, 'cursor_MoveCopy', 16, 16, [move, lambda c, x, y: badge(c, '+', 26, 26)]),
    (672, 'cursor_Move_fold', 16, 16, [move, lambda c, x, y: c.line(22, 30, 30, 22, 2)]),
    (673, 'cursor_no_Move', 16, 16, [move, lambda c, x, y: forbidden(c, 25, 25)]),
    (643, 'cursor_Rotate', 11, 19, [rotate]),
    (644, 'cursor_RotateCopy', 11, 19, [rotate, lambda c, x, y: badge(c, '+', 26, 26)]),
    (713, 'cursor_no_Rotate', 11, 19, [rotate, lambda c, x, y: forbidden(c, 25, 25)]),
    (646, 'cursor_Offset', 8, 6, [offset]),
    (679, 'cursor_no_Offset', 8, 6, [offset, lambda c, x, y: forbidden(c)]),
    (645, 'cursor_Eraser', 9, 22, [eraser]),
    (629, 'cursor_Arc1', 1, 31, [pencil, lambda c, x, y: c.ring(24, 24, 6, 1.5, BLACK, 0, 180)]),
    (630, 'cursor_Arc2', 1, 31, [pencil, lambda c, x, y: c.ring(24, 24, 6, 1.5, BLACK, 0, 180),
                                 lambda c, x, y: c.disk(18, 24, 1.5)]),
    (631, 'cursor_Arc3', 1, 31, [pencil, lambda c, x, y: c.ring(24, 24, 6, 1.5, BLACK, 0, 180),
                                 lambda c, x, y: c.disk(18, 24, 1.5), lambda c, x, y: c.disk(30, 24, 1.5)]),
    (647, 'cursor_Paint', 6, 26, [lambda c, x, y: bucket(c, x, y, 0)]),
    (681, 'cursor_Paint5', 6, 26, [lambda c, x, y: bucket(c, x, y, 4)]),
    (680, 'cursor_no_Paint', 6, 26, [lambda c, x, y: bucket(c, x, y, 0), lambda c, x, y: forbidden(c, 25, 25)]),
    (648, 'cursor_Paint2', 6, 26, [lambda c, x, y: bucket(c, x, y, 1)]),
    (649, 'cursor_Paint3', 6, 26, [lambda c, x, y: bucket(c, x, y, 2)]),
    (650, 'cursor_Paint4', 6, 26, [lambda c, x, y: bucket(c, x, y, 3)]),
    (651, 'cursor_Eyedropper', 1, 31, [eyedropper]),
    (652, 'cursor_Eyedropper1', 1, 31, [eyedropper, lambda c, x, y: c.disk(27, 27, 3, RED)]),
    (653, 'cursor_PositionCamera', 16, 25, [person]),
    (654, 'cursor_Protractor', 7, 8, [protractor]),
    (655, 'cursor_Freehand', 1, 31, [pencil, lambda c, x, y: c.ring(24, 26, 4, 1.5, BLACK, 0, 180),
                                     lambda c, x, y: c.ring(16, 26, 4, 1.5, BLACK, 180, 360)]),
    (656, 'cursor_Text', 2, 28, [text]),
    (657, 'cursor_Pointer', 6, 1, [lambda c, x, y: hand(c, x, y, True)]),
    (658, 'cursor_Scale', 9, 9, [scale_box]),
    (659, 'cursor_NS', 16, 15, [lambda c, x, y: resize(c, x, y, 90)]),
    (660, 'cursor_EW', 16, 16, [lambda c, x, y: resize(c, x, y, 0)]),
    (661, 'cursor_NESW', 16, 16, [lambda c, x, y: resize(c, x, y, 45)]),
    (662, 'cursor_NWSE', 16, 15, [lambda c, x, y: resize(c, x, y, 135)]),
    (667, 'cursor_ENE', 16, 16, [lambda c, x, y: resize(c, x, y, 22.5)]),
    (666, 'cursor_NNE', 17, 15, [lambda c, x, y: resize(c, x, y, 67.5)]),
    (664, 'cursor_WNW', 16, 15, [lambda c, x, y: resize(c, x, y, 157.5)]),
    (665, 'cursor_NNW', 16, 16, [lambda c, x, y: resize(c, x, y, 112.5)]),
    (736, 'cursor_ScaleNo', 5, 9, [select_arrow, lambda c, x, y: forbidden(c)]),
    (730, 'cursor_no_Scale', 5, 9, [scale_box, lambda c, x, y: forbidden(c, 25, 8)]),
    (663, 'cursor_Nodrop', 15, 15, [no_drop]),
    (668, 'cursor_ClosedHand', 11, 10, [lambda c, x, y: c.rect(x - 8, y - 4, x + 8, y + 10, filled=True)]),
    (671, 'cursor_OpenHand', 11, 10, [lambda c, x, y: hand(c, x, y, False)]),
    (670, 'cursor_PointHand', 7, 9, [lambda c, x, y: hand(c, x, y - 8, True)]),
    (669, 'cursor_North', 15, 16, [north]),
    (466, 'cursor_WalkNo', 16, 16, [walk, lambda c, x, y: forbidden(c, 25, 25)]),
    (900, 'cursor_Camera_SOI', 10, 10, [camera, lambda c, x, y: soi(c)]),
    (901, 'cursor_Dolly_SOI', 16, 16, [dolly, lambda c, x, y: soi(c)]),
    (902, 'cursor_PositionCamera_SOI', 16, 25, [person, lambda c, x, y: soi(c)]),
    (903, 'cursor_Turn_SOI', 16, 16, [turn, lambda c, x, y: soi(c)]),
    (904, 'cursor_Walk_SOI', 16, 16, [walk, lambda c, x, y: soi(c)]),
    (905, 'cursor_ZoomFOV_SOI', 11, 11, [magnifier, lambda c, x, y: c.line(7, 15, 11, 7, 1),
                                         lambda c, x, y: c.line(11, 7, 15, 15, 1), lambda c, x, y: soi(c)]),
    (907, 'cursor_Zoom_SOI', 11, 11, [magnifier, lambda c, x, y: soi(c)]),
    (906, 'cursor_ZoomWindow_SOI', 11, 11, [magnifier, lambda c, x, y: c.rect(7, 7, 15, 15, w=1),
                                            lambda c, x, y: soi(c)]),
    (918, 'Cursor_No_Select_SOI2', 17, 17, [lambda c, x, y: forbidden(c, x, y, 10), lambda c, x, y: soi(c)]),
    (845, 'cursor_Match', 9, 23, [crosshair]),
]

if __name__ == '__main__':
    assert len(CURSORS) == 72
    for _, name, hx, hy, parts in CURSORS:
        canvas = Canvas()
        for part in parts:
            part(canvas, hx, hy)
        png(os.path.join(root, name + '.png'), SIZE, SIZE, canvas.image())
