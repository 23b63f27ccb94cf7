// The JSON function family: the single-argument members, the SQL/JSON query functions with
// their clauses, the object and array constructors and aggregates, and JSON_TABLE.
#include <array>

#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// The fixed clause texts of the aggregates, JSON_ARRAY and JSON_TABLE (NULL ON NULL, ERROR ON
// EMPTY) are stored as Var nodes built here, whereas the query functions keep theirs as plain
// strings in JsonExtractFunc.
Expression var_expr(std::string_view text) {
  Var v;
  v.this_ = std::string(text);
  return Expression::make<Kind::Var>(std::move(v));
}

Expression boolean_expr(bool value) {
  BooleanLiteral b;
  b.value = value;
  return Expression::make<Kind::Boolean>(std::move(b));
}

// The clause phrases of the query functions, tried in this order (a longer phrase before a
// shorter one with the same start); each sets one field.
enum class JsonQueryField : std::uint8_t { Wrapper, Quotes, QuotesOnScalar, OnError };

// Only the first count entries of words are compared or printed; the slots after them are empty
// views. Five slots fit the longest phrase, OMIT QUOTES ON SCALAR STRING, and a longer one needs a
// larger array.
struct JsonPhrase {
  std::array<std::string_view, 5> words;
  std::size_t count;
  JsonQueryField field;
};

// Each row must match in full, and no row here is the start of another, so WITH CONDITIONAL
// WRAPPER cannot be taken for WITH WRAPPER.
constexpr JsonPhrase kWrapperPhrases[] = {
    {{"WITHOUT", "CONDITIONAL", "ARRAY", "WRAPPER"}, 4, JsonQueryField::Wrapper},
    {{"WITHOUT", "CONDITIONAL", "WRAPPER"}, 3, JsonQueryField::Wrapper},
    {{"WITH", "ARRAY", "WRAPPER"}, 3, JsonQueryField::Wrapper},
    {{"WITH", "WRAPPER"}, 2, JsonQueryField::Wrapper},
    {{"WITH", "CONDITIONAL", "ARRAY", "WRAPPER"}, 4, JsonQueryField::Wrapper},
    {{"WITH", "CONDITIONAL", "WRAPPER"}, 3, JsonQueryField::Wrapper},
    {{"WITH", "UNCONDITIONAL", "ARRAY", "WRAPPER"}, 4, JsonQueryField::Wrapper},
    {{"WITH", "UNCONDITIONAL", "WRAPPER"}, 3, JsonQueryField::Wrapper},
};

// OMIT QUOTES ON SCALAR STRING has to stay above OMIT QUOTES: the short row would match first and
// leave ON SCALAR STRING unread, and the closing parenthesis would then not be found.
constexpr JsonPhrase kOtherPhrases[] = {
    {{"OMIT", "QUOTES", "ON", "SCALAR", "STRING"}, 5, JsonQueryField::QuotesOnScalar},
    {{"OMIT", "QUOTES"}, 2, JsonQueryField::Quotes},
    {{"NULL", "ON", "ERROR"}, 3, JsonQueryField::OnError},
    {{"KEEP", "QUOTES"}, 2, JsonQueryField::Quotes},
    {{"EMPTY", "ON", "ERROR"}, 3, JsonQueryField::OnError},
    {{"ERROR", "ON", "ERROR"}, 3, JsonQueryField::OnError},
    {{"WITHOUT", "WRAPPER"}, 2, JsonQueryField::Wrapper},
    {{"WITHOUT", "ARRAY", "WRAPPER"}, 3, JsonQueryField::Wrapper},
};

// Joins the first count words with single blanks, so the stored text has the table's upper case
// and spacing whatever the query used. count may be less than p.count: 2 on the five-word OMIT row
// gives OMIT QUOTES. It must not exceed the array's five slots.
std::string phrase_text(const JsonPhrase& p, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i ? " " : "") + std::string(p.words[i]);
  return out;
}

}  // namespace

// The name and "(" are consumed; the member reads through ")".
Result<Expression> Parser::parse_json_function(std::string_view name, std::string_view upper_name,
                                               std::string_view canonical) {
  if (canonical == "JSON_QUERY" || canonical == "JSON_VALUE" || canonical == "JSON_EXTRACT" ||
      canonical == "JSON_EXTRACT_SCALAR")
    return parse_json_query_function(name, upper_name);
  if (canonical == "JSON_OBJECT") return parse_json_object_function();
  if (canonical == "JSON_OBJECTAGG") return parse_json_objectagg_function();
  if (canonical == "JSON_ARRAY") return parse_json_array_function();
  if (canonical == "JSON_ARRAYAGG") return parse_json_arrayagg_function();
  if (canonical == "JSON_TABLE") return parse_json_table_function();
  // Every name not tested above lands here, and parse_json_single_argument in turn makes a
  // JsonArrayLength of any name it does not test. A new member of the family therefore needs a
  // test of its own in one of the two.
  return parse_json_single_argument(name, canonical);
}

// TO_JSON, JSON_KEYS, JSON_TYPE, PARSE_JSON and JSON_ARRAY_LENGTH of one argument; with more a
// plain call.
Result<Expression> Parser::parse_json_single_argument(std::string_view name, std::string_view canonical) {
  QL_TRY(first, parse_expression());
  Expression arg = parse_clickhouse_argument_alias(std::move(first));
  // The dedicated nodes hold one argument, so a comma switches to a general call under the name as
  // passed in, not the canonical one: JSON_KEYS(doc, '$.a') becomes a function with two arguments.
  if (match(TokenType::Comma)) {
    QL_TRY(rest, parse_call_argument_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    std::vector<Expression> args;
    args.push_back(std::move(arg));
    for (auto& a : rest) args.push_back(std::move(a));
    return parser::make_function(name, std::move(args));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  // No original name is handed to unary_func, so from here on only the node kind tells which
  // function was called.
  if (canonical == "TO_JSON") return unary_func<Kind::ToJson>(std::move(arg));
  if (canonical == "JSON_KEYS") return unary_func<Kind::JsonKeys>(std::move(arg));
  if (canonical == "JSON_TYPE") return unary_func<Kind::JsonType>(std::move(arg));
  if (canonical == "PARSE_JSON") return unary_func<Kind::ParseJson>(std::move(arg));
  return unary_func<Kind::JsonArrayLength>(std::move(arg));
}

// doc [, path] [RETURNING type | wrapper | quotes | ON ERROR ...]; three or more arguments make a
// plain call (with EMITS where the dialect has it).
Result<Expression> Parser::parse_json_query_function(std::string_view name, std::string_view upper_name) {
  JsonExtractFunc f;
  QL_TRY_ASSIGN(f.this_, parse_expression());
  const bool has_path = match(TokenType::Comma);
  if (has_path) {
    QL_TRY_ASSIGN(f.path, parse_expression());
  } else {
    // An omitted path is filled in as the root, so code that reads the node finds a path in either
    // case.
    f.path = string_lit("$");
  }
  // A third argument does not fit JsonExtractFunc, so the two values already read move out of f
  // into an argument list: JSON_EXTRACT(doc, '$.a', '$.b') becomes a call with three arguments.
  // Every way out of this block returns, so the emptied f is not used again, and no RETURNING,
  // wrapper or quotes clause is looked for.
  if (has_path && check(TokenType::Comma)) {
    std::vector<Expression> args;
    args.push_back(std::move(f.this_));
    args.push_back(std::move(f.path));
    while (match(TokenType::Comma)) {
      QL_TRY(more, parse_expression());
      args.push_back(std::move(more));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    Expression call = parser::make_function(name, std::move(args));
    // EMITS stands after the closing parenthesis, so it can be tested only once the call is
    // complete.
    if (!features_.emits_after_call || !check_identifier_word("EMITS")) return call;
    skip();
    QL_TRY(columns, parse_column_spec_list(std::nullopt));
    if (!columns) return call;
    FunctionEmits emits;
    emits.this_ = std::move(call);
    emits.emits = std::move(*columns);
    return Expression::make<Kind::FunctionEmits>(std::move(emits));
  }
  // Clauses may come in any order and number. Each match assigns its field anew, so of two wrapper
  // clauses the later text stays.
  while (true) {
    QL_TRY(more, parse_json_query_clause(f));
    if (!more) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  // All four functions share one set of fields, and only the node kind differs. It is picked by
  // the upper-case name, while the dispatch in parse_json_function went by the canonical one.
  if (upper_name == "JSON_QUERY") return Expression::make<Kind::JsonQuery>(std::move(f));
  if (upper_name == "JSON_VALUE") return Expression::make<Kind::JsonValue>(std::move(f));
  if (upper_name == "JSON_EXTRACT") return Expression::make<Kind::JsonExtract>(std::move(f));
  return Expression::make<Kind::JsonExtractScalar>(std::move(f));
}

// One clause of a query function; false when none stands here.
Result<bool> Parser::parse_json_query_clause(JsonExtractFunc& f) {
  // All words of a phrase are compared by looking ahead, and tokens are skipped only after a full
  // match. A phrase that fails halfway leaves the position unchanged for the next row.
  auto try_phrases = [&](std::span<const JsonPhrase> phrases) -> bool {
    for (const JsonPhrase& p : phrases) {
      bool all = true;
      for (std::size_t i = 0; i < p.count && all; ++i) all = check_word_at(i, p.words[i]);
      if (!all) continue;
      skip(p.count);
      switch (p.field) {
        case JsonQueryField::Wrapper: f.wrapper_option = phrase_text(p, p.count); break;
        case JsonQueryField::Quotes: f.quotes_option = phrase_text(p, p.count); break;
        // The text is cut to two words, the same as for plain OMIT QUOTES, so only the flag tells
        // the two forms apart.
        case JsonQueryField::QuotesOnScalar:
          f.quotes_option = phrase_text(p, 2);
          f.on_scalar_string = true;
          break;
        case JsonQueryField::OnError: f.on_error = phrase_text(p, p.count); break;
      }
      return true;
    }
    return false;
  };
  if (at_end()) return false;
  // The wrapper table goes first, but WITHOUT there needs CONDITIONAL after it. WITHOUT ARRAY
  // WRAPPER thus fails all eight rows and is found in the second table.
  if (!check(TokenType::RParen) && try_phrases(kWrapperPhrases)) return true;
  if (try_phrases(kOtherPhrases)) return true;
  // Once RETURNING is consumed a type must follow; a failure there is an error and not the false
  // that ends the caller's loop.
  if (!match(TokenType::Returning)) return false;
  QL_TRY(type, parse_data_type());
  f.returning = std::move(type);
  return true;
}

// ------------------------------------------------------------------ object constructors

// JSON_OBJECT(pairs [null handling] [WITH UNIQUE KEYS] [RETURNING type [FORMAT JSON]
// [ENCODING name]]), JSON_OBJECT(*) and JSON_OBJECT().
Result<Expression> Parser::parse_json_object_function() {
  JsonObjectFunc f;
  // The star form is taken only when the parenthesis closes right after it; a star followed by
  // anything else goes to the pair reader.
  if (check(TokenType::Star) && check_next(TokenType::RParen)) {
    skip();
    f.star = true;
  } else if (!check(TokenType::RParen)) {
    QL_TRY_VOID(parse_json_object_pairs(f));
  }
  // The words that follow ABSENT, NULL and WITH are consumed if present but not required, so
  // ABSENT alone sets the same option as ABSENT ON NULL.
  if (match_identifier_word("ABSENT")) {
    match(TokenType::On);
    match(TokenType::Null);
    f.null_handling = JsonNullHandling::AbsentOnNull;
  } else if (match(TokenType::Null)) {
    match(TokenType::On);
    match(TokenType::Null);
    f.null_handling = JsonNullHandling::NullOnNull;
  }
  if (match(TokenType::With)) {
    match(TokenType::Unique);
    match_identifier_word("KEYS");
    f.with_unique_keys = true;
  }
  if (match(TokenType::Returning)) {
    QL_TRY(type, parse_data_type());
    f.returning_type = std::move(type);
    if (match(TokenType::Format)) {
      f.format_json = true;
      // JSON may arrive as its own token type or as an identifier, so both are tried.
      if (!match(TokenType::Json)) match_identifier_word("JSON");
    }
    if (match_identifier_word("ENCODING")) QL_TRY_ASSIGN(f.encoding, parse_identifier());
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::JsonObject>(std::move(f));
}

// KEY k VALUE v, k VALUE v, k : v, KEY k IS v and k, v; the pairs in order.
Result<void> Parser::parse_json_object_pairs(JsonObjectFunc& f) {
  do {
    const bool key_word = match(TokenType::Key);
    Expression key;
    if (check(TokenType::String)) {
      key = string_lit(take_text());
    } else {
      QL_TRY_ASSIGN(key, parse_primary());
    }
    // IS separates key and value only after the word KEY. The flag is kept because it also decides
    // below whether FORMAT JSON may follow the value.
    const bool value_separator =
        check_identifier_word("VALUE") || check(TokenType::Colon) || (key_word && check(TokenType::Is));
    // A comma serves both inside a pair and between pairs. In 'a', 1, 'b', 2 the first and third
    // commas are consumed here and the second by the loop condition, giving (a, 1) and (b, 2).
    // With an odd count, as in 'a', 1, 'b', the last key meets the closing parenthesis and fails
    // here.
    if (!value_separator && !check(TokenType::Comma)) return fail<Msg::json_object_value_missing>();
    skip();
    const std::size_t start = position();
    auto value = parse_bitwise_or();
    if (!value) {
      // A value that never started is reported as missing; one that broke off midway, or whose
      // error survives_trial accepts, keeps its own message. Unlike parse_lenient_operand, a
      // missing value does not become NULL.
      if (position() == start && !parser::survives_trial(value.error())) return fail<Msg::json_object_value_missing>();
      return unexpected(std::move(value).error());
    }
    Expression v = std::move(*value);
    // The comma form k, v takes no FORMAT JSON suffix.
    if (value_separator) v = parse_format_json_suffix(std::move(v));
    // Pairs are appended without comparing keys, so duplicates stay, in source order.
    f.pairs.emplace_back(std::move(key), std::move(v));
  } while (match(TokenType::Comma));
  return {};
}

// JSON_OBJECTAGG([KEY] k [VALUE | , | :] v [null handling] [WITH[OUT] UNIQUE [KEYS]] [RETURNING type]).
Result<Expression> Parser::parse_json_objectagg_function() {
  match(TokenType::Key);
  // The key remains NULL when the next token is none of the kinds listed below; parse_primary is
  // then not called and raises no error.
  Expression key = Expression::make<Kind::Null>();
  const bool simple = check(TokenType::String) || check(TokenType::Number) || check_in(parser::kNameTokens) ||
                      is_non_reserved_keyword() || check(TokenType::LBracket) || check(TokenType::LBrace);
  // QL_TRY_ASSIGN can stand under an if without braces because it expands to a single do-while
  // statement; QL_TRY expands to several statements and could not.
  if (simple) QL_TRY_ASSIGN(key, parse_primary());
  if (check_identifier_word("VALUE") || check(TokenType::Comma) || check(TokenType::Colon)) skip();
  QL_TRY(value, parse_lenient_operand());
  JSONKeyValue kv;
  kv.this_ = std::move(key);
  kv.expression = parse_format_json_suffix(std::move(value));
  JSONObjectAgg agg;
  agg.expressions.push_back(Expression::make<Kind::JSONKeyValue>(std::move(kv)));
  agg.null_handling = parse_json_null_phrase(true);
  // unique_keys has three states: false for WITHOUT, true for WITH, and unset when neither was
  // written.
  if (match_word_sequence({"WITHOUT", "UNIQUE"})) {
    agg.unique_keys = boolean_expr(false);
    match_identifier_word("KEYS");
  } else if (match_word_sequence({"WITH", "UNIQUE"})) {
    agg.unique_keys = boolean_expr(true);
    match_identifier_word("KEYS");
  }
  QL_TRY_ASSIGN(agg.return_type, parse_json_returning());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::JSONObjectAgg>(std::move(agg));
}

// ------------------------------------------------------------------ arrays and JSON_TABLE

// JSON_ARRAY(values [null handling] [RETURNING type] [STRICT]).
Result<Expression> Parser::parse_json_array_function() {
  JSONArray a;
  // The empty list needs its own test: parse_lenient_operand can turn a value that does not start
  // into NULL, which would make JSON_ARRAY() an array of one NULL.
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(v, parse_lenient_operand());
      a.expressions.push_back(parse_format_json_suffix(std::move(v)));
    } while (match(TokenType::Comma));
  }
  a.null_handling = parse_json_null_phrase(false);
  QL_TRY_ASSIGN(a.return_type, parse_json_returning());
  if (match_identifier_word("STRICT")) a.strict = boolean_expr(true);
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::JSONArray>(std::move(a));
}

// JSON_ARRAYAGG(value [ORDER [BY] terms] [null handling] [RETURNING type] [STRICT]).
Result<Expression> Parser::parse_json_arrayagg_function() {
  JSONArrayAgg a;
  QL_TRY(v, parse_lenient_operand());
  a.this_ = parse_format_json_suffix(std::move(v));
  if (match(TokenType::Order)) {
    match(TokenType::By);
    OrderBy ob;
    while (true) {
      QL_TRY(term, parse_ordering_term());
      // No term ends the list without an error, so a comma after the last term is accepted.
      if (!term) break;
      ob.expressions.push_back(std::move(*term));
      if (!match(TokenType::Comma)) break;
    }
    // Where the call's ORDER BY reads places, its one value is the place 1.
    if (features_.aggregate_sort_places) {
      // For JSON_ARRAYAGG(x ORDER BY 1) the key 1 is replaced by a copy of x, while a key for
      // which value_at_place returns null stays as written. The list holds a clone because a.this_
      // must remain in the node, and the key is cloned again because the list ends with this
      // block.
      std::vector<Expression> values;
      values.push_back(a.this_.clone());
      for (Ordered& key : ob.expressions)
        if (const Expression* value = parser::value_at_place(key.this_, values, features_.boolean_literals_are_numbers))
          key.this_ = value->clone();
    }
    // ORDER with no readable term leaves the order unset instead of storing an empty ORDER BY.
    if (!ob.expressions.empty()) a.order = Expression::make<Kind::OrderBy>(std::move(ob));
  }
  a.null_handling = parse_json_null_phrase(true);
  QL_TRY_ASSIGN(a.return_type, parse_json_returning());
  if (match_identifier_word("STRICT")) a.strict = boolean_expr(true);
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::JSONArrayAgg>(std::move(a));
}

// JSON_TABLE(doc [, path] [ERROR | NULL ON ERROR] [ERROR | NULL ON EMPTY] [COLUMNS (...)]).
Result<Expression> Parser::parse_json_table_function() {
  JSONTable t;
  QL_TRY(doc, parse_lenient_operand());
  t.this_ = parse_format_json_suffix(std::move(doc));
  if (match(TokenType::Comma) && check(TokenType::String)) t.path = string_lit(take_text());
  // All three words are checked before any is skipped, since ERROR ON EMPTY shares its first two
  // words with this phrase and must be left whole for the test further down. The ON ERROR phrase
  // is looked for before the ON EMPTY one, and each is tried once.
  if (check_identifier_word("ERROR") && check_word_at(1, "ON") && check_word_at(2, "ERROR")) {
    skip(3);
    t.error_handling = var_expr("ERROR ON ERROR");
  } else if (match_word_sequence({"NULL", "ON", "ERROR"})) {
    t.error_handling = var_expr("NULL ON ERROR");
  }
  if (check_identifier_word("ERROR") && check_word_at(1, "ON") && check_word_at(2, "EMPTY")) {
    skip(3);
    t.empty_handling = var_expr("ERROR ON EMPTY");
  } else if (match_word_sequence({"NULL", "ON", "EMPTY"})) {
    t.empty_handling = var_expr("NULL ON EMPTY");
  }
  QL_TRY_ASSIGN(t.schema, parse_json_table_columns());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::JSONTable>(std::move(t));
}

// ------------------------------------------------------------------ shared readers

// A value at the | level; one that cannot start at all is NULL, one that fails midway an error.
Result<Expression> Parser::parse_lenient_operand() {
  const std::size_t start = position();
  auto value = parse_bitwise_or();
  if (value) return std::move(*value);
  // The position tells a value that never began from one that failed partway: only an unmoved
  // position, with an error survives_trial rejects, counts as absent. The NULL returned then
  // consumes nothing, so the caller goes on at the same token, such as the closing parenthesis in
  // JSON_OBJECTAGG(k VALUE).
  if (position() != start || parser::survives_trial(value.error())) return unexpected(std::move(value).error());
  return Expression::make<Kind::Null>();
}

// value FORMAT JSON.
Expression Parser::parse_format_json_suffix(Expression value) {
  // Both words must be there before either is skipped; a FORMAT not followed by JSON is left to
  // the caller and the value comes back unchanged.
  if (!check_word("FORMAT") || !check_word_at(1, "JSON")) return value;
  skip(2);
  JSONFormat f;
  f.this_ = std::move(value);
  return Expression::make<Kind::JSONFormat>(std::move(f));
}

// ABSENT ON NULL and NULL ON NULL, in the order the member tries them.
std::optional<Expression> Parser::parse_json_null_phrase(bool absent_first) {
  // The two phrases begin with different words, so at most one can match and absent_first changes
  // only the order of the tests, not the result.
  if (absent_first && match_word_sequence({"ABSENT", "ON", "NULL"})) return var_expr("ABSENT ON NULL");
  if (match_word_sequence({"NULL", "ON", "NULL"})) return var_expr("NULL ON NULL");
  if (!absent_first && match_word_sequence({"ABSENT", "ON", "NULL"})) return var_expr("ABSENT ON NULL");
  return std::nullopt;
}

// RETURNING type, as a data type node.
Result<std::optional<Expression>> Parser::parse_json_returning() {
  // An empty optional means that no RETURNING was written; RETURNING without a readable type is an
  // error.
  if (!match(TokenType::Returning)) return std::nullopt;
  QL_TRY(type, parse_data_type());
  return std::optional<Expression>(Expression::make<Kind::DataType>(std::move(type)));
}

}  // namespace vernatic
