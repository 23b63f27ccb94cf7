# The syntax tree's types and per-kind code, and the generator's node dispatcher, are
# generated from nodes.def at build time. astgen names the files it writes (read here at
# configure time), so an output is added in astgen alone.
set(_ast_gen_root ${CMAKE_CURRENT_BINARY_DIR}/ast_gen)
set(_astgen ${PROJECT_SOURCE_DIR}/tools/astgen/astgen.py)
file(GLOB _astgen_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/astgen/*.py)
list(FILTER _astgen_sources EXCLUDE REGEX "/test_[^/]*\\.py$")
# A changed astgen may name other files: configure again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_astgen_sources})

function(ql_astgen_outputs what dir out)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${_astgen} outputs ${what}
                  OUTPUT_VARIABLE _names RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0 OR _names STREQUAL "")
    message(FATAL_ERROR "tools/astgen/astgen.py outputs ${what} failed")
  endif()
  list(TRANSFORM _names PREPEND ${dir}/)
  set(${out} ${_names} PARENT_SCOPE)
endfunction()

set(_ast_gen_dir ${_ast_gen_root}/sql/ast)
ql_astgen_outputs(tree ${_ast_gen_dir} _ast_outputs)
add_custom_command(
  OUTPUT ${_ast_outputs}
  COMMAND ${Python3_EXECUTABLE} ${_astgen} tree ${CMAKE_CURRENT_SOURCE_DIR}/ast/nodes.def ${_ast_gen_dir}
  DEPENDS ${_astgen_sources} ${CMAKE_CURRENT_SOURCE_DIR}/ast/nodes.def
  COMMENT "Generating the syntax tree code from nodes.def"
  VERBATIM)

# The dispatcher routes each kind to the visit_ writer defined for it in the generator's
# sources, so it is written again whenever one of them changes.
set(_dispatch_gen_dir ${_ast_gen_root}/sql/generator)
ql_astgen_outputs(dispatch ${_dispatch_gen_dir} _dispatch_outputs)
file(GLOB_RECURSE _writer_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/generator/*.cpp)
add_custom_command(
  OUTPUT ${_dispatch_outputs}
  COMMAND ${Python3_EXECUTABLE} ${_astgen} dispatch ${CMAKE_CURRENT_SOURCE_DIR}/ast/nodes.def
          ${CMAKE_CURRENT_SOURCE_DIR}/generator ${_dispatch_gen_dir}
  DEPENDS ${_astgen_sources} ${CMAKE_CURRENT_SOURCE_DIR}/ast/nodes.def ${_writer_sources}
  COMMENT "Generating the generator's node dispatcher"
  VERBATIM)

add_custom_command(
  OUTPUT ${_ast_gen_dir}/unicode_tables_gen.inc
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/unicode/unicode_tables.py
          ${_ast_gen_dir}/unicode_tables_gen.inc
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/unicode/unicode_tables.py ${PROJECT_SOURCE_DIR}/tools/unicode/ucd.py
  COMMENT "Generating the character tables of the debug text"
  VERBATIM)
add_custom_target(quorlane_ast_gen DEPENDS ${_ast_outputs} ${_dispatch_outputs} ${_ast_gen_dir}/unicode_tables_gen.inc)

target_sources(quorlane_sql_ast PRIVATE ${_ast_outputs} ${_ast_gen_dir}/unicode_tables_gen.inc)
target_sources(quorlane_sql_generator PRIVATE ${_dispatch_outputs})
target_include_directories(quorlane_sql_ast PUBLIC ${_ast_gen_root})
# Every target that links the library may include the generated headers: make the
# generation come before any of them compiles.
add_dependencies(quorlane_sql_ast quorlane_ast_gen)
