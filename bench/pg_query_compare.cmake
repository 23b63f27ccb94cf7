# The benchmarks set against PostgreSQL's parser, where libpg_query is installed
# (scripts/setup-bench.sh): bench_pg_query_compare needs it; bench_report runs without it and then
# leaves the comparison out.
find_path(QL_PG_QUERY_INCLUDE pg_query.h)
find_library(QL_PG_QUERY_LIB NAMES pg_query)
add_executable(bench_report ${CMAKE_CURRENT_LIST_DIR}/report.cpp)
target_link_libraries(bench_report PRIVATE quorlane_engine quorlane_sql)
target_compile_definitions(bench_report PRIVATE QL_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
if(QL_PG_QUERY_INCLUDE AND QL_PG_QUERY_LIB)
  target_include_directories(bench_report PRIVATE ${QL_PG_QUERY_INCLUDE})
  target_link_libraries(bench_report PRIVATE ${QL_PG_QUERY_LIB})
  target_compile_definitions(bench_report PRIVATE QL_HAVE_PG_QUERY)
  add_executable(bench_pg_query_compare ${CMAKE_CURRENT_LIST_DIR}/pg_query_compare.cpp)
  target_include_directories(bench_pg_query_compare PRIVATE ${QL_PG_QUERY_INCLUDE})
  target_link_libraries(bench_pg_query_compare PRIVATE
    quorlane_bindings_common quorlane_engine quorlane_sql quorlane_telemetry benchmark::benchmark
    ${QL_PG_QUERY_LIB})
  target_compile_definitions(bench_pg_query_compare PRIVATE QL_BENCH_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}")
else()
  message(STATUS "libpg_query not found: bench_pg_query_compare is not built, bench_report leaves it out")
endif()
