#!/usr/bin/env python3
"""Writes the story-mode challenges (data/challenges/*.challenge) from the table below.

Each challenge is one row: its id (the file name), the race, the trophy points it needs, what
each difficulty asks for, and the rewards it gives. The players start with the karts and tracks
that no challenge gives; every other kart, track and grand prix is a reward. The chain ends with
the final track "emberhold" and, last of all, the race on it against the boss.

Every kart but the boss's is open from the first start: up to four players race together, each
on a kart of their own, and the fourth still has two karts to choose from. A challenge that
opens nothing still brings its trophy points, which the later challenges ask for.

To add a track: add a row that races on it (and, if players should not start with it, a reward
row elsewhere that opens it), run this script and commit the files:

    tools/make-challenges.py               # rewrite data/challenges
    tools/make-challenges.py --data /tmp/d # write <dir>/challenges instead, e.g. to compare

The output is deterministic (no dates, fixed order).
"""
import argparse
import os
import sys

# Per difficulty (easy, medium, hard): number of karts and what counts. "position" is the lowest
# place that still counts, "time" the latest finishing time in seconds, "energy" the nitro the
# player must still hold at the finish.
# A challenge whose track is another challenge's reward asks for no more trophies than a player
# holds once that reward is open (8 a solved challenge): a player without them finds the track
# locked again, since the game locks the track of every challenge it has not got the trophies for.
CHALLENGES = [
    dict(id="jungle_race", major="single", minor="quickrace", track="jungle", laps=3, trophies=0,
         levels=[dict(karts=4, position=3), dict(karts=5, position=2), dict(karts=6, position=1)],
         unlock=[]),
    dict(id="meadow_time", major="single", minor="timetrial", track="meadow", laps=2, trophies=0,
         levels=[dict(karts=1, time=190), dict(karts=1, time=160), dict(karts=1, time=140)],
         unlock=[("track", "seaside")]),
    dict(id="seaside_leader", major="single", minor="followtheleader", track="seaside", trophies=8,
         levels=[dict(karts=5, position=3), dict(karts=6, position=2), dict(karts=7, position=1)],
         unlock=[]),
    # The first cup is open from the start, like every grand prix no challenge gives: a grand
    # prix whose challenge asks for trophies is locked until the player holds them.
    dict(id="green_cup", major="grandprix", minor="quickrace", gp="green_cup", trophies=0,
         levels=[dict(karts=4, position=1), dict(karts=5, position=1), dict(karts=6, position=1)],
         unlock=[("gp", "ember_cup")]),
    dict(id="seaside_nitro", major="single", minor="quickrace", track="seaside", laps=3, trophies=8,
         levels=[dict(karts=4, position=3, energy=2), dict(karts=5, position=2, energy=4),
                 dict(karts=6, position=1, energy=6)],
         unlock=[("track", "emberhold")]),
    # Canyon and harbour are open from the start; their races open the snow and the rain tracks,
    # whose races open the two cups over the new tracks.
    dict(id="canyon_race", major="single", minor="quickrace", track="canyon", laps=3, trophies=0,
         levels=[dict(karts=4, position=3), dict(karts=5, position=2), dict(karts=6, position=1)],
         unlock=[("track", "frostpeak")]),
    dict(id="harbour_race", major="single", minor="quickrace", track="harbour", laps=3, trophies=0,
         levels=[dict(karts=4, position=3), dict(karts=5, position=2), dict(karts=6, position=1)],
         unlock=[("track", "rainwood")]),
    dict(id="rainwood_leader", major="single", minor="followtheleader", track="rainwood", trophies=8,
         levels=[dict(karts=5, position=3), dict(karts=6, position=2), dict(karts=7, position=1)],
         unlock=[("gp", "storm_cup")]),
    dict(id="frostpeak_race", major="single", minor="quickrace", track="frostpeak", laps=3, trophies=8,
         levels=[dict(karts=4, position=3), dict(karts=5, position=2), dict(karts=6, position=1)],
         unlock=[("gp", "frost_cup")]),
    dict(id="emberhold", major="single", minor="quickrace", track="emberhold", laps=3, trophies=16,
         levels=[dict(karts=2, position=1, ai="zorvek", boss=True),
                 dict(karts=3, position=1, ai="zorvek", boss=True),
                 dict(karts=4, position=1, ai="zorvek", boss=True)],
         unlock=[("kart", "zorvek"), ("difficulty", "difficulty_best")]),
]


def challenge_text(c):
    lines = ['<?xml version="1.0"?>', '<challenge version="2">']
    lines.append('  <mode major="%s" minor="%s"/>' % (c["major"], c["minor"]))
    if "track" in c:
        laps = ' laps="%d"' % c["laps"] if "laps" in c else ""
        lines.append('  <track id="%s"%s/>' % (c["track"], laps))
    if "gp" in c:
        lines.append('  <grandprix id="%s"/>' % c["gp"])
    lines.append('  <requirements trophies="%d"/>' % c["trophies"])
    for name, level in zip(("easy", "medium", "hard"), c["levels"]):
        karts = '<karts number="%d"' % level["karts"]
        if "ai" in level:
            karts += ' aiIdent="%s"' % level["ai"]
        if level.get("boss"):
            karts += ' superPower="zorvekBoss"'
        need = "<requirements"
        for key in ("position", "time", "energy"):
            if key in level:
                need += ' %s="%d"' % (key, level[key])
        lines.append("  <%s>" % name)
        lines.append("    %s/>" % karts)
        lines.append("    %s/>" % need)
        lines.append("  </%s>" % name)
    for kind, value in c["unlock"]:
        lines.append('  <unlock %s="%s"/>' % (kind, value))
    lines.append("</challenge>")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--data", default=os.path.join(here, "..", "data"), help="data folder to write into")
    args = parser.parse_args()
    out_dir = os.path.join(args.data, "challenges")
    os.makedirs(out_dir, exist_ok=True)
    ids = [c["id"] for c in CHALLENGES]
    if len(set(ids)) != len(ids):
        sys.exit("make-challenges: two challenges share an id")
    for c in CHALLENGES:
        with open(os.path.join(out_dir, c["id"] + ".challenge"), "w", newline="\n") as f:
            f.write(challenge_text(c))
    return 0


if __name__ == "__main__":
    sys.exit(main())
