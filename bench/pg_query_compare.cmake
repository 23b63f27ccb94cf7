# The side-by-side benchmark against PostgreSQL's parser, built only where libpg_query is
# installed (scripts/setup-bench.sh).
find_path(QL_PG_QUERY_INCLUDE pg_query.h)
find_library(QL_PG_QUERY_LIB NAMES pg_query)
if(QL_PG_QUERY_INCLUDE AND QL_PG_QUERY_LIB)
  add_executable(bench_pg_query_compare ${CMAKE_CURRENT_LIST_DIR}/pg_query_compare.cpp)
  target_include_directories(bench_pg_query_compare PRIVATE ${QL_PG_QUERY_INCLUDE})
  target_link_libraries(bench_pg_query_compare PRIVATE
    quorlane_bindings_common quorlane_engine quorlane_sql quorlane_telemetry benchmark::benchmark
    ${QL_PG_QUERY_LIB})
else()
  message(STATUS "libpg_query not found: bench_pg_query_compare is not built")
endif()
