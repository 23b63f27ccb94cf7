# The syntax tree's types and per-kind code are generated from nodes.def at build time.
set(_ast_gen_root ${CMAKE_CURRENT_BINARY_DIR}/ast_gen)
set(_ast_gen_dir ${_ast_gen_root}/sql/ast)
# Keep the counts in step with CPP_PARTS and SER_PARTS of tools/astgen.
set(_ast_outputs ${_ast_gen_dir}/kinds_gen.hpp ${_ast_gen_dir}/nodes_gen.hpp ${_ast_gen_dir}/ser_gen.hpp
  ${_ast_gen_dir}/children_gen.cpp)
foreach(_i RANGE 0 11)
  list(APPEND _ast_outputs ${_ast_gen_dir}/nodes_gen_${_i}.cpp)
endforeach()
foreach(_i RANGE 0 5)
  list(APPEND _ast_outputs ${_ast_gen_dir}/ser_gen_${_i}.cpp)
endforeach()
add_custom_command(
  OUTPUT ${_ast_outputs}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/astgen/astgen.py
          ${CMAKE_CURRENT_SOURCE_DIR}/ast/nodes.def ${_ast_gen_dir}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/astgen/astgen.py ${PROJECT_SOURCE_DIR}/tools/astgen/sergen.py
          ${PROJECT_SOURCE_DIR}/tools/astgen/childgen.py
          ${CMAKE_CURRENT_SOURCE_DIR}/ast/nodes.def
  COMMENT "Generating the syntax tree code from nodes.def"
  VERBATIM)
add_custom_command(
  OUTPUT ${_ast_gen_dir}/unicode_tables_gen.inc
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/astgen/unicode_tables.py
          ${_ast_gen_dir}/unicode_tables_gen.inc
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/astgen/unicode_tables.py
  COMMENT "Generating the character tables of the debug text"
  VERBATIM)
add_custom_target(quorlane_ast_gen DEPENDS ${_ast_outputs} ${_ast_gen_dir}/unicode_tables_gen.inc)

target_sources(quorlane_sql_ast PRIVATE ${_ast_outputs} ${_ast_gen_dir}/unicode_tables_gen.inc)
target_include_directories(quorlane_sql_ast PUBLIC ${_ast_gen_root})
# Every target that links the library may include the generated headers: make the
# generation come before any of them compiles.
add_dependencies(quorlane_sql_ast quorlane_ast_gen)
