#!/usr/bin/env python3
"""Writes the models and skies of the menus' small 3-D scenes:

    data/models/trophy_{bronze,silver,gold}.b3d   the trophies rising out of the unlock chest
    data/models/village.b3d, wood_podium.b3d      the grand-prix win scene's square and steps
    data/models/gplose.b3d, gplose_door.b3d       the lose scene's garage and its rolling door
    data/textures/clouds.png                      the win and lose scenes' sky dome
    data/textures/purplenebula{,2}.png            the unlock scene's sky box faces

The unlock chest itself (data/models/chest.b3d) is written by make-setup-art.py, which also
shows it for locked karts. Deterministic: running it again gives byte-identical files.

    tools/make-scenes.py                 # into the repository's data/
    tools/make-scenes.py --data /tmp/d   # into another data folder, e.g. to compare
"""
import argparse
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from content import b3d, png, scenes  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(HERE), "data"),
                    help="the data folder to write into (default: the repository's data/)")
    args = ap.parse_args()
    models = os.path.join(args.data, "models")
    os.makedirs(models, exist_ok=True)
    for name, make in scenes.MODELS:
        if name == "chest.b3d":
            continue
        b3d.write(os.path.join(models, name), make())
    folder = os.path.join(args.data, "textures")
    os.makedirs(folder, exist_ok=True)
    for name, make in sorted(scenes.skies().items()):
        img = make(random.Random("%s:1" % name))
        png.write(os.path.join(folder, name), img.w, img.h, img.pixels, img.channels)


if __name__ == "__main__":
    main()
