# One static library per layer (shared with QL_SHARED_LIBS, which test builds use to link
# small executables); every .cpp below the layer's directories belongs to it, so adding a file
# needs no CMake edit.
#
#   ql_layer_library(<name> <dir> [<dep>...] [FLAT] [ALSO <dir>...] [DEPS <dep>...])
#
# FLAT takes only the files directly in <dir> (its subdirectories are layers of their own);
# ALSO adds further directories, taken whole. Dependencies are public: a layer's headers
# include the headers of the layers below it. The allowed include edges between layers are
# kept in tools/layers.txt and checked by the test check_layers.
function(ql_layer_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "FLAT" "" "ALSO;DEPS")
  if(arg_FLAT)
    file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  foreach(_also ${arg_ALSO})
    file(GLOB_RECURSE _more CONFIGURE_DEPENDS ${_also}/*.cpp)
    list(APPEND _srcs ${_more})
  endforeach()
  if(_srcs)
    add_library(${name} ${QL_LIBRARY_TYPE} ${_srcs})
    set(_vis PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(_vis INTERFACE)
  endif()
  target_include_directories(${name} ${_vis} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${_vis} ${arg_UNPARSED_ARGUMENTS} ${arg_DEPS})
endfunction()
