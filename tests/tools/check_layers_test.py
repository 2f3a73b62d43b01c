#!/usr/bin/env python3
"""The layer checker on small planted trees: each case writes one file with one include into a
fresh tree (with the project's layer map) and says whether the checker must refuse it; planted
link lines and a planted library check the link and symbol rules.

    check_layers_test.py [--planted-library LIBRARY]   (a static library that calls GL and widgets)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.join(HERE, "..", "..")
CHECKER = os.path.join(PROJECT, "tools", "check_layers.py")
PLANTED_LIBRARY = None

# (file, include line, refused)
CASES = [
    ("dadedor/tree_model/TreeModel.cpp", '#include "dadedor/branch/BranchNode.h"', True),   # upward
    ("dadedor/tree_model/TreeModel.cpp", '#include "../branch/BranchNode.h"', True),        # upward, relative
    ("dadedor/node_core/Node.cpp", '#include "dadedor/property_ui/Row.h"', True),           # core -> ui
    ("dadedor/tree_geometry/Geo.cpp", '#include "dadedor/document/Doc.h"', True),            # export -> document
    ("lumcommon_source/LumBase.cpp", '#include "lumcommon_source/gl/LumTexture.h"', True),   # framework -> its GL half
    ("lumcommon_source/LumBase.cpp", '#include "gl/LumTexture.h"', True),                    # the same, relative
    ("dadedor/node_core/Node.cpp", "#include <GL/glew.h>", True),                           # GL in compute
    ("dadedor/document/Doc.cpp", "#include <QtWidgets/QWidget>", True),                     # widgets in compute
    ("dadedor/ComputePrecompiled.h", "#include <QtWidgets/QWidget>", True),                 # the compute layers' header
    ("dadedor/generation/Gen.h", "#include <QGLWidget>", True),
    ("dadedor/node_core/NodeSkinDraw.cpp", "// draws", True),                               # drawing file in compute
    ("new_folder/Thing.cpp", "// anything", True),                                          # folder not in the map
    # A new folder of dadedor/ is a generator folder (a new kind): it uses the layers below.
    ("dadedor/quad/QuadNode.cpp", '#include "dadedor/tree_model/TreeModel.h"', False),
    ("dadedor/quad/QuadNode.cpp", '#include "dadedor/document/Doc.h"', True),
    # The levels inside a layer: node base below the model, export geometry below the writers,
    # the window's parts below the shell.
    ("dadedor/node_core/Planted.cpp", '#include "dadedor/tree_model/TreeModel.h"', True),
    ("dadedor/node_core/Planted.h", '#include "../tree_model/TreeModel.h"', True),
    ("dadedor/tree_model/TreeModel.cpp", '#include "dadedor/node_core/Node.h"', False),
    ("dadedor/tree_geometry/Geo.cpp", '#include "dadedor/exporters/Writer.h"', True),
    ("dadedor/exporters/Writer.cpp", '#include "dadedor/tree_geometry/Geo.h"', False),
    ("dadedor/property_ui/Row.cpp", '#include "dadedor/shell/MainWindow.h"', True),
    ("dadedor/render_tools/Shot.cpp", '#include "dadedor/shell/MainWindow.h"', True),
    ("dadedor/shell/MainWindow.cpp", '#include "dadedor/property_ui/Row.h"', False),
    ("dadedor/render_tools/Shot.cpp", '#include "dadedor/shell_interface/ShellWindow.h"', False),
    # GL types in headers: none in a compute layer's, even declared ahead.
    ("dadedor/tree_model/Model.h", "class QGLWidget;", True),
    ("dadedor/document/Layer.h", "    GLuint m_uiTexture = 0;", True),
    ("dadedor/document/Layer.h", "// draws into a QGLWidget of the window", False),
    ("dadedor/draw/leaves/Cross.h", "class QGLWidget;", False),
    ("dadedor/draw/node_core/NodeSkinDraw.cpp", "#include <GL/glew.h>", False),             # a drawing file
    ("dadedor/draw/node_core/NodeSkinDraw.cpp", '#include "lumcommon_source/gl/LumTexture.h"', False),
    ("dadedor/branch/BranchNode.cpp", '#include "dadedor/tree_model/TreeModel.h"', False),  # downward
    ("dadedor/branch/BranchNode.cpp", '#include "../tree_model/TreeModel.h"', False),       # downward, relative
    ("dadedor/branch/BranchNode.cpp", '#include "dadedor/tree_geometry/Geo.h"', False),     # generators fill export geometry
    ("dadedor/shell/MainWindow.cpp", '#include "dadedor/branch/BranchNode.h"', False),      # ui uses anything
    ("runtime_core/Wind.cpp", '#include "lumcommon_source/LumVector.h"', False),            # a single listed header
    ("runtime_core/Wind.cpp", '#include "lumcommon_source/LumBase.h"', True),
    ("launcher/main.cpp", '#include "platform/Pipe.h"', True),                              # the launcher shares nothing
]

# Headers the includes name, so that they resolve as project files.
HEADERS = ["dadedor/branch/BranchNode.h", "dadedor/property_ui/Row.h", "dadedor/document/Doc.h",
           "dadedor/exporters/Writer.h", "dadedor/shell/MainWindow.h", "dadedor/node_core/Node.h",
           "dadedor/shell_interface/ShellWindow.h",
           "lumcommon_source/gl/LumTexture.h", "dadedor/tree_model/TreeModel.h", "dadedor/tree_geometry/Geo.h",
           "lumcommon_source/LumVector.h", "lumcommon_source/LumBase.h", "platform/Pipe.h"]

# (link lines "layer<TAB>items", refused)
LINKS = [
    ("core\tsylva_flags;lumcommon;runtime_core;platform\nlumcommon\tplatform;Qt5::Core;Qt5::Gui\n", False),
    ("core\tsylva_flags;lumcommon;Qt5::Widgets\n", True),                    # widgets on the core's line
    ("core\tlumcommon;OpenGL::GL\n", True),                                  # GL on the core's line
    ("core\tlumcommon\nlumcommon\tplatform;/usr/lib/x86_64-linux-gnu/libGLU.so\n", True),  # through a library
    ("core\tlumcommon_gl\n", True),                                          # a GL layer's library
    ("export\tsylva_core\ncore\tsylva_document\n", True),                     # upward
    ("gl\tsylva_document;lumcommon_gl;Qt5::Widgets;OpenGL::GL\n", False),    # a GL layer links GL
]


def make_tree(root, exceptions=""):
    """A tree with the project's layer map, its level exceptions replaced by the given ones."""
    os.makedirs(os.path.join(root, "cmake"))
    with open(os.path.join(PROJECT, "cmake", "LayerMap.cmake"), encoding="utf-8") as f:
        text = re.sub(r"\bsylva_level_exception\s*\([^)]*\)", "", f.read())
    with open(os.path.join(root, "cmake", "LayerMap.cmake"), "w", encoding="utf-8") as f:
        f.write(text + exceptions)
    for header in HEADERS:
        os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
        open(os.path.join(root, header), "w").close()


def run_checker(*args):
    return subprocess.run([sys.executable, CHECKER, *args], capture_output=True, text=True)


class LayerCheckTest(unittest.TestCase):
    def test_planted_includes(self):
        for path, line, refused in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                make_tree(root)
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write("// fixture\n" + line + "\n")
                result = run_checker(root)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout)
                if refused:
                    self.assertIn(path + ":", result.stdout)

    def test_level_exceptions(self):
        """An exception lets one file include the headers it lists, nothing more, and one that no
        include needs any more is refused."""
        exception = "\nsylva_level_exception(dadedor/node_core/Old.cpp dadedor/tree_model/TreeModel.h)\n"
        cases = [
            ('#include "dadedor/tree_model/TreeModel.h"', False),
            ('#include "dadedor/tree_model/TreeModel.h"\n#include "dadedor/generation/Gen.h"', True),
            ("// no include any more", True),
        ]
        for lines, refused in cases:
            with self.subTest(lines=lines), tempfile.TemporaryDirectory() as root:
                make_tree(root, exception)
                os.makedirs(os.path.join(root, "dadedor/generation"))
                open(os.path.join(root, "dadedor/generation/Gen.h"), "w").close()
                with open(os.path.join(root, "dadedor/node_core/Old.cpp"), "w") as f:
                    f.write(lines + "\n")
                result = run_checker(root)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout)

    def test_planted_link_lines(self):
        for lines, refused in LINKS:
            with self.subTest(lines=lines), tempfile.TemporaryDirectory() as root:
                make_tree(root)
                links = os.path.join(root, "links.txt")
                with open(links, "w") as f:
                    f.write(lines)
                result = run_checker(root, "--links", links)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout)

    def test_planted_library(self):
        if PLANTED_LIBRARY is None:
            self.skipTest("no --planted-library")
        with tempfile.TemporaryDirectory() as root:
            make_tree(root)
            result = run_checker(root, "--symbols", PLANTED_LIBRARY)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("needs glClear", result.stdout)
        self.assertIn("needs QWidget::show()", result.stdout)

    def test_project_keeps_the_map(self):
        result = run_checker(PROJECT)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--planted-library":
        PLANTED_LIBRARY = sys.argv[2]
        del sys.argv[1:3]
    unittest.main()
