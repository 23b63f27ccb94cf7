// The transpile and format workers: dialect ids, records, writers and the fallback records of a
// worker that ends abnormally.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../under_asan.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace quorlane::sqlbridge {
namespace {

using ::vernatic::DialectType;

// The table covers the ids 0 to 33, each once, and every name goes through two steps: text to
// SqlDialect, then SqlDialect to the engine's DialectType. A slip in either mapping shows up as a
// wrong number beside its name.
TEST(Workers, DialectIdsOfEveryName) {
  // Engine name -> SQL engine id, as the engine's byte values.
  const std::pair<const char*, int> cases[] = {
      {"generic", 0},     {"snowflake", 4},  {"postgres", 1},     {"bigquery", 3},     {"databricks", 15},
      {"duckdb", 5},      {"athena", 16},    {"clickhouse", 14},  {"cockroachdb", 23}, {"datafusion", 33},
      {"doris", 18},      {"dremio", 31},    {"drill", 30},       {"druid", 25},       {"dune", 28},
      {"exasol", 32},     {"fabric", 29},    {"hive", 7},         {"materialize", 20}, {"mysql", 2},
      {"oracle", 13},     {"presto", 10},    {"redshift", 11},    {"risingwave", 21},  {"singlestore", 22},
      {"solr", 26},       {"spark", 8},      {"sqlite", 6},       {"starrocks", 19},   {"tableau", 27},
      {"teradata", 17},   {"tidb", 24},      {"trino", 9},        {"tsql", 12},
  };
  for (auto [name, id] : cases) {
    auto d = sql_dialect_from_name(name);
    // The lookup result is dereferenced below, so an unknown name must end the test here; a wrong
    // id only records a failure and the loop goes on.
    ASSERT_TRUE(d) << name;
    EXPECT_EQ(static_cast<int>(to_dialect_type(*d)), id) << name;
  }
}

TEST(Writers, TranspileRecordKeysAndTheAbsentError) {
  TranspileResult ok{"SELECT 1", "postgres", "tsql", {"SELECT 1", "SELECT 2"}, true, std::nullopt};
  nlohmann::json j = record::to_json(ok);
  // JSON objects compare by keys and values, not by the order of the keys, so this pins what the
  // record holds and leaves its written order open.
  EXPECT_EQ(j, nlohmann::json::parse(R"({"original_sql":"SELECT 1","source_dialect":"postgres",)"
                                      R"("target_dialect":"tsql","transpiled_sql":["SELECT 1","SELECT 2"],)"
                                      R"("success":true})"));
  // On success the error key is left out altogether rather than written as null.
  EXPECT_FALSE(j.contains("error"));
  EXPECT_EQ(j["transpiled_sql"].size(), 2u);
  EXPECT_TRUE(j["success"].get<bool>());

  TranspileResult bad{"x", "generic", "mysql", {}, false, std::string("Parse error at line 1, column 1: no")};
  j = record::to_json(bad);
  EXPECT_EQ(j["error"], "Parse error at line 1, column 1: no");
  // A failed call still writes its statement list, as an empty array and not as null, so a reader
  // can iterate it without checking success first.
  EXPECT_TRUE(j["transpiled_sql"].is_array());
  EXPECT_TRUE(j["transpiled_sql"].empty());
  // The five keys of a successful record plus error.
  EXPECT_EQ(j.size(), 6u);
}

TEST(Writers, FormatCompareAndMetadataRecords) {
  nlohmann::json f = record::to_json(FormatResult{"a", "b", "duckdb", true, std::nullopt});
  EXPECT_EQ(f, nlohmann::json::parse(
                    R"({"original_sql":"a","formatted_sql":"b","dialect":"duckdb","success":true})"));

  CompareResult c{false, 2, {{"added", "one"}, {"removed", "two"}}};
  nlohmann::json cj = record::to_json(c);
  EXPECT_EQ(cj, nlohmann::json::parse(R"({"identical":false,"diff_count":2,"diffs":[)"
                                       R"({"change_type":"added","description":"one"},)"
                                       R"({"change_type":"removed","description":"two"}]})"));
  // The comparison above treats signed and unsigned numbers of the same value as equal, so the
  // unsigned type of the count needs its own check.
  EXPECT_TRUE(cj["diff_count"].is_number_unsigned());

  // The members are filled by position. With the flags true, true, false, exchanging
  // has_window_functions with either of the other two would break the expected text.
  MetadataResult m{{"t"}, {"a", "b"}, {"SUM"}, true, true, false, 7};
  nlohmann::json mj = record::to_json(m);
  EXPECT_EQ(mj, nlohmann::json::parse(R"({"tables":["t"],"columns":["a","b"],"functions":["SUM"],)"
                                       R"("has_subqueries":true,"has_aggregation":true,)"
                                       R"("has_window_functions":false,"node_count":7})"));
}

// These two match the signature the worker entry points accept and throw for any input, which
// forces the abnormal end without needing SQL that causes one.
TranspileResult throwing_transpile(std::string_view, SqlDialect, SqlDialect) { throw std::runtime_error("boom"); }
FormatResult throwing_format(std::string_view, SqlDialect) { throw std::runtime_error("boom"); }

// The fallback record is built from the dialects alone: the input text comes back empty although
// "SELECT 1" was passed, and the message is a fixed one for each worker, so the exception's "boom"
// does not appear in it.
TEST(Workers, AbnormalEndGivesTheFallbackRecord) {
  TranspileResult t = transpile_on_thread_with(&throwing_transpile, "SELECT 1", SqlDialect::Postgres, SqlDialect::TSql);
  EXPECT_EQ(t.original_sql, "");
  EXPECT_EQ(t.source_dialect, "postgres");
  EXPECT_EQ(t.target_dialect, "tsql");
  EXPECT_TRUE(t.transpiled_sql.empty());
  EXPECT_FALSE(t.success);
  EXPECT_EQ(t.error, std::optional<std::string>("transpilation thread panicked"));

  FormatResult f = format_on_thread_with(&throwing_format, "SELECT 1", SqlDialect::DuckDb);
  EXPECT_EQ(f.original_sql, "");
  EXPECT_EQ(f.formatted_sql, "");
  EXPECT_EQ(f.dialect, "duckdb");
  EXPECT_FALSE(f.success);
  EXPECT_EQ(f.error, std::optional<std::string>("formatting thread panicked"));
}

// Empty input counts as zero statements, not as a parse error: success is true with an empty list
// or empty text.
TEST(Workers, EmptyTextSucceedsWithNothing) {
  TranspileResult t = transpile_on_thread("", SqlDialect::Generic, SqlDialect::MySql);
  EXPECT_TRUE(t.success);
  EXPECT_TRUE(t.transpiled_sql.empty());
  EXPECT_FALSE(t.error);
  FormatResult f = format_on_thread("", SqlDialect::Generic);
  EXPECT_TRUE(f.success);
  EXPECT_EQ(f.formatted_sql, "");
  EXPECT_FALSE(f.error);
}

// A caller that writes the input itself gets the same record without its copy, on success and
// on failure alike.
TEST(Workers, ARecordLeavingTheInputDiffersInNothingElse) {
  // The inputs are two statements with a non-ASCII character, an unclosed parenthesis and the
  // empty text. For the last one both records hold an empty input anyway.
  for (const char* sql : {"SELECT 1; SELECT 'caf\u00e9'", "SELECT (", ""}) {
    TranspileResult kept = transpile_on_thread(sql, SqlDialect::Generic, SqlDialect::Postgres);
    TranspileResult left = transpile_on_thread(sql, SqlDialect::Generic, SqlDialect::Postgres, InputCopy::Leave);
    EXPECT_EQ(kept.original_sql, sql);
    EXPECT_EQ(left.original_sql, "") << sql;
    // Putting the input back makes the two records comparable as whole JSON values, so a
    // difference in any other written key would show.
    left.original_sql = kept.original_sql;
    EXPECT_EQ(record::to_json(left), record::to_json(kept)) << sql;

    FormatResult format_kept = format_on_thread(sql, SqlDialect::Generic);
    FormatResult format_left = format_on_thread(sql, SqlDialect::Generic, InputCopy::Leave);
    EXPECT_EQ(format_kept.original_sql, sql);
    EXPECT_EQ(format_left.original_sql, "") << sql;
    format_left.original_sql = format_kept.original_sql;
    EXPECT_EQ(record::to_json(format_left), record::to_json(format_kept)) << sql;
  }
}

TEST(Workers, TokenizationErrorsInBothRecords) {
  TranspileResult t = transpile_on_thread("SELECT 'abc", SqlDialect::Generic, SqlDialect::MySql);
  ASSERT_TRUE(t.error);
  EXPECT_FALSE(t.success);
  EXPECT_EQ(t.original_sql, "SELECT 'abc");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of the message is left open.
  EXPECT_EQ(t.error->rfind("Tokenization error at line 1", 0), 0u) << *t.error;
  FormatResult f = format_on_thread("SELECT 'abc", SqlDialect::Generic);
  ASSERT_TRUE(f.error);
  EXPECT_EQ(*f.error, "Parse error: " + *t.error);
}

}  // namespace
}  // namespace quorlane::sqlbridge


namespace quorlane::sqlbridge {
namespace {

// In a child whose address space cannot take another 32 MiB, the worker's stack cannot be had and
// the call stops with the spawn message.
TEST(Workers, ThreadThatCannotStartAbortsWithTheSpawnMessage) {
#ifdef QL_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  // Each worker gets its own child, because the address space limit and the exit status belong to
  // a whole process. 0 is transpile, 1 is format.
  for (int which = 0; which < 2; ++which) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The forked thread may keep a worker stack from earlier calls of this process; the call is
      // made from a thread started here, before the limit, which has none yet.
      static int go_pipe[2];
      // The pipes and the selector are static because pthread_create takes a plain function
      // pointer, so the lambda cannot capture locals.
      static int ready_pipe[2];
      static int which_call;
      which_call = which;
      if (pipe(go_pipe) != 0 || pipe(ready_pipe) != 0) _exit(4);
      pthread_t caller;
      if (pthread_create(&caller, nullptr, [](void*) -> void* {
            // The thread's allocator arena, made before the limit is measured: making it maps
            // twice its size for a moment, which would otherwise count as room taken.
            const std::string warm(200, 'x');
            (void)!write(ready_pipe[1], "r", 1);
            // The thread waits here until the limit is in force; calling earlier would let the
            // worker's stack be mapped.
            char c;
            (void)!read(go_pipe[0], &c, 1);
            const char* want = which_call == 0 ? "failed to spawn transpilation thread: "
                                               : "failed to spawn formatting thread: ";
            try {
              if (which_call == 0)
                (void)transpile_on_thread("SELECT 1", SqlDialect::Generic, SqlDialect::Generic);
              else
                (void)format_on_thread("SELECT 1", SqlDialect::Generic);
            } catch (const std::runtime_error& e) {
              const std::string text = e.what();
              // Status 0 needs both the worker's own prefix and an operating system error number
              // in the text. Other statuses tell which step went wrong: 1 is a wrong message, 2 a
              // call that returned normally.
              _exit(text.rfind(want, 0) == 0 && text.find("(os error ") != std::string::npos ? 0 : 1);
            }
            _exit(warm.empty() ? 6 : 2);
          }, nullptr) != 0)
        _exit(5);
      char ready;
      // Measuring must wait for this byte, which the thread sends after its first heap allocation.
      if (read(ready_pipe[0], &ready, 1) != 1) _exit(9);
      std::size_t pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      // The first field of statm is the total mapped size in pages. With 4096-byte pages, 5000
      // pages give 20480000 bytes, and the limit below becomes 28868608.
      const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
      // 8 MiB of headroom leaves room for small allocations but not for a 32 MiB stack.
      rlimit lim{now + (8u << 20), now + (8u << 20)};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(3);
      if (write(go_pipe[1], "g", 1) != 1) _exit(7);
      pthread_join(caller, nullptr);
      // Both ways out of the thread's function end the whole process, so reaching this line is
      // itself a failure.
      _exit(8);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal, for instance after an exception of another type escapes the
    // thread, has no exit status to read and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (which == 0 ? "transpile" : "format");
  }
#endif
}

// A process that forks after calls have been made (a pre-forking server) keeps working in the
// child, on the thread that forked and on new ones.
TEST(Workers, CallsWorkInAForkedChild) {
  // This call runs before the fork so that the child inherits whatever state a finished call
  // leaves behind, and its result is the reference for the child's answers.
  const TranspileResult before = transpile_on_thread("select a from t", SqlDialect::Generic, SqlDialect::Postgres);
  ASSERT_TRUE(before.success) << before.error.value_or("");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (int i = 0; i < 3; ++i) {
      const TranspileResult t = transpile_on_thread("select a from t", SqlDialect::Generic, SqlDialect::Postgres);
      // The child reports through exit codes, since a test assertion failing there would be
      // recorded only in its own copy of the process.
      if (!t.success || t.transpiled_sql != before.transpiled_sql) _exit(1);
      const FormatResult f = format_on_thread("select 1; select 2", SqlDialect::Generic);
      if (!f.success || f.formatted_sql != "SELECT 1;\nSELECT 2") _exit(2);
    }
    // Static so that the captureless lambda can reach it; it is read only after the join, when the
    // write has finished.
    static bool thread_ok = false;
    pthread_t other;
    if (pthread_create(&other, nullptr, [](void*) -> void* {
          thread_ok = transpile_on_thread("select b from u", SqlDialect::Generic, SqlDialect::MySql).success;
          return nullptr;
        }, nullptr) != 0)
      _exit(3);
    pthread_join(other, nullptr);
    _exit(thread_ok ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Threads calling at the same time each run on a stack of their own and get their own records.
TEST(Workers, ConcurrentCallersGetTheirOwnRecords) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 40;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it, while the counter is
    // shared and outlives the threads, which are joined before it goes out of scope.
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < kCalls; ++i) {
        // The name is unique to one call, such as c2_7 for thread 2, call 7, so a record delivered
        // to the wrong caller cannot match the expected text.
        const std::string column = "c" + std::to_string(t) + "_" + std::to_string(i);
        const TranspileResult r =
            transpile_on_thread("select " + column + " from t", SqlDialect::Generic, SqlDialect::Postgres);
        if (!r.success || r.transpiled_sql != std::vector<std::string>{"SELECT " + column + " FROM t"}) ++wrong;
        const FormatResult f = format_on_thread("select 'x" + column + "'", SqlDialect::Generic);
        if (!f.success || f.formatted_sql != "SELECT 'x" + column + "'") ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace quorlane::sqlbridge
