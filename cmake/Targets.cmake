# Shared compile settings and the helpers that build the layer libraries from their folders.
set(CMAKE_AUTOMOC ON)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(sylva_options INTERFACE)
target_compile_options(sylva_options INTERFACE -Wall -Wextra -Wno-unused-parameter)

target_include_directories(sylva_options INTERFACE ${PROJECT_SOURCE_DIR})
if(SYLVA_ASAN)
  target_compile_options(sylva_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(sylva_options INTERFACE -fsanitize=address,undefined)
endif()
if(SYLVA_FUZZ)
  target_compile_options(sylva_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Files that draw with OpenGL inside a compute folder: they belong to the folder's GL layer.
set(SYLVA_GL_FILE_REGEX "(Draw|Gl)\\.cpp$")

# sylva_sources(out FOLDERS f... [GL_FILES ONLY|EXCLUDE])
# Every .cpp and .h below the folders (relative to the project), main.cpp aside. GL_FILES EXCLUDE
# leaves out the drawing files, GL_FILES ONLY keeps just them.
function(sylva_sources out)
  cmake_parse_arguments(arg "" "GL_FILES" "FOLDERS" ${ARGN})
  set(all "")
  foreach(folder ${arg_FOLDERS})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND all ${srcs})
  endforeach()
  list(FILTER all EXCLUDE REGEX "/main\\.cpp$")
  if(arg_GL_FILES STREQUAL "EXCLUDE")
    list(FILTER all EXCLUDE REGEX "${SYLVA_GL_FILE_REGEX}")
  elseif(arg_GL_FILES STREQUAL "ONLY")
    list(FILTER all INCLUDE REGEX "${SYLVA_GL_FILE_REGEX}")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# sylva_layer_library(name SOURCES s... [PCH header])
# One static library of the layer map (see the layer READMEs and tools/check_layers.py).
function(sylva_layer_library name)
  cmake_parse_arguments(arg "" "PCH" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC sylva_options)
  if(arg_PCH)
    target_precompile_headers(${name} PRIVATE ${arg_PCH})
  endif()
endfunction()

# sylva_folder_library(name folder [precompiled header]): a library of one whole folder.
function(sylva_folder_library name folder)
  sylva_sources(srcs FOLDERS ${folder})
  if(ARGC GREATER 2)
    sylva_layer_library(${name} SOURCES ${srcs} PCH ${ARGV2})
  else()
    sylva_layer_library(${name} SOURCES ${srcs})
  endif()
endfunction()

# Compile options of the files the tree compute runs per vertex (the branch builders and their
# helpers): -O3 without errno for the math functions, which unrolls, vectorises and inlines sqrt
# without reordering or changing float arithmetic (no fast-math; contraction stays off). Their
# calls into each other are not interposable (the program library binds them to itself). With
# GCC they also carry link-time code (fat objects: a plain link, such as every test's, uses the
# ordinary code), so that the programs named by sylva_compute_lto inline across these files.
set(SYLVA_COMPUTE_FILE_OPTIONS -O3 -fno-math-errno -fno-semantic-interposition)
set(SYLVA_COMPUTE_LTO OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT SYLVA_ASAN AND NOT SYLVA_FUZZ)
  set(SYLVA_COMPUTE_LTO ON)
  list(APPEND SYLVA_COMPUTE_FILE_OPTIONS -flto=auto -ffat-lto-objects)
endif()

# sylva_compute_lto(target...): link the targets with link-time optimisation of the compute files.
function(sylva_compute_lto)
  if(SYLVA_COMPUTE_LTO)
    foreach(target ${ARGN})
      target_link_options(${target} PRIVATE -flto=auto)
    endforeach()
  endif()
endfunction()
