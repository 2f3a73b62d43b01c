#!/usr/bin/env python3
"""Checks the project against its layer map (cmake/LayerMap.cmake, the map the build uses).

- Every source file lies in a folder of the map; its layer is the longest map folder holding it
  (a folder "<path>/*" stands for each folder directly in <path> that no layer names).
- Inside a layer with levels (sylva_sublayers), a file includes headers of its own level and of
  the levels below, never of a level above, but for the listed exceptions
  (sylva_level_exception: one file and the headers it still includes upward; an exception no
  include needs any more is a problem too, so the list only shrinks).
- A file includes headers of its own layer, of the layers it uses and the single headers the map
  lists for it, nothing else of the project (an include is resolved as the compiler does: beside
  the including file first, then from the project folder).
- A compute layer includes no OpenGL, Qt Widgets or Qt OpenGL header, its headers name no GL
  type (not even declared ahead), and it holds no drawing file (*Draw.cpp, *Gl.cpp: those live in
  a GL layer's folder, dadedor/draw/<folder>/).
- With --links FILE (written by the build, build/layer_links.txt): a compute layer's library
  links, directly or through the project's libraries, no GL or Qt Widgets library and no library
  of a layer it may not use.
- With --symbols LIBRARY...: the static libraries (compute layers) need no GL, GLU, GLEW, Qt
  Widgets or Qt OpenGL symbol (nm).

Prints one line per violation and exits 1 when there is any.

    tools/check_layers.py [project folder] [--links FILE] [--symbols LIBRARY...]
"""
import argparse
import os
import re
import subprocess
import sys

MAP_FILE = "cmake/LayerMap.cmake"
GL_FILE = re.compile(r"(Draw|Gl)\.cpp$")
# Headers a compute layer must not include (OpenGL, widgets, Qt's GL classes).
FORBIDDEN_SYSTEM = re.compile(
    r"^(GL/|QtWidgets|QtOpenGL|QGL|QOpenGL|QtGui/QOpenGL|QWidget|QApplication|QMainWindow|QDialog)")
# Link items a compute layer must not have.
FORBIDDEN_LINK = re.compile(r"(^Qt5?::(Widgets|OpenGL)$|^OpenGL::|^GLEW::|(^|/)lib(GL|GLU|GLEW|OpenGL|Qt5Widgets|Qt5OpenGL)\b)")
# Symbols (demangled) a compute library must not need.
FORBIDDEN_SYMBOL = re.compile(
    r"^(gl[A-Z]\w*|glu[A-Z]\w*|glew\w*|__glew\w*|glX\w*)$"
    r"|^(vtable for |typeinfo for )?(QWidget|QDialog|QMainWindow|QApplication|QAbstractButton|QLayout"
    r"|QGLWidget|QGLContext|QGLFormat|QGLFramebufferObject|QGLPixelBuffer|QOpenGL\w*)\b")
# GL types a compute header must not name (Qt's GL classes, the GL scalar types).
GL_TYPE = re.compile(r"\b(QGL[A-Z]\w*|QOpenGL\w*|GL(u?int|enum|float|double|boolean|sizei|bitfield|u?byte|u?short|char|void))\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Top folders outside the map (and build-*/, hidden folders).
SKIPPED_TOP = {"tests", "bench", "tools", "build", "data", "cmake"}
SOURCE_SUFFIXES = (".cpp", ".h", ".c")


class Layer:
    def __init__(self, name):
        self.name = name
        self.target = None
        self.compute = False
        self.folders = []
        self.uses = set()
        self.headers = set()
        self.levels = []  # folder lists, bottom first (sylva_sublayers); empty: one level


def is_pattern(folder):
    return folder.endswith("/*")


def read_map(root):
    """The layers of the map file (the sylva_layer(...) calls, comments aside), with their levels
    (sylva_sublayers) and the exceptions to the levels (sylva_level_exception)."""
    with open(os.path.join(root, MAP_FILE), encoding="utf-8") as f:
        text = "\n".join(line.split("#", 1)[0] for line in f)
    layers = {}
    for call in re.finditer(r"\bsylva_layer\s*\(([^)]*)\)", text):
        words = call.group(1).split()
        layer = Layer(words[0])
        key = None
        for word in words[1:]:
            if word in ("TARGET", "FOLDERS", "USES", "HEADERS"):
                key = word
            elif word == "COMPUTE":
                layer.compute = True
                key = None
            elif key == "TARGET":
                layer.target = word
            elif key == "FOLDERS":
                layer.folders.append(word)
            elif key == "USES":
                layer.uses.add(word)
            elif key == "HEADERS":
                layer.headers.add(word)
            else:
                raise SystemExit(f"{MAP_FILE}: unexpected '{word}' in sylva_layer({layer.name} ...)")
        layers[layer.name] = layer
    for layer in layers.values():
        for used in layer.uses:
            if used not in layers:
                raise SystemExit(f"{MAP_FILE}: {layer.name} uses {used}, which is not a layer")
    for call in re.finditer(r"\bsylva_sublayers\s*\(([^)]*)\)", text):
        words = call.group(1).split()
        layer = layers.get(words[0])
        if layer is None:
            raise SystemExit(f"{MAP_FILE}: sylva_sublayers({words[0]} ...): not a layer")
        for word in words[1:]:
            if word == "LEVEL":
                layer.levels.append([])
            elif not layer.levels or word not in layer.folders:
                raise SystemExit(f"{MAP_FILE}: sylva_sublayers({layer.name} ...): '{word}' is not a folder of the layer")
            else:
                layer.levels[-1].append(word)
        placed = [f for level in layer.levels for f in level]
        for folder in layer.folders:
            if placed.count(folder) != 1:
                raise SystemExit(f"{MAP_FILE}: sylva_sublayers({layer.name} ...) must place {folder} in one level")
    exceptions = {}
    for call in re.finditer(r"\bsylva_level_exception\s*\(([^)]*)\)", text):
        words = call.group(1).split()
        exceptions.setdefault(words[0], set()).update(words[1:])
    return layers, exceptions


def map_folder_of(layers, path):
    """The layer and the map folder of a project-relative path (the longest map folder holding
    it; a pattern "<path>/*" holds what lies in a folder directly below <path> and counts as
    shorter than any folder it stands for), or (None, None)."""
    best, best_folder, best_len = None, None, -1
    for layer in layers.values():
        for folder in layer.folders:
            if is_pattern(folder):
                parent = folder[:-2]
                rest = path[len(parent) + 1:] if path.startswith(parent + "/") else ""
                length = len(parent)
                holds = "/" in rest
            else:
                length = len(folder)
                holds = path == folder or path.startswith(folder + "/")
            if holds and length > best_len:
                best, best_folder, best_len = layer, folder, length
    return best, best_folder


def layer_of(layers, path):
    """The layer of a project-relative path, or None."""
    return map_folder_of(layers, path)[0]


def level_of(layer, folder):
    """The level index of a map folder in its layer (0 for a layer without levels)."""
    for index, level in enumerate(layer.levels):
        if folder in level:
            return index
    return 0


def resolve(root, rel, header):
    """The project path a quoted include names, as the compiler finds it, or None."""
    for base in (os.path.dirname(rel), ""):
        candidate = os.path.normpath(os.path.join(base, header)).replace(os.sep, "/")
        if not candidate.startswith("../") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_sources(root, layers, exceptions):
    problems = []
    used_exceptions = set()
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        if rel_top == ".":
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_TOP and not d.startswith(("build-", ".")))
        else:
            dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.normpath(os.path.join(rel_top, name)).replace(os.sep, "/")
            layer, folder = map_folder_of(layers, rel)
            if layer is None:
                problems.append(f"{rel}: in no folder of the layer map ({MAP_FILE})")
                continue
            if layer.compute and GL_FILE.search(rel):
                problems.append(f"{rel}: a drawing file in the compute layer {layer.name} "
                                f"(drawing files live in dadedor/draw/<folder>/)")
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if layer.compute and rel.endswith(".h"):
                        gl_type = GL_TYPE.search(line.split("//", 1)[0])
                        if gl_type:
                            problems.append(f"{rel}:{number}: a header of the compute layer {layer.name} "
                                            f"names the GL type {gl_type.group(1)}")
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    target_path = resolve(root, rel, header) if kind == '"' else None
                    if target_path is None:
                        if layer.compute and FORBIDDEN_SYSTEM.match(header):
                            problems.append(f"{rel}:{number}: {layer.name} is a compute layer and includes <{header}>")
                        continue
                    target, target_folder = map_folder_of(layers, target_path)
                    if target is layer:
                        if level_of(layer, target_folder) > level_of(layer, folder):
                            if target_path in exceptions.get(rel, ()):
                                used_exceptions.add((rel, target_path))
                            else:
                                problems.append(f"{rel}:{number}: {folder} may not include {target_path} "
                                                f"({target_folder} is a level above it in {layer.name})")
                        continue
                    if target_path in layer.headers:
                        continue
                    if target is None:
                        problems.append(f"{rel}:{number}: {layer.name} includes {target_path}, in no layer")
                    elif target.name not in layer.uses:
                        problems.append(f"{rel}:{number}: {layer.name} may not include {target_path} ({target.name})")
    for rel in sorted(exceptions):
        for header in sorted(exceptions[rel]):
            if (rel, header) not in used_exceptions:
                problems.append(f"{rel}: the level exception for {header} is not needed any more "
                                f"(remove it from {MAP_FILE})")
    return problems


def check_links(layers, links_file):
    """Link lines "layer<TAB>item;item" of the build: the compute layers' closure over the
    project's libraries links nothing forbidden."""
    lines = {}
    with open(links_file, encoding="utf-8") as f:
        for line in f:
            if "\t" in line:
                name, items = line.rstrip("\n").split("\t", 1)
                lines[name] = [i for i in items.split(";") if i]
    by_target = {layer.target: layer for layer in layers.values() if layer.target}
    problems = []
    for name in sorted(lines):
        layer = layers.get(name)
        if layer is None or not layer.compute:
            continue
        seen, stack = set(), [(name, item) for item in lines[name]]
        while stack:
            via, item = stack.pop()
            if (via, item) in seen:
                continue
            seen.add((via, item))
            linked = by_target.get(item)
            if linked is not None:
                if linked is not layer and linked.name not in layer.uses:
                    problems.append(f"{layer.target} links {item} (layer {linked.name}, not used by {name})")
                stack.extend((linked.name, i) for i in lines.get(linked.name, []))
            elif FORBIDDEN_LINK.search(item):
                where = "" if via == name else f" through {layers[via].target}"
                problems.append(f"{layer.target} is a compute library and links {item}{where}")
    return problems


def check_symbols(libraries):
    problems = []
    for library in libraries:
        result = subprocess.run(["nm", "-u", "-C", library], capture_output=True, text=True)
        if result.returncode != 0:
            problems.append(f"{library}: nm failed: {result.stderr.strip()}")
            continue
        bad = set()
        for line in result.stdout.splitlines():
            symbol = line.strip()
            if symbol.startswith("U "):
                symbol = symbol[2:].strip()
            if FORBIDDEN_SYMBOL.match(symbol):
                bad.add(symbol)
        for symbol in sorted(bad):
            problems.append(f"{os.path.basename(library)} needs {symbol}")
    return problems


def main():
    parser = argparse.ArgumentParser(description="Checks the project against its layer map.")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--links", help="the build's layer link lines (build/layer_links.txt)")
    parser.add_argument("--symbols", nargs="+", default=[], help="compute static libraries to check with nm")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    layers, exceptions = read_map(root)
    problems = check_sources(root, layers, exceptions)
    if args.links:
        problems += check_links(layers, args.links)
    problems += check_symbols(args.symbols)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s) break the layer map ({MAP_FILE}).")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
