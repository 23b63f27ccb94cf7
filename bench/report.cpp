// The engine's side of the benchmark report (bench/report.py prints it, next to the Python calls):
// per-query times of our tokenize, parse, parse+generate, transpile and (on TPC-H) binding against PostgreSQL's parser
// (scan, parse, parse+deparse) on the query corpora, the heap each call holds and peaks at, the
// same on scripts of 1, 2, 4 and 8 MB, and how the cost grows with the size of one construct.
// Writes one JSON document to stdout.
//
//   bench_report [--seconds S] [--quick] [--only SECTION]
//
// S is the time spent per operation and corpus (default 1); --quick shrinks every size for a
// smoke run; SECTION (corpora, small, scripts or scaling) leaves the other sections empty.
#define QL_HEAP_METER_DEFINE
#include "heap_meter.hpp"

#ifdef QL_HAVE_PG_QUERY
#include <pg_query.h>
#endif

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "corpus.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "sql/ast/children.hpp"
#include "sql/ast/node_pool.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/tokens/tokenizer.hpp"
#include "tpch_session.hpp"
#include "tree_shapes.hpp"

namespace {

using nlohmann::json;
using vernatic::DialectType;

// One operation on one text: true when the text was handled (no error).
using Op = std::function<bool(const std::string&)>;

const vernatic::EngineDialect& generic() {
  static const vernatic::EngineDialect d = vernatic::EngineDialect::build(DialectType::Generic);
  return d;
}

// The tokens as the parser reads them.
bool tokenize(const std::string& sql) {
  auto r = vernatic::Tokenizer::tokenize_list(*generic().tokenizer_config, sql);
  return r.has_value();
}

bool parse(const std::string& sql) { return vernatic::parse(generic(), sql).has_value(); }

// What format_sql does: parse and write back in the same dialect, no rewrite (its own worker,
// on this thread).
bool parse_generate(const std::string& sql) {
  return quorlane::sqlbridge::format_worker(sql, quorlane::SqlDialect::Generic).success;
}

bool transpile(const std::string& sql) {
  return vernatic::lib::transpile(sql, DialectType::Generic, DialectType::PostgreSQL).has_value();
}

#ifdef QL_HAVE_PG_QUERY
bool pg_scan(const std::string& sql) {
  PgQueryScanResult r = pg_query_scan(sql.c_str());
  const bool ok = r.error == nullptr;
  pg_query_free_scan_result(r);
  return ok;
}

bool pg_parse(const std::string& sql) {
  PgQueryProtobufParseResult r = pg_query_parse_protobuf(sql.c_str());
  const bool ok = r.error == nullptr;
  pg_query_free_protobuf_parse_result(r);
  return ok;
}

bool pg_parse_deparse(const std::string& sql) {
  PgQueryProtobufParseResult parsed = pg_query_parse_protobuf(sql.c_str());
  bool ok = parsed.error == nullptr;
  if (ok) {
    PgQueryDeparseResult text = pg_query_deparse_protobuf(parsed.parse_tree);
    ok = text.error == nullptr;
    pg_query_free_deparse_result(text);
  }
  pg_query_free_protobuf_parse_result(parsed);
  return ok;
}
#endif

// Binding alone: each text is parsed by the general parser once, on first sight, and every later
// call binds that tree against the TPC-H tables.
bool bind(const std::string& sql) {
  static std::unordered_map<std::string, std::vector<quorlane::gsp::Statement>> parsed;
  auto it = parsed.find(sql);
  if (it == parsed.end()) {
    auto r = quorlane::gsp::parse_statements(sql, quorlane::gsp::Dialect::Generic);
    if (!r) return false;
    it = parsed.emplace(sql, std::move(*r)).first;
  }
  for (const auto& s : it->second)
    if (!quorlane::planner::plan_statement(bench::tpch_session(), s)) return false;
  return !it->second.empty();
}

struct NamedOp {
  const char* name;
  Op op;
};

std::vector<NamedOp> operations() {
  std::vector<NamedOp> ops = {
      {"tokenize", tokenize},
      {"parse", parse},
      {"parse_generate", parse_generate},
      {"transpile", transpile},
  };
#ifdef QL_HAVE_PG_QUERY
  ops.push_back({"pg_scan", pg_scan});
  ops.push_back({"pg_parse", pg_parse});
  ops.push_back({"pg_parse_deparse", pg_parse_deparse});
#endif
  return ops;
}

// CPU time of this thread: other work on a shared machine delays the run but is not counted.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double seconds_of(const Op& op, const std::string& sql, long calls) {
  int handled = 0;
  const double start = thread_seconds();
  for (long i = 0; i < calls; ++i) handled += op(sql) ? 1 : 0;
  const double s = thread_seconds() - start;
  if (handled < 0) std::abort();  // keeps the calls from being folded away
  return s;
}

// A number of calls of op on sql that takes at least 2 ms, and the seconds it took.
std::pair<long, double> calibrate(const Op& op, const std::string& sql) {
  long calls = 1;
  double round = seconds_of(op, sql, calls);
  while (round < 2e-3 && calls < (1L << 24)) {
    calls *= 4;
    round = seconds_of(op, sql, calls);
  }
  return {calls, round};
}

// Seconds per call: the best of several rounds of a calibrated number of calls, so that other
// work on the machine inflates the figure as little as possible.
double time_per_call(const Op& op, const std::string& sql, double budget) {
  const auto [calls, round] = calibrate(op, sql);
  double best = round / static_cast<double>(calls);
  const int rounds = std::clamp(static_cast<int>(budget / std::max(round, 1e-9)), 2, 25);
  for (int i = 1; i < rounds; ++i) best = std::min(best, seconds_of(op, sql, calls) / static_cast<double>(calls));
  return best;
}

// The same for texts of growing size, measured in turns so that a busy spell of the machine
// weighs on all of them alike and their ratios stay meaningful. Texts op does not handle get
// nothing.
std::vector<std::optional<double>> times_per_call(const Op& op, const std::vector<std::string>& texts, double budget) {
  std::vector<std::optional<double>> best(texts.size());
  std::vector<long> calls(texts.size(), 0);
  double one_round = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!op(texts[i])) continue;
    const auto [c, round] = calibrate(op, texts[i]);
    calls[i] = c;
    best[i] = round / static_cast<double>(c);
    one_round += round;
  }
  const int rounds = std::clamp(static_cast<int>(budget / std::max(one_round, 1e-9)), 3, 25);
  for (int r = 1; r < rounds; ++r)
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (best[i]) best[i] = std::min(*best[i], seconds_of(op, texts[i], calls[i]) / static_cast<double>(calls[i]));
  return best;
}

json seconds_or_null(const std::vector<std::optional<double>>& v) {
  json out = json::array();
  for (const auto& x : v) out.push_back(x ? json(*x) : json(nullptr));
  return out;
}

// The highest heap in use during one call, above what was in use before it.
// What the thread keeps for reuse (token chunks, node blocks) is given back first, so that every
// byte a measured call holds is counted as it is taken.
void drop_thread_caches() {
  vernatic::token_chunks::release();
  vernatic::node_pool::release_thread_cache();
}

std::int64_t peak_heap_of(const Op& op, const std::string& sql) {
  drop_thread_caches();
  const bench::heap::Counting counting;
  const std::int64_t before = bench::heap::in_use();
  bench::heap::reset_peak();
  (void)op(sql);
  return bench::heap::peak() - before;
}

// Heap held by the parsed statements of one text, and the nodes in them.
std::pair<std::int64_t, std::int64_t> tree_size(const std::string& sql) {
  drop_thread_caches();
  const bench::heap::Counting counting;
  const std::int64_t before = bench::heap::in_use();
  auto statements = vernatic::parse(generic(), sql);
  if (!statements) return {0, 0};
  const std::int64_t held = bench::heap::in_use() - before;
  std::int64_t nodes = 0;
  for (const auto& s : *statements) {
    vernatic::DfsIter walk(s);
    while (walk.next() != nullptr) ++nodes;
  }
  return {held, nodes};
}

json corpus_section(const std::string& name, const std::vector<bench::Query>& queries, double seconds) {
  json out;
  out["name"] = name;
  json qs = json::array();
  for (const auto& q : queries) qs.push_back({{"name", q.name}, {"bytes", q.sql.size()}});
  out["queries"] = qs;
  const double budget = seconds / static_cast<double>(std::max<std::size_t>(queries.size(), 1));
  std::vector<NamedOp> ops = operations();
  if (name == "tpch") ops.push_back({"bind", bind});  // the only corpus with a schema to bind against
  for (const auto& [op_name, op] : ops) {
    json us = json::array(), peak = json::array();
    for (const auto& q : queries) {
      if (!op(q.sql)) {
        us.push_back(nullptr);
        peak.push_back(nullptr);
        continue;
      }
      us.push_back(time_per_call(op, q.sql, budget) * 1e6);
      peak.push_back(peak_heap_of(op, q.sql));
    }
    out["ops"][op_name] = {{"us", us}, {"peak_heap", peak}};
  }
  json held = json::array(), nodes = json::array();
  for (const auto& q : queries) {
    auto [h, n] = tree_size(q.sql);
    held.push_back(h);
    nodes.push_back(n);
  }
  out["tree"] = {{"bytes", held}, {"nodes", nodes}};
  return out;
}

// Statements both sides handle, repeated until the script reaches `bytes`.
std::string script_of(const std::vector<std::string>& statements, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 4096);
  for (std::size_t i = 0; out.size() < bytes; i = (i + 1) % statements.size()) {
    out += statements[i];
    out += ";\n";
  }
  return out;
}

// A round over the four scripts lasts about a second, while a busy spell of a shared machine can
// last several: the scripts get more rounds than one query does, so that their best is a quiet one.
constexpr double kScriptBudget = 8;

json script_section(const std::vector<std::string>& statements, const std::vector<std::size_t>& sizes, double seconds) {
  json out;
  out["sizes"] = json::array();
  if (statements.empty()) return out;
  std::vector<std::string> scripts;
  for (std::size_t size : sizes) {
    scripts.push_back(script_of(statements, size));
    out["sizes"].push_back(scripts.back().size());
  }
  for (const auto& [op_name, op] : operations()) {
    if (std::string_view(op_name) == "pg_scan") continue;
    const auto s = times_per_call(op, scripts, kScriptBudget * seconds);
    json peak = json::array();
    for (std::size_t i = 0; i < scripts.size(); ++i) peak.push_back(s[i] ? json(peak_heap_of(op, scripts[i])) : json());
    out["ops"][op_name] = {{"seconds", seconds_or_null(s)}, {"peak_heap", peak}};
  }
  return out;
}

// Texts in which one construct grows with n: a linear engine takes 8 times as long for 8n, and
// holds at most 8 times the heap. A refused shape is measured though every call fails.
struct Shape {
  const char* name;
  std::size_t base;
  std::string (*text)(std::size_t n);
  bool refused = false;
};

std::string chain(std::size_t n, const char* op) {
  std::string s = "SELECT a FROM t WHERE c0 = 0";
  for (std::size_t i = 1; i < n; ++i) s += std::string(" ") + op + " c" + std::to_string(i) + " = " + std::to_string(i);
  return s;
}

const Shape kShapes[] = {
    {"and_chain", 2000, [](std::size_t n) { return chain(n, "AND"); }},
    {"or_chain", 2000, [](std::size_t n) { return chain(n, "OR"); }},
    {"and_or_mix", 2000,
     [](std::size_t n) {
       std::string s = "SELECT a FROM t WHERE c0 = 0";
       for (std::size_t i = 1; i < n; ++i) s += (i % 2 ? " AND c" : " OR c") + std::to_string(i) + " > 1";
       return s;
     }},
    {"statements", 2000,
     [](std::size_t n) {
       std::string s;
       for (std::size_t i = 0; i < n; ++i) s += "SELECT c" + std::to_string(i) + " FROM t WHERE x = 1;\n";
       return s;
     }},
    {"select_list", 2000,
     [](std::size_t n) {
       std::string s = "SELECT c0";
       for (std::size_t i = 1; i < n; ++i) s += ", c" + std::to_string(i) + " AS a" + std::to_string(i);
       return s + " FROM t";
     }},
    {"in_list", 2000,
     [](std::size_t n) {
       std::string s = "SELECT a FROM t WHERE c IN (0";
       for (std::size_t i = 1; i < n; ++i) s += ", " + std::to_string(i);
       return s + ")";
     }},
    {"call_arguments", 2000,
     [](std::size_t n) {
       std::string s = "SELECT COALESCE(c0";
       for (std::size_t i = 1; i < n; ++i) s += ", c" + std::to_string(i);
       return s + ") FROM t";
     }},
    {"nested_calls", 25,
     [](std::size_t n) {
       std::string s = "SELECT ";
       for (std::size_t i = 0; i < n; ++i) s += "UPPER(";
       return s + "c" + std::string(n, ')') + " FROM t";
     }},
    {"identifier", 100000, [](std::size_t n) { return "SELECT " + std::string(n, 'c') + " FROM t"; }},
    {"quoted_identifier", 100000,
     [](std::size_t n) { return "SELECT \"" + std::string(n, 'c') + "\" FROM t"; }},
    {"string", 100000, [](std::size_t n) { return "SELECT '" + std::string(n, 'x') + "' FROM t"; }},
    {"string_with_quotes", 100000,
     [](std::size_t n) {
       std::string body;
       while (body.size() < n) body += "ab''";
       return "SELECT '" + body + "' FROM t";
     }},
    {"comment", 100000, [](std::size_t n) { return "SELECT a /* " + std::string(n, '-') + " */ FROM t"; }},
    // A distinct comment after every operand of one operator chain.
    {"commented_chain", 2000,
     [](std::size_t n) {
       std::string s = "SELECT c0 /* c0 */";
       for (std::size_t i = 1; i < n; ++i) s += fmt::format(" + c{} /* c{} */", i, i);
       return s + " FROM t";
     }},
    // Parentheses nested far past the parser's limit: refused however long the text.
    {"nested_parens_refused", 100000, [](std::size_t n) { return "SELECT " + std::string(n, '(') + "1"; }, true},
};

json scaling_section(double seconds, bool quick) {
  json out = json::array();
  const NamedOp ops[] = {
      {"tokenize", tokenize}, {"parse", parse}, {"transpile", transpile}, {"format", parse_generate}};
  for (const Shape& shape : kShapes) {
    json entry;
    entry["shape"] = shape.name;
    std::vector<std::string> texts;
    for (std::size_t factor : {1, 2, 4, 8}) {
      const std::size_t n = (quick ? std::max<std::size_t>(shape.base / 10, 1) : shape.base) * factor;
      texts.push_back(shape.text(n));
      entry["n"].push_back(n);
      entry["bytes"].push_back(texts.back().size());
    }
    for (const auto& [op_name, plain] : ops) {
      const Op op = shape.refused ? Op([plain = plain](const std::string& sql) {
        (void)plain(sql);
        return true;
      })
                                  : plain;
      entry["ops"][op_name] = seconds_or_null(times_per_call(op, texts, seconds / 3));
      json peak = json::array();
      for (const auto& text : texts) peak.push_back(op(text) ? json(peak_heap_of(op, text)) : json());
      entry["peak_heap"][op_name] = peak;
    }
    out.push_back(entry);
  }
  return out;
}

// Short texts, where the cost of a call around the engine shows most.
const char* const kSmallTexts[] = {"", "SELECT 1", "SELECT a, b FROM t WHERE c = 1"};

json small_section(double seconds) {
  json out = json::array();
  for (const char* text : kSmallTexts) {
    json entry;
    entry["sql"] = text;
    const NamedOp ops[] = {{"parse_generate", parse_generate}, {"transpile", transpile}};
    for (const auto& [op_name, op] : ops)
      entry["us"][op_name] = op(text) ? json(time_per_call(op, text, seconds / 6) * 1e6) : json(nullptr);
    out.push_back(entry);
  }
  return out;
}

// Heap per node of a long select list of one kind of item, beyond a list of one: what a column
// reference or a literal costs in a tree (the slot in the list included).
json node_bytes_section() {
  json out;
  const std::pair<const char*, std::string (*)(std::size_t)> items[] = {
      {"column", [](std::size_t i) { return fmt::format("c{}", i); }},
      {"qualified_column", [](std::size_t i) { return fmt::format("t.c{}", i); }},
      {"integer", [](std::size_t i) { return fmt::format("{}", i); }},
      {"string", [](std::size_t i) { return fmt::format("'s{}'", i); }},
  };
  constexpr std::size_t kItems = 1000;
  for (const auto& [name, item] : items) {
    std::string many = "SELECT " + item(0);
    for (std::size_t i = 1; i < kItems; ++i) many += ", " + item(i);
    const auto [one_bytes, one_nodes] = tree_size("SELECT " + item(0));
    const auto [many_bytes, many_nodes] = tree_size(many);
    out[name] = {{"bytes_per_item", static_cast<double>(many_bytes - one_bytes) / (kItems - 1)},
                 {"nodes_per_item", static_cast<double>(many_nodes - one_nodes) / (kItems - 1)}};
  }
  return out;
}

// Heap per node of the tree benchmarks' two shapes, built directly: a deep chain of additions
// (half its nodes literals) and a wide select list (columns, literals, additions, aliases, parens).
json tree_shape_bytes_section() {
  json out;
  for (const auto& [name, wide, n] : {std::tuple{"deep", false, 100000}, std::tuple{"wide", true, 25000}}) {
    drop_thread_caches();
    const bench::heap::Counting counting;
    const std::int64_t before = bench::heap::in_use();
    vernatic::Expression tree = bench::make_tree(n, wide);
    const std::int64_t held = bench::heap::in_use() - before;
    const std::int64_t nodes = bench::tree_node_count(n, wide);
    out[name] = {{"nodes", nodes}, {"bytes_per_node", static_cast<double>(held) / static_cast<double>(nodes)}};
  }
  return out;
}

// The payload records of the plain nodes, as laid out (the 16-byte node handle and the
// allocator's own overhead come on top), and the Span they are laid out with.
json payload_bytes_section() {
  return {{"Column", sizeof(vernatic::Column)},   {"Identifier", sizeof(vernatic::Identifier)},
          {"Literal", sizeof(vernatic::Literal)}, {"BinaryOp", sizeof(vernatic::BinaryOp)},
          {"Paren", sizeof(vernatic::Paren)},     {"Alias", sizeof(vernatic::Alias)},
          {"Span", sizeof(vernatic::Span)},       {"Expression", sizeof(vernatic::Expression)}};
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  bool quick = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--quick] [--only corpora|small|scripts|scaling]\n", argv[0]);
      return 2;
    }
  }
  const auto wanted = [&](const char* section) { return only.empty() || only == section; };
  json report;
  report["heap_meter"] = bench::heap::available();
#ifdef QL_HAVE_PG_QUERY
  report["pg_query"] = true;
#else
  report["pg_query"] = false;
#endif
  std::vector<std::string> both;  // statements for the scripts
  for (const char* corpus : {"tpch", "select"}) {
    const auto queries = bench::load_corpus(bench::corpus_dir(corpus));
    report["corpora"].push_back(wanted("corpora") ? corpus_section(corpus, queries, seconds)
                                                  : corpus_section(corpus, {}, seconds));
    for (const auto& q : queries) {
      std::string sql = q.sql;
      while (!sql.empty() && (sql.back() == '\n' || sql.back() == ' ' || sql.back() == ';')) sql.pop_back();
#ifdef QL_HAVE_PG_QUERY
      const bool theirs = pg_parse_deparse(sql);
#else
      const bool theirs = true;
#endif
      if (transpile(sql) && theirs) both.push_back(sql);
    }
  }
  const std::size_t mb = quick ? 100'000 : 1'000'000;
  report["small"] = wanted("small") ? small_section(seconds) : json::array();
  report["node_bytes"] = node_bytes_section();
  report["tree_shape_bytes"] = tree_shape_bytes_section();
  report["token_bytes"] = sizeof(vernatic::Token);
  report["payload_bytes"] = payload_bytes_section();
  report["script_statements"] = both;
  report["scripts"] = script_section(wanted("scripts") ? both : std::vector<std::string>{},
                                     {mb, 2 * mb, 4 * mb, 8 * mb}, seconds * 4);
  report["scaling"] = wanted("scaling") ? scaling_section(seconds, quick) : json::array();
  std::printf("%s\n", report.dump().c_str());
  return 0;
}
