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
  FOLDERS dadedor/generators dadedor/branch dadedor/leaves dadedor/spine dadedor/details dadedor/surfaces
  USES platform runtime_core lumcommon core export)
sylva_layer(document TARGET sylva_document COMPUTE FOLDERS dadedor/document
  USES platform runtime_core lumcommon core export generators)
# draw/<folder>/ holds the drawing files of the compute folders' classes.
sylva_layer(gl TARGET sylva_gl FOLDERS dadedor/draw dadedor/3d_camera dadedor/3d_display_system
  USES platform runtime_core lumcommon lumcommon_gl core export generators document)
sylva_layer(ui TARGET sylva_ui
  FOLDERS dadedor/shell dadedor/tree_window dadedor/property_ui dadedor/generation_editor
    dadedor/asset_panes dadedor/dialogs dadedor/render_tools dadedor/UiPrecompiled.h
  USES platform runtime_core lumcommon lumcommon_gl core export generators document gl)
