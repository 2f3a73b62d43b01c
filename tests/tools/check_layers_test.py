#!/usr/bin/env python3
"""The layer checker on small planted trees: each case writes one file with one include into a
fresh tree and says whether the checker must refuse it."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_layers.py")

# (file, include line, refused)
CASES = [
    ("dadedor/tree_model/TreeModel.cpp", '#include "dadedor/branch/BranchNode.h"', True),   # upward
    ("dadedor/node_core/Node.cpp", '#include "dadedor/property_ui/Row.h"', True),           # core -> ui
    ("dadedor/tree_geometry/Geo.cpp", '#include "dadedor/document/Doc.h"', True),            # export -> document
    ("lumcommon_source/LumBase.cpp", '#include "lumcommon_source/gl/LumTexture.h"', True),   # framework -> its GL half
    ("dadedor/node_core/Node.cpp", "#include <GL/glew.h>", True),                           # GL in compute
    ("dadedor/document/Doc.cpp", "#include <QtWidgets/QWidget>", True),                     # widgets in compute
    ("dadedor/generation/Gen.h", "#include <QGLWidget>", True),
    ("dadedor/node_core/NodeSkinDraw.cpp", "#include <GL/glew.h>", False),                  # a drawing file
    ("dadedor/node_core/NodeSkinDraw.cpp", '#include "lumcommon_source/gl/LumTexture.h"', False),
    ("dadedor/branch/BranchNode.cpp", '#include "dadedor/tree_model/TreeModel.h"', False),  # downward
    ("dadedor/branch/BranchNode.cpp", '#include "dadedor/tree_geometry/Geo.h"', False),     # generators fill export geometry
    ("dadedor/shell/MainWindow.cpp", '#include "dadedor/branch/BranchNode.h"', False),      # ui uses anything
    ("runtime_core/Wind.cpp", '#include "lumcommon_source/LumVector.h"', False),            # the one exception
    ("runtime_core/Wind.cpp", '#include "lumcommon_source/LumBase.h"', True),
    ("launcher/main.cpp", '#include "platform/Pipe.h"', True),                              # the launcher shares nothing
]

# Headers the includes name, so that they resolve as project files.
HEADERS = ["dadedor/branch/BranchNode.h", "dadedor/property_ui/Row.h", "dadedor/document/Doc.h",
           "lumcommon_source/gl/LumTexture.h", "dadedor/tree_model/TreeModel.h", "dadedor/tree_geometry/Geo.h",
           "lumcommon_source/LumVector.h", "lumcommon_source/LumBase.h", "platform/Pipe.h"]


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)


class LayerCheckTest(unittest.TestCase):
    def test_planted_includes(self):
        for path, line, refused in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                for header in HEADERS:
                    os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
                    open(os.path.join(root, header), "w").close()
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write("// fixture\n" + line + "\n")
                result = run_checker(root)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stdout)
                if refused:
                    self.assertIn(path + ":2:", result.stdout)

    def test_project_keeps_the_map(self):
        result = run_checker(os.path.join(os.path.dirname(CHECKER), ".."))
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
