"""Cutscene tracks: a small scene (ground, village, props) watched by an animated camera, with
subtitles and sounds timed by frame numbers (25 frames a second).

A cutscene description ("kind": "cutscene") holds:

    "theme":     a track theme (sky, fog, light, ground textures)
    "village":   [[x, z, heading], ...]  houses
    "trees":     number of trees scattered around
    "props":     [["crate", x, z, heading], ["pillar", x, z, 0], ...]
    "camera":    [[frame, x, y, z, heading, pitch], ...]  the camera path; heading in degrees about
                 the vertical axis (0 looks along +z), pitch in degrees (positive looks down)
    "sounds":    [[sound, "frame 50" or "until 100", x, y, z], ...]
    "subtitles": [[from, to, text], ...]

The game adds 90 degrees to the camera object's first angle, so the curve holds pitch - 90.
"""
import math
import os
import random

from . import b3d, geometry, models, trackgen
from .trackgen import colour, fmt, vec


def _ground(desc):
    ident = desc["id"]
    noise = geometry.Noise2D("%s:terrain" % ident, cell=50.0)

    def height(x, z):
        r = math.hypot(x, z)
        return max(0.0, r - 45.0) * 0.15 + (noise(x, z) - 0.5) * 3.0 * min(1.0, r / 60.0)

    return height


def build(desc, out_dir, averages):
    from .arenas import Field, write_common_scene, write_plan
    ident = desc["id"]
    os.makedirs(out_dir, exist_ok=True)
    theme = dict(trackgen.THEMES[desc["theme"]])
    rng = random.Random("%s:scene" % ident)
    height = _ground(desc)

    def surface(x, z):
        return "dirt.png" if abs(x) < 4.0 and abs(z) < 60.0 else theme["ground"]

    model = b3d.Model("cutscene")
    Field(150.0, 4.0, height, surface).build(model, model.root)
    b3d.write(os.path.join(out_dir, "track.b3d"), model)
    textures = trackgen.used_textures(model)

    parts = {"house": models.house(random.Random(ident + ":house")),
             "tree": models.tree(random.Random(ident + ":tree"), theme["leaves"], 9.0),
             "crate": models.crate(random.Random(ident + ":crate")),
             "pillar": models.pillar(random.Random(ident + ":pillar"))}
    for name, m in sorted(parts.items()):
        b3d.write(os.path.join(out_dir, name + ".b3d"), m)
        textures |= trackgen.used_textures(m)

    L = ['<?xml version="1.0"?>', "<scene>", '  <track model="track.b3d" x="0" y="0" z="0">']
    for x, z, heading in desc.get("village", []):
        L.append('    <static-object model="house.b3d" xyz="%s" hpr="0 %s 0"/>'
                 % (vec((x, height(x, z) - 0.3, z), 2), fmt(heading, 1)))
    for kind, x, z, heading in desc.get("props", []):
        L.append('    <static-object model="%s.b3d" xyz="%s" hpr="0 %s 0"/>'
                 % (kind, vec((x, height(x, z), z), 2), fmt(heading, 1)))
    for k in range(desc.get("trees", 0)):
        a = rng.random() * 2 * math.pi
        r = 20.0 + rng.random() * 90.0
        x, z = r * math.cos(a), r * math.sin(a)
        if abs(x) < 8.0:
            continue
        L.append('    <static-object model="tree.b3d" xyz="%s" hpr="0 %s 0"/>'
                 % (vec((x, height(x, z), z), 2), fmt(rng.random() * 360, 1)))
    L.append("  </track>")
    write_common_scene(L, desc, theme)

    cam = desc["camera"]
    L.append('  <object type="cutscene_camera" xyz="%s" hpr="0 0 0" fps="25">'
             % vec(cam[0][1:4], 2))
    channels = (("LocX", 1), ("LocY", 2), ("LocZ", 3))
    for name, index in channels:
        L.append('    <curve channel="%s" interpolation="linear" extend="const">%s</curve>'
                 % (name, "".join('<p c="%d %s"/>' % (k[0], fmt(k[index], 2)) for k in cam)))
    L.append('    <curve channel="RotX" interpolation="linear" extend="const">%s</curve>'
             % "".join('<p c="%d %s"/>' % (k[0], fmt(k[5] - 90.0, 2)) for k in cam))
    L.append('    <curve channel="RotY" interpolation="linear" extend="const">%s</curve>'
             % "".join('<p c="%d %s"/>' % (k[0], fmt(k[4], 2)) for k in cam))
    L.append("  </object>")
    for sound, condition, x, y, z in desc.get("sounds", []):
        L.append('  <object type="sfx-emitter" sound="%s" xyz="%s" conditions="%s" volume="1.0"'
                 ' rolloff="0.1" max_dist="500"/>' % (sound, vec((x, y, z), 2), condition))
    # A cutscene needs no start position, but the loader places the (absent) karts' grid.
    L.append('  <start x="0" y="%s" z="0" h="0"/>' % fmt(height(0, 0) + 0.3, 2))
    if desc.get("subtitles"):
        L.append("  <subtitles>")
        for a, b, text in desc["subtitles"]:
            L.append('    <subtitle from="%d" to="%d" text="%s"/>' % (a, b, text))
        L.append("  </subtitles>")
    L.append("</scene>")
    trackgen._write_text(os.path.join(out_dir, "scene.xml"), "\n".join(L) + "\n")
    trackgen.write_track_xml(desc, out_dir)
    trackgen.write_materials(os.path.join(out_dir, "materials.xml"), textures | {theme["sky"]})
    write_plan(os.path.join(out_dir, "screenshot.png"), Field(60.0, 2.0, height, surface), averages, None)
    return dict(frames=cam[-1][0])
