# Shared compile settings and the helper that builds a library from its folder.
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
  target_compile_options(sylva_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(sylva_options INTERFACE -fsanitize=address,undefined)
endif()

# sylva_folder_library(name folder [precompiled header])
# A static library of every .cpp below the folder; new files are picked up at the next build.
function(sylva_folder_library name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC sylva_options)
  if(ARGC GREATER 2)
    target_precompile_headers(${name} PRIVATE ${ARGV2})
  endif()
endfunction()
