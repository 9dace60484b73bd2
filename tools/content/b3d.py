"""Writer for .b3d meshes as the engine's stock loader reads them, and the .b3dz packer.

A model is a tree of nodes. A node may carry a mesh (vertices and one triangle list per
surface, each surface drawn with one brush), the vertex weights of a bone, animation keys and
the animation header. Textures and brushes are shared by the whole file.

Conventions (checked by drawing test meshes in the engine): y is up and the axes are
left-handed (x right, z forward); a triangle is front-facing when its corners run clockwise
as seen from its front; rotations are quaternions written w, x, y, z.
"""
import io
import struct
import zipfile

FX_FULLBRIGHT = 1
FX_VERTEX_COLOURS = 2
FX_TWO_SIDED = 16

TEX_COLOUR = 1
TEX_ALPHA = 2
TEX_MIPMAP = 8


class Surface:
    """Triangles drawn with one brush. Each surface becomes its own engine mesh buffer, so it
    keeps its own vertices (an engine buffer holds at most 65,535 of them)."""

    MAX_VERTICES = 65535

    def __init__(self, brush):
        self.brush = brush
        self.positions = []
        self.normals = []
        self.colours = []
        self.uvs = []
        self.uvs2 = []
        self.triangles = []

    def add_vertex(self, pos, normal=(0.0, 1.0, 0.0), uv=(0.0, 0.0), colour=None, uv2=None):
        if len(self.positions) >= self.MAX_VERTICES:
            raise ValueError("surface '%s' exceeds %d vertices" % (self.brush, self.MAX_VERTICES))
        self.positions.append(pos)
        self.normals.append(normal)
        self.uvs.append(uv)
        self.colours.append(colour)
        self.uvs2.append(uv2)
        return len(self.positions) - 1

    def add_triangle(self, a, b, c):
        self.triangles.append((a, b, c))

    def vertex_count(self):
        return len(self.positions)


class Key:
    """One animation key of a node: any of position, scale and rotation (w, x, y, z)."""

    def __init__(self, frame, position=None, scale=None, rotation=None):
        self.frame = frame
        self.position = position
        self.scale = scale
        self.rotation = rotation


class Node:
    def __init__(self, name, position=(0.0, 0.0, 0.0), scale=(1.0, 1.0, 1.0),
                 rotation=(1.0, 0.0, 0.0, 0.0)):
        self.name = name
        self.position = position
        self.scale = scale
        self.rotation = rotation
        self.surfaces = []      # a mesh when not empty
        self.mesh_brush = -1
        self.bone = None        # list of (vertex index, weight) for a bone node
        self.keys = []
        self.animation = None   # (frames, fps)
        self.children = []

    def surface(self, brush):
        """The surface of this node's mesh drawn with `brush` (a brush name), made on first use."""
        for s in self.surfaces:
            if s.brush == brush and s.vertex_count() < Surface.MAX_VERTICES - 4096:
                return s
        s = Surface(brush)
        self.surfaces.append(s)
        return s

    def add_child(self, node):
        self.children.append(node)
        return node


class Model:
    """A whole .b3d file: textures, brushes and the root node."""

    def __init__(self, root_name="root"):
        self.textures = []  # (file, flags, blend, scale u, scale v)
        self.brushes = {}   # name -> dict
        self.brush_order = []
        self.root = Node(root_name)

    def texture(self, file, flags=TEX_COLOUR | TEX_MIPMAP, blend=2, scale=(1.0, 1.0)):
        entry = (file, flags, blend, scale[0], scale[1])
        if entry not in self.textures:
            self.textures.append(entry)
        return self.textures.index(entry)

    def brush(self, name, textures=(), colour=(1.0, 1.0, 1.0, 1.0), shininess=0.0, fx=0, blend=1):
        """Declares a brush; `textures` are texture file names (the first is the base layer,
        the second the engine's second layer)."""
        if name not in self.brushes:
            ids = [self.texture(t) for t in textures]
            self.brushes[name] = dict(textures=ids, colour=colour, shininess=shininess,
                                      fx=fx, blend=blend)
            self.brush_order.append(name)
        return name

    # -- serialisation ------------------------------------------------------------------------

    def to_bytes(self):
        body = struct.pack("<i", 1) + self._texs() + self._brus() + self._node(self.root)
        return _chunk(b"BB3D", body)

    def _texs(self):
        out = bytearray()
        for file, flags, blend, su, sv in self.textures:
            out += _string(file) + struct.pack("<ii5f", flags, blend, 0.0, 0.0, su, sv, 0.0)
        return _chunk(b"TEXS", bytes(out)) if self.textures else b""

    def _brus(self):
        if not self.brush_order:
            return b""
        n = max(1, max(len(self.brushes[b]["textures"]) for b in self.brush_order))
        out = bytearray(struct.pack("<i", n))
        for name in self.brush_order:
            b = self.brushes[name]
            ids = list(b["textures"]) + [-1] * (n - len(b["textures"]))
            out += _string(name) + struct.pack("<5f", *b["colour"], b["shininess"])
            out += struct.pack("<ii", b["blend"], b["fx"]) + struct.pack("<%di" % n, *ids)
        return _chunk(b"BRUS", bytes(out))

    def _brush_id(self, name):
        return self.brush_order.index(name) if name in self.brushes else -1

    def _node(self, node):
        out = bytearray(_string(node.name))
        out += struct.pack("<3f", *node.position) + struct.pack("<3f", *node.scale)
        out += struct.pack("<4f", *node.rotation)
        if node.surfaces:
            out += self._mesh(node)
        elif node.bone is not None:
            out += _chunk(b"BONE", b"".join(struct.pack("<if", v, w) for v, w in node.bone))
        if node.keys:
            out += _keys(node.keys)
        if node.animation is not None:
            out += _chunk(b"ANIM", struct.pack("<iif", 0, node.animation[0], node.animation[1]))
        for child in node.children:
            out += self._node(child)
        return _chunk(b"NODE", bytes(out))

    def _mesh(self, node):
        surfaces = [s for s in node.surfaces if s.triangles]
        has_colours = any(c is not None for s in surfaces for c in s.colours)
        has_uv2 = any(u is not None for s in surfaces for u in s.uvs2)
        flags = 1 | (2 if has_colours else 0)
        sets = 2 if has_uv2 else 1
        vrts = bytearray(struct.pack("<iii", flags, sets, 2))
        tris = bytearray()
        base = 0
        for s in surfaces:
            for i, p in enumerate(s.positions):
                vrts += struct.pack("<3f", *p) + struct.pack("<3f", *s.normals[i])
                if has_colours:
                    vrts += struct.pack("<4f", *(s.colours[i] or (1.0, 1.0, 1.0, 1.0)))
                vrts += struct.pack("<2f", *s.uvs[i])
                if has_uv2:
                    vrts += struct.pack("<2f", *(s.uvs2[i] or s.uvs[i]))
            body = bytearray(struct.pack("<i", self._brush_id(s.brush)))
            for a, b, c in s.triangles:
                body += struct.pack("<3i", a + base, b + base, c + base)
            tris += _chunk(b"TRIS", bytes(body))
            base += len(s.positions)
        return _chunk(b"MESH", struct.pack("<i", node.mesh_brush) + _chunk(b"VRTS", bytes(vrts))
                      + bytes(tris))


def _chunk(tag, body):
    return tag + struct.pack("<i", len(body)) + body


def _string(text):
    return text.encode("utf-8") + b"\0"


def _keys(keys):
    """Writes the keys of a node, one KEYS chunk per combination of channels."""
    out = bytearray()
    groups = {}
    order = []
    for k in keys:
        flags = (1 if k.position else 0) | (2 if k.scale else 0) | (4 if k.rotation else 0)
        if flags not in groups:
            groups[flags] = []
            order.append(flags)
        groups[flags].append(k)
    for flags in order:
        body = bytearray(struct.pack("<i", flags))
        for k in groups[flags]:
            body += struct.pack("<i", k.frame)
            if k.position:
                body += struct.pack("<3f", *k.position)
            if k.scale:
                body += struct.pack("<3f", *k.scale)
            if k.rotation:
                body += struct.pack("<4f", *k.rotation)
        out += _chunk(b"KEYS", bytes(body))
    return bytes(out)


def write(path, model):
    with open(path, "wb") as f:
        f.write(model.to_bytes())


def pack_b3dz(path, b3d_bytes):
    """Writes a .b3dz archive: one stored zip entry named after the archive with ".b3d".
    The entry's date is fixed so that the archive is the same on every run."""
    name = path.replace("\\", "/").rsplit("/", 1)[-1]
    if name.endswith(".b3dz"):
        name = name[:-1]
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression=zipfile.ZIP_STORED) as z:
        info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
        info.external_attr = 0o644 << 16
        info.create_system = 3
        z.writestr(info, b3d_bytes)
    with open(path, "wb") as f:
        f.write(buf.getvalue())
