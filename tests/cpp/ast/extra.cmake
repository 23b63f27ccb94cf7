# astgen's own checks, and the kinds index kept in step with the schema and the writers.
add_test(NAME astgen_checks COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/astgen/test_astgen.py)
add_test(NAME kinds_index_current
         COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/astgen/astgen.py doc --check
                 ${PROJECT_SOURCE_DIR}/src/sql/ast/nodes.def ${PROJECT_SOURCE_DIR}/src/sql/generator
                 ${PROJECT_SOURCE_DIR}/docs/kinds.md)
