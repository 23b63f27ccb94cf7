// Column types and their debug texts, literal values and their display texts, literal typing,
// SQL type names, the coercion rules and the qualified schema's lookups.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/literal.hpp"
#include "engine/planner/types/scalar_value.hpp"
#include "engine/planner/types/schema.hpp"
#include "helpers.hpp"

namespace quorlane::planner {
namespace {

using testing::err;
using testing::ok;

// Pins down the type layer without building any plan: types and literals are rendered to text,
// then coercion results and schema lookups are compared with fixed expectations. The tests run
// from single types through literals and operator typing to PlanSchema. The schema tests repeat
// their checks at several widths, because a lookup may scan or use an index, and because schemas
// made by joins can share one store of fields. These shared constants differ in one property at a
// time, unit or time zone.
const DataType kUs = DataType::timestamp(TimeUnit::Microsecond);
const DataType kUsUtc = DataType::timestamp(TimeUnit::Microsecond, "UTC");
const DataType kNs = DataType::timestamp(TimeUnit::Nanosecond);
// Narrows plain ints to the small integer types decimal128 takes, so rows can be written without
// casts. It checks no range, so the caller must pass values that fit.
DataType dec(int p, int s) { return DataType::decimal128(static_cast<std::uint8_t>(p), static_cast<std::int8_t>(s)); }

// These texts appear inside schema and error texts elsewhere in the tests, so a change of format
// here carries over to them.
TEST(PlannerTypes, DebugTexts) {
  struct Row {
    DataType type;
    std::string text;
  };
  // Decimal128(50, -2) can be built although 50 digits are more than the type holds; the limit is
  // enforced where SQL type names are read. A time zone is printed as it was given, so "UTC" and
  // "+00:00" stay different texts.
  const std::vector<Row> rows = {
      {DataType::null(), "Null"},
      {DataType::boolean(), "Boolean"},
      {DataType::int8(), "Int8"},
      {DataType::int16(), "Int16"},
      {DataType::int32(), "Int32"},
      {DataType::int64(), "Int64"},
      {DataType::uint8(), "UInt8"},
      {DataType::uint16(), "UInt16"},
      {DataType::uint32(), "UInt32"},
      {DataType::uint64(), "UInt64"},
      {DataType::float32(), "Float32"},
      {DataType::float64(), "Float64"},
      {dec(38, 10), "Decimal128(38, 10)"},
      {dec(50, -2), "Decimal128(50, -2)"},
      {DataType::utf8(), "Utf8"},
      {DataType::binary(), "Binary"},
      {DataType::date32(), "Date32"},
      {DataType::time64(TimeUnit::Microsecond), "Time64(Microsecond)"},
      {DataType::time64(TimeUnit::Nanosecond), "Time64(Nanosecond)"},
      {kUs, "Timestamp(Microsecond, None)"},
      {kUsUtc, "Timestamp(Microsecond, Some(\"UTC\"))"},
      {kNs, "Timestamp(Nanosecond, None)"},
      {DataType::timestamp(TimeUnit::Nanosecond, "+00:00"), "Timestamp(Nanosecond, Some(\"+00:00\"))"},
      {DataType::interval_month_day_nano(), "Interval(MonthDayNano)"},
      {DataType::list_of(DataType::utf8()), "List(Field { name: \"item\", data_type: Utf8, nullable: true })"},
      {DataType::list(Field("item", DataType::int64(), false)),
       "List(Field { name: \"item\", data_type: Int64, nullable: false })"},
      {DataType::struct_of({Field("a", DataType::int64()), Field("b", DataType::list_of(DataType::int32()))}),
       "Struct([Field { name: \"a\", data_type: Int64, nullable: true }, Field { name: \"b\", data_type: "
       "List(Field { name: \"item\", data_type: Int32, nullable: true }), nullable: true }])"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.type.debug(), r.text);
}

TEST(PlannerTypes, EqualityIsStructuralWithItemFields) {
  // list_of is shorthand for a list whose item field is called "item" and is nullable. The next
  // lines change the nullability and then the name, and either one makes a different type.
  const DataType items = DataType::list_of(DataType::utf8());
  EXPECT_EQ(items, DataType::list(Field("item", DataType::utf8(), true)));
  EXPECT_NE(items, DataType::list(Field("item", DataType::utf8(), false)));
  EXPECT_NE(items, DataType::list(Field("element", DataType::utf8(), true)));
  // Equal types must hash alike, or hashed containers would miss one of them. The two values are
  // built in different ways on purpose.
  EXPECT_EQ(items.hash(), DataType::list(Field("item", DataType::utf8(), true)).hash());
  EXPECT_NE(kUs, kUsUtc);
  EXPECT_NE(kUs, kNs);
  EXPECT_NE(dec(10, 2), dec(10, 3));
  EXPECT_NE(DataType::int32(), DataType::uint32());
}

TEST(PlannerTypes, LiteralDisplayTexts) {
  struct Row {
    ScalarValue value;
    std::string text;
  };
  // The item field gives the list its element type; neither its name nor its nullability shows in
  // the list's display.
  const Field item("item", DataType::int64(), true);
  // A decimal is an unscaled integer with a scale: 150 at scale 2 prints 1.50, -5 at scale 3
  // prints -0.005, and 12 at scale -2 prints 1200. A date counts days from 1970-01-01: 54 years of
  // 365 days plus 13 leap days make 19723, which is 2024-01-01. A typed null still prints its
  // type, and the untyped one prints only NULL.
  const std::vector<Row> rows = {
      {ScalarValue(), "NULL"},
      {ScalarValue::int64(5), "Int64(5)"},
      {ScalarValue::int64(-3), "Int64(-3)"},
      {ScalarValue::null_of(DataType::int64()), "Int64(NULL)"},
      {ScalarValue::int32(1), "Int32(1)"},
      {ScalarValue::uint64(std::numeric_limits<std::uint64_t>::max()), "UInt64(18446744073709551615)"},
      {ScalarValue::utf8("x"), "Utf8(\"x\")"},
      {ScalarValue::null_of(DataType::utf8()), "Utf8(NULL)"},
      {ScalarValue::boolean(true), "Boolean(true)"},
      {ScalarValue::float64(1.5), "Float64(1.5)"},
      {ScalarValue::float64(1.0), "Float64(1)"},
      {ScalarValue::float32(0.1f), "Float32(0.1)"},
      {ScalarValue::decimal128(150, 5, 2), "Decimal128(1.50, 5, 2)"},
      {ScalarValue::decimal128(-5, 10, 3), "Decimal128(-0.005, 10, 3)"},
      {ScalarValue::decimal128(12, 38, -2), "Decimal128(1200, 38, -2)"},
      {ScalarValue::null_of(dec(38, 10)), "Decimal128(NULL, 38, 10)"},
      {ScalarValue::binary("\x0a\xff"), "Binary(\"0aff\")"},
      {ScalarValue::date32(0), "Date32(\"1970-01-01\")"},
      {ScalarValue::date32(19723), "Date32(\"2024-01-01\")"},
      {ScalarValue::date32(-1), "Date32(\"1969-12-31\")"},
      {ScalarValue::time64(TimeUnit::Microsecond, 1), "Time64Microsecond(1)"},
      {ScalarValue::timestamp(TimeUnit::Microsecond, 5, std::nullopt), "TimestampMicrosecond(5, None)"},
      {ScalarValue::timestamp(TimeUnit::Nanosecond, 5, "UTC"), "TimestampNanosecond(5, Some(\"UTC\"))"},
      {ScalarValue::interval({1, 2, 3}), "IntervalMonthDayNano(months: 1, days: 2, nanoseconds: 3)"},
      {ScalarValue::list({ScalarValue::int64(1), ScalarValue::int64(2)}, item), "List([Int64(1), Int64(2)])"},
      {ScalarValue::struct_of({Field("a", DataType::int64())}, {ScalarValue::int64(1)}), "Struct({a: Int64(1)})"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.value.display(), r.text);
}

TEST(PlannerTypes, ValueEqualityOrderAndVariant) {
  // There are two kinds of null: one with the type Null, and one that belongs to a concrete type.
  // Both report is_null(), but they are unequal and have no order between them.
  const ScalarValue untyped;
  const ScalarValue typed_null = ScalarValue::null_of(DataType::int64());
  EXPECT_TRUE(untyped.is_null());
  EXPECT_TRUE(typed_null.is_null());
  EXPECT_FALSE(ScalarValue::int64(0).is_null());
  EXPECT_EQ(untyped.data_type(), DataType::null());
  EXPECT_EQ(typed_null.data_type(), DataType::int64());

  EXPECT_EQ(ScalarValue::int64(1), ScalarValue::int64(1));
  EXPECT_NE(ScalarValue::int64(1), ScalarValue::int32(1));  // another type is another value
  EXPECT_NE(untyped, typed_null);
  EXPECT_EQ(typed_null, ScalarValue::null_of(DataType::int64()));
  EXPECT_NE(typed_null, ScalarValue::int64(0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Unlike the == of doubles, equality of values takes NaN as equal to itself, so a literal
  // holding NaN still equals its copy. Ordering does not follow suit: NaN against 1 gives no
  // result in the table below.
  EXPECT_EQ(ScalarValue::float64(nan), ScalarValue::float64(nan));
  // 0.0 and -0.0 compare equal as doubles, though their bits differ, so hashing the raw bits would
  // separate them.
  EXPECT_EQ(ScalarValue::float64(0.0).hash(), ScalarValue::float64(-0.0).hash());
  // The same number with another precision is another value, since the type takes part in
  // equality.
  EXPECT_NE(ScalarValue::decimal128(100, 5, 2), ScalarValue::decimal128(100, 6, 2));

  struct Cmp {
    ScalarValue a, b;
    // Empty when the two values cannot be ordered, which is not the same as being equal.
    std::optional<Ordering> expected;
  };
  // A typed null sorts before any value of its type, here even before -5. Decimals compare when
  // their scales agree, whatever their precision: 100 and 5 at scale 2 are 1.00 and 0.05. With
  // different scales there is no result. One month against 30 days has none either, because the
  // length of a month varies.
  const std::vector<Cmp> cmps = {
      {ScalarValue::int64(1), ScalarValue::int64(2), Ordering::Less},
      {ScalarValue::int64(2), ScalarValue::int64(2), Ordering::Equal},
      {ScalarValue::uint8(9), ScalarValue::uint8(3), Ordering::Greater},
      {ScalarValue::int32(1), ScalarValue::int64(2), std::nullopt},  // variants differ
      {ScalarValue::utf8("a"), ScalarValue::utf8("b"), Ordering::Less},
      {typed_null, ScalarValue::int64(-5), Ordering::Less},
      {typed_null, typed_null, Ordering::Equal},
      {untyped, ScalarValue::int64(1), std::nullopt},
      {ScalarValue::float64(nan), ScalarValue::float64(1), std::nullopt},
      {ScalarValue::decimal128(100, 5, 2), ScalarValue::decimal128(5, 10, 2), Ordering::Greater},
      {ScalarValue::decimal128(100, 5, 2), ScalarValue::decimal128(5, 5, 1), std::nullopt},
      {ScalarValue::timestamp(TimeUnit::Microsecond, 1, std::nullopt),
       ScalarValue::timestamp(TimeUnit::Microsecond, 2, std::nullopt), Ordering::Less},
      {ScalarValue::timestamp(TimeUnit::Microsecond, 1, std::nullopt),
       ScalarValue::timestamp(TimeUnit::Nanosecond, 2, std::nullopt), std::nullopt},
      {ScalarValue::interval({1, 0, 0}), ScalarValue::interval({0, 30, 0}), std::nullopt},
  };
  for (const Cmp& c : cmps) EXPECT_EQ(c.a.partial_cmp(c.b), c.expected) << c.a.display() << " vs " << c.b.display();

  // The variant is coarser than the type: decimals share one whatever their precision and scale,
  // while a timestamp's unit does select another.
  EXPECT_TRUE(ScalarValue::decimal128(1, 38, 10).same_variant(ScalarValue::decimal128(1, 10, 2)));
  EXPECT_FALSE(ScalarValue::timestamp(TimeUnit::Microsecond, 1, std::nullopt)
                   .same_variant(ScalarValue::timestamp(TimeUnit::Nanosecond, 1, std::nullopt)));
  EXPECT_EQ(ScalarValue::timestamp(TimeUnit::Nanosecond, 1, std::nullopt).variant_name(), "TimestampNanosecond");
}

// The sign is passed beside the text because it affects the type: the digits of 2^63 need UInt64
// when positive but fit Int64 when negative.
TEST(PlannerTypes, NumberLiteralTyping) {
  struct Row {
    std::string text;
    bool negative;
    std::string display;
  };
  // Whole numbers take the first type that holds them: Int64, UInt64, Decimal128 of 38 digits,
  // then Float64. The rows sit on both sides of each limit. With a point, the written digits give
  // precision and scale, leading zeros included: 00.50 has four digits, two after the point. Zero
  // point 38 ones makes 39 digits and falls to Float64. An exponent leads to Float64 even for 1e3,
  // and one out of range gives inf or 0, not an error.
  const std::vector<Row> rows = {
      {"5", false, "Int64(5)"},
      {"007", false, "Int64(7)"},
      {"9223372036854775807", false, "Int64(9223372036854775807)"},
      {"9223372036854775808", false, "UInt64(9223372036854775808)"},
      {"18446744073709551615", false, "UInt64(18446744073709551615)"},
      {"18446744073709551616", false, "Decimal128(18446744073709551616, 38, 0)"},
      {std::string(38, '9'), false, "Decimal128(" + std::string(38, '9') + ", 38, 0)"},
      {"1" + std::string(38, '0'), false, "Float64(1e+38)"},
      {"1.5", false, "Decimal128(1.5, 2, 1)"},
      {"1.", false, "Decimal128(1, 1, 0)"},
      {".5", false, "Decimal128(0.5, 1, 1)"},
      {"00.50", false, "Decimal128(0.50, 4, 2)"},
      {"3.0000000000000001", false, "Decimal128(3.0000000000000001, 17, 16)"},
      {"9007199254740993.0", false, "Decimal128(9007199254740993.0, 17, 1)"},
      {"1234567890123456789012345678901234567.5", false,
       "Decimal128(1234567890123456789012345678901234567.5, 38, 1)"},
      {"0." + std::string(38, '1'), false, "Float64(0.1111111111111111)"},
      {"1e3", false, "Float64(1000)"},
      {"1E-2", false, "Float64(0.01)"},
      {"1e999", false, "Float64(inf)"},
      {"1e-999", false, "Float64(0)"},
      {"5", true, "Int64(-5)"},
      {"9223372036854775808", true, "Int64(-9223372036854775808)"},
      {"9223372036854775809", true, "Decimal128(-9223372036854775809, 38, 0)"},
      {"1.5", true, "Decimal128(-1.5, 2, 1)"},
      {"1.5e0", true, "Float64(-1.5)"},
  };
  for (const Row& r : rows) EXPECT_EQ(ok(number_literal(r.text, r.negative)).display(), r.display) << r.text;
  // The text must be digits with an optional point and exponent. A sign in front is refused
  // because it belongs in the separate flag, and an exponent mark with no digits after it is
  // refused as well.
  for (const char* bad : {"", "abc", "1.2.3", "1e", "e5", "-5", "1_000", ".", "1e+"})
    EXPECT_EQ(err(number_literal(bad)), "Error during planning: Cannot read " + std::string(bad) + " as a number");
}

TEST(PlannerTypes, IntervalLiteralsReadLeniently) {
  // One hour in nanoseconds, the unit of an interval's third part.
  constexpr std::int64_t kHour = 3600LL * 1000000000LL;
  struct Row {
    std::string value, unit;
    // Months, days and nanoseconds, kept apart because neither a month nor a day has a fixed
    // length.
    IntervalMonthDayNano expected;
  };
  // Years become months, so 1 year 2 months is 14. A fraction moves to the next smaller part: half
  // a day is 12 hours and half a month is 15 days. The separate unit applies to a bare number, in
  // either case. Text that cannot be read, or a number with no unit at all, gives the zero
  // interval and no error.
  const std::vector<Row> rows = {
      {"1 day", "", {0, 1, 0}},
      {"2 hours 30 minutes", "", {0, 0, 2 * kHour + kHour / 2}},
      {"1 year 2 months", "", {14, 0, 0}},
      {"-1 day", "", {0, -1, 0}},
      {"1.5 days", "", {0, 1, 12 * kHour}},
      {"1.5 months", "", {1, 15, 0}},
      {"1day", "", {0, 1, 0}},
      {"5", "DAY", {0, 5, 0}},
      {"3", "month", {3, 0, 0}},
      {"garbage", "", {}},
      {"", "", {}},
      {"1 fortnight", "", {}},
      {"5", "", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(interval_literal(r.value, r.unit), ScalarValue::interval(r.expected)) << r.value;
  // Two digits make one byte and upper and lower case may be mixed. An odd number of digits or a
  // character that is not a hex digit gives no value.
  EXPECT_EQ(bytes_from_hex("0aFF"), std::optional<std::string>("\x0a\xff"));
  EXPECT_EQ(bytes_from_hex("0a0"), std::nullopt);
  EXPECT_EQ(bytes_from_hex("zz"), std::nullopt);
}

// Precision and scale are optional because a name may come without them, and what a bare name
// defaults to is part of what is checked.
TEST(PlannerTypes, SqlTypeNames) {
  struct Row {
    std::string name;
    std::optional<std::uint64_t> precision;
    std::optional<std::int64_t> scale;
    std::string debug;
  };
  // Names match in any case. DECIMAL alone becomes (38, 10), but with a precision only, the scale
  // is 0 and not 10. FLOAT is the 32-bit type and FLOAT8 the 64-bit one, so the digit counts
  // bytes. TIME and TIMESTAMP default to nanoseconds.
  const std::vector<Row> rows = {
      {"BOOLEAN", {}, {}, "Boolean"},
      {"tinyint", {}, {}, "Int8"},
      {"SMALLINT", {}, {}, "Int16"},
      {"int", {}, {}, "Int32"},
      {"INTEGER", {}, {}, "Int32"},
      {"BIGINT", {}, {}, "Int64"},
      {"BIGINT UNSIGNED", {}, {}, "UInt64"},
      {"REAL", {}, {}, "Float32"},
      {"FLOAT", {}, {}, "Float32"},
      {"DOUBLE PRECISION", {}, {}, "Float64"},
      {"FLOAT8", {}, {}, "Float64"},
      {"DECIMAL", {}, {}, "Decimal128(38, 10)"},
      {"NUMERIC", 10, 2, "Decimal128(10, 2)"},
      {"DECIMAL", 5, {}, "Decimal128(5, 0)"},
      {"VARCHAR", {}, {}, "Utf8"},
      {"TEXT", {}, {}, "Utf8"},
      {"STRING", {}, {}, "Utf8"},
      {"DATE", {}, {}, "Date32"},
      {"TIME", {}, {}, "Time64(Nanosecond)"},
      {"TIMESTAMP", {}, {}, "Timestamp(Nanosecond, None)"},
      {"TIMESTAMPTZ", {}, {}, "Timestamp(Nanosecond, Some(\"+00:00\"))"},
      {"TIMESTAMP WITH TIME ZONE", {}, {}, "Timestamp(Nanosecond, Some(\"+00:00\"))"},
      {"INTERVAL", {}, {}, "Interval(MonthDayNano)"},
      {"BYTEA", {}, {}, "Binary"},
      {"BLOB", {}, {}, "Binary"},
  };
  for (const Row& r : rows) EXPECT_EQ(ok(sql_type(r.name, r.precision, r.scale)).debug(), r.debug) << r.name;
  EXPECT_EQ(err(sql_type("JSON")), "This feature is not implemented: Unsupported SQL type JSON");
  // Int64 is the debug text of a type but not an SQL name for it, so rendering a type and reading
  // it back is not a round trip.
  EXPECT_EQ(err(sql_type("INT64")), "This feature is not implemented: Unsupported SQL type INT64");
  // The precision is beyond the 38 digits a Decimal128 can hold. In the next line the precision is
  // fine, but the scale is larger than the precision.
  EXPECT_EQ(err(sql_type("DECIMAL", 50, 2)), "This feature is not implemented: Unsupported SQL type DECIMAL(50, 2)");
  EXPECT_EQ(err(sql_type("DECIMAL", 5, 6)), "This feature is not implemented: Unsupported SQL type DECIMAL(5, 6)");
}

TEST(PlannerCoercion, ComparisonTypes) {
  struct Row {
    DataType a, b;
    // Empty when the two types have no common type to be compared in.
    std::optional<DataType> common;
  };
  const DataType i32 = DataType::int32(), i64 = DataType::int64(), u64 = DataType::uint64();
  const DataType utf8 = DataType::utf8(), f64 = DataType::float64();
  // Integers widen to the smallest type holding both ranges: Int8 with UInt8 gives Int16. Int64
  // with UInt64 has no such integer and becomes a decimal of 20 digits, the length of the largest
  // UInt64. Decimals keep the larger whole part and the larger scale: (10, 2) and (5, 4) have 8
  // and 1 whole digits, so 8 + 4 gives (12, 4). Int32 counts as 10 whole digits, which gives (12,
  // 2) beside (5, 2).
  const std::vector<Row> rows = {
      {i32, i64, i64},
      {DataType::int8(), DataType::uint8(), DataType::int16()},
      {i32, DataType::uint16(), i32},
      {i32, DataType::uint32(), i64},
      {i64, u64, dec(20, 0)},
      {DataType::uint8(), DataType::uint16(), DataType::uint16()},
      {i32, DataType::float32(), f64},
      {DataType::float32(), f64, f64},
      {DataType::float32(), DataType::float32(), DataType::float32()},
      {i32, dec(5, 2), dec(12, 2)},
      {i64, dec(38, 10), dec(38, 10)},
      {dec(10, 2), dec(5, 4), dec(12, 4)},
      {f64, dec(10, 2), f64},
      // A text meeting a number, date or boolean takes the other side's type.
      {utf8, i32, i32},
      {i64, utf8, i64},
      {utf8, DataType::boolean(), DataType::boolean()},
      {utf8, DataType::date32(), DataType::date32()},
      {utf8, kUs, kUs},
      {utf8, DataType::binary(), DataType::binary()},
      {DataType::date32(), kUs, kUs},
      {kUsUtc, kNs, DataType::timestamp(TimeUnit::Nanosecond, "UTC")},
      {DataType::null(), i32, i32},
      {i32, DataType::null(), i32},
      {DataType::null(), DataType::null(), DataType::null()},
      {DataType::list_of(i32), DataType::list_of(i64), DataType::list_of(i64)},
      // Refused: no row says what these would compare as.
      {DataType::boolean(), i32, std::nullopt},
      {DataType::date32(), i32, std::nullopt},
      {DataType::binary(), i64, std::nullopt},
      {DataType::boolean(), DataType::date32(), std::nullopt},
      {DataType::interval_month_day_nano(), i64, std::nullopt},
      {DataType::struct_of({Field("a", i32)}), i32, std::nullopt},
      {DataType::list_of(DataType::boolean()), DataType::list_of(i32), std::nullopt},
  };
  for (const Row& r : rows)
    EXPECT_EQ(comparison_type(r.a, r.b), r.common) << r.a.debug() << " vs " << r.b.debug();

  // Nulls at both ends must not change the outcome: the common type of a list is decided by its
  // typed members.
  const std::vector<DataType> members = {DataType::null(), i32, i64, DataType::null()};
  EXPECT_EQ(common_type(members), i64);
  // One pair without a common type leaves the whole list without one.
  const std::vector<DataType> clash = {i32, DataType::boolean()};
  EXPECT_EQ(common_type(clash), std::nullopt);
}

TEST(PlannerCoercion, OperatorTyping) {
  struct Row {
    DataType l;
    Operator op;
    DataType r;
    // Success and refusal share one column, so a row only needs its text changed when an operator
    // starts or stops accepting a pair.
    std::string expected;  // "left, right -> result" or the error text
  };
  const DataType i32 = DataType::int32(), i64 = DataType::int64(), utf8 = DataType::utf8();
  const DataType iv = DataType::interval_month_day_nano(), date = DataType::date32(), null = DataType::null();
  // Decimal operands keep their own types and only the result is derived. Adding (10, 2) and (5,
  // 4) needs 8 whole digits, scale 4 and one digit for the carry: (13, 4). Multiplying adds digits
  // and scales, plus one digit: (16, 6). Two (30, 2) factors would need 61 digits, so precision
  // stops at 38 while the scale stays 4. A text turns into a number for a comparison, but
  // arithmetic on it is refused. A null operand keeps the type Null.
  const std::vector<Row> rows = {
      {i32, Operator::Eq, i64, "Int64, Int64 -> Boolean"},
      {i32, Operator::Eq, null, "Int32, Null -> Boolean"},
      {utf8, Operator::Eq, i32, "Int32, Int32 -> Boolean"},
      {i32, Operator::IsDistinctFrom, utf8, "Int32, Int32 -> Boolean"},
      {DataType::boolean(), Operator::Eq, i32, "Error during planning: Cannot infer common type for comparison Boolean = Int32"},
      {i32, Operator::Plus, i32, "Int32, Int32 -> Int32"},
      {i32, Operator::Plus, i64, "Int64, Int64 -> Int64"},
      {i32, Operator::Divide, i32, "Int32, Int32 -> Int32"},
      {i32, Operator::Plus, DataType::float32(), "Float64, Float64 -> Float64"},
      {dec(10, 2), Operator::Plus, dec(5, 4), "Decimal128(10, 2), Decimal128(5, 4) -> Decimal128(13, 4)"},
      {dec(10, 2), Operator::Minus, dec(5, 4), "Decimal128(10, 2), Decimal128(5, 4) -> Decimal128(13, 4)"},
      {dec(10, 2), Operator::Multiply, dec(5, 4), "Decimal128(10, 2), Decimal128(5, 4) -> Decimal128(16, 6)"},
      {dec(10, 2), Operator::Divide, dec(5, 4), "Decimal128(10, 2), Decimal128(5, 4) -> Decimal128(20, 8)"},
      {dec(30, 2), Operator::Multiply, dec(30, 2), "Decimal128(30, 2), Decimal128(30, 2) -> Decimal128(38, 4)"},
      {i32, Operator::Plus, dec(5, 2), "Decimal128(10, 0), Decimal128(5, 2) -> Decimal128(13, 2)"},
      {date, Operator::Plus, iv, "Date32, Interval(MonthDayNano) -> Date32"},
      {iv, Operator::Plus, date, "Interval(MonthDayNano), Date32 -> Date32"},
      {date, Operator::Minus, date, "Date32, Date32 -> Int64"},
      {kUs, Operator::Minus, kUs, "Timestamp(Microsecond, None), Timestamp(Microsecond, None) -> Interval(MonthDayNano)"},
      {kUs, Operator::Minus, kNs, "Timestamp(Nanosecond, None), Timestamp(Nanosecond, None) -> Interval(MonthDayNano)"},
      {iv, Operator::Minus, date,
       "Error during planning: Cannot coerce arithmetic expression Interval(MonthDayNano) - Date32 to valid types"},
      {date, Operator::Multiply, iv,
       "Error during planning: Cannot coerce arithmetic expression Date32 * Interval(MonthDayNano) to valid types"},
      {utf8, Operator::Plus, i32, "Error during planning: Cannot coerce arithmetic expression Utf8 + Int32 to valid types"},
      {null, Operator::Plus, i32, "Null, Int32 -> Int32"},
      {null, Operator::Plus, utf8, "Error during planning: Cannot coerce arithmetic expression Null + Utf8 to valid types"},
      {DataType::boolean(), Operator::And, null, "Boolean, Null -> Boolean"},
      {i32, Operator::And, DataType::boolean(),
       "Error during planning: Cannot infer common type for logical expression Int32 AND Boolean"},
      {i32, Operator::StringConcat, utf8, "Utf8, Utf8 -> Utf8"},
      {null, Operator::StringConcat, utf8, "Null, Utf8 -> Utf8"},
      {utf8, Operator::RegexMatch, utf8, "Utf8, Utf8 -> Boolean"},
      {i32, Operator::RegexIMatch, utf8, "Error during planning: Pattern matching needs text operands, got Int32 and Utf8"},
      {i32, Operator::BitwiseAnd, i64, "Int64, Int64 -> Int64"},
      {utf8, Operator::BitwiseOr, i32, "Error during planning: Cannot coerce arithmetic expression Utf8 | Int32 to valid types"},
      {DataType::list_of(i32), Operator::AtArrow, DataType::list_of(i32),
       "List(Field { name: \"item\", data_type: Int32, nullable: true }), List(Field { name: \"item\", data_type: "
       "Int32, nullable: true }) -> Boolean"},
      {i32, Operator::AtArrow, i32, "Error during planning: Cannot infer common type for comparison Int32 @> Int32"},
  };
  for (const Row& r : rows) {
    auto t = binary_types(r.l, r.op, r.r);
    // Joins the coerced operand types and the result type into one line, or takes the error text
    // when there is none, to match the row's single expected string.
    const std::string got =
        t ? t->left.debug() + ", " + t->right.debug() + " -> " + t->result.debug() : t.error().to_string();
    EXPECT_EQ(got, r.expected) << r.l.debug() << " " << operator_text(r.op) << " " << r.r.debug();
  }
}

TEST(PlannerCoercion, CastsAndArgumentConversions) {
  struct Row {
    DataType from, to;
    // cast is an explicit conversion, coerce the implicit one applied to arguments. No row has
    // coerce without cast, so the implicit conversions listed here are a subset of the explicit
    // ones.
    bool cast, coerce;
  };
  const DataType i32 = DataType::int32(), i64 = DataType::int64(), utf8 = DataType::utf8();
  // Implicit conversion is allowed where the target holds every value: Int32 has at most 10 digits
  // and fits Decimal128(10, 0), while Int64 does not. Text to a date is the exception, allowed
  // although a given text may not be a date. Lists follow their items: text to Int32 can be cast,
  // so the lists can too, whereas date to boolean cannot.
  const std::vector<Row> rows = {
      {utf8, DataType::date32(), true, true},
      {utf8, i64, true, false},
      {i32, utf8, true, false},
      {i32, i64, true, true},
      {i64, i32, true, false},
      {DataType::uint32(), i64, true, true},
      {DataType::uint64(), i64, true, false},
      {i32, dec(10, 0), true, true},
      {i64, dec(10, 0), true, false},
      {DataType::float64(), DataType::float32(), true, false},
      {DataType::date32(), kUs, true, true},
      {DataType::null(), DataType::list_of(i32), true, true},
      {DataType::list_of(utf8), DataType::list_of(i32), true, false},
      {DataType::boolean(), DataType::date32(), false, false},
      {DataType::date32(), i32, false, false},
      {DataType::list_of(DataType::date32()), DataType::list_of(DataType::boolean()), false, false},
      {DataType::struct_of({Field("a", i32)}), i32, false, false},
      {DataType::interval_month_day_nano(), i64, false, false},
      {DataType::binary(), i64, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(can_cast(r.from, r.to), r.cast) << r.from.debug() << " -> " << r.to.debug();
    EXPECT_EQ(can_coerce(r.from, r.to), r.coerce) << r.from.debug() << " -> " << r.to.debug();
  }
}

TEST(PlannerSchema, LookupAmbiguityAndDuplicates) {
  const auto tt = TableReference::bare("t");
  // The positions used below are 0 for t.a, 1 for t.b, 2 for u.a and 3 for the unqualified c. The
  // name a occurs under two qualifiers, b and c once each.
  const PlanSchema s = ok(PlanSchema::make({{tt, Field("a", DataType::int32())},
                                            {tt, Field("b", DataType::utf8())},
                                            {TableReference::bare("u"), Field("a", DataType::int64())},
                                            {std::nullopt, Field("c", DataType::boolean())}}));
  EXPECT_EQ(ok(s.index_of(tt, "a")), 0u);
  // Without a qualifier a name is found under any qualifier, as long as it occurs only once.
  EXPECT_EQ(ok(s.index_of(std::nullopt, "b")), 1u);
  EXPECT_EQ(ok(s.index_of(std::nullopt, "c")), 3u);
  // A longer name matches a shorter qualifier part by part.
  EXPECT_EQ(ok(s.index_of(TableReference::partial("public", "t"), "a")), 0u);
  EXPECT_EQ(ok(s.index_of(TableReference::bare("u"), "a")), 2u);

  auto ambiguous = s.index_of(std::nullopt, "a");
  EXPECT_EQ(err(ambiguous), "Schema error: Ambiguous reference to unqualified field a");
  // The error also carries its kind, and further down its qualifier and name, as data, so callers
  // can tell an ambiguous name from a missing one without reading the message.
  EXPECT_EQ(ambiguous.error().schema_detail()->kind, SchemaErrorDetail::Kind::AmbiguousReference);
  auto missing = s.index_of(TableReference::bare("x"), "a");
  EXPECT_EQ(err(missing), "Schema error: No field named x.a. Valid fields are t.a, t.b, u.a, c.");
  EXPECT_EQ(missing.error().schema_detail()->kind, SchemaErrorDetail::Kind::FieldNotFound);
  EXPECT_EQ(missing.error().schema_detail()->qualifier, TableReference::bare("x"));
  EXPECT_EQ(missing.error().schema_detail()->name, "a");
  // Lookup is case sensitive: A does not find a.
  EXPECT_EQ(err(s.index_of(std::nullopt, "A")), "Schema error: No field named A. Valid fields are t.a, t.b, u.a, c.");
  // An empty schema has nothing to suggest, so the message ends without the list of valid fields.
  EXPECT_EQ(err(PlanSchema().index_of(std::nullopt, "z")), "Schema error: No field named z.");
  // find() returns no position for an ambiguous name just as for a missing one. A caller that must
  // tell the two apart needs index_of() or matches().
  EXPECT_EQ(s.find(std::nullopt, "a"), std::nullopt);
  EXPECT_EQ(s.find(tt, "b"), 1u);

  // One unqualified field wins over qualified ones of its name.
  const PlanSchema mixed =
      ok(PlanSchema::make({{tt, Field("x", DataType::int32())}, {std::nullopt, Field("x", DataType::int64())}}));
  // The unqualified x stands second and still wins, so this is a rule of preference and not the
  // first match found.
  EXPECT_EQ(ok(mixed.index_of(std::nullopt, "x")), 1u);

  // A name carried twice under one qualifier, or twice unqualified, is there twice: a reference
  // to it is ambiguous.
  const PlanSchema twice = ok(PlanSchema::make({{tt, Field("a", DataType::int32())}, {tt, Field("a", DataType::int64())}}));
  EXPECT_EQ(err(twice.index_of(tt, "a")), "Schema error: Ambiguous reference to qualified field t.a");
  // matches() reports every position in ascending order, where index_of() would refuse to choose.
  EXPECT_EQ(twice.matches(tt, "a"), (std::vector<std::size_t>{0, 1}));
  const PlanSchema bare =
      ok(PlanSchema::make({{std::nullopt, Field("a", DataType::int32())}, {std::nullopt, Field("a", DataType::int32())}}));
  EXPECT_EQ(err(bare.index_of(std::nullopt, "a")), "Schema error: Ambiguous reference to unqualified field a");
  EXPECT_TRUE(PlanSchema::make({{TableReference::full("a", "s", "t"), Field("x", DataType::int32())},
                                {TableReference::full("b", "s", "t"), Field("x", DataType::int32())}}));
  // A quoted name with a dot is not the two-part name it reads like.
  EXPECT_TRUE(PlanSchema::make({{TableReference::bare("a.b"), Field("x", DataType::int32())},
                                {TableReference::partial("a", "b"), Field("x", DataType::int32())}}));
  // Under the new qualifier t.a and u.a both become v.a. Requalifying accepts that, and only the
  // lookup of the name fails.
  EXPECT_EQ(err(ok(s.requalify(TableReference::bare("v"))).index_of(TableReference::bare("v"), "a")),
            "Schema error: Ambiguous reference to qualified field v.a");

  // Names have at most three parts, catalog, schema and name; a fourth is refused and not dropped.
  EXPECT_EQ(err(table_reference_from_parts({"a", "b", "c", "d"})),
            "Error during planning: Unsupported compound name 'a.b.c.d': at most catalog.schema.name");
  EXPECT_EQ(ok(table_reference_from_parts({"c", "s", "t"})), TableReference::full("c", "s", "t"));
}

// Fields qualified by `q`, named prefix0, prefix1, ...
std::vector<QualifiedField> numbered(const std::string& q, const std::string& prefix, int n) {
  // The fields are Int32 and nullable by default. With n = 0 the list is empty, which the callers
  // use to build an empty schema.
  std::vector<QualifiedField> out;
  for (int i = 0; i < n; ++i) out.push_back({TableReference::bare(q), Field(prefix + std::to_string(i), DataType::int32())});
  return out;
}

// The same lookups on a schema searched by a scan and on one behind enough fields to be indexed.
TEST(PlannerSchema, LookupsAgreeScannedAndIndexed) {
  const auto tt = TableReference::bare("t");
  // With the six fields joined on, the schemas have 6, 46 and 86 fields, which covers small ones
  // and one large enough for the index.
  for (const int pad : {0, 40, 80}) {
    SCOPED_TRACE(pad);
    // The padding goes in front, so the fields under test sit behind it and their positions shift
    // by its length. With no padding this also joins onto an empty left side.
    const PlanSchema front = ok(PlanSchema::make(numbered("p", "f", pad)));
    const PlanSchema s = ok(front.join(ok(PlanSchema::make({{tt, Field("a", DataType::int32())},
                                                            {tt, Field("b", DataType::utf8())},
                                                            {TableReference::bare("u"), Field("a", DataType::int64())},
                                                            {std::nullopt, Field("c", DataType::boolean())},
                                                            {tt, Field("x", DataType::int32())},
                                                            {std::nullopt, Field("x", DataType::int64())}}))));
    const std::size_t off = static_cast<std::size_t>(pad);
    EXPECT_EQ(ok(s.index_of(tt, "a")), off);
    EXPECT_EQ(ok(s.index_of(TableReference::partial("public", "t"), "a")), off);
    EXPECT_EQ(ok(s.index_of(std::nullopt, "b")), off + 1);
    // x is both t.x at off + 4 and unqualified at off + 5. The unqualified one is found, with or
    // without an index.
    EXPECT_EQ(ok(s.index_of(std::nullopt, "x")), off + 5);
    EXPECT_EQ(err(s.index_of(std::nullopt, "a")), "Schema error: Ambiguous reference to unqualified field a");
    EXPECT_EQ(s.matches(std::nullopt, "a"), (std::vector<std::size_t>{off, off + 2}));
    // named() counts a name under every qualifier and gives the first position. It applies no
    // preference, so x counts as 2 although index_of() above settles on one.
    EXPECT_EQ(s.named("a").count, 2u);
    EXPECT_EQ(s.named("a").first, off);
    EXPECT_EQ(s.named("x").count, 2u);
    EXPECT_EQ(s.named("nope").count, 0u);
    EXPECT_EQ(s.find(TableReference::bare("v"), "a"), std::nullopt);
    // The fields of t are not adjacent: u.a and c stand between t.b and t.x, so the result has to
    // be a list of positions and not a range.
    EXPECT_EQ(s.positions_qualified_by(tt), (std::vector<std::size_t>{off, off + 1, off + 4}));
    // For a join, the qualifier and the name together make a duplicate. The next check does the
    // same for a field without a qualifier, which has its own wording.
    EXPECT_EQ(err(s.join(ok(PlanSchema::make({{tt, Field("b", DataType::int32())}})))),
              "Schema error: Schema contains duplicate qualified field name t.b");
    EXPECT_EQ(err(s.join(ok(PlanSchema::make({{std::nullopt, Field("c", DataType::int32())}})))),
              "Schema error: Schema contains duplicate unqualified field name c");
  }
  // A repeat among more fields than are compared in pairs, and a join's right side that carries
  // a name twice: the repeat is there, ambiguous; a field of the left side is refused.
  std::vector<QualifiedField> many = numbered("t", "a", 70);
  // Repeats a3 at the end, position 70, as far as possible from the first one at position 3.
  many.push_back(many[3]);
  const PlanSchema wide = ok(PlanSchema::make(many));
  EXPECT_EQ(wide.matches(TableReference::bare("t"), "a3"), (std::vector<std::size_t>{3, 70}));
  const PlanSchema right =
      ok(PlanSchema::make({{TableReference::bare("r"), Field("z", DataType::int32())}, {TableReference::bare("r"), Field("z", DataType::int32())}}));
  EXPECT_EQ(ok(ok(PlanSchema::make(numbered("p", "f", 3))).join(right)).matches(std::nullopt, "z").size(), 2u);
  // The offending field is a copy of one the left side holds, so the refusal must also come when
  // the left side is wide and already has a repeat of its own.
  EXPECT_EQ(err(wide.join(ok(PlanSchema::make({many[5]})))), "Schema error: Schema contains duplicate qualified field name t.a5");
}

// Names that share a length, middle and last byte, and a schema that is a prefix of a store
// a join has extended: a lookup sees exactly the fields of its own schema with its own name.
TEST(PlannerSchema, LookupsAmongLikeNamesAndLongerStores) {
  const auto tt = TableReference::bare("t"), uu = TableReference::bare("u");
  // left has t.k at 0 and t.yab at 1. The join below adds u.xab at 2, u.k at 3 and an unqualified
  // yab at 4, which is allowed beside t.yab because one has a qualifier and the other does not.
  const PlanSchema left = ok(PlanSchema::make({{tt, Field("k", DataType::int32())}, {tt, Field("yab", DataType::int32())}}));
  const PlanSchema joined = ok(left.join(ok(PlanSchema::make({{uu, Field("xab", DataType::int32())},
                                                              {uu, Field("k", DataType::int32())},
                                                              {std::nullopt, Field("yab", DataType::int32())}}))));
  struct Case {
    // Points at one of the two schemas above, which must outlive the table of cases.
    const PlanSchema* schema;
    std::optional<TableReference> qualifier;
    std::string name;
    std::vector<std::size_t> matches;
  };
  // xab and yab differ only in their first byte, so a comparison that skipped it would mix them
  // up. left must not see positions 2 to 4, even when the join has put them in the same store. zab
  // looks like both and exists nowhere.
  const std::vector<Case> cases = {
      {&left, std::nullopt, "k", {0}},        {&left, std::nullopt, "xab", {}},     {&left, std::nullopt, "yab", {1}},
      {&left, uu, "k", {}},                   {&joined, std::nullopt, "k", {0, 3}}, {&joined, std::nullopt, "xab", {2}},
      {&joined, std::nullopt, "yab", {1, 4}}, {&joined, uu, "k", {3}},              {&joined, tt, "yab", {1}},
      {&joined, std::nullopt, "zab", {}},     {&joined, tt, "xab", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.qualifier ? " in " + c.qualifier->to_string() : "") + " of " +
                 std::to_string(c.schema->size()));
    EXPECT_EQ(c.schema->matches(c.qualifier, c.name), c.matches);
    // match_count() must agree with matches() without building the list. Its first position is
    // compared only when something matched, since with a count of 0 it has no field to name.
    const PlanSchema::NameCount n = c.schema->match_count(c.qualifier, c.name);
    EXPECT_EQ(n.count, c.matches.size());
    if (!c.matches.empty()) {
      EXPECT_EQ(n.first, c.matches.front());
    }
  }
  // The join added a second k, yet left still counts one, because its lookups end at its own size.
  EXPECT_EQ(left.named("k").count, 1u);
  EXPECT_EQ(joined.named("yab").count, 2u);
  EXPECT_EQ(ok(joined.index_of(std::nullopt, "yab")), 4u);  // the one unqualified field wins

  // Every field of a store just below the indexed size, found where it stands.
  const PlanSchema wide = ok(PlanSchema::make(numbered("w", "c", 63)));
  // Looks up all 63 names, so a lookup that lost a field at either end or in the middle would fail
  // at that position.
  for (std::size_t i = 0; i < wide.size(); ++i) {
    EXPECT_EQ(wide.find(std::nullopt, "c" + std::to_string(i)), i);
    EXPECT_EQ(wide.named("c" + std::to_string(i)).first, i);
  }
  // One past the last name, c62, so nothing may be found.
  EXPECT_EQ(wide.named("c63").count, 0u);
}

// Joins extend their left input's store in place; a schema that another join has extended
// already forks, and nothing either side holds leaks into the other.
TEST(PlannerSchema, JoinsShareAndForkTheirStore) {
  for (const int width : {3, 40, 80}) {
    SCOPED_TRACE(width);
    const PlanSchema left = ok(PlanSchema::make(numbered("l", "a", width)));
    const PlanSchema r1 = ok(PlanSchema::make(numbered("r", "b", 2)));
    const PlanSchema r2 = ok(PlanSchema::make(numbered("r", "c", 2)));
    // A view into the fields of left that owns nothing. It is read again at the end, after many
    // joins, to show that growth has not moved or freed what it points to.
    const std::span<const QualifiedField> before = left.fields();

    const PlanSchema j1 = ok(left.join(r1));
    // Joins the same two schemas a second time, when the first join may already have extended the
    // store behind left. The outcome must not depend on that.
    const PlanSchema again = ok(left.join(r1));
    EXPECT_EQ(again, j1);
    const PlanSchema j2 = ok(left.join(r2));
    EXPECT_EQ(j1.size(), left.size() + 2);
    EXPECT_TRUE(j1.find(TableReference::bare("r"), "b1"));
    // j1 and j2 come from the same left side, so each is checked for the other's fields, and left
    // for neither having reached it.
    EXPECT_FALSE(j1.find(TableReference::bare("r"), "c0"));
    EXPECT_TRUE(j2.find(TableReference::bare("r"), "c1"));
    EXPECT_FALSE(j2.find(TableReference::bare("r"), "b0"));
    EXPECT_FALSE(left.find(TableReference::bare("r"), "b0"));
    // The same position holds c0 in one join and b0 in the other, which is only possible if the
    // second did not write over the first.
    EXPECT_EQ(j2.at(left.size()).field.name(), "c0");
    EXPECT_EQ(j1.at(left.size()).field.name(), "b0");

    // A refused join leaves the store as it was.
    EXPECT_FALSE(j1.join(r1));
    // Extends j1, whose r.b0 and r.b1 do not clash with r.c0 and r.c1. The result has four fields
    // more than left, and r.c1 stands last.
    const PlanSchema j3 = ok(j1.join(r2));
    EXPECT_EQ(j3.qualified_names().back(), "r.c1");
    EXPECT_EQ(j3.size(), left.size() + 4);

    // Growing the store far past its first buffer keeps earlier views readable.
    PlanSchema tip = j3;
    // Adds 150 fields in 50 joins, each extending the result of the one before. Every round has
    // its own qualifier, g0 to g49, so the repeated names z0 to z2 do not collide.
    for (int i = 0; i < 50; ++i) tip = ok(tip.join(ok(PlanSchema::make(numbered("g" + std::to_string(i), "z", 3)))));
    EXPECT_EQ(before.size(), static_cast<std::size_t>(width));
    // Reads through the old view after all that growth. Its last field must still be the last one
    // of left, for example a79 at width 80.
    EXPECT_EQ(before.back().field.name(), "a" + std::to_string(width - 1));
    EXPECT_EQ(left.fields().back().field.name(), before.back().field.name());
    EXPECT_EQ(ok(tip.index_of(TableReference::bare("g49"), "z2")), tip.size() - 1);
    // All 50 rounds brought a z0 under different qualifiers, so the bare name cannot be resolved.
    EXPECT_EQ(err(tip.index_of(std::nullopt, "z0")), "Schema error: Ambiguous reference to unqualified field z0");
  }
}

// Outer joins read their preserved side's fields as nullable without copying them: every
// reading (single fields, the whole list, lookups, equality) agrees with a schema built with
// those fields nullable, and the schemas the store served before keep their nullability.
TEST(PlannerSchema, NullableViewsShareTheirStore) {
  const auto nullable_copy = [](std::span<const QualifiedField> fields, std::size_t below) {
    // Copies the fields and marks the first `below` of them nullable. This gives the plain,
    // unshared result that the shared views are compared with, and the input is left untouched.
    std::vector<QualifiedField> out(fields.begin(), fields.end());
    for (std::size_t i = 0; i < below; ++i) out[i].field = out[i].field.with_nullable(true);
    return out;
  };
  for (const int width : {3, 40, 80}) {
    SCOPED_TRACE(width);
    std::vector<QualifiedField> base = numbered("l", "a", width);
    // numbered() makes nullable fields, so they are first set to NOT NULL; otherwise turning them
    // nullable would change nothing that could be seen.
    for (QualifiedField& f : base) f.field = f.field.with_nullable(false);
    const PlanSchema left = ok(PlanSchema::make(base));
    std::vector<QualifiedField> rf = numbered("r", "b", 2);
    for (QualifiedField& f : rf) f.field = f.field.with_nullable(false);
    const PlanSchema right = ok(PlanSchema::make(rf));

    // A right join: the left side nullable, the right side as it was.
    const PlanSchema rj = ok(left.with_nullable_fields().join(right));
    std::vector<QualifiedField> expected = nullable_copy(left.fields(), left.size());
    // The right side's fields are added as they are, since a right join keeps every right row.
    expected.insert(expected.end(), rf.begin(), rf.end());
    // The list from fields(), the single reads through at(), equality and hash are checked one by
    // one, because each could apply the nullable marking separately and miss it.
    EXPECT_EQ(std::vector<QualifiedField>(rj.fields().begin(), rj.fields().end()), expected);
    for (std::size_t i = 0; i < rj.size(); ++i) EXPECT_EQ(rj.at(i), expected[i]) << i;
    EXPECT_EQ(rj, ok(PlanSchema::make(expected)));
    EXPECT_EQ(rj.hash(), ok(PlanSchema::make(expected)).hash());
    // Marking the left side nullable must not disturb lookups: b1 is still the second field after
    // the left side.
    EXPECT_EQ(ok(rj.index_of(TableReference::bare("r"), "b1")), left.size() + 1);
    EXPECT_TRUE(rj.at(0).field.is_nullable());
    EXPECT_FALSE(rj.at(left.size()).field.is_nullable());

    // The inputs and an inner join over the same store still read their own nullability.
    EXPECT_FALSE(left.at(0).field.is_nullable());
    EXPECT_FALSE(left.fields()[0].field.is_nullable());
    // Built after the right join from the same left schema, so nullability left behind by that
    // join would show here.
    const PlanSchema inner = ok(left.join(right));
    EXPECT_FALSE(inner.at(0).field.is_nullable());
    // The two schemas have the same names, types and order and differ only in nullability, which
    // equality must therefore take into account.
    EXPECT_NE(inner, rj);

    // A full join after it: everything nullable, read straight from the store.
    const PlanSchema fj = ok(rj.with_nullable_fields().join(right.with_nullable_fields().requalify(
        TableReference::bare("s")).value()));
    // The second right side was requalified as s, because rj already holds r.b0 and r.b1 and would
    // refuse them again.
    EXPECT_EQ(fj.size(), rj.size() + 2);
    for (const QualifiedField& f : fj.fields()) EXPECT_TRUE(f.field.is_nullable()) << f.flat_name();
    // The full join reads these same fields as nullable, but rj and right keep reading them as NOT
    // NULL: the marking belongs to each schema, not to the fields behind it.
    EXPECT_FALSE(rj.at(left.size()).field.is_nullable());
    EXPECT_FALSE(right.at(0).field.is_nullable());
  }
}

}  // namespace
}  // namespace quorlane::planner
