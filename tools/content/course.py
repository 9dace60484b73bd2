"""Scene objects that teach a course: action triggers across the road, banana rows and start
points along the lap (where a rescued kart is put back in the tutorial).

A race track description may hold, each position given as a fraction of the lap:

    "bananas":  [0.2, ...]                       a row of bananas across the road, with gaps
    "triggers": [[0.05, "tutorial_drive"], ...]  an invisible action trigger on the road centre
                                                 that reaches the whole width of the road
    "course-starts": [0.125, 0.25, ...]          extra start points (positions 1, 2, ...)
"""
import math


def _fmt(v, digits=2):
    s = "%.*f" % (digits, v)
    if s.startswith("-") and float(s) == 0.0:
        s = s[1:]
    return s


def _vec(p, digits=2):
    return " ".join(_fmt(c, digits) for c in p)


def _sample(path, fraction):
    return int(round(fraction * path.n)) % path.n


def course_objects(desc, road):
    """The scene lines of the description's bananas, triggers and course starts (none when the
    description has none of them)."""
    path = road.main
    hw = road.hw
    lines = []
    for f in desc.get("bananas", []):
        i = _sample(path, f)
        # Four bananas with gaps a kart fits through.
        for s in (-0.75 * hw, -0.25 * hw, 0.25 * hw, 0.75 * hw):
            p = path.point(i, s)
            lines.append('  <banana x="%s" y="%s" z="%s"/>' % (_fmt(p[0]), _fmt(p[1] + 0.5), _fmt(p[2])))
    for f, action in desc.get("triggers", []):
        p = path.point(_sample(path, f), 0.0)
        lines.append('  <object type="action-trigger" action="%s" xyz="%s" distance="%s"/>'
                     % (action, _vec(p), _fmt(hw + 1.0, 1)))
    for k, f in enumerate(desc.get("course-starts", [])):
        i = _sample(path, f)
        p = path.point(i, 0.0)
        heading = math.degrees(math.atan2(path.fwd[i][0], path.fwd[i][1]))
        lines.append('  <start position="%d" x="%s" y="%s" z="%s" h="%s"/>'
                     % (k + 1, _fmt(p[0]), _fmt(p[1] + 0.5), _fmt(p[2]), _fmt(heading, 1)))
    return lines
