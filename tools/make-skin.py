#!/usr/bin/python3
"""Draws the default menu skin and the GUI images the game loads by name.

Writes into data/ (or the data folder given as the first argument):
- gui/skins/Dodid.qvrskin and its images: one stretchable box image per skin element and
  state (buttons, check boxes, spinners, gauges, progress and rating bars, tabs, halos, list
  headers and rows, sections, scroll bars, tooltip, dialog window, bubbles, scroll arrows) and
  the menu's text and dialog colours;
- gui/: the loading picture, the fallback help image, the top and bottom bars, the loading
  icons (options_video.png, gift.png, banana.png) and the keyboard, gamepad and hourglass badges;
- textures/: the lock, check, red mark and cup badges, the music notes loading icon and the
  transparent placeholder, which
  the game finds through the texture search path.

Python 3 standard library only; byte-identical output on every run.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content import skin  # noqa: E402


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                              "data")
    for name in skin.write_all(os.path.abspath(data)):
        print(name)


if __name__ == "__main__":
    main()
