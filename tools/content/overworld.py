"""The story mode's hub: challenge entrances, their force fields and the garage, placed along a
race track's loop.

A race track description may hold, each position given as a fraction of the lap:

    "challenges": [[0.1, 1, "jungle_race"], ...]  an orb floating over the road (side 1 right,
                                                 -1 left) that opens the challenge's dialog,
                                                 inside a force field shown while it is locked
    "garage": [0.5, 1]                           a garage beside the road; driving onto the road's
                                                 edge at its door leads to the kart selection

The orb hangs high enough for karts to pass under it: a kart below it stands within the reach
the overworld checks (a horizontal distance below sqrt(20) and a height difference below 4).
"""
import math
import random

from . import models

ORB_HEIGHT = 2.6
ORB_RADIUS = 0.9
FIELD_RADIUS = 1.35


def _fmt(v, digits=2):
    s = "%.*f" % (digits, v)
    if s.startswith("-") and float(s) == 0.0:
        s = s[1:]
    return s


def _vec(p, digits=2):
    return " ".join(_fmt(c, digits) for c in p)


def _sample(path, fraction):
    return int(round(fraction * path.n)) % path.n


def orb(rng):
    """The challenge orb: a smooth ball; the game paints the challenge's track picture on it."""
    m, g = models._model("orb")
    g.brush("orb", "chalk.png")
    g.blob("orb", (0, 0, 0), (ORB_RADIUS, ORB_RADIUS, ORB_RADIUS), rng, rings=10, sides=16, bumpiness=0.0)
    return m


def force_field(rng):
    """The cage around a locked orb: a larger ball of glass-like bricks."""
    m, g = models._model("force_field")
    g.brush("field", "stone_blocks.png")
    g.blob("field", (0, 0, 0), (FIELD_RADIUS, FIELD_RADIUS, FIELD_RADIUS), rng, rings=8, sides=12,
           bumpiness=0.0)
    return m


def has_hub(desc):
    return bool(desc.get("challenges") or desc.get("garage"))


def hub_models(desc):
    """(file name, model) of every model the hub objects use."""
    if not has_hub(desc):
        return []
    ident = desc["id"]
    out = [("orb.b3d", orb(random.Random(ident + ":orb"))),
           ("force_field.b3d", force_field(random.Random(ident + ":field")))]
    if desc.get("garage"):
        out.append(("garage.b3d", models.house(random.Random(ident + ":garage"), w=10.0, d=8.0, h=4.0)))
    return out


def track_children(desc, road):
    """The static objects inside the scene's <track> element: each orb followed by its force
    field (the field belongs to the nearest orb before it), and the garage building."""
    path = road.main
    hw = road.hw
    lines = []
    for f, side, ident in desc.get("challenges", []):
        i = _sample(path, f)
        p = path.point(i, side * hw * 0.45)
        centre = (p[0], p[1] + ORB_HEIGHT, p[2])
        lines.append('    <static-object model="orb.b3d" xyz="%s" hpr="0 0 0" challenge="%s"/>'
                     % (_vec(centre), ident))
        lines.append('    <static-object model="force_field.b3d" xyz="%s" hpr="0 0 0" if="trophies"/>'
                     % _vec(centre))
    place = garage_place(desc, road)
    if place:
        xyz, heading = place
        lines.append('    <static-object model="garage.b3d" xyz="%s" hpr="0 %s 0"/>'
                     % (_vec(xyz), _fmt(heading, 1)))
    return lines


def garage_place(desc, road):
    """Where the garage stands (x, y, z) and its heading in degrees, or None without one."""
    garage = desc.get("garage")
    if not garage:
        return None
    path = road.main
    f, side = garage
    i = _sample(path, f)
    p = path.point(i, side * (road.hw + 9.0))
    return (p[0], p[1] - 0.2, p[2]), math.degrees(math.atan2(path.fwd[i][0], path.fwd[i][1]))


def obstacles(desc, road):
    """The hub's buildings as upright cylinders (x, z, radius, top height) that a camera must
    neither stand in nor look through."""
    place = garage_place(desc, road)
    if not place:
        return []
    (x, y, z), _ = place
    # The garage is 10 x 8 metres, its ridge 4 + 2.6 metres above its floor.
    return [(x, z, math.hypot(5.0, 4.0) + 0.5, y + 7.0)]


def scene_objects(desc, road):
    """The scene's hub objects outside the <track> element: the garage's trigger at its door."""
    garage = desc.get("garage")
    if not garage:
        return []
    path = road.main
    hw = road.hw
    f, side = garage
    i = _sample(path, f)
    # On the road's edge in front of the garage door (the road is where the ground is known).
    p = path.point(i, side * (hw - 1.5))
    return ['  <object type="action-trigger" action="garage" xyz="%s" distance="2.5"/>' % _vec(p)]
