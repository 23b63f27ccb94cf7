// The debug text of tree values: the compact and pretty forms and the escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {
namespace {

// Compares the text from debug_string with exact expected strings, from single values through
// nodes and whole records to the indented form and the escapes. A node prints as its kind name
// around its payload, a record as its name with its fields in braces, and an optional as None or
// Some(...). The tables compute each text while the rows are built and compare them in a closing
// loop. This constant is the text of a plain identifier a, spliced into longer expectations, so a
// new Identifier field means editing it and the places that write the record out in full. The last
// test drives write_debug directly to see how it treats a sink that refuses text.
const char* const kIdA = "Identifier { name: \"a\", quoted: false, trailing_comments: [], span: None }";

Expression id_node(const char* name) { return Expression::identifier(name); }

TEST(DebugText, NodesAndRecordsCompact) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  Where where;
  where.this_ = id_node("a");
  // The payload of this kind is an Expression rather than a record, so the text goes straight from
  // BracedWildcard( to Column( with no record name between.
  Expression braced = Expression::make<Kind::BracedWildcard>(Expression::column("c"));
  Placeholder numbered;
  numbered.index = 1u;
  AggFunc agg;
  // A default Expression is a Null node. In Some((Null(Null), true)) the outer parentheses belong
  // to Some and the inner ones to the pair.
  agg.having_max = std::pair<Expression, bool>(Expression(), true);

  std::vector<Case> cases;
  // The outer name is the kind and the inner one its payload, which has no fields and so prints
  // without braces.
  cases.push_back({"null node", debug_string(Expression::make<Kind::Null>()), "Null(Null)"});
  cases.push_back({"pi node", debug_string(Expression::make<Kind::Pi>()), "Pi(Pi)"});
  cases.push_back(
      {"string literal", debug_string(Expression::string_literal("abc")), "Literal(String(\"abc\"))"});
  cases.push_back({"identifier node", debug_string(id_node("a")), std::string("Identifier(") + kIdA + ")"});
  cases.push_back(
      {"record with a node", debug_string(where), std::string("Where { this: Identifier(") + kIdA + ") }"});
  cases.push_back(
      {"braced wildcard holds the node itself", debug_string(braced),
       "BracedWildcard(Column(Column { name: Identifier { name: \"c\", quoted: false, "
       "trailing_comments: [], span: None }, table: None, join_mark: false, trailing_comments: [], "
       "span: None, inferred_type: None }))"});
  cases.push_back({"absent index", debug_string(Placeholder{}), "Placeholder { index: None }"});
  cases.push_back({"present index", debug_string(numbered), "Placeholder { index: Some(1) }"});
  cases.push_back({"pair inside an optional", debug_string(agg.having_max), "Some((Null(Null), true))"});
  // The outer optional is present and holds an absent one, so the two states stay apart in the
  // text: Some(None) here, None if the outer one were absent.
  cases.push_back({"optional of an absent optional",
                   debug_string(std::optional<std::optional<std::uint32_t>>(std::optional<std::uint32_t>())),
                   "Some(None)"});
  cases.push_back({"empty list", debug_string(std::vector<std::string>{}), "[]"});
  cases.push_back({"list", debug_string(std::vector<std::string>{"x", ""}), "[\"x\", \"\"]"});
  cases.push_back({"negative signed", debug_string(std::int64_t{-5}), "-5"});
  cases.push_back({"zero", debug_string(std::uint32_t{0}), "0"});
  cases.push_back({"unit enum inside an optional",
                   debug_string(std::optional<JsonUniqueKeys>(JsonUniqueKeys::Without)), "Some(Without)"});
  // Printed names are not derived from member names by one rule: from_ keeps its underscore here,
  // while this_ prints as this and not_ in In prints as not.
  cases.push_back({"field names keep the underscore", debug_string(WithFill{}),
                   "WithFill { from_: None, to: None, step: None, staleness: None, interpolate: None }"});
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(DebugText, EnumerationsOfTheTree) {
  // Alternatives print in three shapes: a bare name when there is no data (Epoch), parentheses
  // around unnamed values (Value(-5)), and braces around named fields (Simple { unit: Day,
  // use_plural: true }).
  EXPECT_EQ(debug_string(DateTimeField{DateTimeField::WeekWithModifier{"MONDAY"}}),
            "WeekWithModifier(\"MONDAY\")");
  EXPECT_EQ(debug_string(DateTimeField{DateTimeField::Epoch{}}), "Epoch");
  // Update carries an optional column list, so even without columns it prints its payload, unlike
  // Epoch.
  EXPECT_EQ(debug_string(TriggerEvent{TriggerEvent::Update{}}), "Update(None)");
  std::vector<Identifier> cols;
  cols.push_back(make_identifier("a"));
  EXPECT_EQ(debug_string(TriggerEvent{TriggerEvent::Update{std::move(cols)}}),
            std::string("Update(Some([") + kIdA + "]))");
  EXPECT_EQ(debug_string(SequenceBound{SequenceBound::Value{-5}}), "Value(-5)");
  // This None is an alternative of SequenceBound, not an absent optional, though both print the
  // same word.
  EXPECT_EQ(debug_string(SequenceBound{SequenceBound::None{}}), "None");
  // The second value is a character and prints in single quotes, where a double quote needs no
  // escape.
  EXPECT_EQ(debug_string(Literal{Literal::TripleQuotedString{"ab", U'"'}}),
            "TripleQuotedString(\"ab\", '\"')");
  EXPECT_EQ(debug_string(FunctionBody{FunctionBody::DollarQuoted{"x", std::nullopt}}),
            "DollarQuoted { content: \"x\", tag: None }");
  EXPECT_EQ(debug_string(MatchRecognizeAfter{MatchRecognizeAfter::ToFirst{make_identifier("a")}}),
            std::string("ToFirst(") + kIdA + ")");
  EXPECT_EQ(debug_string(WindowFrameBound{WindowFrameBound::Value{Expression::integer_literal(1)}}),
            "Value(Literal(Number(\"1\")))");
  EXPECT_EQ(debug_string(ListAggOverflow{ListAggOverflow::Truncate{std::nullopt, true}}),
            "Truncate { filler: None, with_count: true }");
  // The alternative wraps a record, so the record's own name and braces appear inside the
  // parentheses.
  IntervalUnitSpec span{IntervalUnitSpec::ExprSpan{IntervalSpanExpr{id_node("a"), id_node("a")}}};
  EXPECT_EQ(debug_string(span), std::string("ExprSpan(IntervalSpanExpr { this: Identifier(") + kIdA +
                                    "), expression: Identifier(" + kIdA + ") })");
  EXPECT_EQ(debug_string(IntervalUnitSpec{IntervalUnitSpec::Simple{IntervalUnit::Day, true}}),
            "Simple { unit: Day, use_plural: true }");
  // Unit words written from the variant name.
  EXPECT_EQ(debug_string(MatchRecognizeSemantics::Running), "Running");
}

TEST(DebugText, WholeRecordsListEveryField) {
  // Fields at their defaults are printed too, so an empty Select shows its complete field list in
  // order. Adding, renaming or moving a field changes this text.
  EXPECT_EQ(debug_string(Select{}),
            "Select { expressions: [], from: None, joins: [], lateral_views: [], prewhere: None, "
            "where_clause: None, group_by: None, having: None, qualify: None, order_by: None, "
            "distribute_by: None, cluster_by: None, sort_by: None, limit: None, offset: None, "
            "limit_by: None, fetch: None, distinct: false, distinct_on: None, top: None, with: None, "
            "sample: None, settings: None, format: None, windows: None, hint: None, connect: None, "
            "into: None, locks: [], for_xml: [], for_json: [], leading_comments: [], "
            "post_select_comments: [], kind: None, operation_modifiers: [], qualify_after_window: false, "
            "option: None, exclude: None }");
  TableRef t;
  // Makes the optional present while its node is Null, which prints as Some(Null(Null)); left
  // unset it would print None like its neighbours.
  t.identifier_func = Expression::make<Kind::Null>();
  EXPECT_EQ(debug_string(t),
            "TableRef { name: Identifier { name: \"\", quoted: false, trailing_comments: [], span: None }, "
            "schema: None, catalog: None, alias: None, alias_explicit_as: false, column_aliases: [], "
            "leading_comments: [], trailing_comments: [], when: None, only: false, final_: false, "
            "table_sample: None, hints: [], system_time: None, partitions: [], "
            "identifier_func: Some(Null(Null)), changes: None, version: None, span: None }");
  Column c;
  c.name = make_identifier("a");
  // Four different numbers, so that two swapped fields would show in the text.
  c.set_span(Span{1, 2, 3, 4});
  EXPECT_EQ(debug_string(c),
            std::string("Column { name: ") + kIdA +
                ", table: None, join_mark: false, trailing_comments: [], "
                "span: Some(Span { start: 1, end: 2, line: 3, column: 4 }), inferred_type: None }");
}

// Default records show their declared field order; a slip in the schema shows here.
TEST(DebugText, FieldOrderOfRecords) {
  // The two kinds of empty operand differ in the records below: a plain Expression member left
  // unset prints Null(Null), while an unset optional prints None.
  In in;
  in.not_ = true;
  in.query = Expression::make<Kind::Null>();
  QuantifiedExpr q;
  // This is the tree's Case record. The local struct Case declared further down hides that name
  // from there on, so this variable has to stay above it.
  Case simple;
  simple.operand = Expression::make<Kind::Null>();
  // The four literals differ, so a swap of condition and result, or of the two branches, would
  // change the text.
  simple.whens.emplace_back(Expression::integer_literal(1), Expression::integer_literal(2));
  simple.whens.emplace_back(Expression::integer_literal(3), Expression::integer_literal(4));
  Sample bucket;
  bucket.method = SampleMethod::Bucket;
  // A number literal keeps its digits as text, hence the quotes in Number("10").
  bucket.size = Expression::integer_literal(10);
  struct Case {
    std::string got;
    const char* want;
  };
  // From here on Case means the local struct. GroupBy and Offset are filled by position: the false
  // in GroupBy lands in an optional and prints Some(false), while the true after it is a plain
  // flag. Reordering their members would therefore change what these rows set, not just the
  // printed order.
  const Case cases[] = {
      {debug_string(in),
       "In { this: Null(Null), expressions: [], query: Some(Null(Null)), not: true, global: false, unnest: "
       "None, "
       "is_field: false }"},
      {debug_string(Expression::make<Kind::All>(std::move(q))),
       "All(QuantifiedExpr { this: Null(Null), subquery: Null(Null), op: None })"},
      {debug_string(simple),
       "Case { operand: Some(Null(Null)), whens: [(Literal(Number(\"1\")), Literal(Number(\"2\"))), "
       "(Literal(Number(\"3\")), Literal(Number(\"4\")))], else_: None, comments: [], inferred_type: None }"},
      {debug_string(Join{}),
       "Join { this: Null(Null), on: None, using: [], kind: Inner, use_inner_keyword: false, "
       "use_outer_keyword: false, deferred_condition: false, join_hint: None, match_condition: None, "
       "pivots: [], comments: [], nesting_group: 0, directed: false }"},
      {debug_string(Cte{}),
       "Cte { alias: Identifier { name: \"\", quoted: false, trailing_comments: [], span: None }, "
       "this: Null(Null), columns: [], materialized: None, key_expressions: [], alias_first: false, "
       "comments: [] }"},
      {debug_string(Except{}),
       "Except { left: Null(Null), right: Null(Null), all: false, distinct: false, with: None, order_by: "
       "None, "
       "limit: None, offset: None, distribute_by: None, sort_by: None, cluster_by: None, by_name: false, "
       "side: None, kind: None, corresponding: false, strict: false, on_columns: [] }"},
      {debug_string(Subquery{}),
       "Subquery { this: Null(Null), alias: None, column_aliases: [], order_by: None, limit: None, "
       "offset: None, distribute_by: None, sort_by: None, cluster_by: None, lateral: false, "
       "modifiers_inside: false, trailing_comments: [], inferred_type: None }"},
      {debug_string(WindowFrame{}),
       "WindowFrame { kind: Rows, start: CurrentRow, end: None, exclude: None, kind_text: None, "
       "start_side_text: None, end_side_text: None }"},
      {debug_string(bucket),
       "Sample { method: Bucket, size: Literal(Number(\"10\")), seed: None, offset: None, "
       "unit_after_size: false, use_sample_keyword: false, explicit_method: false, method_before_size: "
       "false, "
       "use_seed_keyword: false, bucket_numerator: None, bucket_denominator: None, bucket_field: None, "
       "is_using_sample: false, is_percent: false, suppress_method_output: false }"},
      {debug_string(Fetch{}),
       "Fetch { direction: \"\", count: None, percent: false, rows: false, with_ties: false }"},
      {debug_string(Top{}),
       "Top { this: Null(Null), percent: false, with_ties: false, parenthesized: false }"},
      {debug_string(Lateral{}),
       "Lateral { this: Null(Null), view: None, outer: None, alias: None, alias_quoted: false, "
       "cross_apply: None, ordinality: None, column_aliases: [] }"},
      {debug_string(GroupBy{{}, false, true, {}}),
       "GroupBy { expressions: [], all: Some(false), totals: true, comments: [] }"},
      {debug_string(Offset{Expression::make<Kind::Null>(), true}),
       "Offset { this: Null(Null), rows: Some(true) }"},
      {debug_string(Cast{}),
       "Cast { this: Null(Null), to: Boolean, trailing_comments: [], double_colon_syntax: false, format: "
       "None, "
       "default: None, inferred_type: None }"},
      {debug_string(AggFunc{}),
       "AggFunc { this: Null(Null), distinct: false, filter: None, order_by: [], name: None, ignore_nulls: "
       "None, "
       "having_max: None, limit: None, no_argument: false, inferred_type: None }"},
      {debug_string(IsJson{}),
       "IsJson { this: Null(Null), json_type: None, unique_keys: None, negated: false }"},
      {debug_string(Interval{}), "Interval { this: None, unit: None }"},
      {debug_string(OnCondition{}), "OnCondition { error: None, empty: None, null: None }"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(DebugText, PrettyForm) {
  Where where;
  where.this_ = id_node("a");
  // The second argument selects the indented form: four spaces per level, one entry per line, and
  // a comma after each entry, the last one included. The empty comment list still stays on one
  // line.
  EXPECT_EQ(debug_string(where, true),
            "Where {\n"
            "    this: Identifier(\n"
            "        Identifier {\n"
            "            name: \"a\",\n"
            "            quoted: false,\n"
            "            trailing_comments: [],\n"
            "            span: None,\n"
            "        },\n"
            "    ),\n"
            "}");
  // A payload without fields gets a line of its own too, since the parentheses open a level.
  EXPECT_EQ(debug_string(Expression::make<Kind::Null>(), true), "Null(\n    Null,\n)");
  EXPECT_EQ(debug_string(std::vector<std::string>{}, true), "[]");
  EXPECT_EQ(debug_string(std::vector<std::string>{"x"}, true), "[\n    \"x\",\n]");
  EXPECT_EQ(debug_string(std::optional<JsonUniqueKeys>(), true), "None");
  EXPECT_EQ(debug_string(std::optional<JsonUniqueKeys>(JsonUniqueKeys::With), true), "Some(\n    With,\n)");
  // A record-valued field: the name on the field's line, the brace as deep as the field.
  Ordered o;
  o.this_ = Expression::make<Kind::Null>();
  // The optional opens a level of its own: Some( ends the field's line at 4 spaces, WithFill
  // stands at 8 and its fields at 12.
  o.with_fill = WithFill{};
  EXPECT_EQ(debug_string(o, true),
            "Ordered {\n"
            "    this: Null(\n"
            "        Null,\n"
            "    ),\n"
            "    desc: false,\n"
            "    nulls_first: None,\n"
            "    explicit_asc: false,\n"
            "    with_fill: Some(\n"
            "        WithFill {\n"
            "            from_: None,\n"
            "            to: None,\n"
            "            step: None,\n"
            "            staleness: None,\n"
            "            interpolate: None,\n"
            "        },\n"
            "    ),\n"
            "}");
  // A list of nodes inside a node inside a list.
  Tuple t;
  t.expressions.push_back(Expression::make<Kind::Null>());
  std::vector<Expression> items;
  items.push_back(Expression::make<Kind::Tuple>(std::move(t)));
  // Each bracket adds a level, whether it is a list, a node or a record. The innermost Null lies
  // within five of them and so stands at 5 * 4 = 20 spaces.
  EXPECT_EQ(debug_string(items, true),
            "[\n"
            "    Tuple(\n"
            "        Tuple {\n"
            "            expressions: [\n"
            "                Null(\n"
            "                    Null,\n"
            "                ),\n"
            "            ],\n"
            "            trailing_comma: false,\n"
            "        },\n"
            "    ),\n"
            "]");
}

TEST(DebugText, TextEscapes) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"it's", "\"it's\""},
      {"\x01\x7f\x1b", "\"\\u{1}\\u{7f}\\u{1b}\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                   // U+00E9 as itself
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},         // an emoji as itself
      {"\xF0\x9F\xAB\xA8", "\"\xF0\x9F\xAB\xA8\""},  // an emoji of a recent version as itself
      {"\xC2\xA0", "\"\\u{a0}\""},                          // no-break space
      {"\xE2\x80\x8B", "\"\\u{200b}\""},                    // zero-width space
      {"\xEF\xBB\xBF", "\"\\u{feff}\""},                    // byte order mark
      {"\xEE\x80\x80", "\"\\u{e000}\""},                    // private use
      {"e\xCC\x81", "\"e\\u{301}\""},                       // combining mark after a letter
      {"\xE2\x80\xA8", "\"\\u{2028}\""},                    // line separator
      {"\xE2\x83\x81", "\"\xE2\x83\x81\""},                 // U+20C1, assigned in 17.0
      {"\xE2\x83\x82", "\"\\u{20c2}\""},                    // U+20C2, unassigned
      {"\xED\xA0\x80", "\"\\u{fffd}\\u{fffd}\\u{fffd}\""},  // not UTF-8: each byte
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},                 // U+FFFD itself
  };
  for (const auto& c : cases) EXPECT_EQ(debug_string(c.in), c.want) << c.want;
}

TEST(DebugText, CharacterEscapes) {
  // Characters are delimited by single quotes, so the rule is the reverse of that for text: the
  // single quote is escaped and the double quote is not.
  EXPECT_EQ(debug_string(U'\''), "'\\''");
  EXPECT_EQ(debug_string(U'"'), "'\"'");
  EXPECT_EQ(debug_string(U'a'), "'a'");
  EXPECT_EQ(debug_string(U'\n'), "'\\n'");
  EXPECT_EQ(debug_string(U'\\'), "'\\\\'");
  // A combining mark is escaped when it stands alone, just as it is after a letter in text.
  EXPECT_EQ(debug_string(char32_t{0x301}), "'\\u{301}'");
  // The input is a code point, the output UTF-8: E9 is written as the two bytes C3 A9.
  EXPECT_EQ(debug_string(char32_t{0xE9}), "'\xC3\xA9'");
}

TEST(DebugText, SinkFailureStopsTheRendering) {
  struct Refusing final : DebugSink {
    int calls = 0;
    std::string got;
    bool write(std::string_view t) override {
      // Counts before deciding, so calls includes the refused piece. The first piece is accepted
      // and any later one refused.
      if (++calls > 1) return false;
      got.append(t);
      return true;
    }
  } sink;
  Where where;
  where.this_ = id_node("a");
  // The sink's refusal has to reach the caller as a false result.
  EXPECT_FALSE(write_debug(where, sink));
  // Exactly two calls: one accepted, one refused, and none after that, although the nested
  // identifier still has text to write.
  EXPECT_EQ(sink.calls, 2);
  // Also fixes how the text is cut into pieces: the record's opening and first field name arrive
  // as one write. Splitting or buffering the output differently would change this string even if
  // the full text stayed the same.
  EXPECT_EQ(sink.got, "Where { this: ");
}

}  // namespace
}  // namespace vernatic
