#!/usr/bin/python3
"""Draws the row icons of the add-ons list.

Writes into data/ (or the data folder given as the first argument), under gui/. The look is the
default skin's (tools/content/skin.py): its palette, rims and wheel.

Python 3 standard library only; byte-identical output on every run.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content import addon_icons  # noqa: E402


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                              "data")
    for relative, make in addon_icons.outputs():
        path = os.path.join(os.path.abspath(data), relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(make())
        print(relative)


if __name__ == "__main__":
    main()
