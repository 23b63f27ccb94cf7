# No dialect identity tests in the parser, the generator or the pipeline outside the allow-list,
# and the check itself catches each form on a bad input (eight findings, one stale entry).
add_test(NAME DialectRefs.Clean
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_dialect_refs.py --root ${CMAKE_SOURCE_DIR})
add_test(NAME DialectRefs.FailsOnBadInput
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_dialect_refs.py
                 --root ${CMAKE_SOURCE_DIR}/tools/dialect_refs_fixture
                 --allow ${CMAKE_SOURCE_DIR}/tools/dialect_refs_fixture/allowed.txt)
set_tests_properties(DialectRefs.FailsOnBadInput PROPERTIES WILL_FAIL TRUE)
add_test(NAME DialectRefs.ReportsEachFormOnBadInput
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_dialect_refs.py
                 --root ${CMAKE_SOURCE_DIR}/tools/dialect_refs_fixture
                 --allow ${CMAKE_SOURCE_DIR}/tools/dialect_refs_fixture/allowed.txt)
set_tests_properties(DialectRefs.ReportsEachFormOnBadInput PROPERTIES
  PASS_REGULAR_EXPRESSION "check_dialect_refs: 8 dialect identity test\\(s\\), 1 stale allow-list entry;"
  FAIL_REGULAR_EXPRESSION "Traceback")
