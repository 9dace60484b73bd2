"""The row icons of the add-ons list: a parcel for an installed add-on, its outline for one that
is not installed, the same two with a gold star for featured add-ons, and a parcel with an arrow
for an installed add-on with an update. 128 pixels square, drawn with the canvas of `paint`."""
from .paint import Canvas, circle, polygon, rect, segment, star, union
from .skin import GOLD, INK, WHITE, rgba

SIZE = 128
BOX = (200, 150, 90)
TAPE = (150, 100, 50)
GREY = (150, 150, 160)


def parcel(c, filled):
    if filled:
        c.outlined(rect(18, 38, 110, 112, 6), rgba(BOX), outline=rgba(INK), width=4)
        c.shape(rect(58, 38, 70, 112), rgba(TAPE))
        c.outlined(polygon([(18, 38), (34, 16), (94, 16), (110, 38)]), rgba((225, 180, 120)),
                   outline=rgba(INK), width=4)
    else:
        c.outlined(rect(18, 38, 110, 112, 6), rgba(GREY, 70), outline=rgba(GREY), width=4)
        c.shape(rect(60, 38, 68, 112), rgba(GREY, 140))
        c.outlined(polygon([(18, 38), (34, 16), (94, 16), (110, 38)]), rgba(GREY, 50),
                   outline=rgba(GREY), width=4)


def featured(c):
    c.outlined(star(100, 26, 24, 11), rgba(GOLD), outline=rgba(INK), width=3)


def package():
    c = Canvas(SIZE, SIZE)
    parcel(c, True)
    # A green tick: installed.
    c.shape(circle(96, 96, 24), rgba(INK))
    c.shape(circle(96, 96, 20), rgba((70, 170, 80)))
    c.shape(union(segment(84, 96, 93, 106, 4), segment(93, 106, 108, 86, 4)), rgba(WHITE))
    return c


def no_package():
    c = Canvas(SIZE, SIZE)
    parcel(c, False)
    return c


def package_featured():
    c = package()
    featured(c)
    return c


def no_package_featured():
    c = no_package()
    featured(c)
    return c


def package_update():
    c = Canvas(SIZE, SIZE)
    parcel(c, True)
    # A blue arrow going up: a newer revision is offered.
    c.shape(circle(96, 96, 24), rgba(INK))
    c.shape(circle(96, 96, 20), rgba((60, 110, 220)))
    c.shape(union(polygon([(96, 80), (110, 96), (82, 96)]), rect(91, 94, 101, 110)), rgba(WHITE))
    return c


GUI_IMAGES = [
    ("gui/package.png", package),
    ("gui/no-package.png", no_package),
    ("gui/package-featured.png", package_featured),
    ("gui/no-package-featured.png", no_package_featured),
    ("gui/package-update.png", package_update),
]


def outputs():
    """Every file written, relative to the data folder, with a function giving its bytes."""
    return [(name, lambda m=maker: m().to_png()) for name, maker in GUI_IMAGES]
