#include "engine/data_parity/sql.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "engine/data_parity/numbers.hpp"

namespace quorlane::data_parity {
namespace {

// BigQuery reads "..." as a string and escapes inside backquotes with a backslash.
enum class Quote : std::uint8_t { Double, Backtick, BacktickBackslash, Bracket };
enum class Concat : std::uint8_t { Pipes, Function };
enum class Sampling : std::uint8_t { None, TableSuffix, FractionCondition, PercentCondition };
enum class JoinShape : std::uint8_t { FullOuter, FullOuterJoinNulls, LeftRightUnion };

// What the templates of one family need. Placeholders: {0}, {1}, ... as each field says.
struct FamilySettings {
  Quote quote;
  std::string_view text_cast;  // {} the expression
  Concat concat;
  std::string_view row_hash;        // {} the concatenated text
  std::string_view hash_aggregate;  // {} the row hash
  std::string_view column_fingerprint;  // over the quoted columns; empty: the hash aggregate
  std::string_view int_bucket;   // {0} key {1} lo {2} N {3} W {4} N - 1
  BucketArithmetic bucket_arithmetic;
  std::string_view text_bucket;  // {0} text of the key {1} N
  bool group_by_bucket_expression;
  std::string_view null_safe_differs;  // {0} {1}
  std::string_view float_type;
  std::string_view timestamp_differs;  // {0} {1} {2} the allowed difference
  std::uint64_t timestamp_units_per_ms;
  std::string_view stddev_function;
  std::string_view length_function;
  Sampling sampling;
  std::string_view sampling_template;  // table suffix: {0} table {1} p; condition: {} the value
  JoinShape join;
  bool duplicate_probe_top;
  StringEscape string_escape;
  bool final_modifier = false;  // the table reference may take FINAL
  // Where text_cast loses a floating value's digits: {0} the value, {1} its text by text_cast.
  std::string_view float_text = "";
  // text_cast in the halves of a LeftRightUnion join, where the union's column type could cut the text.
  std::string_view union_text_cast = "";
};

constexpr std::string_view kMd5Hash48 = "('x' || SUBSTRING(MD5({}), 1, 12))::bit(48)::bigint";
constexpr std::string_view kSumHash = "SUM({} - 140737488355327)";
constexpr std::string_view kBucketDouble = "LEAST(FLOOR(CAST(({0} - {1}) AS DOUBLE PRECISION) * {2} / {3}), {4})";
constexpr std::string_view kTextBucketMd5 = "MOD(ABS(CONV(SUBSTRING(MD5({0}), 1, 8), 16, 10)), {1})";
constexpr std::string_view kDistinct = "{0} IS DISTINCT FROM {1}";
constexpr std::string_view kEpochDiff = "ABS(EXTRACT(EPOCH FROM ({0} - {1})) * 1000) > {2}";
constexpr std::string_view kBernoulli = "{0} TABLESAMPLE BERNOULLI({1})";

// SQLite writes a REAL with 15 significant digits, which a double may need 17 to be told from its
// neighbours. The shortest of 15, 16 or 17 digits that reads back as the same value is the text the
// other engines write for it (their float text is the shortest that reads back); '%!' lifts
// printf's 16-digit limit. A subnormal holds fewer digits than 15, so its shortest text is sought
// from one digit up.
#define QL_SQLITE_DIGITS(p)                                                                             \
  "WHEN abs({0}) < 2.2250738585072014e-308 AND CAST(printf('%." #p "g', {0}) AS REAL) = {0} THEN printf('%." #p \
  "g', {0}) "
constexpr std::string_view kSqliteRealText =
    "CASE WHEN typeof({0}) <> 'real' THEN {1} " QL_SQLITE_DIGITS(1)
    QL_SQLITE_DIGITS(2) QL_SQLITE_DIGITS(3) QL_SQLITE_DIGITS(4) QL_SQLITE_DIGITS(5) QL_SQLITE_DIGITS(6)
    QL_SQLITE_DIGITS(7) QL_SQLITE_DIGITS(8) QL_SQLITE_DIGITS(9) QL_SQLITE_DIGITS(10) QL_SQLITE_DIGITS(11)
    QL_SQLITE_DIGITS(12) QL_SQLITE_DIGITS(13) QL_SQLITE_DIGITS(14)
    "WHEN CAST(printf('%.15g', {0}) AS REAL) = {0} THEN printf('%.15g', {0}) "
    "WHEN CAST(printf('%!.16g', {0}) AS REAL) = {0} THEN printf('%!.16g', {0}) ELSE printf('%!.17g', {0}) END";
#undef QL_SQLITE_DIGITS

// Indexed by DialectFamily.
constexpr std::array<FamilySettings, 12> kFamilies = {{
    // Postgres
    {Quote::Double, "{}::text", Concat::Pipes, kMd5Hash48, "BIT_XOR({})", "", kBucketDouble, BucketArithmetic::Double,
     "MOD(ABS(('x' || SUBSTRING(MD5({0}), 1, 8))::bit(32)::int), {1})", false, kDistinct, "DOUBLE PRECISION",
     "ABS(EXTRACT(EPOCH FROM ({0}::TIMESTAMP - {1}::TIMESTAMP)) * 1000) > {2}", 1, "STDDEV_SAMP", "LENGTH",
     Sampling::TableSuffix, kBernoulli, JoinShape::FullOuter, false, StringEscape::Standard},
    // Snowflake
    {Quote::Double, "TO_CHAR({})", Concat::Function, "MD5_NUMBER_LOWER64({})", "BITXOR_AGG({})", "HASH_AGG({})",
     kBucketDouble, BucketArithmetic::Double, "MOD(ABS(HASH({0})), {1})", false, kDistinct, "DOUBLE",
     "ABS(TIMESTAMPDIFF('MILLISECOND', {0}::TIMESTAMP, {1}::TIMESTAMP)) > {2}", 1, "STDDEV", "LENGTH",
     Sampling::TableSuffix, "{0} SAMPLE ({1})", JoinShape::FullOuter, false, StringEscape::BackslashDoubledQuote},
    // MySql: CAST takes DOUBLE, not DOUBLE PRECISION.
    {Quote::Backtick, "CAST({} AS CHAR)", Concat::Function, "CONV(SUBSTRING(MD5({}), 1, 12), 16, 10)", "BIT_XOR({})",
     "", "LEAST(FLOOR(CAST(({0} - {1}) AS DOUBLE) * {2} / {3}), {4})", BucketArithmetic::Double, kTextBucketMd5, false, "NOT({0} <=> {1})", "DOUBLE",
     "ABS(TIMESTAMPDIFF(MICROSECOND, {0}, {1})) > {2}", 1000, "STDDEV_SAMP", "CHAR_LENGTH",
     Sampling::FractionCondition, "RAND() < {}", JoinShape::LeftRightUnion, false,
     StringEscape::BackslashDoubledQuote, false, "",
     // MariaDB writes a double of a plain CHAR cast with 20 decimals in a union (0.000015000000000000002
     // became 0.00001500000000000000); a declared length keeps it whole. The longest that does not
     // overflow the byte length at four bytes a character. Only for kWideUnionTextCast.
     "CAST({} AS CHAR(1073741823))"},
    // BigQuery
    {Quote::BacktickBackslash, "CAST({} AS STRING)", Concat::Function, "FARM_FINGERPRINT({})", "BIT_XOR({})", "",
     "LEAST(FLOOR(CAST(({0} - {1}) AS FLOAT64) * {2} / {3}), {4})", BucketArithmetic::Double,
     "MOD(ABS(FARM_FINGERPRINT({0})), {1})", false, kDistinct, "FLOAT64",
     "ABS(TIMESTAMP_DIFF({0}, {1}, MILLISECOND)) > {2}", 1, "STDDEV", "LENGTH", Sampling::TableSuffix,
     "{0} TABLESAMPLE SYSTEM ({1} PERCENT)", JoinShape::FullOuter, false, StringEscape::BackslashEscapedQuote},
    // Oracle: CONCAT takes two arguments only, so the values are joined with ||.
    {Quote::Double, "TO_CHAR({})", Concat::Pipes, "TO_NUMBER(SUBSTR(STANDARD_HASH({}, 'MD5'), 1, 12), 'XXXXXXXXXXXX')",
     kSumHash, "", kBucketDouble, BucketArithmetic::Double, kTextBucketMd5, false, kDistinct, "BINARY_DOUBLE",
     kEpochDiff, 1, "STDDEV", "LENGTH", Sampling::TableSuffix, "{0} SAMPLE ({1})", JoinShape::FullOuter, false,
     StringEscape::Standard},
    // TSql
    {Quote::Bracket, "CAST({} AS NVARCHAR(MAX))", Concat::Function,
     "CAST(CONVERT(BIGINT, CONVERT(VARBINARY(8), SUBSTRING(CONVERT(VARCHAR(32), HASHBYTES('MD5', {}), 2), 1, 12), 2)) "
     "AS BIGINT)",
     kSumHash, "", "LEAST(FLOOR(CAST(({0} - {1}) AS FLOAT) * {2} / CAST({3} AS FLOAT)), {4})",
     BucketArithmetic::Double,
     "ABS(CAST(CONVERT(BIGINT, CONVERT(VARBINARY(8), SUBSTRING(CONVERT(VARCHAR(32), HASHBYTES('MD5', {0}), 2), 1, "
     "12), 2)) AS BIGINT) % {1})",
     true, "({0} != {1} OR ({0} IS NULL AND {1} IS NOT NULL) OR ({0} IS NOT NULL AND {1} IS NULL))", "FLOAT",
     "ABS(DATEDIFF(MILLISECOND, {0}, {1})) > {2}", 1, "STDEV", "LEN", Sampling::TableSuffix,
     "{0} TABLESAMPLE ({1} PERCENT)", JoinShape::FullOuter, true, StringEscape::Standard},
    // Trino
    {Quote::Double, "CAST({} AS VARCHAR)", Concat::Function, "FROM_BASE(SUBSTR(TO_HEX(MD5(TO_UTF8({}))), 1, 12), 16)",
     kSumHash, "", kBucketDouble, BucketArithmetic::Double, kTextBucketMd5, false, kDistinct, "DOUBLE", kEpochDiff, 1,
     "STDDEV", "LENGTH", Sampling::TableSuffix, kBernoulli, JoinShape::FullOuter, false, StringEscape::Standard},
    // Spark
    {Quote::Backtick, "CAST({} AS VARCHAR)", Concat::Function, "xxhash64({})", "BIT_XOR({})", "", kBucketDouble,
     BucketArithmetic::Double, kTextBucketMd5, false, kDistinct, "DOUBLE", kEpochDiff, 1, "STDDEV", "LENGTH",
     Sampling::TableSuffix, kBernoulli, JoinShape::FullOuter, false, StringEscape::BackslashEscapedQuote},
    // ClickHouse
    {Quote::Backtick, "toString({})", Concat::Function, "cityHash64({})", "groupBitXor({})", "",
     "intDiv(({0} - {1}) * {2}, {3})", BucketArithmetic::Integer, "modulo(cityHash64({0}), {1})", false,
     "({0} != {1} OR isNull({0}) != isNull({1}))", "DOUBLE",
     "abs(toInt64({0}) * 1000 - toInt64({1}) * 1000) > {2}", 1, "STDDEV", "LENGTH", Sampling::FractionCondition,
     "rand() / 4294967295.0 < {}", JoinShape::FullOuterJoinNulls, false, StringEscape::BackslashDoubledQuote, true},
    // DuckDb
    {Quote::Double, "{}::text", Concat::Pipes, "md5_number_lower({}::VARCHAR)", "BIT_XOR({})", "", kBucketDouble,
     BucketArithmetic::Double, "MOD(ABS(('x' || SUBSTRING(MD5({0}), 1, 8))::bit(32)::int), {1})", false, kDistinct,
     "DOUBLE", "ABS(EXTRACT(EPOCH FROM ({0}::TIMESTAMP - {1}::TIMESTAMP)) * 1000) > {2}", 1, "STDDEV_SAMP", "LENGTH",
     Sampling::TableSuffix, kBernoulli, JoinShape::FullOuter, false, StringEscape::Standard},
    // Sqlite: no LEAST (its two-argument MIN is the scalar minimum), FLOOR gives a real.
    {Quote::Double, "CAST({} AS TEXT)", Concat::Pipes, "CAST(SUBSTR(HEX(MD5({})), 1, 12) AS INTEGER)", kSumHash, "",
     "MIN(CAST(CAST(({0} - {1}) AS DOUBLE PRECISION) * {2} / {3} AS INTEGER), {4})", BucketArithmetic::Double,
     kTextBucketMd5, false, kDistinct, "DOUBLE", kEpochDiff, 1, "STDDEV", "LENGTH", Sampling::PercentCondition,
     "ABS(random() % 100) < {}", JoinShape::FullOuter, false, StringEscape::Standard, false, kSqliteRealText},
    // Generic
    {Quote::Double, "CAST({} AS VARCHAR)", Concat::Function, kMd5Hash48, kSumHash, "", kBucketDouble,
     BucketArithmetic::Double, kTextBucketMd5, false, kDistinct, "DOUBLE", kEpochDiff, 1, "STDDEV", "LENGTH",
     Sampling::None, "", JoinShape::FullOuter, false, StringEscape::Standard},
}};

// Indexed by SqlDialect: each dialect's family, a column of the dialect catalogue.
constexpr DialectFamily kDialectFamilies[] = {
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, q, e, d, m, tags, parity, ...) \
  DialectFamily::parity,
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
};

// Between the texts of two values in a row hash: a character that text data does not hold.
constexpr std::string_view kValueSeparator = "'\x1f'";

// The fingerprint that PostgreSQL, MySQL, SQLite and DuckDB all compute alike, so that equal
// rows in two of them give equal checksums: the MD5 digest of the row's text (lower-case hex;
// SQLite's md5 is the host's), whose first two groups of 8 hex digits are summed exactly over
// the rows and folded into one 63-bit number. Each value's text is its plain decimal form
// without trailing fractional zeros, so NUMERIC '0.50' and REAL 0.5 hash alike; only such
// numerals are folded, and the row comparison holds them equal too, so no difference it would
// report can hide behind an equal checksum.
struct SharedHash {
  std::string_view digest;     // {} the row text
  std::string_view hex_slice;  // {0} the digest {1} the position of the first of 8 hex digits
  std::string_view hex_digit;  // when there is no hex_slice: {0} the digest {1} one position
  std::string_view canonical_number;  // {0} a value's text
  // Where the family writes a floating value otherwise than the others: {0} the value, {1} its
  // text by text_cast, {2} the text hashed for any other value.
  std::string_view float_number = "";
};

constexpr std::string_view kSharedSum = "(SUM({0}) % 2147483648) * 4294967296 + SUM({1}) % 4294967296";
constexpr std::string_view kDigestColumn = "_h";

// MySQL writes a double's exponent without sign or padding (1e20, 1e-300), and small and some
// large values in full (0.000015, 1234567890123456.8) where the others write 1e+20, 1e-300,
// 1.5e-05 and 1.2345678901234568e+15; its digits are the same shortest ones. A DECIMAL may hold 0.000015 too, so the rewrite needs the type, which only the
// value tells here: numbers and temporal values have the binary character set and become text
// under CONCAT (binary strings stay binary), and of those only floating arithmetic makes
// 0.1 + 0.2 differ from 0.3. Both rewrites keep the exact decimal value.
constexpr std::string_view kMySqlFloatNumber =
    "CASE WHEN CHARSET({0}) = 'binary' AND CHARSET(CONCAT({0})) <> 'binary' AND {0} * 0 + 0.1 + 0.2 <> 0.3 THEN "
    "CASE WHEN {1} LIKE '%e%' THEN CONCAT(SUBSTRING_INDEX({1}, 'e', 1), IF({1} LIKE '%e-%', 'e-', 'e+'), "
    "IF(LENGTH(SUBSTRING_INDEX({1}, 'e', -1)) - ({1} LIKE '%e-%') = 1, '0', ''), "
    "TRIM(LEADING '-' FROM SUBSTRING_INDEX({1}, 'e', -1))) "
    "WHEN {1} LIKE '0.0000%' OR {1} LIKE '-0.0000%' THEN CONCAT(IF({1} LIKE '-%', '-', ''), "
    "INSERT(TRIM(LEADING '0' FROM SUBSTRING_INDEX({1}, '.', -1)), 2, 0, '.'), "
    "IF(LENGTH(SUBSTRING_INDEX({1}, '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX({1}, '.', -1))) < 9, "
    "'e-0', 'e-'), LENGTH(SUBSTRING_INDEX({1}, '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX({1}, '.', -1))) "
    "+ 1) "
    "WHEN LOCATE('.', CONCAT(TRIM(LEADING '-' FROM {1}), '.')) > 16 THEN CONCAT(IF({1} LIKE '-%', '-', ''), "
    "INSERT(TRIM(TRAILING '0' FROM REPLACE(TRIM(LEADING '-' FROM {1}), '.', '')), 2, 0, '.'), 'e+', "
    "LOCATE('.', CONCAT(TRIM(LEADING '-' FROM {1}), '.')) - 2) ELSE {1} END ELSE {2} END";

// Indexed by DialectFamily; an empty digest: the family keeps its own hash.
constexpr std::array<SharedHash, 12> kSharedHashes = {{
    // Postgres
    {"MD5({})", "('x' || SUBSTRING({0}, {1}, 8))::bit(32)::bigint", "",
     "CASE WHEN {0} ~ '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN RTRIM(RTRIM({0}, '0'), '.') ELSE {0} END"},
    {},
    // MySql
    {"MD5({})", "CAST(CONV(SUBSTRING({0}, {1}, 8), 16, 10) AS UNSIGNED)", "",
     "CASE WHEN {0} REGEXP '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM {0})) "
     "ELSE {0} END",
     kMySqlFloatNumber},
    {}, {}, {}, {}, {}, {},
    // DuckDb
    {"md5({})", "('0x' || SUBSTRING({0}, {1}, 8))::BIGINT", "",
     "CASE WHEN regexp_matches({0}, '^-?(0|[1-9][0-9]*)[.][0-9]+$') THEN rtrim(rtrim({0}, '0'), '.') ELSE {0} END"},
    // Sqlite: no hex reading and no regular expressions.
    {"md5({})", "", "((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR({0}, {1}, 1)) - 1) % 16)",
     "CASE WHEN ({0} GLOB '[0-9]*' AND {0} NOT GLOB '0[0-9]*' OR {0} GLOB '-[0-9]*' AND {0} NOT GLOB '-0[0-9]*') "
     "AND {0} NOT GLOB '?*[^0-9.]*' AND {0} GLOB '*.*' AND {0} NOT GLOB '*.*.*' AND {0} NOT GLOB '*.' "
     "THEN RTRIM(RTRIM({0}, '0'), '.') ELSE {0} END"},
    {},
}};

// The line comment each family reads besides "--" (indexed by DialectFamily).
constexpr std::array<std::string_view, 12> kOtherLineComments = {
    "", "//", "#", "#", "", "", "", "", "#", "", "", "",
};

// The dialects whose engine takes the family's union_text_cast: the others of the family may cap
// CHAR(n) far below its length, so they keep the plain text_cast.
constexpr std::array kWideUnionTextCast = {SqlDialect::MySql};

const FamilySettings& settings(DialectFamily f) { return kFamilies[static_cast<std::size_t>(f)]; }
const SharedHash& shared_hash(DialectFamily f) { return kSharedHashes[static_cast<std::size_t>(f)]; }
bool hashes_digest(DialectFamily f) { return !shared_hash(f).digest.empty(); }

template <typename... Args>
std::string fill(std::string_view tpl, Args&&... args) {
  return fmt::format(fmt::runtime(tpl), std::forward<Args>(args)...);
}

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

std::vector<std::string> quoted(const Names& names, DialectFamily f) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(quote_identifier(n, f));
  return out;
}

std::string literal(const KeyValue& v, DialectFamily f) { return v.to_sql_literal(settings(f).string_escape); }

// " WHERE (f)" or nothing.
std::string simple_where(const Filter& filter) { return filter ? " WHERE (" + *filter + ")" : std::string(); }

std::string all_null(const Names& keys, std::string_view side, DialectFamily f) {
  std::vector<std::string> terms;
  for (const auto& k : keys) terms.push_back(std::string(side) + "." + quote_identifier(k, f) + " IS NULL");
  return join(terms, " AND ");
}

std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::uint64_t>::max();
  return out;
}

}  // namespace

DialectFamily dialect_family(SqlDialect dialect) {
  auto i = static_cast<std::size_t>(dialect);
  return i < std::size(kDialectFamilies) ? kDialectFamilies[i] : DialectFamily::Generic;
}

StringEscape family_string_escape(DialectFamily family) { return settings(family).string_escape; }
BucketArithmetic family_bucket_arithmetic(DialectFamily family) { return settings(family).bucket_arithmetic; }

const std::string_view kRejectedCustomSql =
    "SELECT 'ERROR: CustomSql rejected \xE2\x80\x94 contains prohibited characters (;, --, /*)' AS error";

std::string quote_identifier(std::string_view name, DialectFamily family) {
  char open = '"', close = '"';
  const Quote style = settings(family).quote;
  switch (style) {
    case Quote::Double: break;
    case Quote::Backtick:
    case Quote::BacktickBackslash: open = close = '`'; break;
    case Quote::Bracket: open = '[', close = ']'; break;
  }
  std::string out(1, open);
  for (char c : name) {
    if (style == Quote::BacktickBackslash) {
      if (c == '`' || c == '\\') out += '\\';
      out += c;
      continue;
    }
    out += c;
    if (c == close) out += c;
  }
  out += close;
  return out;
}

std::string table_reference_sql(const TableRef& table, DialectFamily family) {
  std::string out;
  for (const auto* part : {table.database ? &*table.database : nullptr, table.schema ? &*table.schema : nullptr,
                           &table.table}) {
    if (!part) continue;
    if (!out.empty()) out += '.';
    out += quote_identifier(*part, family);
  }
  if (settings(family).final_modifier && table.use_final) out += " FINAL";
  return out;
}

namespace {

// The text of a value, with `plain` applied to it unless it is a floating value written in full.
std::string value_text(std::string_view expr, DialectFamily family, std::string_view plain,
                       bool in_union = false) {
  const FamilySettings& s = settings(family);
  std::string text = fill(in_union && !s.union_text_cast.empty() ? s.union_text_cast : s.text_cast, expr);
  if (!plain.empty()) text = fill(plain, text);
  return s.float_text.empty() ? text : fill(s.float_text, expr, text);
}

}  // namespace

std::string cast_to_text_sql(std::string_view expr, DialectFamily family) {
  return value_text(expr, family, "");
}

namespace {

std::string concat(const std::vector<std::string>& parts, DialectFamily family) {
  if (parts.size() == 1) return parts[0];
  if (settings(family).concat == Concat::Pipes) return "(" + join(parts, " || ") + ")";
  return "CONCAT(" + join(parts, ", ") + ")";
}

// The value of 8 hex digits of the digest from `position` on.
std::string hex_slice_sql(std::string_view digest, int position, DialectFamily family) {
  const SharedHash& h = shared_hash(family);
  if (!h.hex_slice.empty()) return fill(h.hex_slice, digest, position);
  std::vector<std::string> terms;
  for (int i = 0; i < 8; ++i)
    terms.push_back(fill(h.hex_digit, digest, position + i) + " * " + std::to_string(std::uint64_t{1} << (4 * (7 - i))));
  return "(" + join(terms, " + ") + ")";
}

std::string shared_aggregate(DialectFamily family) {
  return fill(kSharedSum, hex_slice_sql(kDigestColumn, 1, family), hex_slice_sql(kDigestColumn, 9, family));
}

// The rows of one table as the hash aggregates read them, for a family that hashes a digest
// column: "(SELECT [bucket AS _bucket, ]digest AS _h FROM table where) _r".
std::string digest_rows(const TableRef& table, const Names& columns, const std::string& where, DialectFamily family,
                        const std::string* bucket) {
  std::string digest = fill(shared_hash(family).digest, concat_text_sql(quoted(columns, family), family));
  std::string items = bucket ? *bucket + " AS _bucket, " : std::string();
  return "(SELECT " + items + digest + " AS " + std::string(kDigestColumn) + " FROM " +
         table_reference_sql(table, family) + where + ") _r";
}

// "SELECT COUNT(*), hash FROM ..." over the rows the filter keeps.
std::string checksum_select(const TableRef& table, const Names& columns, const std::string& where,
                            DialectFamily family) {
  if (hashes_digest(family))
    return "SELECT COUNT(*), " + shared_aggregate(family) + " FROM " + digest_rows(table, columns, where, family, nullptr);
  return "SELECT COUNT(*), " + row_hash_aggregate_sql(columns, family) + " FROM " + table_reference_sql(table, family) +
         where;
}

}  // namespace

std::string concat_text_sql(const std::vector<std::string>& exprs, DialectFamily family) {
  const SharedHash& h = shared_hash(family);
  std::vector<std::string> parts;
  for (const auto& e : exprs) {
    if (!parts.empty()) parts.emplace_back(kValueSeparator);
    std::string text = value_text(e, family, h.canonical_number);
    if (!h.float_number.empty()) text = fill(h.float_number, e, fill(settings(family).text_cast, e), text);
    // A marker before each value keeps a NULL apart from the empty text.
    parts.push_back("CASE WHEN " + e + " IS NULL THEN 'n' ELSE " + concat({"'v'", text}, family) + " END");
  }
  return concat(parts, family);
}

std::string row_hash_aggregate_sql(const Names& columns, DialectFamily family) {
  if (hashes_digest(family)) return shared_aggregate(family);
  const FamilySettings& s = settings(family);
  std::string hash = fill(s.row_hash, concat_text_sql(quoted(columns, family), family));
  return fill(s.hash_aggregate, hash);
}

std::string key_range_where_sql(const Names& key_columns, const Bounds* lower, const Bounds* upper,
                                const Filter& filter, DialectFamily family) {
  std::vector<std::string> terms;
  if (lower && upper) {
    std::vector<std::string> range;
    for (std::size_t i = 0; i < key_columns.size() && i < lower->size(); ++i)
      range.push_back(quote_identifier(key_columns[i], family) + " >= " + literal((*lower)[i], family));
    for (std::size_t i = 0; i < key_columns.size() && i < upper->size(); ++i) {
      const KeyValue& u = (*upper)[i];
      // An Int bound is exclusive, except at the top of the 64-bit range where nothing lies above.
      bool inclusive = !u.is_int() || u.as_int() == std::numeric_limits<std::int64_t>::max();
      range.push_back(quote_identifier(key_columns[i], family) + (inclusive ? " <= " : " < ") + literal(u, family));
    }
    if (!range.empty()) terms.push_back(join(range, " AND "));
  }
  if (filter) terms.push_back("(" + *filter + ")");
  if (terms.empty()) return {};
  return " WHERE " + join(terms, " AND ");
}

std::string timestamp_differs_sql(std::string_view a, std::string_view b, DialectFamily family, std::uint64_t ms) {
  const FamilySettings& s = settings(family);
  return fill(s.timestamp_differs, a, b, sat_mul(ms, s.timestamp_units_per_ms));
}

std::string value_differs_sql(std::string_view a, std::string_view b, DialectFamily family,
                              std::optional<double> numeric_tolerance, std::optional<std::uint64_t> timestamp_ms) {
  const FamilySettings& s = settings(family);
  std::string d = fill(s.null_safe_differs, a, b);
  std::optional<std::string> n, t;
  if (numeric_tolerance)
    n = fill("ABS(CAST({0} AS {1}) - CAST({2} AS {1})) > {3}", a, s.float_type, b, format_double(*numeric_tolerance));
  if (timestamp_ms) t = timestamp_differs_sql(a, b, family, *timestamp_ms);
  if (n && t) return fill("(CASE WHEN {} IS NOT NULL AND {} IS NOT NULL THEN ({} AND {}) ELSE {} END)", a, b, *n, *t, d);
  if (n || t) return fill("(CASE WHEN {} IS NOT NULL AND {} IS NOT NULL THEN {} ELSE {} END)", a, b, n ? *n : *t, d);
  return d;
}

std::string row_count_query(const TableRef& table, SqlDialect dialect, const Names& key_columns, const Bounds* lower,
                            const Bounds* upper, const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  return "SELECT COUNT(*) FROM " + table_reference_sql(table, f) + key_range_where_sql(key_columns, lower, upper, filter, f);
}

std::string key_bounds_query(const TableRef& table, SqlDialect dialect, const Names& key_columns, const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  std::vector<std::string> items;
  for (const auto& k : key_columns) {
    std::string q = quote_identifier(k, f);
    items.push_back("MIN(" + q + ")");
    items.push_back("MAX(" + q + ")");
  }
  return "SELECT " + join(items, ", ") + " FROM " + table_reference_sql(table, f) +
         key_range_where_sql(key_columns, nullptr, nullptr, filter, f);
}

std::string fingerprint_query(const TableRef& table, SqlDialect dialect, const Names& columns, const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  const FamilySettings& s = settings(f);
  if (s.column_fingerprint.empty()) return checksum_select(table, columns, simple_where(filter), f);
  return "SELECT COUNT(*), " + fill(s.column_fingerprint, join(quoted(columns, f), ", ")) + " FROM " +
         table_reference_sql(table, f) + simple_where(filter);
}

std::string segment_checksum_query(const TableRef& table, SqlDialect dialect, const Names& columns,
                                   const Names& key_columns, const Bounds& lower, const Bounds& upper,
                                   const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  return checksum_select(table, columns, key_range_where_sql(key_columns, &lower, &upper, filter, f), f);
}

std::string bucket_checksum_query(const TableRef& table, SqlDialect dialect, const Names& columns,
                                  std::string_view key_column, const KeyValue& lower, const KeyValue& upper,
                                  std::uint64_t buckets, const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  const FamilySettings& s = settings(f);
  std::string key = quote_identifier(key_column, f);
  std::string bucket;
  if (lower.is_int() && upper.is_int()) {
    if (lower.as_int() == upper.as_int()) {
      bucket = "0";
    } else {
      std::uint64_t width = static_cast<std::uint64_t>(upper.as_int()) - static_cast<std::uint64_t>(lower.as_int());
      bucket = fill(s.int_bucket, key, lower.as_int(), buckets, width, buckets == 0 ? 0 : buckets - 1);
    }
  } else {
    bucket = fill(s.text_bucket, cast_to_text_sql(key, f), buckets);
  }
  Bounds lo{lower}, hi{upper};
  std::string where = key_range_where_sql(Names{std::string(key_column)}, &lo, &hi, filter, f);
  if (hashes_digest(f))
    return "SELECT _bucket, COUNT(*), " + shared_aggregate(f) + " FROM " + digest_rows(table, columns, where, f, &bucket) +
           " GROUP BY _bucket ORDER BY _bucket";
  std::string group = s.group_by_bucket_expression ? bucket : "_bucket";
  return fill("SELECT {0} AS _bucket, COUNT(*), {1} FROM {2}{3} GROUP BY {4} ORDER BY {4}", bucket,
              row_hash_aggregate_sql(columns, f), table_reference_sql(table, f), where, group);
}

std::string segment_rows_query(const TableRef& table, SqlDialect dialect, const Names& columns,
                               const Names& key_columns, const Bounds& lower, const Bounds& upper,
                               const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  std::vector<std::string> casts;
  for (const auto& c : columns) casts.push_back(cast_to_text_sql(quote_identifier(c, f), f));
  std::string bare = quote_identifier(table.table, f);
  std::vector<std::string> order;
  for (const auto& k : key_columns) order.push_back(bare + "." + quote_identifier(k, f));
  return "SELECT " + join(casts, ", ") + " FROM " + table_reference_sql(table, f) +
         key_range_where_sql(key_columns, &lower, &upper, filter, f) + " ORDER BY " + join(order, ", ");
}

std::string duplicate_key_query(const TableRef& table, SqlDialect dialect, const Names& key_columns,
                                const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  std::string keys = join(quoted(key_columns, f), ", ");
  std::string tpl = settings(f).duplicate_probe_top
                        ? "SELECT TOP 1 {0}, COUNT(*) AS cnt FROM {1}{2} GROUP BY {0} HAVING COUNT(*) > 1"
                        : "SELECT {0}, COUNT(*) AS cnt FROM {1}{2} GROUP BY {0} HAVING COUNT(*) > 1 LIMIT 1";
  return fill(tpl, keys, table_reference_sql(table, f), simple_where(filter));
}

std::string join_diff_query(const TableRef& table1, const TableRef& table2, SqlDialect dialect,
                            const Names& key_columns, const Names& value_columns, const Filter& filter1,
                            const Filter& filter2, std::optional<double> numeric_tolerance,
                            std::optional<std::uint64_t> timestamp_ms) {
  DialectFamily f = dialect_family(dialect);
  const bool in_union = settings(f).join == JoinShape::LeftRightUnion &&
                        std::ranges::find(kWideUnionTextCast, dialect) != kWideUnionTextCast.end();
  auto text = [&](const std::string& e) { return value_text(e, f, "", in_union); };
  auto source = [&](const TableRef& t, const Filter& filter, std::string_view alias) {
    std::string ref = table_reference_sql(t, f);
    if (filter) return "(SELECT * FROM " + ref + " WHERE " + *filter + ") " + std::string(alias);
    return ref + " " + std::string(alias);
  };
  std::vector<std::string> on, items, differs;
  for (std::size_t i = 0; i < key_columns.size(); ++i) {
    std::string q = quote_identifier(key_columns[i], f);
    on.push_back("t1." + q + " = t2." + q);
    items.push_back("COALESCE(" + text("t1." + q) + ", " + text("t2." + q) + ") AS _k" + std::to_string(i));
  }
  for (std::size_t i = 0; i < value_columns.size(); ++i) {
    std::string q = quote_identifier(value_columns[i], f);
    items.push_back(text("t1." + q) + " AS _v" + std::to_string(i) + "_l");
    items.push_back(text("t2." + q) + " AS _v" + std::to_string(i) + "_r");
    differs.push_back(value_differs_sql("t1." + q, "t2." + q, f, numeric_tolerance, timestamp_ms));
  }
  std::string only1 = all_null(key_columns, "t2", f);
  std::string only2 = all_null(key_columns, "t1", f);
  items.push_back("CASE WHEN " + only1 + " THEN '-' WHEN " + only2 + " THEN '+' ELSE '!' END AS _diff");
  std::string select = join(items, ", ");
  std::string s1 = source(table1, filter1, "t1"), s2 = source(table2, filter2, "t2");
  std::string cond = join(on, " AND ");
  std::vector<std::string> filter_terms{only1, only2};
  filter_terms.insert(filter_terms.end(), differs.begin(), differs.end());
  std::string row_filter = join(filter_terms, " OR ");
  switch (settings(f).join) {
    case JoinShape::FullOuterJoinNulls:
      return fill("SELECT {} FROM {} FULL OUTER JOIN {} ON {} WHERE ({}) SETTINGS join_use_nulls = 1", select, s1, s2,
                  cond, row_filter);
    case JoinShape::LeftRightUnion: {
      std::string extra = differs.empty() ? std::string() : " OR " + join(differs, " OR ");
      return fill(
          "SELECT {0} FROM {1} LEFT JOIN {2} ON {3} WHERE ({4}{5}) UNION ALL SELECT {0} FROM {1} RIGHT JOIN {2} ON {3} "
          "WHERE {6}",
          select, s1, s2, cond, only1, extra, only2);
    }
    case JoinShape::FullOuter: break;
  }
  return fill("SELECT {} FROM {} FULL OUTER JOIN {} ON {} WHERE ({})", select, s1, s2, cond, row_filter);
}

std::string profile_query(const TableRef& table, SqlDialect dialect, const std::vector<ColumnSpec>& columns,
                          std::optional<double> sample_percent, const Filter& filter) {
  DialectFamily f = dialect_family(dialect);
  const FamilySettings& s = settings(f);
  std::vector<std::string> items{"COUNT(*)"};
  for (const ColumnSpec& c : columns) {
    std::string q = quote_identifier(c.name, f);
    std::string t = cast_to_text_sql(q, f);
    items.push_back("COUNT(" + q + ")");
    items.push_back("COUNT(DISTINCT " + q + ")");
    items.push_back("MIN(" + t + ")");
    items.push_back("MAX(" + t + ")");
    switch (c.kind) {
      case ColumnKind::Numeric:
        items.push_back("AVG(" + q + ")");
        items.push_back("SUM(" + q + ")");
        items.push_back(std::string(s.stddev_function) + "(" + q + ")");
        break;
      case ColumnKind::String: {
        std::string len = std::string(s.length_function) + "(" + q + ")";
        items.push_back("MIN(" + len + ")");
        items.push_back("MAX(" + len + ")");
        items.push_back("AVG(" + len + ")");
        break;
      }
      case ColumnKind::Temporal:
      case ColumnKind::Boolean:
      case ColumnKind::Other:
        items.insert(items.end(), 3, "NULL");
        break;
    }
  }
  std::string from = table_reference_sql(table, f);
  std::vector<std::string> terms;
  if (sample_percent) {
    double p = *sample_percent;
    switch (s.sampling) {
      case Sampling::None: break;
      case Sampling::TableSuffix: from = fill(s.sampling_template, from, format_double(p)); break;
      case Sampling::FractionCondition: terms.push_back(fill(s.sampling_template, format_double(p / 100.0))); break;
      case Sampling::PercentCondition: terms.push_back(fill(s.sampling_template, saturating_i64(p))); break;
    }
  }
  if (filter) terms.push_back("(" + *filter + ")");
  std::string where = terms.empty() ? std::string() : " WHERE " + join(terms, " AND ");
  return "SELECT " + join(items, ", ") + " FROM " + from + where;
}

std::string recon_rule_query(const TableRef& table, SqlDialect dialect, const ReconRule& rule, const Filter& filter,
                             TableSide side) {
  DialectFamily f = dialect_family(dialect);
  std::string from = table_reference_sql(table, f) + simple_where(filter);
  switch (rule.type) {
    case ReconRule::Type::RowCountMatch: return "SELECT COUNT(*) FROM " + from;
    case ReconRule::Type::SumMatch: return "SELECT SUM(" + quote_identifier(rule.column, f) + ") FROM " + from;
    case ReconRule::Type::DistinctCountMatch:
      return "SELECT COUNT(DISTINCT " + quote_identifier(rule.column, f) + ") FROM " + from;
    case ReconRule::Type::CustomSql: break;
  }
  const std::string& sql = side == TableSide::Table1 ? rule.sql1 : rule.sql2;
  if (sql.find(';') != std::string::npos || sql.find("--") != std::string::npos || sql.find("/*") != std::string::npos)
    return std::string(kRejectedCustomSql);
  return sql;
}

namespace {

// How a family's lexer reads quoted text, as far as the filter guard needs it: a parenthesis
// inside quotes does not count, so the count must see the quotes the database sees.
struct FilterQuoting {
  std::string_view quotes;   // characters that open a quoted text closed by the same character
  std::string_view backslash;  // the quotes inside which a backslash escapes the next character
  bool e_strings = false;    // E'...' reads backslash escapes
  bool brackets = false;     // [name] is quoted
  bool brackets_doubled = false;  // "]]" inside it stands for "]"
  bool dollar_quotes = false;
  bool q_quotes = false;     // q'[...]' with a delimiter of one's choice
  bool raw_strings = false;  // r'...' and triple quotes
};

// Indexed by DialectFamily. MySQL reads "..." as a string or, with ANSI_QUOTES, as a name
// without backslash escapes: the guard checks the second reading too (kMySqlAnsiQuotes).
constexpr std::array<FilterQuoting, 12> kFilterQuoting = {{
    {.quotes = "'\"", .e_strings = true, .dollar_quotes = true},                   // Postgres
    {.quotes = "'\"", .backslash = "'", .dollar_quotes = true},                     // Snowflake
    {.quotes = "'\"`", .backslash = "'\""},                                          // MySql
    {.quotes = "'\"`", .backslash = "'\"`", .raw_strings = true},                    // BigQuery
    {.quotes = "'\"", .q_quotes = true},                                           // Oracle
    {.quotes = "'\"", .brackets = true, .brackets_doubled = true},                 // TSql
    {.quotes = "'\""},                                                             // Trino
    {.quotes = "'\"`", .backslash = "'\"", .raw_strings = true},                     // Spark
    {.quotes = "'\"`", .backslash = "'\"`"},                                         // ClickHouse
    {.quotes = "'\"", .e_strings = true, .dollar_quotes = true},                   // DuckDb
    {.quotes = "'\"`", .brackets = true},                                          // Sqlite
    {.quotes = "'\""},                                                             // Generic
}};
constexpr FilterQuoting kMySqlAnsiQuotes{.quotes = "'\"`", .backslash = "'"};

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The parenthesis count outside quoted text as `q` reads it, or why the filter is refused.
std::optional<std::string> quoted_paren_check(std::string_view w, const FilterQuoting& q) {
  long depth = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    char c = w[i];
    bool after_name = i > 0 && is_name_char(w[i - 1]);
    if (q.dollar_quotes && c == '$' && i + 1 < w.size() && !(w[i + 1] >= '0' && w[i + 1] <= '9'))
      return "WHERE clause must not contain dollar-quoted strings ($)";
    if (q.q_quotes && (c == 'q' || c == 'Q') && !after_name && i + 1 < w.size() && w[i + 1] == '\'')
      return "WHERE clause must not contain alternative-quoted strings (q')";
    if (q.raw_strings && (c == 'r' || c == 'R') && i + 1 < w.size() && (w[i + 1] == '\'' || w[i + 1] == '"'))
      return "WHERE clause must not contain raw or triple-quoted strings";
    char close = 0;
    bool escapes = false;
    if (q.quotes.find(c) != std::string_view::npos) {
      close = c;
      escapes = q.backslash.find(c) != std::string_view::npos;
      if (q.raw_strings && w.substr(i, 3) == std::string(3, c))
        return "WHERE clause must not contain raw or triple-quoted strings";
      if (q.e_strings && c == '\'' && i > 0 && (w[i - 1] == 'e' || w[i - 1] == 'E') &&
          !(i > 1 && is_name_char(w[i - 2])))
        escapes = true;
    } else if (q.brackets && c == '[') {
      close = ']';
      escapes = false;
    }
    if (close) {
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= w.size()) return "WHERE clause has an unterminated quoted text";
        if (escapes && w[j] == '\\' && close != ']') {
          ++j;
          continue;
        }
        if (w[j] == close) {
          if ((close != ']' || q.brackets_doubled) && j + 1 < w.size() && w[j + 1] == close) {
            ++j;
            continue;
          }
          break;
        }
      }
      i = j;
      continue;
    }
    if (c == '(') ++depth;
    else if (c == ')' && --depth < 0) return "WHERE clause has unbalanced parentheses (extra closing paren)";
  }
  if (depth != 0) return "WHERE clause has unbalanced parentheses (unclosed open paren)";
  return std::nullopt;
}

}  // namespace

bool contains_sql_word(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  auto is_word_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    bool before_ok = at == 0 || !is_word_char(text[at - 1]);
    std::size_t end = at + word.size();
    bool after_ok = end >= text.size() || !is_word_char(text[end]);
    if (before_ok && after_ok) return true;
  }
  return false;
}

Result<std::string> validate_where_clause(std::string_view where, const std::vector<SqlDialect>& dialects) {
  auto refuse = [](std::string m) -> Result<std::string> { return base::unexpected(std::move(m)); };
  if (where.find(';') != std::string_view::npos) return refuse("WHERE clause must not contain semicolons");
  if (where.find("--") != std::string_view::npos) return refuse("WHERE clause must not contain SQL comments (--)");
  if (where.find("/*") != std::string_view::npos) return refuse("WHERE clause must not contain block comments (/*)");
  // A comment that only some dialects read ("#", "//") would hide the rest of its line, a
  // closing parenthesis included, from the database but not from the count below.
  for (SqlDialect d : dialects) {
    std::string_view comment = kOtherLineComments[static_cast<std::size_t>(dialect_family(d))];
    if (!comment.empty() && where.find(comment) != std::string_view::npos)
      return refuse("WHERE clause must not contain SQL comments (" + std::string(comment) + ")");
  }
  std::string upper(where);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (contains_sql_word(upper, "UNION")) return refuse("WHERE clause must not contain UNION");
  if (contains_sql_word(upper, "INTO")) return refuse("WHERE clause must not contain INTO");
  if (contains_sql_word(upper, "FORMAT")) return refuse("WHERE clause must not contain FORMAT (ClickHouse injection vector)");
  long depth = 0;
  for (char c : where) {
    if (c == '(') ++depth;
    else if (c == ')' && --depth < 0) return refuse("WHERE clause has unbalanced parentheses (extra closing paren)");
  }
  if (depth != 0) return refuse("WHERE clause has unbalanced parentheses (unclosed open paren)");
  // The count above also counts parentheses inside quotes; a quote can hide a closing one from
  // it (v = '(') OR (1=1 OR v = ')'), so each database's own reading of the quotes must balance.
  std::vector<const FilterQuoting*> readings;
  auto add_family = [&](DialectFamily f) {
    readings.push_back(&kFilterQuoting[static_cast<std::size_t>(f)]);
    if (f == DialectFamily::MySql) readings.push_back(&kMySqlAnsiQuotes);
  };
  if (dialects.empty())
    for (std::size_t f = 0; f < kFilterQuoting.size(); ++f) add_family(static_cast<DialectFamily>(f));
  for (SqlDialect d : dialects) add_family(dialect_family(d));
  for (const FilterQuoting* q : readings)
    if (auto why = quoted_paren_check(where, *q)) return refuse(std::move(*why));
  return std::string(where);
}

}  // namespace quorlane::data_parity
