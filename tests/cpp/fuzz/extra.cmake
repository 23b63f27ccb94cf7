# The fuzz targets' functions, the inputs of past findings and the checked-in corpus.
target_link_libraries(test_${_area} PRIVATE quorlane_fuzz_harness)
target_compile_definitions(test_${_area} PRIVATE QL_FUZZ_CASES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cases"
                                                 QL_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/fuzz/corpus")
# The test list comes from the files: relink (and so list the tests again) when one changes.
file(GLOB_RECURSE _fuzz_inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cases/*
     ${PROJECT_SOURCE_DIR}/fuzz/corpus/*)
set_property(TARGET test_${_area} APPEND PROPERTY LINK_DEPENDS ${_fuzz_inputs})
