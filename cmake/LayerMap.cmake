# The program's layer map, the one place that says which folders make each library and which
# layers a layer may use. The build reads it (each library is compiled against an include tree
# of only the folders it may see, cmake/Targets.cmake) and so does tools/check_layers.py (includes,
# link lines and symbols of the compute libraries). Keep one sylva_layer call per layer, in the
# plain form below (the checker reads these calls; no variables or generator expressions).
#
#   sylva_layer(<layer> TARGET <library> [COMPUTE] FOLDERS <path>... [USES <layer>...]
#               [HEADERS <header>...])
#
# COMPUTE: the layer includes no OpenGL, Qt Widgets or Qt OpenGL header and links none of them.
# FOLDERS: folders (or single files) relative to the project; a path belongs to the longest
# folder that holds it. HEADERS: single headers of other layers the layer may include.
# A layer sees its own folders and those of the layers it USES (not theirs in turn: list each).
# A folder "<path>/*" stands for every folder directly in <path> that no layer names (the
# generators' folders: a new kind's folder needs no line here).
#
#   sylva_sublayers(<layer> LEVEL <folder>... [LEVEL <folder>...]...)
#
# The levels of a layer's folders, bottom first: a file includes headers of its own level and of
# the levels below, never of a level above. Every folder of the layer is in one level.
#
#   sylva_level_exception(<file> <header>...)
#
# Includes against the levels that stay for now: the file may include the headers listed. The
# checker refuses an exception that no include needs any more, so the list only shrinks.

sylva_layer(platform TARGET platform COMPUTE FOLDERS platform)
# The run-time wind state uses the framework's header-only vector type, nothing that links.
sylva_layer(runtime_core TARGET runtime_core COMPUTE FOLDERS runtime_core
  HEADERS lumcommon_source/LumVector.h)
sylva_layer(launcher TARGET sylva_launcher COMPUTE FOLDERS launcher)
sylva_layer(shell_extension TARGET SylvaformShellExtension COMPUTE FOLDERS shell_extension
  USES platform lumcommon)
sylva_layer(lumcommon TARGET lumcommon COMPUTE FOLDERS lumcommon_source USES platform)
sylva_layer(lumcommon_gl TARGET lumcommon_gl FOLDERS lumcommon_source/gl USES platform lumcommon)

sylva_layer(core TARGET sylva_core COMPUTE
  FOLDERS dadedor/node_core dadedor/assets dadedor/generation dadedor/tree_model dadedor/scene_objects
    dadedor/wind dadedor/ComputePrecompiled.h
  USES platform runtime_core lumcommon)
# The export geometry the nodes fill, and the writers.
sylva_layer(export TARGET sylva_export COMPUTE FOLDERS dadedor/tree_geometry dadedor/exporters
  USES platform runtime_core lumcommon core)
sylva_layer(generators TARGET sylva_generators COMPUTE
  FOLDERS dadedor/generators dadedor/*
  USES platform runtime_core lumcommon core export)
sylva_layer(document TARGET sylva_document COMPUTE FOLDERS dadedor/document
  USES platform runtime_core lumcommon core export generators)
# draw/<folder>/ holds the drawing files of the compute folders' classes.
sylva_layer(gl TARGET sylva_gl FOLDERS dadedor/draw dadedor/3d_camera dadedor/3d_display_system
  USES platform runtime_core lumcommon lumcommon_gl core export generators document)
sylva_layer(ui TARGET sylva_ui
  FOLDERS dadedor/shell dadedor/tree_window dadedor/property_ui dadedor/generation_editor
    dadedor/asset_panes dadedor/dialogs dadedor/render_tools dadedor/shell_interface dadedor/UiPrecompiled.h
  USES platform runtime_core lumcommon lumcommon_gl core export generators document gl)

# The core: the node base below the model it grows in.
sylva_sublayers(core
  LEVEL dadedor/node_core
  LEVEL dadedor/assets dadedor/generation dadedor/tree_model dadedor/scene_objects dadedor/wind
    dadedor/ComputePrecompiled.h)
# The export geometry below the writers.
sylva_sublayers(export LEVEL dadedor/tree_geometry LEVEL dadedor/exporters)
# The window's parts below the shell that puts them together.
sylva_sublayers(ui
  LEVEL dadedor/tree_window dadedor/property_ui dadedor/generation_editor dadedor/asset_panes
    dadedor/dialogs dadedor/render_tools dadedor/shell_interface
  LEVEL dadedor/shell dadedor/UiPrecompiled.h)

# Exceptions to the levels. CNode's own files that call into its generator, its model and the
# scene objects (the node headers include none of them):
sylva_level_exception(dadedor/node_core/Node.cpp
  dadedor/generation/Generator.h dadedor/scene_objects/ForceObject.h dadedor/tree_model/TreeModel.h)
sylva_level_exception(dadedor/node_core/NodeCompute.cpp
  dadedor/generation/Generator.h dadedor/generation/Link.h dadedor/generation/ObjectManager.h dadedor/tree_model/TreeModel.h)
sylva_level_exception(dadedor/node_core/NodeEdits.cpp
  dadedor/generation/Generator.h dadedor/tree_model/TreeModel.h)
sylva_level_exception(dadedor/node_core/NodeForces.cpp dadedor/scene_objects/ForceObject.h)
sylva_level_exception(dadedor/node_core/NodeHandDrawn.cpp
  dadedor/generation/Generator.h dadedor/scene_objects/ControlPoint.h dadedor/tree_model/TreeModel.h)
sylva_level_exception(dadedor/node_core/NodeMasks.cpp
  dadedor/assets/Assets.h dadedor/assets/MaskAsset.h dadedor/generation/Generator.h dadedor/tree_model/TreeModel.h)
sylva_level_exception(dadedor/node_core/NodeProperties.cpp
  dadedor/generation/Generator.h dadedor/tree_model/TreeModel.h)
sylva_level_exception(dadedor/node_core/NodeValues.cpp dadedor/generation/Generator.h)
sylva_level_exception(dadedor/node_core/NodeXml.cpp
  dadedor/generation/Generator.h dadedor/tree_model/TreeModel.h)
sylva_level_exception(dadedor/node_core/PropertyBounds.cpp dadedor/generation/Generator.h)
sylva_level_exception(dadedor/node_core/SplineProperty.cpp
  dadedor/generation/Generator.h dadedor/scene_objects/ForceObject.h dadedor/tree_model/TreeModel.h dadedor/wind/Fan.h)
sylva_level_exception(dadedor/node_core/ValueTable.cpp dadedor/generation/Generator.h)
# The export geometry reports its progress to the export manager and polls its cancel:
sylva_level_exception(dadedor/tree_geometry/TreeGeometryBaking.cpp dadedor/exporters/ExportManager.h)
sylva_level_exception(dadedor/tree_geometry/TreeGeometryMaterials.cpp dadedor/exporters/ExportManager.h)
# The window's parts ask the main window through CShellWindow (shell_interface/ShellWindow.h);
# these still write the shell's usage records:
sylva_level_exception(dadedor/asset_panes/MeshWizardDialog.cpp dadedor/shell/UsageRecords.h)
sylva_level_exception(dadedor/dialogs/WindWizardDialog.cpp dadedor/shell/UsageRecords.h)
