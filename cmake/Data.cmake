# The data folders are linked beside build/bin so edits show without a rebuild.
foreach(dir app_data render_modes standard_shaders templates tree_templates samples textures
            texture_packing vertex_packing custom_exporters)
  if(EXISTS ${PROJECT_SOURCE_DIR}/data/${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/data/${dir} ${CMAKE_BINARY_DIR}/${dir} SYMBOLIC)
  endif()
endforeach()
# The user manual, which Help opens: "<exe folder>/../manual/".
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/manual)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/docs/manual ${CMAKE_BINARY_DIR}/manual SYMBOLIC)
endif()
