#!/usr/bin/env python3
"""Generates the game's textures and tracks: data/textures/*.png and data/tracks/<id>/.

Every track comes from its description file under tools/tracks/. The output is deterministic:
running this again gives byte-identical files.

    tools/make-tracks.py                  # regenerate everything into data/
    tools/make-tracks.py --data /tmp/d    # write into another data folder, e.g. to compare
    tools/make-tracks.py --only jungle    # one track (the textures are still written)
    tools/make-tracks.py --description tests/fixtures/tracks/test_loop.json \
                         --tracks-out tests/fixtures/tracks   # a track described elsewhere

With --tracks-out the track folders go into that folder and the data folder is left alone: the
textures are made only for the tracks' pictures (a track finds its textures in the game's data
folder when it is loaded, wherever its own folder is).
"""
import argparse
import os
import sys
import tempfile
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
    ap.add_argument("--description", action="append", metavar="FILE",
                    help="build the track of this description file instead of those under tools/tracks/ "
                         "(repeatable)")
    ap.add_argument("--tracks-out", metavar="DIR",
                    help="write the track folders into DIR instead of the data folder's tracks/ "
                         "(the textures are not kept)")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()

    t0 = time.time()
    if args.tracks_out:
        # The pictures of the tracks need the textures' average colours, not the files.
        with tempfile.TemporaryDirectory() as tex_dir:
            averages = textures.write_all(tex_dir, jobs=args.jobs or None)
    else:
        averages = textures.write_all(os.path.join(args.data, "textures"), jobs=args.jobs or None)
    if not args.quiet:
        print("textures: %d in %.1f s" % (len(averages), time.time() - t0))

    if args.description:
        files = [os.path.abspath(f) for f in args.description]
    else:
        desc_dir = os.path.join(HERE, "tracks")
        files = [os.path.join(desc_dir, n) for n in sorted(os.listdir(desc_dir)) if n.endswith(".json")]
    tracks_dir = args.tracks_out or os.path.join(args.data, "tracks")
    work = []
    for path in files:
        desc = trackgen.load_description(path)
        if args.only and desc["id"] not in args.only:
            continue
        work.append((desc, os.path.join(tracks_dir, desc["id"]), averages))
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
