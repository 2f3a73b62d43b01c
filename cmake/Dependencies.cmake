# Every outside library the project links, found once here.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets OpenGL Network Test)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(GLEW REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(Threads REQUIRED)
# Reading FBX files (and the other formats assimp reads).
find_package(assimp REQUIRED)

find_library(GLU_LIBRARY GLU REQUIRED)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
set_target_properties(FreeImage::FreeImage PROPERTIES
  IMPORTED_LOCATION ${FREEIMAGE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FREEIMAGE_INCLUDE_DIR})

# The TIFF library under FreeImage: its messages are routed away from the terminal.
find_package(TIFF REQUIRED)

# OpenEXR 3 (with Imath): layered half-float images of the render-images dialog.
find_package(OpenEXR 3 REQUIRED CONFIG)

# NVIDIA Texture Tools 2: DDS output of exported textures.
find_path(NVTT_INCLUDE_DIR nvtt/nvtt.h REQUIRED)
find_library(NVTT_LIBRARY nvtt REQUIRED)
add_library(NVTT::nvtt UNKNOWN IMPORTED)
set_target_properties(NVTT::nvtt PROPERTIES
  IMPORTED_LOCATION ${NVTT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${NVTT_INCLUDE_DIR})

# HDF5 (C library, serial): the HDF5 encoder of the Alembic archive writer.
find_package(HDF5 REQUIRED COMPONENTS C)

# OpenSubdiv 3.5 (Far): Catmull-Clark refinement of the subdivision cages. Found by hand: the
# Debian package's CMake config names static libraries the package does not ship.
find_path(OPENSUBDIV_INCLUDE_DIR opensubdiv/far/topologyRefiner.h REQUIRED)
find_library(OPENSUBDIV_LIBRARY osdCPU REQUIRED)
add_library(OpenSubdiv::osdCPU UNKNOWN IMPORTED)
set_target_properties(OpenSubdiv::osdCPU PROPERTIES
  IMPORTED_LOCATION ${OPENSUBDIV_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${OPENSUBDIV_INCLUDE_DIR})
