target_link_libraries(test_${_area} PRIVATE quorlane_bindings_py Python3::Python)
