#!/usr/bin/env python3
"""Generates the game's textures and tracks: data/textures/*.png and data/tracks/<id>/.

Every track comes from its description file under tools/tracks/. The output is deterministic:
running this again gives byte-identical files.

    tools/make-tracks.py                  # regenerate everything into data/
    tools/make-tracks.py --data /tmp/d    # write into another data folder, e.g. to compare
    tools/make-tracks.py --only jungle    # one track (the textures are still written)
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from content import arenas, textures, trackgen  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(HERE), "data"),
                    help="the data folder to write into (default: the repository's data/)")
    ap.add_argument("--only", action="append", help="build only this track (repeatable)")
    ap.add_argument("--jobs", type=int, default=0, help="processes for the textures")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()

    t0 = time.time()
    tex_dir = os.path.join(args.data, "textures")
    averages = textures.write_all(tex_dir, jobs=args.jobs or None)
    if not args.quiet:
        print("textures: %d in %.1f s" % (len(averages), time.time() - t0))

    desc_dir = os.path.join(HERE, "tracks")
    work = []
    for name in sorted(os.listdir(desc_dir)):
        if not name.endswith(".json"):
            continue
        desc = trackgen.load_description(os.path.join(desc_dir, name))
        if args.only and desc["id"] not in args.only:
            continue
        work.append((desc, os.path.join(args.data, "tracks", desc["id"]), averages))
    jobs = args.jobs or min(4, os.cpu_count() or 1)
    if jobs > 1:
        from concurrent.futures import ProcessPoolExecutor
        with ProcessPoolExecutor(jobs) as pool:
            results = list(pool.map(build_one, work))
    else:
        results = [build_one(w) for w in work]
    if not args.quiet:
        for ident, info, seconds in results:
            print("%s: %s in %.1f s" % (ident, ", ".join("%s %s" % (k, round(v, 1) if isinstance(v, float) else v)
                                                         for k, v in sorted(info.items())), seconds))


def build_one(item):
    desc, out, averages = item
    t = time.time()
    if desc.get("kind", "race") == "race":
        info = trackgen.build_race_track(desc, out, averages)
    else:
        info = arenas.build(desc, out, averages)
    return desc["id"], info, time.time() - t

if __name__ == "__main__":
    main()
