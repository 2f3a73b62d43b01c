#!/usr/bin/env python3
"""Checks what the exporters wrote, as the tools that read the files see it.

    tools/check_exports.py [--strict] [--abc-dump PROGRAM] FOLDER_OR_FILE...

For every OBJ, FBX, PC2 and Alembic file found (folders are searched recursively, in name
order) it prints one block: counts (objects, points, faces), the extent of the model along
each axis, the faces whose winding points against their vertex normals, duplicate triangles
and non-manifold edges (by the file's vertices, as readers build their meshes); for FBX also the axis system and unit of its header, the skin weight
sums, whether assimp loads it, and, beside an OBJ of the same name, whether it stands as tall
along its declared up axis (in metres) as the OBJ along Y; for PC2 and Maya caches (.mcc, .mcx) and animated
Alembic meshes the largest displacement between the first frame and each later one, and at frame 12 (a cache
whose frames are all equal is reported as still); for animated Alembic meshes also the faces wound
against the normals of each later sample.

Alembic archives are read through the program that --abc-dump names (SylvaformAbcDump of the
build, which prints the meshes of an Ogawa archive as text); without it they are listed only. HDF5
archives are read as HDF5 through h5ls (hdf5-tools), which finds a damaged file; their meshes
are not checked.

With --strict the exit code is 1 when any file has a fault (winding against normals in any sample,
unweighted or badly weighted skin points, duplicate triangles, non-manifold edges, faces without
area (a doubled area of at most a millionth of the longest edge squared), an FBX
that assimp cannot read or that stands otherwise than its OBJ, a still cache); 0 otherwise. Python standard library only, plus the
assimp command-line tool for FBX.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import zlib

# ---- geometry checks shared by the formats ----

# The cosine below which a face's winding counts as against its normals (about 6 degrees from
# edge-on), and above whose negative it is edge-on.
EDGE_ON = 0.1

# A face whose doubled area is at most this share of its longest edge squared has no area (a
# triangle whose height is a millionth of its length: two corners at almost one place).
FLAT = 1e-6

# The Y extent of each OBJ checked, by its path without the extension.
HEIGHTS = {}


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def polygon_normal(points):
    """Newell's normal of a polygon (not normalised)."""
    nx = ny = nz = 0.0
    count = len(points)
    for i in range(count):
        x0, y0, z0 = points[i]
        x1, y1, z1 = points[(i + 1) % count]
        nx += (y0 - y1) * (z0 + z1)
        ny += (z0 - z1) * (x0 + x1)
        nz += (x0 - x1) * (y0 + y1)
    return (nx, ny, nz)


def key_of(p):
    return (round(p[0], 5), round(p[1], 5), round(p[2], 5))


class MeshStats:
    """Counts over the faces of one file: each face is its corner positions and normals."""

    def __init__(self):
        self.points = 0
        self.faces = 0
        self.against = 0
        self.edge_on = 0
        self.degenerate = 0
        self.duplicates = 0
        self.lo = [math.inf] * 3
        self.hi = [-math.inf] * 3
        self._seen = set()
        self._edges = {}

    def add_points(self, positions):
        self.points += len(positions)
        for p in positions:
            for k in range(3):
                self.lo[k] = min(self.lo[k], p[k])
                self.hi[k] = max(self.hi[k], p[k])

    def add_face(self, corners, normals, ids=None):
        """corners: positions; normals: one per corner or None; ids: the file's vertex of each
        corner (what readers build their meshes from), or None to go by position."""
        self.faces += 1
        geometric = polygon_normal(corners)
        longest = max(dot(sub(corners[i], corners[i - 1]), sub(corners[i], corners[i - 1]))
                      for i in range(len(corners))) if corners else 0.0
        if longest == 0.0 or math.sqrt(dot(geometric, geometric)) <= FLAT * longest:
            self.degenerate += 1
        elif normals:
            total = (sum(n[0] for n in normals), sum(n[1] for n in normals), sum(n[2] for n in normals))
            length = math.sqrt(dot(geometric, geometric) * dot(total, total))
            cosine = dot(geometric, total) / length if length > 0.0 else 0.0
            # A face within 6 degrees of edge-on to its normals is lit alike from either side,
            # and the six digits of an OBJ can turn its winding over.
            if cosine < -EDGE_ON:
                self.against += 1
            elif cosine < EDGE_ON:
                self.edge_on += 1
        keys = list(ids) if ids is not None else [key_of(p) for p in corners]
        # The same corners in any order and winding: a duplicate, whatever its normals.
        face_key = tuple(sorted(keys))
        if face_key in self._seen:
            self.duplicates += 1
        else:
            self._seen.add(face_key)
        for i in range(len(keys)):
            a, b = keys[i], keys[(i + 1) % len(keys)]
            if a != b:
                edge = (a, b) if a < b else (b, a)
                self._edges[edge] = self._edges.get(edge, 0) + 1

    def non_manifold_edges(self):
        return sum(1 for n in self._edges.values() if n > 2)

    def open_edges(self):
        return sum(1 for n in self._edges.values() if n == 1)

    def extent(self):
        if self.points == 0:
            return (0.0, 0.0, 0.0)
        return tuple(self.hi[k] - self.lo[k] for k in range(3))

    def lines(self):
        e = self.extent()
        return [
            "points %d, faces %d" % (self.points, self.faces),
            "extent x %.4g, y %.4g, z %.4g" % e,
            "winding against normals: %d of %d faces (edge-on to them: %d)" % (self.against, self.faces,
                                                                               self.edge_on),
            "duplicate faces: %d, non-manifold edges: %d, open edges: %d, degenerate faces: %d"
            % (self.duplicates, self.non_manifold_edges(), self.open_edges(), self.degenerate),
        ]

    def faults(self):
        out = []
        if self.against:
            out.append("%d faces wound against their normals" % self.against)
        if self.duplicates:
            out.append("%d duplicate faces" % self.duplicates)
        if self.non_manifold_edges():
            out.append("%d non-manifold edges" % self.non_manifold_edges())
        if self.degenerate:
            out.append("%d faces without area" % self.degenerate)
        return out


# ---- OBJ ----


def check_obj(path):
    positions, normals = [], []
    stats = MeshStats()
    objects = 0
    with open(path, "r", encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for line in lines:
        if line.startswith("v "):
            positions.append(tuple(float(v) for v in line.split()[1:4]))
        elif line.startswith("vn "):
            normals.append(tuple(float(v) for v in line.split()[1:4]))
        elif line.startswith("g "):
            objects += 1
    stats.add_points(positions)
    for line in lines:
        if not line.startswith("f "):
            continue
        corners, corner_normals, ids = [], [], []
        for item in line.split()[1:]:
            fields = item.split("/")
            ids.append(int(fields[0]))
            corners.append(positions[ids[-1] - 1])
            if len(fields) > 2 and fields[2]:
                corner_normals.append(normals[int(fields[2]) - 1])
        stats.add_face(corners, corner_normals if len(corner_normals) == len(corners) else None, ids)
    HEIGHTS[os.path.splitext(path)[0]] = stats.extent()[1]
    return ["objects %d" % objects] + stats.lines(), stats.faults()


# ---- FBX (binary 7.x) ----


class FbxNode:
    __slots__ = ("name", "props", "children")

    def __init__(self, name, props, children):
        self.name, self.props, self.children = name, props, children

    def find(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None

    def find_all(self, name):
        return [c for c in self.children if c.name == name]


_ARRAY_TYPES = {"f": ("f", 4), "d": ("d", 8), "l": ("q", 8), "i": ("i", 4), "b": ("?", 1)}
_SCALAR_TYPES = {"Y": ("<h", 2), "C": ("<?", 1), "I": ("<i", 4), "F": ("<f", 4), "D": ("<d", 8), "L": ("<q", 8)}


def read_fbx(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"Kaydara FBX Binary  \x00"):
        raise ValueError("not a binary FBX file")
    version = struct.unpack_from("<I", data, 23)[0]
    wide = version >= 7500
    head = 25 if wide else 13

    def read_node(at):
        if wide:
            end, count, _, name_len = struct.unpack_from("<QQQB", data, at)
        else:
            end, count, _, name_len = struct.unpack_from("<IIIB", data, at)
        if end == 0:
            return None, at + head
        at += head
        name = data[at:at + name_len].decode("utf-8", "replace")
        at += name_len
        props = []
        for _ in range(count):
            kind = chr(data[at])
            at += 1
            if kind in _SCALAR_TYPES:
                fmt, size = _SCALAR_TYPES[kind]
                props.append(struct.unpack_from(fmt, data, at)[0])
                at += size
            elif kind in _ARRAY_TYPES:
                length, encoding, size = struct.unpack_from("<III", data, at)
                at += 12
                raw = data[at:at + size]
                at += size
                if encoding == 1:
                    raw = zlib.decompress(raw)
                fmt, width = _ARRAY_TYPES[kind]
                props.append(list(struct.unpack("<%d%s" % (length, fmt), raw[:length * width])))
            elif kind in "SR":
                size = struct.unpack_from("<I", data, at)[0]
                at += 4
                props.append(data[at:at + size] if kind == "R" else data[at:at + size].decode("utf-8", "replace"))
                at += size
            else:
                raise ValueError("unknown property type %r" % kind)
        children = []
        while at < end:
            child, at = read_node(at)
            if child is None:
                break
            children.append(child)
        return FbxNode(name, props, children), end

    top = []
    at = 27
    while at < len(data):
        node, at = read_node(at)
        if node is None:
            break
        top.append(node)
    return version, FbxNode("", [], top)


def p70(node):
    rows = {}
    block = node.find("Properties70") if node is not None else None
    for row in block.children if block is not None else []:
        if row.props:
            rows[row.props[0]] = row.props[4:]
    return rows


def object_name(node):
    return node.props[1].split("\x00\x01")[0] if len(node.props) > 1 else ""


def assimp_info(path):
    try:
        out = subprocess.run(["assimp", "info", path], capture_output=True, text=True, timeout=120).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    info = {}
    for line in out.splitlines():
        if ":" in line:
            name, _, value = line.partition(":")
            info.setdefault(name.strip(), value.strip())
    return info


def check_fbx(path):
    version, root = read_fbx(path)
    settings = p70(root.find("GlobalSettings"))
    axis_names = "XYZ"

    def axis(name):
        index = settings.get(name, [None])[0]
        sign = settings.get(name + "Sign", [1])[0]
        return ("+" if sign >= 0 else "-") + axis_names[index] if index in (0, 1, 2) else "?"

    unit = settings.get("UnitScaleFactor", [1.0])[0]
    up_index = settings.get("UpAxis", [2])[0]
    objects = root.find("Objects")
    connections = root.find("Connections")
    by_id = {}
    parents = {}
    for node in objects.children if objects is not None else []:
        by_id[node.props[0]] = node
    for c in connections.children if connections is not None else []:
        if c.props and c.props[0] == "OO":
            parents.setdefault(c.props[1], []).append(c.props[2])

    stats = MeshStats()
    meshes = curves = 0
    skinned_points = unweighted = bad_sums = 0
    geometry_of_skin = {}
    for node_id, node in by_id.items():
        if node.name == "Deformer" and len(node.props) > 2 and node.props[2] == "Skin":
            for parent in parents.get(node_id, []):
                geometry_of_skin[node_id] = parent
    sums = {}  # geometry id -> per point weight sums
    for node_id, node in by_id.items():
        if node.name != "Deformer" or len(node.props) < 3 or node.props[2] != "Cluster":
            continue
        indexes = node.find("Indexes")
        weights = node.find("Weights")
        if indexes is None or weights is None:
            continue
        for skin in parents.get(node_id, []):
            geometry = geometry_of_skin.get(skin)
            if geometry is None:
                continue
            table = sums.setdefault(geometry, {})
            for i, w in zip(indexes.props[0], weights.props[0]):
                table[i] = table.get(i, 0.0) + w

    for node_id, node in by_id.items():
        if node.name != "Geometry" or len(node.props) < 3:
            continue
        if node.props[2] == "NurbsCurve":
            curves += 1
            continue
        if node.props[2] != "Mesh":
            continue
        meshes += 1
        vertices = node.find("Vertices")
        flat = vertices.props[0] if vertices is not None else []
        points = [tuple(flat[i:i + 3]) for i in range(0, len(flat) - 2, 3)]
        stats.add_points(points)
        polygon_index = node.find("PolygonVertexIndex")
        corners_flat = polygon_index.props[0] if polygon_index is not None else []
        layer = node.find("LayerElementNormal")
        normals, normal_index, by_vertex = None, None, False
        if layer is not None:
            values = layer.find("Normals").props[0]
            normals = [tuple(values[i:i + 3]) for i in range(0, len(values) - 2, 3)]
            index = layer.find("NormalsIndex")
            normal_index = index.props[0] if index is not None else None
            mapping = layer.find("MappingInformationType")
            by_vertex = mapping is not None and mapping.props[0] in ("ByVertice", "ByVertex")
        polygon = []
        corner = 0
        for value in corners_flat:
            last = value < 0
            polygon.append(~value if last else value)
            if last:
                corner_normals = None
                if normals is not None:
                    corner_normals = []
                    for k, point in enumerate(polygon):
                        c = corner - len(polygon) + 1 + k
                        n = point if by_vertex else (normal_index[c] if normal_index is not None else c)
                        if 0 <= n < len(normals):
                            corner_normals.append(normals[n])
                    if len(corner_normals) != len(polygon):
                        corner_normals = None
                valid = [p for p in polygon if p < len(points)]
                stats.add_face([points[p] for p in valid], corner_normals, [(meshes, p) for p in valid])
                polygon = []
            corner += 1
        if node_id in sums or any(geometry_of_skin.get(s) == node_id for s in geometry_of_skin):
            table = sums.get(node_id, {})
            skinned_points += len(points)
            for i in range(len(points)):
                total = table.get(i, 0.0)
                if total <= 0.0:
                    unweighted += 1
                elif abs(total - 1.0) > 1e-3:
                    bad_sums += 1

    extent = stats.extent()
    height = extent[up_index] * unit / 100.0 if up_index in (0, 1, 2) else 0.0
    lines = [
        "version %d, up %s, front %s, right %s, unit %g cm; height %.4g m" %
        (version, axis("UpAxis"), axis("FrontAxis"), axis("CoordAxis"), unit, height),
        "meshes %d, curves %d" % (meshes, curves),
    ] + stats.lines()
    faults = stats.faults()
    if skinned_points:
        lines.append("skinned points %d: unweighted %d, sums not 1: %d" % (skinned_points, unweighted, bad_sums))
        if unweighted:
            faults.append("%d skinned points without weight" % unweighted)
        if bad_sums:
            faults.append("%d skinned points whose weights do not sum to 1" % bad_sums)
    # Beside an OBJ of the same name (whose readers stand it on Y, in metres) the FBX must stand
    # as tall along the up axis it declares, in its unit.
    obj_height = HEIGHTS.get(os.path.splitext(path)[0])
    if obj_height:
        lines.append("height of the OBJ beside it: %.4g m" % obj_height)
        if abs(height - obj_height) > 0.01 * obj_height:
            faults.append("stands %.4g m tall along its up axis, the OBJ %.4g m" % (height, obj_height))
    info = assimp_info(path)
    if info is None:
        lines.append("assimp: not installed")
    elif "Faces" not in info:
        lines.append("assimp: cannot read the file")
        faults.append("assimp cannot read the file")
    else:
        lines.append("assimp: meshes %s, faces %s, vertices %s" % (info.get("Meshes"), info.get("Faces"),
                                                                    info.get("Vertices")))
    return lines, faults


# ---- PC2 point caches ----


def check_pc2(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 32 or not data.startswith(b"POINTCACHE2\x00"):
        return ["not a PC2 file"], ["not a PC2 file"]
    _, points, start, rate, samples = struct.unpack_from("<iiffi", data, 12)
    frame = 12 * points
    if points <= 0 or samples <= 0 or len(data) < 32 + frame * samples:
        return ["points %d, samples %d: truncated" % (points, samples)], ["truncated cache"]
    first = struct.unpack_from("<%df" % (3 * points), data, 32)
    largest = 0.0
    at_frame = {}
    for s in range(1, samples):
        values = struct.unpack_from("<%df" % (3 * points), data, 32 + s * frame)
        move = 0.0
        for i in range(0, 3 * points, 3):
            d = (values[i] - first[i]) ** 2 + (values[i + 1] - first[i + 1]) ** 2 + (values[i + 2] - first[i + 2]) ** 2
            move = max(move, d)
        move = math.sqrt(move)
        at_frame[s] = move
        largest = max(largest, move)
    # The header's rate is the step between samples in frames, not samples per second.
    lines = ["points %d, samples %d from frame %g, one every %g frame(s)" % (points, samples, start, rate),
             "largest displacement from frame 0: %.4g" % largest]
    if 12 in at_frame:
        lines.append("displacement at frame 12: %.4g" % at_frame[12])
    faults = ["the cache holds still"] if samples > 1 and largest == 0.0 else []
    return lines, faults


# ---- Maya caches (.mcc: 32-bit IFF, .mcx: 64-bit IFF) ----


def read_iff(data, at, end, wide, out):
    """Appends the (tag, bytes) chunks between at and end, walking into FOR4/FOR8 groups."""
    head, align = (16, 8) if wide else (8, 4)
    while at + head <= end:
        tag = data[at:at + 4]
        size = struct.unpack_from(">Q", data, at + 8)[0] if wide else struct.unpack_from(">I", data, at + 4)[0]
        body = at + head
        if body + size > end:
            raise ValueError("chunk %r runs past its group" % tag)
        if tag in (b"FOR4", b"FOR8"):
            # A group's size covers its padded chunks; the next group follows at once.
            read_iff(data, body + 4, body + size, wide, out)
            at = body + size
        else:
            out.append((tag, data[body:body + size]))
            at = body + size + (-size % align)


def check_maya_cache(path):
    with open(path, "rb") as f:
        data = f.read()
    wide = data.startswith(b"FOR8")
    if not (wide or data.startswith(b"FOR4")):
        return ["not a Maya cache"], ["not a Maya cache"]
    chunks = []
    read_iff(data, 0, len(data), wide, chunks)
    # Per channel, its point positions frame after frame (the CHNM before each FVCA names it).
    frames = {}
    channel = ""
    for tag, body in chunks:
        if tag == b"CHNM":
            channel = body.split(b"\x00")[0].decode("utf-8", "replace")
        elif tag == b"FVCA":
            frames.setdefault(channel, []).append(struct.unpack(">%df" % (len(body) // 4), body))
    largest = 0.0
    at_frame = {}
    for values in frames.values():
        first = values[0]
        for k in range(1, len(values)):
            move = 0.0
            for i in range(0, min(len(first), len(values[k])) - 2, 3):
                d = sum((values[k][i + j] - first[i + j]) ** 2 for j in range(3))
                move = max(move, d)
            move = math.sqrt(move)
            at_frame[k] = max(at_frame.get(k, 0.0), move)
            largest = max(largest, move)
    samples = max((len(v) for v in frames.values()), default=0)
    lines = ["channels %d, samples %d" % (len(frames), samples), "largest displacement from frame 0: %.4g" % largest]
    if 12 in at_frame:
        lines.append("displacement at frame 12: %.4g" % at_frame[12])
    faults = ["the cache holds still"] if samples > 1 and largest == 0.0 else []
    return lines, faults


# ---- Alembic, through the program's own reader ----


HDF5_SIGNATURE = b"\x89HDF\r\n\x1a\n"


def check_abc_hdf5(path):
    """An HDF5 archive: read as HDF5 through h5ls; its meshes are not checked (the dump reads
    Ogawa archives only)."""
    h5ls = shutil.which("h5ls")
    if not h5ls:
        return ["HDF5 archive: skipped (h5ls not installed; meshes are checked in Ogawa archives only)"], []
    result = subprocess.run([h5ls, "-r", path], capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        return ["cannot be read as HDF5: " + (result.stdout + result.stderr).strip()], ["unreadable archive"]
    kinds = [line.split()[1] for line in result.stdout.splitlines()[1:] if len(line.split()) > 1]
    return ["HDF5 archive: %d groups, %d datasets; meshes not checked (checked in Ogawa archives only)"
            % (kinds.count("Group"), kinds.count("Dataset"))], []


def check_abc(path, dump):
    with open(path, "rb") as f:
        if f.read(len(HDF5_SIGNATURE)) == HDF5_SIGNATURE:
            return check_abc_hdf5(path)
    if not dump:
        return ["not read (no --abc-dump program)"], []
    result = subprocess.run([dump, path], capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        return ["cannot be read: " + result.stdout.strip() + result.stderr.strip()], ["unreadable archive"]
    stats = MeshStats()
    lines = []
    meshes = curves = 0
    points = []
    at_frame = {}
    against = {}  # later sample -> faces wound against the normals it holds
    for line in result.stdout.splitlines():
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "info":
            lines.append(line)
        elif fields[0] == "curves":
            curves += 1
        elif fields[0] == "move":
            at_frame[int(fields[1])] = max(at_frame.get(int(fields[1]), 0.0), float(fields[2]))
        elif fields[0] == "winding":
            against[int(fields[1])] = against.get(int(fields[1]), 0) + int(fields[2])
        elif fields[0] == "mesh":
            meshes += 1
            points = []
        elif fields[0] == "p":
            points.append(tuple(float(v) for v in fields[1:4]))
            stats.add_points([points[-1]])
        elif fields[0] == "f":
            # f i j k ... | nx ny nz ...: the corners' points in the mesh, then their normals.
            bar = fields.index("|") if "|" in fields else len(fields)
            ids = [int(v) for v in fields[1:bar]]
            values = [float(v) for v in fields[bar + 1:]]
            normals = [tuple(values[i:i + 3]) for i in range(0, len(values) - 2, 3)]
            stats.add_face([points[i] for i in ids], normals if len(normals) == len(ids) else None,
                           [(meshes, i) for i in ids])
    lines += ["meshes %d, curves %d" % (meshes, curves)] + stats.lines()
    faults = stats.faults()
    if at_frame:
        lines.append("samples %d, largest displacement from frame 0: %.4g" % (max(at_frame) + 1,
                                                                              max(at_frame.values())))
        if 12 in at_frame:
            lines.append("displacement at frame 12: %.4g" % at_frame[12])
        if max(at_frame.values()) == 0.0:
            faults.append("the cache holds still")
    if against:
        worst = max(against, key=lambda k: (against[k], -k))
        lines.append("winding against normals in later samples: at most %d faces (sample %d)"
                     % (against[worst], worst))
        if against[worst]:
            faults.append("%d faces wound against their normals in sample %d" % (against[worst], worst))
    return lines, faults


# ---- driver ----

CHECKERS = {".obj": check_obj, ".fbx": check_fbx, ".pc2": check_pc2, ".mcc": check_maya_cache,
            ".mcx": check_maya_cache}


def files_of(paths):
    """The files in name order; an OBJ before the other files of its name."""
    def order(name):
        base, ext = os.path.splitext(name)
        return (base, ext.lower() != ".obj", ext)

    for path in paths:
        if os.path.isdir(path):
            for folder, dirs, names in os.walk(path):
                dirs.sort()
                for name in sorted(names, key=order):
                    yield os.path.join(folder, name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="+", help="export folders or files")
    parser.add_argument("--strict", action="store_true", help="exit with 1 when a file has a fault")
    parser.add_argument("--abc-dump", help="the program that prints an Alembic archive's meshes")
    args = parser.parse_args()
    faulty = 0
    for path in files_of(args.paths):
        ext = os.path.splitext(path)[1].lower()
        if ext == ".abc":
            lines, faults = check_abc(path, args.abc_dump)
        elif ext in CHECKERS:
            try:
                lines, faults = CHECKERS[ext](path)
            except (OSError, ValueError, IndexError, struct.error, zlib.error) as error:
                lines, faults = ["cannot be read: %s" % error], ["unreadable file"]
        else:
            continue
        print(path)
        for line in lines:
            print("  " + line)
        for fault in faults:
            print("  FAULT: " + fault)
        faulty += 1 if faults else 0
    if faulty:
        print("%d file(s) with faults" % faulty)
    return 1 if args.strict and faulty else 0


if __name__ == "__main__":
    sys.exit(main())
