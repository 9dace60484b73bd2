"""The egg files of the egg hunt: tracks/<id>/easter_eggs.xml for the tracks named in TRACKS.

The eggs lie on the road, spread along it (one quad per road cross-section, as the track
generator gives them) and moved to one side or the other of the centre so that a hunter has to
steer for them. Easy hides few eggs, best many."""
import os
import random
import xml.etree.ElementTree as ET

TRACKS = ("meadow", "jungle")
COUNTS = (("easy", 5), ("medium", 7), ("hard", 9), ("best", 11))


def quad_centres(quad_lines):
    """The centre and the vector across the road of every quad (XML "quad" elements)."""
    out = []
    for q in ET.fromstring("<quads>%s</quads>" % "".join(quad_lines)):
        p = [tuple(float(v) for v in q.get("p%d" % i).split()) for i in range(4)]
        c = tuple(sum(pt[k] for pt in p) / 4.0 for k in range(3))
        # p0 to p1 crosses the road at the quad's start.
        across = tuple(p[1][k] - p[0][k] for k in range(3))
        out.append((c, across))
    return out


def eggs_for(quads, count, rng):
    n = len(quads)
    eggs = []
    for i in range(count):
        # Spread along the lap, never at the start line.
        index = int(n * (i + 0.5) / count) % n
        c, across = quads[index]
        side = rng.uniform(-0.3, 0.3)
        eggs.append((c[0] + across[0] * side, c[1] + 0.5, c[2] + across[2] * side))
    return eggs


def write(track_dir, ident, quad_lines):
    quads = quad_centres(quad_lines)
    rng = random.Random("%s:eggs" % ident)
    lines = ['<?xml version="1.0"?>', "<EasterEggHunt>"]
    for name, count in COUNTS:
        lines.append("  <%s>" % name)
        for x, y, z in eggs_for(quads, count, rng):
            lines.append('    <easter-egg x="%.2f" y="%.2f" z="%.2f"/>' % (x, y, z))
        lines.append("  </%s>" % name)
    lines.append("</EasterEggHunt>")
    with open(os.path.join(track_dir, "easter_eggs.xml"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
