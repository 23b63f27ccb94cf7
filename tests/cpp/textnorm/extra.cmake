# The print hooks, in a process of their own: the variables are read once.
add_test(NAME textnorm.print_hooks COMMAND test_${_area} --gtest_filter=PrintHooks.*)
set_tests_properties(textnorm.print_hooks PROPERTIES
  ENVIRONMENT "QUORLANE_TEXTNORM_PRINT_BEFORE=redshift-token-rewrite;QUORLANE_TEXTNORM_PRINT_AFTER=redshift-token-rewrite,not-a-pass"
  PASS_REGULAR_EXPRESSION "names no pass or step: not-a-pass.*-- before redshift-token-rewrite\nSELECT 1 MINUS SELECT 2\n-- after redshift-token-rewrite\nSELECT 1 EXCEPT SELECT 2\n.*PASSED")
