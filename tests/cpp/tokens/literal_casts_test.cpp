/*
 * Checks two builders that wrap a plain string literal in a cast, one to a date and one to a
 * timestamp, and hand back other nodes as they came. A shared table pairs each builder with its
 * expected type, and the looping tests run their inputs through both. Builders take their argument
 * by move, so the payload address is noted beforehand and compared afterwards to show that the
 * node was carried over, not rebuilt.
 */
#include "sql/pipeline/kit/literal_casts.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vernatic {
namespace {

using Builder = std::function<Expression(Expression)>;

// The name appears in failure traces, and "to" is the exact type the cast must carry.
struct Target {
  const char* name;
  Builder build;
  DataType to;
};

// A row added here is picked up by the wrapping test and the pass-through test alike.
std::vector<Target> targets() {
  std::vector<Target> t;
  t.push_back({"date", cast_string_literal_to_date, DataType(DataType::Date{})});
  t.push_back({"timestamp", cast_string_literal_to_timestamp, DataType(DataType::Timestamp{std::nullopt, false})});
  return t;
}

Expression literal(Literal lit) { return Expression::make<Kind::Literal>(std::move(lit)); }

TEST(LiteralCasts, StringLiteralIsWrappedAsIs) {
  for (const auto& target : targets()) {
    // The text plays no part in the decision: an empty string, a non-date and a time with an
    // offset are all wrapped, even for the date target.
    for (const char* text : {"2024-01-01", "", "not a date", "2024-01-01 12:00:00+02"}) {
      SCOPED_TRACE(std::string(target.name) + " '" + text + "'");
      Expression in = Expression::string_literal(text);
      // Must be read before the move below. The pointer is compared as an address and not
      // dereferenced.
      const void* payload = in.payload_ptr();
      Expression out = target.build(std::move(in));

      // A fatal check, because the next line reads the node as a cast.
      ASSERT_EQ(out.kind(), Kind::Cast);
      const Cast& cast = out.get<Kind::Cast>();
      // The literal itself is moved in: same payload, text unchanged.
      EXPECT_EQ(cast.this_.payload_ptr(), payload);
      EXPECT_EQ(cast.this_, Expression::string_literal(text));
      EXPECT_EQ(cast.to, target.to);
      // The remaining fields stay at their defaults, so the wrapper adds nothing beyond operand
      // and type.
      EXPECT_TRUE(cast.trailing_comments.empty());
      EXPECT_FALSE(cast.double_colon_syntax);
      EXPECT_FALSE(cast.format.has_value());
      EXPECT_FALSE(cast.default_.has_value());
      EXPECT_FALSE(cast.inferred_type.has_value());
    }
  }
}

TEST(LiteralCasts, TimestampTargetHasNoPrecisionNorTimeZone) {
  Expression out = cast_string_literal_to_timestamp(Expression::string_literal("2024-01-01"));
  const auto* ts = out.get<Kind::Cast>().to.get_if<DataType::Timestamp>();
  // A null result means another type was stored, so the test stops before dereferencing it.
  ASSERT_NE(ts, nullptr);
  EXPECT_FALSE(ts->precision.has_value());
  EXPECT_FALSE(ts->timezone);
}

// Every node the test turns away comes back untouched: same kind, same payload object.
TEST(LiteralCasts, OtherNodesPassThroughUnchanged) {
  // Factories are stored instead of finished nodes because a builder consumes its input. Each case
  // is made anew for each target, and once more for the final comparison.
  const auto cases = [] {
    std::vector<std::pair<const char*, std::function<Expression()>>> c;
    c.emplace_back("number", [] { return literal(Literal::Number{"1"}); });
    c.emplace_back("national", [] { return literal(Literal::NationalString{"2024-01-01"}); });
    c.emplace_back("triple quoted", [] { return literal(Literal::TripleQuotedString{"2024-01-01", U'\''}); });
    c.emplace_back("escape", [] { return literal(Literal::EscapeString{"2024-01-01"}); });
    c.emplace_back("dollar", [] { return literal(Literal::DollarString{"2024-01-01"}); });
    c.emplace_back("raw", [] { return literal(Literal::RawString{"2024-01-01"}); });
    c.emplace_back("hex", [] { return literal(Literal::HexString{"FF"}); });
    c.emplace_back("byte", [] { return literal(Literal::ByteString{"ab"}); });
    c.emplace_back("date literal", [] { return literal(Literal::Date{"2024-01-01"}); });
    c.emplace_back("time literal", [] { return literal(Literal::Time{"12:00:00"}); });
    c.emplace_back("timestamp literal", [] { return literal(Literal::Timestamp{"2024-01-01 12:00:00"}); });
    c.emplace_back("datetime literal", [] { return literal(Literal::Datetime{"2024-01-01 12:00:00"}); });
    c.emplace_back("column", [] { return Expression::column("d"); });
    c.emplace_back("null", [] { return Expression(Kind::Null); });
    // Applying a builder to its own result must not nest casts. With the timestamp target, the
    // existing date cast also stays a date cast.
    c.emplace_back("already a cast", [] { return cast_string_literal_to_date(Expression::string_literal("2024-01-01")); });
    c.emplace_back("cast of a column", [] {
      Cast cast;
      cast.this_ = Expression::column("d");
      cast.to = DataType(DataType::Date{});
      return Expression::make<Kind::Cast>(std::move(cast));
    });
    c.emplace_back("try cast", [] {
      Cast cast;
      cast.this_ = Expression::string_literal("2024-01-01");
      cast.to = DataType(DataType::Date{});
      return Expression::make<Kind::TryCast>(std::move(cast));
    });
    // Just the top node is examined: a string inside parentheses, an alias or a call is left
    // unwrapped.
    c.emplace_back("string in parentheses", [] {
      Paren p;
      p.this_ = Expression::string_literal("2024-01-01");
      return Expression::make<Kind::Paren>(std::move(p));
    });
    c.emplace_back("string under an alias", [] {
      Alias a;
      a.this_ = Expression::string_literal("2024-01-01");
      a.alias = make_identifier("d");
      return Expression::make<Kind::Alias>(std::move(a));
    });
    c.emplace_back("string as a call argument", [] {
      std::vector<Expression> args;
      args.push_back(Expression::string_literal("2024-01-01"));
      return Expression::make<Kind::Function>(make_function("F", std::move(args)));
    });
    return c;
  }();
  for (const auto& target : targets()) {
    for (const auto& [name, make] : cases) {
      SCOPED_TRACE(std::string(target.name) + ": " + name);
      Expression in = make();
      const Kind kind = in.kind();
      const void* payload = in.payload_ptr();
      Expression out = target.build(std::move(in));
      EXPECT_EQ(out.kind(), kind);
      EXPECT_EQ(out.payload_ptr(), payload);
      // The same address would not reveal an edit made in place, so the content is also compared
      // with a freshly made node.
      EXPECT_EQ(out, make());
    }
  }
}

}  // namespace
}  // namespace vernatic
