// The per-dialect probe table: one row per dialect, one column per construct whose text the
// dialect's settings change, checked against tests/cpp/generator/probes.tsv so that a change of
// one setting shows as a diff of exactly the dialects it touches. QL_UPDATE_GOLDEN=1 rewrites
// the file; review the diff before committing it.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

using T = DataType;

// One column of the table. The name becomes the header, and make builds a fresh tree on every
// call, so no tree is shared between dialects.
struct Probe {
  const char* name;
  std::function<Expression()> make;
};

// Keeps the operand fixed at column x, so that within a type column the dialect's spelling of the
// cast and its target is what varies.
Expression cast_to(DataType t) { return cast(col("x"), std::move(t)); }
// The Array and Map types hold their element types through a Box, so a nested type is wrapped here
// first.
Box<DataType> boxed(DataType t) { return Box<DataType>(std::move(t)); }

// The order of the entries is the order of the columns. Inserting or moving one shifts the fields
// of each row, so the stored file has to be rewritten along with it.
std::vector<Probe> probes() {
  return {
      {"reserved", [] { return alias(col("order"), "user"); }},
      {"string", [] { return str("it's a\\b"); }},
      {"limit 2+3",
       [] {
         Select s = select_a_from_t();
         s.limit.emplace();
         s.limit->this_ = bin<Kind::Add>(num("2"), num("3"));
         return select_node(std::move(s));
       }},
      {"interval", [] {
         Interval i;
         i.this_ = str("5");
         i.unit = IntervalUnitSpec(IntervalUnitSpec::Simple{IntervalUnit::Day, true});
         return Expression::make<Kind::Interval>(std::move(i));
       }},
      {"nulls first",
       [] {
         Select s = select_a_from_t();
         s.order_by.emplace();
         s.order_by->expressions.push_back(ordered(col("a"), false, true));
         return select_node(std::move(s));
       }},
      {"struct", [] { return struct_of({"a"}, nodes(num("1"))); }},
      {"array", [] { return array(nodes(num("1"))); }},
      {"not in",
       [] {
         In x;
         x.this_ = col("x");
         x.expressions = nodes(num("1"));
         // The negation is a flag on the In node, not a Not node around it, so the writer itself
         // decides where NOT goes.
         x.not_ = true;
         return Expression::make<Kind::In>(std::move(x));
       }},
      {"is not null", [] { return Expression::make<Kind::IsNull>(IsNull{col("x"), true, false}); }},
      {"null-safe eq", [] { return bin<Kind::NullSafeEq>(col("a"), col("b")); }},
      {"if",
       [] {
         IfFunc f;
         f.condition = col("c");
         f.true_value = num("1");
         f.false_value = num("0");
         return Expression::make<Kind::IfFunc>(std::move(f));
       }},
      {"nvl",
       [] {
         BinaryFunc f;
         f.this_ = col("a");
         f.expression = num("0");
         return Expression::make<Kind::Nvl>(std::move(f));
       }},
      {"try_cast", [] { return cast<Kind::TryCast>(col("x"), T(T::Int{})); }},
      {"int", [] { return cast_to(T(T::Int{})); }},
      {"bigint", [] { return cast_to(T(T::BigInt{})); }},
      {"decimal", [] { return cast_to(T(T::Decimal{10, 2})); }},
      {"double", [] { return cast_to(T(T::Double{})); }},
      {"boolean", [] { return cast_to(T(T::Boolean{})); }},
      {"varchar", [] { return cast_to(T(T::VarChar{10})); }},
      {"text", [] { return cast_to(T(T::Text{})); }},
      {"binary", [] { return cast_to(T(T::VarBinary{})); }},
      {"date", [] { return cast_to(T(T::Date{})); }},
      {"timestamp", [] { return cast_to(T(T::Timestamp{})); }},
      {"timestamptz", [] { return cast_to(T(T::Timestamp{std::nullopt, true})); }},
      {"json", [] { return cast_to(T(T::Json{})); }},
      {"uuid", [] { return cast_to(T(T::Uuid{})); }},
      {"array type", [] { return cast_to(T(T::Array{boxed(T(T::Int{}))})); }},
      {"map type", [] { return cast_to(T(T::Map{boxed(T(T::Text{})), boxed(T(T::Int{}))})); }},
      {"struct type",
       [] {
         std::vector<StructField> f(1);
         f[0].name = "a";
         f[0].data_type = T(T::Int{});
         return cast_to(T(T::Struct{std::move(f), false}));
       }},
  };
}

// Renders the whole table as text: a header line, then a line for each entry of kAllDialects, with
// tabs between fields. Fields are not escaped, so a new probe should give text without tabs or
// line breaks.
std::string table() {
  const auto columns = probes();
  std::string out = "dialect";
  for (const Probe& p : columns) out += std::string("\t") + p.name;
  out += '\n';
  for (D d : kAllDialects) {
    out += dialect_name(d);
    for (const Probe& p : columns) {
      auto r = generate_statement(p.make(), config_of(d));
      out += '\t';
      // A construct that a dialect rejects is stored as an error cell and does not fail the test
      // by itself, so a move between text and error shows up as a diff like any other.
      out += r ? *r : "error: " + r.error().to_string();
    }
    out += '\n';
  }
  return out;
}

TEST(DialectProbes, MatchTheCheckedInTable) {
  const std::string path = std::string(QL_TEST_DATA_DIR) + "/probes.tsv";
  const std::string current = table();
  // Only the presence of the variable counts, so setting it to 0 also rewrites the file. The early
  // return skips the comparison.
  if (std::getenv("QL_UPDATE_GOLDEN")) {
    // Binary mode here and in the read below keeps line endings untranslated, so the comparison
    // sees the same bytes on each platform.
    std::ofstream(path, std::ios::binary) << current;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // Compared line by line, so that a failure names the dialect.
  std::istringstream want(ss.str()), got(current);
  std::string w, g;
  while (true) {
    // Both reads happen before the test, so the two texts stay in step; a short-circuited
    // condition could skip one. If the stored file is shorter or cannot be opened, the leftover
    // current lines are compared with what w last held and are still reported.
    const bool more_w = static_cast<bool>(std::getline(want, w));
    const bool more_g = static_cast<bool>(std::getline(got, g));
    if (!more_w && !more_g) break;
    EXPECT_EQ(w, g) << path << " differs; QL_UPDATE_GOLDEN=1 rewrites it";
  }
}

}  // namespace
}  // namespace vernatic::gentest
