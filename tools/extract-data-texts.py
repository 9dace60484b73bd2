#!/usr/bin/env python3
"""Writes a translation template (.pot) of the player-visible texts in the game's data files.

The code's texts come from xgettext (see update-translations.sh); names and texts that live in XML
data files (kart and track names and groups, track subtitles, grand-prix names, challenge texts, the texts of
screen files) are collected here. Each rule names a file pattern below the data folder, the element
(or "*" for any element) and the attributes whose values are shown to the player.

    tools/extract-data-texts.py DATA_DIR OUTPUT.pot
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET

RULES = [
    # (file pattern below data/, element, attributes, note for the translators)
    ("karts/*/kart.xml", "kart", ["name"], "name of a kart; the game's own name, keep it as it is"),
    ("karts/*/kart.xml", "kart", ["groups"], "group of karts, a tab of the kart selection"),
    ("tracks/*/track.xml", "track", ["groups"], "group of tracks, a tab of the track selection"),
    ("tracks/*/track.xml", "track", ["name"], "name of a track or arena; the game's own name, keep it as it is"),
    ("tracks/*/scene.xml", "subtitle", ["text"], "subtitle of a cutscene"),
    ("grandprix/*.grandprix", "*", ["name"], "name of a grand prix (a cup of several races)"),
    ("challenges/*.challenge", "*", ["name", "description"], "text of a challenge in the story mode"),
    ("gui/**/*.qvrgui", "*", ["text"], None),
]

# What a screen-file element is, for the translators' note of its text.
SCREEN_ELEMENTS = {
    "button": "button",
    "header": "title",
    "label": "label",
    "bright": "label",
    "icon-button": "label under an icon",
    "checkbox": "check box",
    "bubble": "text block",
}


def screen_note(path, node, parents):
    """A note such as 'button in the screen "main"' or 'tab in the screen "options_ui"'."""
    screen = os.path.splitext(os.path.basename(path))[0]
    parent = parents.get(node)
    if parent is not None and parent.tag == "tabs":
        kind = "tab (keep it short)"
    elif parent is not None and parent.tag in ("buttonbar", "ribbon"):
        kind = "button"
    else:
        kind = SCREEN_ELEMENTS.get(node.tag, node.tag)
    return f'{kind} in the screen "{screen}"'


def escape(text):
    return (text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t"))


def collect(data_dir):
    """Returns {message: ([references], [notes])} in the order the texts were first seen."""
    messages = {}
    for pattern, element, attributes, note in RULES:
        for path in sorted(glob.glob(os.path.join(data_dir, pattern), recursive=True)):
            relative = os.path.relpath(path, os.path.dirname(os.path.normpath(data_dir)))
            try:
                root = ET.parse(path).getroot()
            except ET.ParseError as error:
                print(f"{relative}: skipped, not well-formed XML: {error}", file=sys.stderr)
                continue
            parents = {child: parent for parent in root.iter() for child in parent}
            nodes = root.iter() if element == "*" else root.iter(element)
            for node in nodes:
                for attribute in attributes:
                    value = node.get(attribute)
                    # A list of groups is separated by blanks; each group is shown on its own.
                    values = value.split() if attribute == "groups" and value else [value]
                    for value in values:
                        if value and value.strip():
                            references, notes = messages.setdefault(value, ([], []))
                            references.append(relative)
                            notes.append(note or screen_note(path, node, parents))
    return messages


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    data_dir, output = sys.argv[1], sys.argv[2]
    messages = collect(data_dir)
    with open(output, "w", encoding="utf-8") as out:
        out.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n')
        for message, (references, notes) in messages.items():
            out.write("\n")
            for note in dict.fromkeys(notes):
                out.write(f"#. I18N: {note}\n")
            for reference in dict.fromkeys(references):
                out.write(f"#: {reference}\n")
            out.write(f'msgid "{escape(message)}"\nmsgstr ""\n')
    return 0


if __name__ == "__main__":
    sys.exit(main())
