#!/usr/bin/env python3
"""Checks the project's includes against its layer map.

Every source file belongs to one layer (by folder; a drawing file *Draw.cpp or *Gl.cpp in a
compute folder belongs to that folder's GL layer). A file may include headers of its own layer
and of the layers listed for it below, nothing else of the project; the compute layers include
no OpenGL, Qt Widgets or Qt OpenGL header. Prints one line per violation and exits 1 when there
is any.

    tools/check_layers.py [project folder]
"""
import os
import re
import sys

# Layer -> folders (relative to the project). The first matching prefix wins, so longer
# prefixes come first where folders nest.
LAYER_FOLDERS = [
    ("launcher", ["launcher"]),
    ("shell_extension", ["shell_extension"]),
    ("platform", ["platform"]),
    ("runtime_core", ["runtime_core"]),
    ("lumcommon_gl", ["lumcommon_source/gl"]),
    ("lumcommon", ["lumcommon_source"]),
    ("core", ["dadedor/node_core", "dadedor/assets", "dadedor/generation", "dadedor/tree_model",
              "dadedor/scene_objects", "dadedor/wind"]),
    ("export", ["dadedor/tree_geometry", "dadedor/exporters"]),
    ("generators", ["dadedor/generators", "dadedor/branch", "dadedor/leaves", "dadedor/spine",
                    "dadedor/details", "dadedor/surfaces"]),
    ("document", ["dadedor/document"]),
    ("gl", ["dadedor/draw", "dadedor/3d_camera", "dadedor/3d_display_system"]),
    ("ui", ["dadedor/shell", "dadedor/tree_window", "dadedor/property_ui", "dadedor/generation_editor",
            "dadedor/asset_panes", "dadedor/dialogs", "dadedor/render_tools"]),
]

# What each layer may use besides itself.
ALLOWED = {
    "launcher": set(),
    "platform": set(),
    # The run-time wind state uses the framework's header-only vector type (see EXCEPTIONS).
    "runtime_core": set(),
    "shell_extension": {"platform", "lumcommon"},
    "lumcommon": {"platform"},
    "lumcommon_gl": {"platform", "lumcommon"},
    "core": {"platform", "runtime_core", "lumcommon"},
    "export": {"platform", "runtime_core", "lumcommon", "core"},
    "generators": {"platform", "runtime_core", "lumcommon", "core", "export"},
    "document": {"platform", "runtime_core", "lumcommon", "core", "export", "generators"},
    "gl": {"platform", "runtime_core", "lumcommon", "lumcommon_gl", "core", "export", "generators",
           "document"},
    "ui": {"platform", "runtime_core", "lumcommon", "lumcommon_gl", "core", "export", "generators",
           "document", "gl"},
}

# Single includes allowed across the map: (including layer, included header).
EXCEPTIONS = {
    ("runtime_core", "lumcommon_source/LumVector.h"),
}

COMPUTE_LAYERS = {"platform", "runtime_core", "lumcommon", "core", "export", "generators", "document",
                  "launcher", "shell_extension"}
GL_FILE = re.compile(r"(Draw|Gl)\.cpp$")
# Headers a compute layer must not include (OpenGL, widgets, Qt's GL classes).
FORBIDDEN_SYSTEM = re.compile(
    r"^(GL/|QtWidgets|QtOpenGL|QGL|QOpenGL|QtGui/QOpenGL|QWidget|QApplication|QMainWindow|QDialog)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SKIPPED_TOP = {"tests", "bench", "tools", "build", "data", "cmake", ".git", ".ci"}


def layer_of(path):
    """The layer of a project-relative path, or None for files outside the map."""
    for layer, folders in LAYER_FOLDERS:
        for folder in folders:
            if path == folder or path.startswith(folder + "/"):
                if layer in ("lumcommon", "core", "export", "generators", "document") and GL_FILE.search(path):
                    return "lumcommon_gl" if layer == "lumcommon" else "gl"
                return layer
    return None


def check(root):
    problems = []
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        if rel_top == ".":
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_TOP)
        else:
            dirs.sort()
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            rel = os.path.normpath(os.path.join(rel_top, name)).replace(os.sep, "/")
            layer = layer_of(rel)
            if layer is None:
                continue
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    if kind == "<" or not os.path.exists(os.path.join(root, header)):
                        if layer in COMPUTE_LAYERS and FORBIDDEN_SYSTEM.match(header):
                            problems.append(f"{rel}:{number}: {layer} is a compute layer and includes <{header}>")
                        continue
                    target = layer_of(header)
                    if target is None or target == layer or target in ALLOWED[layer]:
                        continue
                    if (layer, header) in EXCEPTIONS:
                        continue
                    problems.append(f"{rel}:{number}: {layer} may not include {header} ({target})")
    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer map (tools/check_layers.py).")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
