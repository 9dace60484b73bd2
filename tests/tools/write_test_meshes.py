#!/usr/bin/env python3
"""Writes the meshes of the mesh-writer test with the game's content tools and prints what was
written (counts) as key=value lines. Usage: write_test_meshes.py TOOLS_DIR OUT_DIR"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[1])
from content import b3d, png  # noqa: E402

out = sys.argv[2]
m = b3d.Model("bar")
m.brush("sides", ["side.png"], colour=(1.0, 0.9, 0.8, 1.0))
m.brush("ends", ["end.png", "light.png"], fx=b3d.FX_VERTEX_COLOURS)
root = m.root
# A bar 1 x 2 x 1 standing on the origin: four side faces with one brush, top and bottom with
# another (two texture layers, vertex colours, a second texture-coordinate set).
x0, x1, y0, y1, z0, z1 = -0.5, 0.5, 0.0, 2.0, -0.5, 0.5
faces = [
    ("sides", [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)], (0, 0, -1)),
    ("sides", [(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)], (0, 0, 1)),
    ("sides", [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)], (-1, 0, 0)),
    ("sides", [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (1, 0, 0)),
    ("ends", [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)], (0, 1, 0)),
    ("ends", [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0, -1, 0)),
]
top = []  # (surface, index) of every vertex at the top
for brush, corners, normal in faces:
    s = root.surface(brush)
    idx = []
    for k, p in enumerate(corners):
        uv = ((0, 1), (0, 0), (1, 0), (1, 1))[k]
        i = s.add_vertex(p, normal, uv, colour=(1.0, 0.5, 0.25, 1.0), uv2=(uv[0] * 0.5, uv[1] * 0.5))
        idx.append(i)
        if p[1] == y1:
            top.append((s, i))
    s.add_triangle(idx[0], idx[1], idx[2])
    s.add_triangle(idx[0], idx[2], idx[3])

# Vertex ids of a bone count through the mesh's surfaces in order.
base = {}
acc = 0
for s in root.surfaces:
    base[id(s)] = acc
    acc += s.vertex_count()
bone = root.add_child(b3d.Node("joint", position=(0.0, 1.0, 0.0)))
bone.bone = [(base[id(s)] + i, 1.0) for s, i in top]
frames = 20
bone.keys = [b3d.Key(1, position=(0.0, 1.0, 0.0), rotation=(1.0, 0.0, 0.0, 0.0)),
             b3d.Key(frames, position=(0.0, 3.0, 0.0), rotation=(0.7071, 0.0, 0.7071, 0.0))]
root.animation = (frames, 25.0)
for name, rgb in (("side.png", (200, 40, 40)), ("end.png", (40, 200, 40)), ("light.png", (255, 255, 255))):
    png.write(os.path.join(out, name), 4, 4, bytes(rgb) * 16)
data = m.to_bytes()
with open(os.path.join(out, "bar.b3d"), "wb") as f:
    f.write(data)
b3d.pack_b3dz(os.path.join(out, "bar_packed.b3dz"), data)
print("vertices=%d" % acc)
print("triangles=%d" % sum(len(s.triangles) for s in root.surfaces))
print("buffers=%d" % len(root.surfaces))
print("joints=2")
print("frames=%d" % frames)
print("top_vertices=%d" % len(top))
