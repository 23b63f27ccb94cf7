# One static library per layer; every .cpp below the layer's directory belongs to it,
# so adding a file needs no CMake edit.
function(ql_layer_library name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    set(_vis PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(_vis INTERFACE)
  endif()
  target_include_directories(${name} ${_vis} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${_vis} ${ARGN})
endfunction()
