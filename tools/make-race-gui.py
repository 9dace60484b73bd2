#!/usr/bin/python3
"""Draws the pictures of the race display.

Writes into data/ (or the data folder given as the first argument):
- gui/: the nitro gauge's empty, full, bright (nitro burning) and goal images;
- textures/: the speedometer dial and bar, the plunger stuck in a player's face, the frame round
  the players' icons and the red and blue soccer balls, which the game finds through the texture
  search path.

Python 3 standard library only; byte-identical output on every run.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content import race_gui  # noqa: E402


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                              "data")
    for name in race_gui.write_all(os.path.abspath(data)):
        print(name)


if __name__ == "__main__":
    main()
