# Shared compile settings and the helpers that build the layer libraries from their folders.
set(CMAKE_AUTOMOC ON)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# sylva_flags: the compile and link options of every target. sylva_options adds the whole
# project as include root, for the programs, tests and tools; the layer libraries see only their
# own include tree (sylva_layer_includes below).
add_library(sylva_flags INTERFACE)
target_compile_options(sylva_flags INTERFACE -Wall -Wextra -Wno-unused-parameter)
# Results must not depend on whether the processor fuses a multiply and an add: no contraction,
# on every target and whatever -march a packager adds.
target_compile_options(sylva_flags INTERFACE -ffp-contract=off)
if(SYLVA_ASAN)
  target_compile_options(sylva_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(sylva_flags INTERFACE -fsanitize=address,undefined)
endif()
if(SYLVA_TSAN)
  target_compile_options(sylva_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(sylva_flags INTERFACE -fsanitize=thread)
endif()
if(SYLVA_FUZZ)
  target_compile_options(sylva_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
add_library(sylva_options INTERFACE)
target_link_libraries(sylva_options INTERFACE sylva_flags)
target_include_directories(sylva_options INTERFACE ${PROJECT_SOURCE_DIR})

# sylva_layer(layer TARGET library [COMPUTE] FOLDERS path... [USES layer...] [HEADERS header...])
# One entry of the layer map (cmake/LayerMap.cmake).
set_property(GLOBAL PROPERTY SYLVA_LAYERS "")
function(sylva_layer layer)
  cmake_parse_arguments(arg "COMPUTE" "TARGET" "FOLDERS;USES;HEADERS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY SYLVA_LAYERS ${layer})
  foreach(key TARGET FOLDERS USES HEADERS COMPUTE)
    set_property(GLOBAL PROPERTY SYLVA_LAYER_${layer}_${key} "${arg_${key}}")
  endforeach()
endfunction()

# The levels of a layer's folders and their exceptions: only tools/check_layers.py reads them
# (cmake/LayerMap.cmake says what they mean).
function(sylva_sublayers)
endfunction()
function(sylva_level_exception)
endfunction()

# _sylva_layer_paths(out layer): the folders and files of a layer, a pattern "<path>/*" expanded
# to the folders directly in <path> that no layer names (sorted).
function(_sylva_layer_paths out layer)
  get_property(layers GLOBAL PROPERTY SYLVA_LAYERS)
  set(named "")
  foreach(other ${layers})
    get_property(other_paths GLOBAL PROPERTY SYLVA_LAYER_${other}_FOLDERS)
    list(APPEND named ${other_paths})
  endforeach()
  get_property(paths GLOBAL PROPERTY SYLVA_LAYER_${layer}_FOLDERS)
  set(result "")
  foreach(path ${paths})
    if(path MATCHES "^(.*)/\\*$")
      set(parent ${CMAKE_MATCH_1})
      file(GLOB children LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/${parent}/*)
      list(SORT children)
      foreach(child ${children})
        if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${child} AND NOT child IN_LIST named)
          list(APPEND result ${child})
        endif()
      endforeach()
    else()
      list(APPEND result ${path})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# sylva_layer_folders(out layer): the folders of a layer (its single files left out).
function(sylva_layer_folders out layer)
  _sylva_layer_paths(paths ${layer})
  list(FILTER paths EXCLUDE REGEX "\\.h$")
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# Links below tree for the project path, unless the path is already there; a folder that holds
# a path of a layer not seen is made a real folder of links to its entries, that path left out.
function(_sylva_tree_link tree path hidden)
  if(EXISTS ${tree}/${path} OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
    return()
  endif()
  set(split FALSE)
  foreach(h ${hidden})
    string(FIND "${h}" "${path}/" at)
    if(at EQUAL 0)
      set(split TRUE)
    endif()
  endforeach()
  if(NOT split)
    get_filename_component(parent ${tree}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${tree}/${path} SYMBOLIC)
    return()
  endif()
  file(MAKE_DIRECTORY ${tree}/${path})
  file(GLOB entries RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${path}/*)
  foreach(entry ${entries})
    if(NOT entry IN_LIST hidden)
      _sylva_tree_link(${tree} ${entry} "${hidden}")
    endif()
  endforeach()
endfunction()

# sylva_layer_includes(target layer [PUBLIC|PRIVATE]): compiles the target against the layer's
# include tree, build/layer_include/<layer>: links to the folders the layer may see, so that an
# include of any other layer's header does not compile. Made once per configure.
function(sylva_layer_includes target layer scope)
  set(tree ${CMAKE_BINARY_DIR}/layer_include/${layer})
  get_property(made GLOBAL PROPERTY SYLVA_LAYER_${layer}_TREE)
  if(NOT made)
    get_property(layers GLOBAL PROPERTY SYLVA_LAYERS)
    get_property(uses GLOBAL PROPERTY SYLVA_LAYER_${layer}_USES)
    get_property(headers GLOBAL PROPERTY SYLVA_LAYER_${layer}_HEADERS)
    set(seen "")
    set(hidden "")
    foreach(other ${layers})
      _sylva_layer_paths(paths ${other})
      if(other STREQUAL layer OR other IN_LIST uses)
        list(APPEND seen ${paths})
      else()
        list(APPEND hidden ${paths})
      endif()
    endforeach()
    file(REMOVE_RECURSE ${tree})
    file(MAKE_DIRECTORY ${tree})
    foreach(path ${seen} ${headers})
      _sylva_tree_link(${tree} ${path} "${hidden}")
    endforeach()
    set_property(GLOBAL PROPERTY SYLVA_LAYER_${layer}_TREE ON)
  endif()
  target_include_directories(${target} ${scope} ${tree})
endfunction()

# The layer whose library is the target, or an empty string.
function(_sylva_layer_of_target out target)
  set(${out} "" PARENT_SCOPE)
  get_property(layers GLOBAL PROPERTY SYLVA_LAYERS)
  foreach(layer ${layers})
    get_property(t GLOBAL PROPERTY SYLVA_LAYER_${layer}_TARGET)
    if(t STREQUAL target)
      set(${out} ${layer} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# sylva_write_layer_links(file): writes each layer library's link line, "layer<TAB>item;item",
# for tools/check_layers.py --links.
function(sylva_write_layer_links file)
  get_property(layers GLOBAL PROPERTY SYLVA_LAYERS)
  set(content "")
  foreach(layer ${layers})
    get_property(t GLOBAL PROPERTY SYLVA_LAYER_${layer}_TARGET)
    if(TARGET ${t})
      string(APPEND content "${layer}\t$<TARGET_PROPERTY:${t},LINK_LIBRARIES>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()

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
# One static library of the layer map (cmake/LayerMap.cmake), built against its include tree.
function(sylva_layer_library name)
  cmake_parse_arguments(arg "" "PCH" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC sylva_flags)
  _sylva_layer_of_target(layer ${name})
  if(NOT layer)
    message(FATAL_ERROR "${name} is not a library of the layer map (cmake/LayerMap.cmake)")
  endif()
  sylva_layer_includes(${name} ${layer} PUBLIC)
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
# Profile-guided optimisation of the compute files, off by default (tools/pgo_build.sh runs both
# stages): with SYLVA_PROFILE_GENERATE the files count their branches and calls into .gcda files
# in SYLVA_PROFILE_DIR when a program exits; without it they build from the counts found there.
# The counts steer inlining, unrolling and layout only (contraction stays off), so the results do
# not change. GCC checks each function's source path, headers included (they are read through
# build/layer_include), so both stages build in the same folder. ccache runs these compiles
# uncached (it does not know -fprofile-partial-training and -fprofile-prefix-path).
set(SYLVA_PROFILE_DIR "" CACHE PATH "Folder of the compute files' profile (.gcda files); empty: no profile")
option(SYLVA_PROFILE_GENERATE "Build the compute files to write their profile to SYLVA_PROFILE_DIR" OFF)
if(SYLVA_PROFILE_DIR)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "SYLVA_PROFILE_DIR needs GCC")
  endif()
  if(SYLVA_PROFILE_GENERATE)
    set(profile_options -fprofile-generate=${SYLVA_PROFILE_DIR} -fprofile-update=atomic)
  else()
    set(profile_options -fprofile-use=${SYLVA_PROFILE_DIR} -fprofile-partial-training -Wno-missing-profile)
  endif()
  list(APPEND SYLVA_COMPUTE_FILE_OPTIONS ${profile_options} -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  # The instrumented objects need the profile runtime in every link; the link-time optimisation
  # reads the counts its objects carry.
  add_link_options(${profile_options})
endif()
set(SYLVA_COMPUTE_LTO OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT SYLVA_ASAN AND NOT SYLVA_TSAN AND NOT SYLVA_FUZZ)
  set(SYLVA_COMPUTE_LTO ON)
  list(APPEND SYLVA_COMPUTE_FILE_OPTIONS -flto=auto -ffat-lto-objects)
  # The linker plugin runs link-time optimisation on its own as soon as an object carries its
  # code: every other link says no (sylva_compute_lto takes the no back: after it, a later
  # -flto does not give the same program).
  add_link_options(-fno-lto)
endif()

# sylva_compute_lto(target...): link the targets with link-time optimisation of the compute files.
function(sylva_compute_lto)
  if(SYLVA_COMPUTE_LTO)
    foreach(target ${ARGN})
      get_target_property(options ${target} LINK_OPTIONS)
      if(NOT options)
        set(options "")
      endif()
      list(REMOVE_ITEM options -fno-lto)
      set_target_properties(${target} PROPERTIES LINK_OPTIONS "${options}")
      target_link_options(${target} PRIVATE -flto=auto)
    endforeach()
  endif()
endfunction()
