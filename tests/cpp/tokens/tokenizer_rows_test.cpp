// The tokenizer settings of BigQuery, Snowflake, Databricks, Athena, Spark and Hive, one row per
// (dialect, setting), each rendered in one canonical text so that a changed setting row shows as
// the one value that moved.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "sql/dialects/tokenizer_settings.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

using D = DialectType;

// A code point below 0x80 becomes its single byte and anything higher becomes '?', so a rendered
// setting stays plain ASCII.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) s += static_cast<char>(c);
  else s += '?';
  return s;
}

// Sorting is the default because the text must not depend on the order in which a table yields its
// entries: {"b", "a"} gives "a b". Pass false where the order is itself part of the value. The
// parts come in by value, so sorting leaves the caller's vector as it was.
std::string joined(std::vector<std::string> parts, bool sort = true) {
  if (sort) std::sort(parts.begin(), parts.end());
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// The words the Spark family adds; every other keyword keeps its default.
constexpr std::string_view kFamilyWords[] = {"DIV", "REPAIR", "MSCK"};

// A name that matches no branch gives "unknown setting", which equals no value in kRows, so a
// misspelt row fails. When two configs are compared with each other, both sides would give that
// text, so the names used there must match a branch exactly.
std::string setting_text(const TokenizerConfig& c, std::string_view setting) {
  auto flag = [](bool b) { return std::string(b ? "on" : "off"); };
  std::vector<std::string> parts;
  // Left unsorted: the rows expect the quote before the backslash, so the order of the escape
  // characters is checked too.
  if (setting == "escape_chars") {
    for (char32_t e : c.escape_chars) parts.push_back(utf8(e));
    return joined(parts, false);
  }
  // The sort is by byte, so the triple-quote entry comes before the single one: after the shared
  // first quote, '"' (0x22) is below '>' (0x3E).
  if (setting == "string_quotes") {
    for (const auto& [open, close] : c.quotes) parts.push_back(open + ">" + close);
    return joined(parts);
  }
  if (setting == "identifier_quotes") {
    for (const auto& [open, close] : c.identifiers) parts.push_back(utf8(open) + ">" + utf8(close));
    return joined(parts);
  }
  // A marker without an end runs to the end of the line and is written "eol", so "--" becomes
  // "-->eol".
  if (setting == "comment_markers") {
    for (const auto& [start, end] : c.comments) parts.push_back(start + ">" + end.value_or("eol"));
    return joined(parts);
  }
  // The lookup takes the word exactly as spelt, in upper case, and a word missing from the table
  // shows as "-". The parts keep the order of kFamilyWords, which the two keyword constants below
  // follow.
  if (setting == "keyword_tokens") {
    for (std::string_view w : kFamilyWords) {
      std::optional<TokenType> t = c.keywords.find(w);
      parts.push_back(std::string(w) + "=" + (t ? std::string(token_type_name(*t)) : "-"));
    }
    return joined(parts, false);
  }
  // An empty table gets a word of its own, so a row can state it plainly.
  if (setting == "number_suffix_types") {
    for (const auto& [suffix, type] : c.number_suffixes) parts.push_back(suffix + "=" + type);
    return parts.empty() ? "empty" : joined(parts);
  }
  if (setting == "nested_block_comments") return flag(c.nest_block_comments);
  if (setting == "digit_leading_identifiers") return flag(c.digit_led_names);
  if (setting == "raw_string_quote_escape") return flag(c.raw_quote_escape);
  if (setting == "byte_string_prefix") return flag(c.b_prefix_bytes);
  if (setting == "hex_number_literals") return flag(c.hex_literals);
  if (setting == "hex_literal_as_number") return flag(c.hex_literals_are_numbers);
  if (setting == "hash_comments") return flag(c.hash_comments);
  return "unknown setting";
}

// The value is compared as a whole with what setting_text returns, so its spacing and order must
// match that function's output.
struct Row {
  D dialect;
  std::string_view setting;
  std::string_view value;
};

// Written in sorted order, as setting_text sorts the suffixes: BD stands before D because 'B' is
// below 'D'.
constexpr std::string_view kSuffixes = "BD=DECIMAL D=DOUBLE F=FLOAT L=BIGINT S=SMALLINT Y=TINYINT";
constexpr std::string_view kFamilyKeywords = "DIV=Div REPAIR=Command MSCK=Command";
constexpr std::string_view kDefaultKeywords = "DIV=- REPAIR=- MSCK=-";
constexpr std::string_view kDefaultComments = "-->eol /*>*/";

// Rows are independent and may stand in any order. The BigQuery rows for the byte prefix, the two
// hex settings and hash comments have no counterpart in the other dialects, whose values for those
// four are compared with the generic config in the second test.
const Row kRows[] = {
    {D::BigQuery, "escape_chars", "' \\"},
    {D::BigQuery, "string_quotes", "\"\"\">\"\"\" \">\" '''>''' '>'"},
    {D::BigQuery, "identifier_quotes", "`>`"},
    {D::BigQuery, "comment_markers", kDefaultComments},
    {D::BigQuery, "byte_string_prefix", "on"},
    {D::BigQuery, "hex_number_literals", "on"},
    {D::BigQuery, "hex_literal_as_number", "on"},
    {D::BigQuery, "hash_comments", "on"},
    {D::BigQuery, "nested_block_comments", "on"},
    {D::BigQuery, "number_suffix_types", "empty"},

    // Snowflake reads backslash escapes: its writer escapes a quote as \', which must read back.
    {D::Snowflake, "escape_chars", "' \\"},
    // Three double quotes open a quoted name that starts with a double quote, not a string.
    {D::Snowflake, "string_quotes", "$$>$$ '>'"},
    {D::Snowflake, "identifier_quotes", "\">\" `>`"},
    {D::Snowflake, "comment_markers", "-->eol /*>*/ //>eol"},
    {D::Snowflake, "keyword_tokens", kDefaultKeywords},
    {D::Snowflake, "number_suffix_types", "empty"},
    {D::Snowflake, "nested_block_comments", "off"},
    {D::Snowflake, "digit_leading_identifiers", "off"},
    {D::Snowflake, "raw_string_quote_escape", "on"},

    {D::Athena, "escape_chars", "' \\"},
    // As Snowflake: three double quotes open a quoted name.
    {D::Athena, "string_quotes", "'>'"},
    {D::Athena, "identifier_quotes", "\">\" `>`"},
    {D::Athena, "comment_markers", kDefaultComments},
    {D::Athena, "keyword_tokens", kDefaultKeywords},
    {D::Athena, "number_suffix_types", "empty"},
    {D::Athena, "nested_block_comments", "off"},
    {D::Athena, "digit_leading_identifiers", "off"},
    {D::Athena, "raw_string_quote_escape", "on"},

    {D::Databricks, "escape_chars", "' \\"},
    {D::Databricks, "string_quotes", "\"\"\">\"\"\" \">\" '>'"},
    {D::Databricks, "identifier_quotes", "`>`"},
    {D::Databricks, "comment_markers", kDefaultComments},
    {D::Databricks, "keyword_tokens", kFamilyKeywords},
    {D::Databricks, "number_suffix_types", kSuffixes},
    {D::Databricks, "nested_block_comments", "on"},
    {D::Databricks, "digit_leading_identifiers", "on"},
    {D::Databricks, "raw_string_quote_escape", "off"},

    {D::Spark, "escape_chars", "' \\"},
    {D::Spark, "string_quotes", "\"\"\">\"\"\" \">\" '>'"},
    {D::Spark, "identifier_quotes", "`>`"},
    {D::Spark, "comment_markers", kDefaultComments},
    {D::Spark, "keyword_tokens", kFamilyKeywords},
    {D::Spark, "number_suffix_types", kSuffixes},
    {D::Spark, "nested_block_comments", "on"},
    {D::Spark, "digit_leading_identifiers", "on"},
    {D::Spark, "raw_string_quote_escape", "off"},

    {D::Hive, "escape_chars", "' \\"},
    {D::Hive, "string_quotes", "\"\"\">\"\"\" \">\" '>'"},
    {D::Hive, "identifier_quotes", "`>`"},
    {D::Hive, "comment_markers", kDefaultComments},
    {D::Hive, "keyword_tokens", kFamilyKeywords},
    {D::Hive, "number_suffix_types", kSuffixes},
    {D::Hive, "nested_block_comments", "on"},
    {D::Hive, "digit_leading_identifiers", "on"},
    {D::Hive, "raw_string_quote_escape", "on"},
};

// The config is built anew for each row and the check does not stop the loop, so one run reports
// all the rows that moved.
TEST(TokenizerRows, EachSettingOfEachDialect) {
  for (const Row& r : kRows) {
    const TokenizerConfig cfg = build_tokenizer_config(r.dialect);
    EXPECT_EQ(setting_text(cfg, r.setting), r.value)
        << dialect_name(r.dialect) << " " << r.setting;
  }
}

// The settings no row names keep the generic values.
TEST(TokenizerRows, UnnamedSettingsKeepTheDefaults) {
  // A default-constructed config is the baseline, so a changed default moves both sides together
  // and needs no edit here.
  const TokenizerConfig generic;
  for (D d : {D::Snowflake, D::Athena, D::Databricks, D::Spark, D::Hive}) {
    const TokenizerConfig cfg = build_tokenizer_config(d);
    for (std::string_view s : {"byte_string_prefix", "hex_number_literals", "hex_literal_as_number", "hash_comments"})
      EXPECT_EQ(setting_text(cfg, s), setting_text(generic, s)) << dialect_name(d) << " " << s;
    // The presence of DIV stands for the three words of kFamilyWords: with 241 generic keywords, a
    // dialect that has DIV must hold 244 and one without it 241. A further word added to a
    // dialect's table would change the count even though no row names it.
    EXPECT_EQ(cfg.keywords.size(), generic.keywords.size() + (cfg.keywords.contains("DIV") ? 3 : 0))
        << dialect_name(d);
  }
}

}  // namespace
}  // namespace vernatic
