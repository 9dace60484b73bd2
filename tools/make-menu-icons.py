#!/usr/bin/python3
"""Draws the icons of the menus (main menu, pause menu) and the help pages' pictures.

Writes into data/ (or the data folder given as the first argument), under gui/. The look is the
default skin's (tools/content/skin.py): its palette, rims and wheel.

Python 3 standard library only; byte-identical output on every run.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content import menu_icons  # noqa: E402
from content.png import write_outputs  # noqa: E402


def main():
    write_outputs(menu_icons.outputs())


if __name__ == "__main__":
    main()
