#!/usr/bin/env python3
"""Generates the game's karts: data/karts/<id>/ for every kart, and the models that go on or
come off karts, data/models/christmas_hat.b3d and data/models/tire.b3d with their textures.

The output is deterministic: running this again gives byte-identical files.

    tools/make-karts.py                   # regenerate everything into data/
    tools/make-karts.py --data /tmp/d     # write into another data folder, e.g. to compare
    tools/make-karts.py --only pim        # one kart (the shared models are written as well)
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from content import kartgen  # noqa: E402


def build_one(item):
    kart, out = item
    t = time.time()
    return kart["id"], kartgen.build_kart(kart, out), time.time() - t


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(HERE), "data"),
                    help="the data folder to write into (default: the repository's data/)")
    ap.add_argument("--only", action="append", help="build only this kart (repeatable)")
    ap.add_argument("--jobs", type=int, default=0, help="processes to use")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()

    kartgen.build_shared_models(os.path.join(args.data, "models"))
    work = [(k, os.path.join(args.data, "karts", k["id"])) for k in kartgen.kart_definitions()
            if not args.only or k["id"] in args.only]
    jobs = args.jobs or min(4, os.cpu_count() or 1)
    if jobs > 1 and len(work) > 1:
        from concurrent.futures import ProcessPoolExecutor
        with ProcessPoolExecutor(jobs) as pool:
            results = list(pool.map(build_one, work))
    else:
        results = [build_one(w) for w in work]
    if not args.quiet:
        for ident, info, seconds in results:
            print("%s: %s in %.1f s" % (ident, ", ".join("%s %s" % kv for kv in sorted(info.items())), seconds))


if __name__ == "__main__":
    main()
