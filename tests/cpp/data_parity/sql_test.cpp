// The SQL handed to the host, per dialect family, and the filter guard.
#include <gtest/gtest.h>

#include <limits>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/data_parity/numbers.hpp"
#include "engine/data_parity/sql.hpp"

namespace dp = quorlane::data_parity;
using quorlane::SqlDialect;
using F = dp::DialectFamily;

namespace {

// Pins the SQL text that the query builders produce for each dialect family, and the verdicts of
// the filter guard. No database runs here: a test builds a TableRef with table() and keys with I()
// and T(), calls one builder, and compares the whole string or searches it for a fragment. The
// checksum builders are driven by the kGoldens table through one parameterized test, while
// quoting, key ranges, joins, tolerances, sampling and rule queries have tests of their own. The
// tests share only constant data and do not depend on their order.
dp::TableRef table(const char* name) {
  dp::TableRef t;
  t.table = name;
  return t;
}

// The kind of key changes the SQL expected: an integer is written bare, as in >= 1, and a text as
// a quoted literal, as in >= 'a'.
dp::KeyValue I(std::int64_t v) { return dp::KeyValue::integer(v); }
dp::KeyValue T(const char* v) { return dp::KeyValue::text(v); }

// One dialect with the two full queries expected from it. The strings differ by family in how a
// value becomes text, how texts are joined, how the row text is hashed and how the hashes are
// folded into one number. They are compared whole, so even a changed space fails, and a wanted
// change to a builder needs new strings for each family it touches.
struct Golden {
  SqlDialect dialect;
  // Postgres, MySQL, DuckDB and SQLite take the MD5 of the row text in a subquery as _h and read
  // two groups of 8 hex digits as 32-bit numbers. Each group is summed over the rows; the first
  // sum is taken modulo 2^31 and multiplied by 2^32, the second is taken modulo 2^32 and added.
  // The largest result is (2^31 - 1) * 2^32 + 2^32 - 1 = 2^63 - 1, which just fits a signed 64-bit
  // integer. The upper bound is excluded, so id 10 is not counted.
  const char* segment_checksum;  // columns id, v over id 1..10
  // The bucket is offset * 32 / 100 rounded down: id 150 gives 50 * 32 / 100 = 16, and id 199
  // gives 31.68, so 31. LEAST caps the number at 31. ClickHouse divides whole numbers with intDiv
  // and needs no cap here, because id < 200 keeps the offset at 99 or less. SQLite uses its
  // two-argument MIN for LEAST and a cast to INTEGER for FLOOR, which agree as long as the offset
  // is not negative.
  const char* bucket_checksum;   // column id over 100..200 in 32 buckets
};

// One row per family: its casts, concatenation, row hash, aggregate and bucket arithmetic.
const Golden kGoldens[] = {
    {SqlDialect::Postgres,
     "SELECT COUNT(*), (SUM(('x' || SUBSTRING(_h, 1, 8))::bit(32)::bigint) % 2147483648) * 4294967296 + SUM(('x' || SUBSTRING(_h, 9, 8))::bit(32)::bigint) % 4294967296 FROM (SELECT MD5((CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN \"id\"::text ~ '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN RTRIM(RTRIM(\"id\"::text, '0'), '.') ELSE \"id\"::text END) END || '\x1f' || CASE WHEN \"v\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN \"v\"::text ~ '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN RTRIM(RTRIM(\"v\"::text, '0'), '.') ELSE \"v\"::text END) END)) AS _h FROM \"t\" WHERE \"id\" >= 1 AND \"id\" < 10) _r",
     "SELECT _bucket, COUNT(*), (SUM(('x' || SUBSTRING(_h, 1, 8))::bit(32)::bigint) % 2147483648) * 4294967296 + SUM(('x' || SUBSTRING(_h, 9, 8))::bit(32)::bigint) % 4294967296 FROM (SELECT LEAST(FLOOR(CAST((\"id\" - 100) AS DOUBLE PRECISION) * 32 / 100), 31) AS _bucket, MD5(CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN \"id\"::text ~ '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN RTRIM(RTRIM(\"id\"::text, '0'), '.') ELSE \"id\"::text END) END) AS _h FROM \"t\" WHERE \"id\" >= 100 AND \"id\" < 200) _r GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::Snowflake,
     "SELECT COUNT(*), BITXOR_AGG(MD5_NUMBER_LOWER64(CONCAT(CASE WHEN \"id\" IS NULL THEN 'n' ELSE CONCAT('v', TO_CHAR(\"id\")) END, '\x1f', CASE WHEN \"v\" IS NULL THEN 'n' ELSE CONCAT('v', TO_CHAR(\"v\")) END))) FROM \"t\" WHERE \"id\" >= 1 AND \"id\" < 10",
     "SELECT LEAST(FLOOR(CAST((\"id\" - 100) AS DOUBLE PRECISION) * 32 / 100), 31) AS _bucket, COUNT(*), BITXOR_AGG(MD5_NUMBER_LOWER64(CASE WHEN \"id\" IS NULL THEN 'n' ELSE CONCAT('v', TO_CHAR(\"id\")) END)) FROM \"t\" WHERE \"id\" >= 100 AND \"id\" < 200 GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::MySql,
     "SELECT COUNT(*), (SUM(CAST(CONV(SUBSTRING(_h, 1, 8), 16, 10) AS UNSIGNED)) % 2147483648) * 4294967296 + SUM(CAST(CONV(SUBSTRING(_h, 9, 8), 16, 10) AS UNSIGNED)) % 4294967296 FROM (SELECT MD5(CONCAT(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', CASE WHEN CHARSET(`id`) = 'binary' AND CHARSET(CONCAT(`id`)) <> 'binary' AND `id` * 0 + 0.1 + 0.2 <> 0.3 THEN CASE WHEN CAST(`id` AS CHAR) LIKE '%e%' THEN CONCAT(SUBSTRING_INDEX(CAST(`id` AS CHAR), 'e', 1), IF(CAST(`id` AS CHAR) LIKE '%e-%', 'e-', 'e+'), IF(LENGTH(SUBSTRING_INDEX(CAST(`id` AS CHAR), 'e', -1)) - (CAST(`id` AS CHAR) LIKE '%e-%') = 1, '0', ''), TRIM(LEADING '-' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), 'e', -1))) WHEN CAST(`id` AS CHAR) LIKE '0.0000%' OR CAST(`id` AS CHAR) LIKE '-0.0000%' THEN CONCAT(IF(CAST(`id` AS CHAR) LIKE '-%', '-', ''), INSERT(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1)), 2, 0, '.'), IF(LENGTH(SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1))) < 9, 'e-0', 'e-'), LENGTH(SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1))) + 1) WHEN LOCATE('.', CONCAT(TRIM(LEADING '-' FROM CAST(`id` AS CHAR)), '.')) > 16 THEN CONCAT(IF(CAST(`id` AS CHAR) LIKE '-%', '-', ''), INSERT(TRIM(TRAILING '0' FROM REPLACE(TRIM(LEADING '-' FROM CAST(`id` AS CHAR)), '.', '')), 2, 0, '.'), 'e+', LOCATE('.', CONCAT(TRIM(LEADING '-' FROM CAST(`id` AS CHAR)), '.')) - 2) ELSE CAST(`id` AS CHAR) END ELSE CASE WHEN CAST(`id` AS CHAR) REGEXP '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(`id` AS CHAR))) ELSE CAST(`id` AS CHAR) END END) END, '\x1f', CASE WHEN `v` IS NULL THEN 'n' ELSE CONCAT('v', CASE WHEN CHARSET(`v`) = 'binary' AND CHARSET(CONCAT(`v`)) <> 'binary' AND `v` * 0 + 0.1 + 0.2 <> 0.3 THEN CASE WHEN CAST(`v` AS CHAR) LIKE '%e%' THEN CONCAT(SUBSTRING_INDEX(CAST(`v` AS CHAR), 'e', 1), IF(CAST(`v` AS CHAR) LIKE '%e-%', 'e-', 'e+'), IF(LENGTH(SUBSTRING_INDEX(CAST(`v` AS CHAR), 'e', -1)) - (CAST(`v` AS CHAR) LIKE '%e-%') = 1, '0', ''), TRIM(LEADING '-' FROM SUBSTRING_INDEX(CAST(`v` AS CHAR), 'e', -1))) WHEN CAST(`v` AS CHAR) LIKE '0.0000%' OR CAST(`v` AS CHAR) LIKE '-0.0000%' THEN CONCAT(IF(CAST(`v` AS CHAR) LIKE '-%', '-', ''), INSERT(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`v` AS CHAR), '.', -1)), 2, 0, '.'), IF(LENGTH(SUBSTRING_INDEX(CAST(`v` AS CHAR), '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`v` AS CHAR), '.', -1))) < 9, 'e-0', 'e-'), LENGTH(SUBSTRING_INDEX(CAST(`v` AS CHAR), '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`v` AS CHAR), '.', -1))) + 1) WHEN LOCATE('.', CONCAT(TRIM(LEADING '-' FROM CAST(`v` AS CHAR)), '.')) > 16 THEN CONCAT(IF(CAST(`v` AS CHAR) LIKE '-%', '-', ''), INSERT(TRIM(TRAILING '0' FROM REPLACE(TRIM(LEADING '-' FROM CAST(`v` AS CHAR)), '.', '')), 2, 0, '.'), 'e+', LOCATE('.', CONCAT(TRIM(LEADING '-' FROM CAST(`v` AS CHAR)), '.')) - 2) ELSE CAST(`v` AS CHAR) END ELSE CASE WHEN CAST(`v` AS CHAR) REGEXP '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(`v` AS CHAR))) ELSE CAST(`v` AS CHAR) END END) END)) AS _h FROM `t` WHERE `id` >= 1 AND `id` < 10) _r",
     "SELECT _bucket, COUNT(*), (SUM(CAST(CONV(SUBSTRING(_h, 1, 8), 16, 10) AS UNSIGNED)) % 2147483648) * 4294967296 + SUM(CAST(CONV(SUBSTRING(_h, 9, 8), 16, 10) AS UNSIGNED)) % 4294967296 FROM (SELECT LEAST(FLOOR(CAST((`id` - 100) AS DOUBLE) * 32 / 100), 31) AS _bucket, MD5(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', CASE WHEN CHARSET(`id`) = 'binary' AND CHARSET(CONCAT(`id`)) <> 'binary' AND `id` * 0 + 0.1 + 0.2 <> 0.3 THEN CASE WHEN CAST(`id` AS CHAR) LIKE '%e%' THEN CONCAT(SUBSTRING_INDEX(CAST(`id` AS CHAR), 'e', 1), IF(CAST(`id` AS CHAR) LIKE '%e-%', 'e-', 'e+'), IF(LENGTH(SUBSTRING_INDEX(CAST(`id` AS CHAR), 'e', -1)) - (CAST(`id` AS CHAR) LIKE '%e-%') = 1, '0', ''), TRIM(LEADING '-' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), 'e', -1))) WHEN CAST(`id` AS CHAR) LIKE '0.0000%' OR CAST(`id` AS CHAR) LIKE '-0.0000%' THEN CONCAT(IF(CAST(`id` AS CHAR) LIKE '-%', '-', ''), INSERT(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1)), 2, 0, '.'), IF(LENGTH(SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1))) < 9, 'e-0', 'e-'), LENGTH(SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1)) - LENGTH(TRIM(LEADING '0' FROM SUBSTRING_INDEX(CAST(`id` AS CHAR), '.', -1))) + 1) WHEN LOCATE('.', CONCAT(TRIM(LEADING '-' FROM CAST(`id` AS CHAR)), '.')) > 16 THEN CONCAT(IF(CAST(`id` AS CHAR) LIKE '-%', '-', ''), INSERT(TRIM(TRAILING '0' FROM REPLACE(TRIM(LEADING '-' FROM CAST(`id` AS CHAR)), '.', '')), 2, 0, '.'), 'e+', LOCATE('.', CONCAT(TRIM(LEADING '-' FROM CAST(`id` AS CHAR)), '.')) - 2) ELSE CAST(`id` AS CHAR) END ELSE CASE WHEN CAST(`id` AS CHAR) REGEXP '^-?(0|[1-9][0-9]*)[.][0-9]+$' THEN TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM CAST(`id` AS CHAR))) ELSE CAST(`id` AS CHAR) END END) END) AS _h FROM `t` WHERE `id` >= 100 AND `id` < 200) _r GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::BigQuery,
     "SELECT COUNT(*), BIT_XOR(FARM_FINGERPRINT(CONCAT(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', CAST(`id` AS STRING)) END, '\x1f', CASE WHEN `v` IS NULL THEN 'n' ELSE CONCAT('v', CAST(`v` AS STRING)) END))) FROM `t` WHERE `id` >= 1 AND `id` < 10",
     "SELECT LEAST(FLOOR(CAST((`id` - 100) AS FLOAT64) * 32 / 100), 31) AS _bucket, COUNT(*), BIT_XOR(FARM_FINGERPRINT(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', CAST(`id` AS STRING)) END)) FROM `t` WHERE `id` >= 100 AND `id` < 200 GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::Oracle,
     "SELECT COUNT(*), SUM(TO_NUMBER(SUBSTR(STANDARD_HASH((CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || TO_CHAR(\"id\")) END || '\x1f' || CASE WHEN \"v\" IS NULL THEN 'n' ELSE ('v' || TO_CHAR(\"v\")) END), 'MD5'), 1, 12), 'XXXXXXXXXXXX') - 140737488355327) FROM \"t\" WHERE \"id\" >= 1 AND \"id\" < 10",
     "SELECT LEAST(FLOOR(CAST((\"id\" - 100) AS DOUBLE PRECISION) * 32 / 100), 31) AS _bucket, COUNT(*), SUM(TO_NUMBER(SUBSTR(STANDARD_HASH(CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || TO_CHAR(\"id\")) END, 'MD5'), 1, 12), 'XXXXXXXXXXXX') - 140737488355327) FROM \"t\" WHERE \"id\" >= 100 AND \"id\" < 200 GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::TSql,
     "SELECT COUNT(*), SUM(CAST(CONVERT(BIGINT, CONVERT(VARBINARY(8), SUBSTRING(CONVERT(VARCHAR(32), HASHBYTES('MD5', CONCAT(CASE WHEN [id] IS NULL THEN 'n' ELSE CONCAT('v', CAST([id] AS NVARCHAR(MAX))) END, '\x1f', CASE WHEN [v] IS NULL THEN 'n' ELSE CONCAT('v', CAST([v] AS NVARCHAR(MAX))) END)), 2), 1, 12), 2)) AS BIGINT) - 140737488355327) FROM [t] WHERE [id] >= 1 AND [id] < 10",
     "SELECT LEAST(FLOOR(CAST(([id] - 100) AS FLOAT) * 32 / CAST(100 AS FLOAT)), 31) AS _bucket, COUNT(*), SUM(CAST(CONVERT(BIGINT, CONVERT(VARBINARY(8), SUBSTRING(CONVERT(VARCHAR(32), HASHBYTES('MD5', CASE WHEN [id] IS NULL THEN 'n' ELSE CONCAT('v', CAST([id] AS NVARCHAR(MAX))) END), 2), 1, 12), 2)) AS BIGINT) - 140737488355327) FROM [t] WHERE [id] >= 100 AND [id] < 200 GROUP BY LEAST(FLOOR(CAST(([id] - 100) AS FLOAT) * 32 / CAST(100 AS FLOAT)), 31) ORDER BY LEAST(FLOOR(CAST(([id] - 100) AS FLOAT) * 32 / CAST(100 AS FLOAT)), 31)"},
    {SqlDialect::Trino,
     "SELECT COUNT(*), SUM(FROM_BASE(SUBSTR(TO_HEX(MD5(TO_UTF8(CONCAT(CASE WHEN \"id\" IS NULL THEN 'n' ELSE CONCAT('v', CAST(\"id\" AS VARCHAR)) END, '\x1f', CASE WHEN \"v\" IS NULL THEN 'n' ELSE CONCAT('v', CAST(\"v\" AS VARCHAR)) END)))), 1, 12), 16) - 140737488355327) FROM \"t\" WHERE \"id\" >= 1 AND \"id\" < 10",
     "SELECT LEAST(FLOOR(CAST((\"id\" - 100) AS DOUBLE PRECISION) * 32 / 100), 31) AS _bucket, COUNT(*), SUM(FROM_BASE(SUBSTR(TO_HEX(MD5(TO_UTF8(CASE WHEN \"id\" IS NULL THEN 'n' ELSE CONCAT('v', CAST(\"id\" AS VARCHAR)) END))), 1, 12), 16) - 140737488355327) FROM \"t\" WHERE \"id\" >= 100 AND \"id\" < 200 GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::Spark,
     "SELECT COUNT(*), BIT_XOR(xxhash64(CONCAT(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', CAST(`id` AS VARCHAR)) END, '\x1f', CASE WHEN `v` IS NULL THEN 'n' ELSE CONCAT('v', CAST(`v` AS VARCHAR)) END))) FROM `t` WHERE `id` >= 1 AND `id` < 10",
     "SELECT LEAST(FLOOR(CAST((`id` - 100) AS DOUBLE PRECISION) * 32 / 100), 31) AS _bucket, COUNT(*), BIT_XOR(xxhash64(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', CAST(`id` AS VARCHAR)) END)) FROM `t` WHERE `id` >= 100 AND `id` < 200 GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::ClickHouse,
     "SELECT COUNT(*), groupBitXor(cityHash64(CONCAT(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', toString(`id`)) END, '\x1f', CASE WHEN `v` IS NULL THEN 'n' ELSE CONCAT('v', toString(`v`)) END))) FROM `t` WHERE `id` >= 1 AND `id` < 10",
     "SELECT intDiv((`id` - 100) * 32, 100) AS _bucket, COUNT(*), groupBitXor(cityHash64(CASE WHEN `id` IS NULL THEN 'n' ELSE CONCAT('v', toString(`id`)) END)) FROM `t` WHERE `id` >= 100 AND `id` < 200 GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::DuckDb,
     "SELECT COUNT(*), (SUM(('0x' || SUBSTRING(_h, 1, 8))::BIGINT) % 2147483648) * 4294967296 + SUM(('0x' || SUBSTRING(_h, 9, 8))::BIGINT) % 4294967296 FROM (SELECT md5((CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN regexp_matches(\"id\"::text, '^-?(0|[1-9][0-9]*)[.][0-9]+$') THEN rtrim(rtrim(\"id\"::text, '0'), '.') ELSE \"id\"::text END) END || '\x1f' || CASE WHEN \"v\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN regexp_matches(\"v\"::text, '^-?(0|[1-9][0-9]*)[.][0-9]+$') THEN rtrim(rtrim(\"v\"::text, '0'), '.') ELSE \"v\"::text END) END)) AS _h FROM \"t\" WHERE \"id\" >= 1 AND \"id\" < 10) _r",
     "SELECT _bucket, COUNT(*), (SUM(('0x' || SUBSTRING(_h, 1, 8))::BIGINT) % 2147483648) * 4294967296 + SUM(('0x' || SUBSTRING(_h, 9, 8))::BIGINT) % 4294967296 FROM (SELECT LEAST(FLOOR(CAST((\"id\" - 100) AS DOUBLE PRECISION) * 32 / 100), 31) AS _bucket, md5(CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN regexp_matches(\"id\"::text, '^-?(0|[1-9][0-9]*)[.][0-9]+$') THEN rtrim(rtrim(\"id\"::text, '0'), '.') ELSE \"id\"::text END) END) AS _h FROM \"t\" WHERE \"id\" >= 100 AND \"id\" < 200) _r GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::Sqlite,
     "SELECT COUNT(*), (SUM((((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 1, 1)) - 1) % 16) * 268435456 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 2, 1)) - 1) % 16) * 16777216 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 3, 1)) - 1) % 16) * 1048576 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 4, 1)) - 1) % 16) * 65536 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 5, 1)) - 1) % 16) * 4096 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 6, 1)) - 1) % 16) * 256 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 7, 1)) - 1) % 16) * 16 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 8, 1)) - 1) % 16) * 1)) % 2147483648) * 4294967296 + SUM((((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 9, 1)) - 1) % 16) * 268435456 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 10, 1)) - 1) % 16) * 16777216 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 11, 1)) - 1) % 16) * 1048576 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 12, 1)) - 1) % 16) * 65536 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 13, 1)) - 1) % 16) * 4096 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 14, 1)) - 1) % 16) * 256 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 15, 1)) - 1) % 16) * 16 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 16, 1)) - 1) % 16) * 1)) % 4294967296 FROM (SELECT md5((CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN typeof(\"id\") <> 'real' THEN CASE WHEN (CAST(\"id\" AS TEXT) GLOB '[0-9]*' AND CAST(\"id\" AS TEXT) NOT GLOB '0[0-9]*' OR CAST(\"id\" AS TEXT) GLOB '-[0-9]*' AND CAST(\"id\" AS TEXT) NOT GLOB '-0[0-9]*') AND CAST(\"id\" AS TEXT) NOT GLOB '?*[^0-9.]*' AND CAST(\"id\" AS TEXT) GLOB '*.*' AND CAST(\"id\" AS TEXT) NOT GLOB '*.*.*' AND CAST(\"id\" AS TEXT) NOT GLOB '*.' THEN RTRIM(RTRIM(CAST(\"id\" AS TEXT), '0'), '.') ELSE CAST(\"id\" AS TEXT) END WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.1g', \"id\") AS REAL) = \"id\" THEN printf('%.1g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.2g', \"id\") AS REAL) = \"id\" THEN printf('%.2g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.3g', \"id\") AS REAL) = \"id\" THEN printf('%.3g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.4g', \"id\") AS REAL) = \"id\" THEN printf('%.4g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.5g', \"id\") AS REAL) = \"id\" THEN printf('%.5g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.6g', \"id\") AS REAL) = \"id\" THEN printf('%.6g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.7g', \"id\") AS REAL) = \"id\" THEN printf('%.7g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.8g', \"id\") AS REAL) = \"id\" THEN printf('%.8g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.9g', \"id\") AS REAL) = \"id\" THEN printf('%.9g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.10g', \"id\") AS REAL) = \"id\" THEN printf('%.10g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.11g', \"id\") AS REAL) = \"id\" THEN printf('%.11g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.12g', \"id\") AS REAL) = \"id\" THEN printf('%.12g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.13g', \"id\") AS REAL) = \"id\" THEN printf('%.13g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.14g', \"id\") AS REAL) = \"id\" THEN printf('%.14g', \"id\") WHEN CAST(printf('%.15g', \"id\") AS REAL) = \"id\" THEN printf('%.15g', \"id\") WHEN CAST(printf('%!.16g', \"id\") AS REAL) = \"id\" THEN printf('%!.16g', \"id\") ELSE printf('%!.17g', \"id\") END) END || '\x1f' || CASE WHEN \"v\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN typeof(\"v\") <> 'real' THEN CASE WHEN (CAST(\"v\" AS TEXT) GLOB '[0-9]*' AND CAST(\"v\" AS TEXT) NOT GLOB '0[0-9]*' OR CAST(\"v\" AS TEXT) GLOB '-[0-9]*' AND CAST(\"v\" AS TEXT) NOT GLOB '-0[0-9]*') AND CAST(\"v\" AS TEXT) NOT GLOB '?*[^0-9.]*' AND CAST(\"v\" AS TEXT) GLOB '*.*' AND CAST(\"v\" AS TEXT) NOT GLOB '*.*.*' AND CAST(\"v\" AS TEXT) NOT GLOB '*.' THEN RTRIM(RTRIM(CAST(\"v\" AS TEXT), '0'), '.') ELSE CAST(\"v\" AS TEXT) END WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.1g', \"v\") AS REAL) = \"v\" THEN printf('%.1g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.2g', \"v\") AS REAL) = \"v\" THEN printf('%.2g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.3g', \"v\") AS REAL) = \"v\" THEN printf('%.3g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.4g', \"v\") AS REAL) = \"v\" THEN printf('%.4g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.5g', \"v\") AS REAL) = \"v\" THEN printf('%.5g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.6g', \"v\") AS REAL) = \"v\" THEN printf('%.6g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.7g', \"v\") AS REAL) = \"v\" THEN printf('%.7g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.8g', \"v\") AS REAL) = \"v\" THEN printf('%.8g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.9g', \"v\") AS REAL) = \"v\" THEN printf('%.9g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.10g', \"v\") AS REAL) = \"v\" THEN printf('%.10g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.11g', \"v\") AS REAL) = \"v\" THEN printf('%.11g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.12g', \"v\") AS REAL) = \"v\" THEN printf('%.12g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.13g', \"v\") AS REAL) = \"v\" THEN printf('%.13g', \"v\") WHEN abs(\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.14g', \"v\") AS REAL) = \"v\" THEN printf('%.14g', \"v\") WHEN CAST(printf('%.15g', \"v\") AS REAL) = \"v\" THEN printf('%.15g', \"v\") WHEN CAST(printf('%!.16g', \"v\") AS REAL) = \"v\" THEN printf('%!.16g', \"v\") ELSE printf('%!.17g', \"v\") END) END)) AS _h FROM \"t\" WHERE \"id\" >= 1 AND \"id\" < 10) _r",
     "SELECT _bucket, COUNT(*), (SUM((((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 1, 1)) - 1) % 16) * 268435456 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 2, 1)) - 1) % 16) * 16777216 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 3, 1)) - 1) % 16) * 1048576 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 4, 1)) - 1) % 16) * 65536 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 5, 1)) - 1) % 16) * 4096 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 6, 1)) - 1) % 16) * 256 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 7, 1)) - 1) % 16) * 16 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 8, 1)) - 1) % 16) * 1)) % 2147483648) * 4294967296 + SUM((((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 9, 1)) - 1) % 16) * 268435456 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 10, 1)) - 1) % 16) * 16777216 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 11, 1)) - 1) % 16) * 1048576 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 12, 1)) - 1) % 16) * 65536 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 13, 1)) - 1) % 16) * 4096 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 14, 1)) - 1) % 16) * 256 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 15, 1)) - 1) % 16) * 16 + ((INSTR('0123456789abcdef0123456789ABCDEF', SUBSTR(_h, 16, 1)) - 1) % 16) * 1)) % 4294967296 FROM (SELECT MIN(CAST(CAST((\"id\" - 100) AS DOUBLE PRECISION) * 32 / 100 AS INTEGER), 31) AS _bucket, md5(CASE WHEN \"id\" IS NULL THEN 'n' ELSE ('v' || CASE WHEN typeof(\"id\") <> 'real' THEN CASE WHEN (CAST(\"id\" AS TEXT) GLOB '[0-9]*' AND CAST(\"id\" AS TEXT) NOT GLOB '0[0-9]*' OR CAST(\"id\" AS TEXT) GLOB '-[0-9]*' AND CAST(\"id\" AS TEXT) NOT GLOB '-0[0-9]*') AND CAST(\"id\" AS TEXT) NOT GLOB '?*[^0-9.]*' AND CAST(\"id\" AS TEXT) GLOB '*.*' AND CAST(\"id\" AS TEXT) NOT GLOB '*.*.*' AND CAST(\"id\" AS TEXT) NOT GLOB '*.' THEN RTRIM(RTRIM(CAST(\"id\" AS TEXT), '0'), '.') ELSE CAST(\"id\" AS TEXT) END WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.1g', \"id\") AS REAL) = \"id\" THEN printf('%.1g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.2g', \"id\") AS REAL) = \"id\" THEN printf('%.2g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.3g', \"id\") AS REAL) = \"id\" THEN printf('%.3g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.4g', \"id\") AS REAL) = \"id\" THEN printf('%.4g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.5g', \"id\") AS REAL) = \"id\" THEN printf('%.5g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.6g', \"id\") AS REAL) = \"id\" THEN printf('%.6g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.7g', \"id\") AS REAL) = \"id\" THEN printf('%.7g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.8g', \"id\") AS REAL) = \"id\" THEN printf('%.8g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.9g', \"id\") AS REAL) = \"id\" THEN printf('%.9g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.10g', \"id\") AS REAL) = \"id\" THEN printf('%.10g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.11g', \"id\") AS REAL) = \"id\" THEN printf('%.11g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.12g', \"id\") AS REAL) = \"id\" THEN printf('%.12g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.13g', \"id\") AS REAL) = \"id\" THEN printf('%.13g', \"id\") WHEN abs(\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.14g', \"id\") AS REAL) = \"id\" THEN printf('%.14g', \"id\") WHEN CAST(printf('%.15g', \"id\") AS REAL) = \"id\" THEN printf('%.15g', \"id\") WHEN CAST(printf('%!.16g', \"id\") AS REAL) = \"id\" THEN printf('%!.16g', \"id\") ELSE printf('%!.17g', \"id\") END) END) AS _h FROM \"t\" WHERE \"id\" >= 100 AND \"id\" < 200) _r GROUP BY _bucket ORDER BY _bucket"},
    {SqlDialect::Generic,
     "SELECT COUNT(*), SUM(('x' || SUBSTRING(MD5(CONCAT(CASE WHEN \"id\" IS NULL THEN 'n' ELSE CONCAT('v', CAST(\"id\" AS VARCHAR)) END, '\x1f', CASE WHEN \"v\" IS NULL THEN 'n' ELSE CONCAT('v', CAST(\"v\" AS VARCHAR)) END)), 1, 12))::bit(48)::bigint - 140737488355327) FROM \"t\" WHERE \"id\" >= 1 AND \"id\" < 10",
     "SELECT LEAST(FLOOR(CAST((\"id\" - 100) AS DOUBLE PRECISION) * 32 / 100), 31) AS _bucket, COUNT(*), SUM(('x' || SUBSTRING(MD5(CASE WHEN \"id\" IS NULL THEN 'n' ELSE CONCAT('v', CAST(\"id\" AS VARCHAR)) END), 1, 12))::bit(48)::bigint - 140737488355327) FROM \"t\" WHERE \"id\" >= 100 AND \"id\" < 200 GROUP BY _bucket ORDER BY _bucket"},
};

// Hands one Golden to each test run and adds no state. SQLite's row is the hardest to read. It
// decodes hex digit by digit: INSTR finds a at 11 and A at 27, and subtracting 1 and taking the
// remainder by 16 gives 10 for both, so letter case does not matter. A real value is printed with
// the first precision that reads back as the same number: 0.1 passes at 15 digits, while
// 0.30000000000000004 fails at 15 and 16 and needs 17. Fewer than 15 digits are tried only for
// magnitudes below 2.2250738585072014e-308.
class FamilyGolden : public testing::TestWithParam<Golden> {};

// The remaining families fold hashes differently. Snowflake, BigQuery, Spark and ClickHouse XOR
// one 64-bit hash per row, which cannot overflow. Oracle, T-SQL, Trino and Generic sum the first
// 12 hex digits of an MD5, a number from 0 to 2^48 - 1, after subtracting 140737488355327, which
// is 2^47 - 1. The terms then lie on both sides of zero and tend to cancel, so the total grows
// slowly. Sum and XOR both ignore the order in which rows are read, so a segment needs no ORDER
// BY.
TEST_P(FamilyGolden, ChecksumQueries) {
  // The decimal pattern lets trailing zeros go only behind a point: 2.00 loses its zeros, then its
  // point, and becomes 2, while 100 does not match and stays 100. Trimming without the pattern
  // would turn 100 into 1. A text such as 007.50 is left alone too, since the pattern allows no
  // extra leading zero.
  const Golden& g = GetParam();
  // The long MySQL text deals with floating-point columns. The test id * 0 + 0.1 + 0.2 <> 0.3 is
  // true for binary floating point, where the sum is 0.30000000000000004, and false for exact
  // decimals. Such values are rewritten to one exponent form: 1e-5 is padded to 1e-05, 0.0000125
  // becomes 1.25e-05, and 1000000000000000, with 16 digits before the point, becomes 1e+15.
  EXPECT_EQ(dp::segment_checksum_query(table("t"), g.dialect, {"id", "v"}, {"id"}, {I(1)}, {I(10)}, std::nullopt),
            g.segment_checksum);
  // T-SQL cannot group by an alias from the same SELECT, so its query repeats the whole LEAST
  // expression in GROUP BY and ORDER BY, where the other families name _bucket. In the families
  // that use _h, the inner query computes bucket and hash side by side and the outer one only
  // groups and sums.
  EXPECT_EQ(dp::bucket_checksum_query(table("t"), g.dialect, {"id"}, "id", I(100), I(200), 32, std::nullopt),
            g.bucket_checksum);
}

// Instances are numbered from 0 in the order of kGoldens, so a failure in ChecksumQueries/2 is the
// MySQL row. A row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Families, FamilyGolden, testing::ValuesIn(kGoldens));

// Maps a sample of dialects to the family whose SQL they share. A wrong family shows up as wrong
// quoting, casts and hashes, for instance backticks where Fabric needs square brackets. The family
// does not settle everything: the join test expects a wider CHAR for MySQL than for TiDB, though
// both are F::MySql, so some builders need the dialect itself.
TEST(DialectFamilies, EveryDialectHasItsFamily) {
  struct Case {
    SqlDialect d;
    F f;
  };
  for (const Case& c : {Case{SqlDialect::Redshift, F::Postgres}, Case{SqlDialect::CockroachDb, F::Postgres},
                        Case{SqlDialect::TiDb, F::MySql}, Case{SqlDialect::StarRocks, F::MySql},
                        Case{SqlDialect::Fabric, F::TSql}, Case{SqlDialect::Athena, F::Trino},
                        Case{SqlDialect::Dune, F::Trino}, Case{SqlDialect::Hive, F::Spark},
                        Case{SqlDialect::DataFusion, F::DuckDb}, Case{SqlDialect::Teradata, F::Generic},
                        Case{SqlDialect::Generic, F::Generic}, Case{SqlDialect::Sqlite, F::Sqlite}})
    EXPECT_EQ(dp::dialect_family(c.d), c.f) << quorlane::sql_dialect_name(c.d);
  // A value that matches no dialect with a family of its own must still yield Generic, so that a
  // builder has a family to work with.
  EXPECT_EQ(dp::dialect_family(static_cast<SqlDialect>(200)), F::Generic);
}

TEST(SqlText, QuotingAndTableReferences) {
  // Only the closing quote character can end a quoted name, so that is the one doubled: the ]
  // inside the name becomes ]], and an opening bracket would need no treatment. MySQL and Postgres
  // double their own quote character in the same way.
  EXPECT_EQ(dp::quote_identifier("a]b", F::TSql), "[a]]b]");
  EXPECT_EQ(dp::quote_identifier("a`b", F::MySql), "`a``b`");
  EXPECT_EQ(dp::quote_identifier("a\"b", F::Postgres), "\"a\"\"b\"");
  EXPECT_EQ(dp::quote_identifier("Order", F::Sqlite), "\"Order\"");
  // BigQuery escapes the backtick with a backslash instead of doubling it, so the backslash has to
  // be escaped as well. This name ends in one; left single, it would swallow the closing backtick.
  EXPECT_EQ(dp::quote_identifier("a`b\\", F::BigQuery), "`a\\`b\\\\`");
  dp::TableRef t = table("t");
  t.database = "db";
  t.use_final = true;
  // use_final stays set through the next two checks, yet only the ClickHouse text gets FINAL;
  // Postgres and T-SQL drop the flag without an error. With no schema set, the database name
  // stands directly before the table.
  EXPECT_EQ(dp::table_reference_sql(t, F::ClickHouse), "`db`.`t` FINAL");
  EXPECT_EQ(dp::table_reference_sql(t, F::Postgres), "\"db\".\"t\"");
  t.schema = "s";
  // Each of the three parts is quoted by itself; quoting the joined name as one would make the
  // dots part of it.
  EXPECT_EQ(dp::table_reference_sql(t, F::TSql), "[db].[s].[t]");
}

// concat_text_sql takes finished SQL expressions, not names to be quoted, which is why a and b
// appear bare. The marks keep values apart: NULL gives n, the empty text gives v and the text n
// gives vn. ('ab', 'c') becomes vab, separator, vc, and ('a', 'bc') becomes va, separator, vbc.
// Changing a mark or the separator in one family alone would make equal rows hash differently from
// the families it is compared with.
TEST(SqlText, RowHashKeepsNullRowsAndSeparatesValues) {
  // A marked value: a NULL neither makes the whole row's text NULL nor reads as the empty
  // text, and a separator keeps ('ab', 'c') apart from ('a', 'bc'). One column stands alone.
  EXPECT_EQ(dp::concat_text_sql({"a"}, F::Spark), "CASE WHEN a IS NULL THEN 'n' ELSE CONCAT('v', CAST(a AS VARCHAR)) END");
  // T-SQL's CONCAT reads NULL as empty: the marker comes from the CASE, not from CONCAT.
  EXPECT_EQ(dp::concat_text_sql({"a", "b"}, F::TSql),
            "CONCAT(CASE WHEN a IS NULL THEN 'n' ELSE CONCAT('v', CAST(a AS NVARCHAR(MAX))) END, '\x1f', "
            "CASE WHEN b IS NULL THEN 'n' ELSE CONCAT('v', CAST(b AS NVARCHAR(MAX))) END)");
  // Oracle's CONCAT takes two arguments.
  EXPECT_EQ(dp::concat_text_sql({"a", "b", "c"}, F::Oracle),
            "(CASE WHEN a IS NULL THEN 'n' ELSE ('v' || TO_CHAR(a)) END || '\x1f' || "
            "CASE WHEN b IS NULL THEN 'n' ELSE ('v' || TO_CHAR(b)) END || '\x1f' || "
            "CASE WHEN c IS NULL THEN 'n' ELSE ('v' || TO_CHAR(c)) END)");
  // The families sharing one fingerprint write each value's plain decimal form without
  // trailing zeros (what the real-engine sessions prove equal across them).
  EXPECT_EQ(dp::concat_text_sql({"a"}, F::Postgres),
            "CASE WHEN a IS NULL THEN 'n' ELSE ('v' || CASE WHEN a::text ~ '^-?(0|[1-9][0-9]*)[.][0-9]+$' "
            "THEN RTRIM(RTRIM(a::text, '0'), '.') ELSE a::text END) END");
  // HASH_AGG is Snowflake's own function and works on the columns directly, with no text form, so
  // the result means something only beside another Snowflake fingerprint. The filter is wrapped in
  // parentheses, which keeps an OR inside it from mixing with conditions joined by AND.
  EXPECT_EQ(dp::fingerprint_query(table("t"), SqlDialect::Snowflake, {"id", "v"}, std::string("x = 1")),
            "SELECT COUNT(*), HASH_AGG(\"id\", \"v\") FROM \"t\" WHERE (x = 1)");
}

// Each key column gets its own pair of bounds, all joined with AND, so a composite range is a box
// and not a range in tuple order: between (1, 5) and (10, 50), the row (3, 60) is left out
// although 3 lies between 1 and 10. That fits segments laid out as a grid over the columns.
TEST(SqlText, KeyRangeFilters) {
  using B = std::vector<dp::KeyValue>;
  std::vector<std::string> keys{"k1", "k2"};
  B lo{I(1), I(5)}, hi{I(10), I(50)};
  EXPECT_EQ(dp::key_range_where_sql(keys, nullptr, nullptr, std::string("x"), F::Postgres), " WHERE (x)");
  EXPECT_EQ(dp::key_range_where_sql(keys, &lo, &hi, std::string("x"), F::Postgres),
            " WHERE \"k1\" >= 1 AND \"k2\" >= 5 AND \"k1\" < 10 AND \"k2\" < 50 AND (x)");
  B tlo{T("a")}, thi{T("m")};
  // A text upper bound is taken in with <=, while an ordinary integer one is left out with <. Text
  // ranges are not split into neighbouring segments, so no other segment would pick up the row
  // whose key is m.
  EXPECT_EQ(dp::key_range_where_sql({"k"}, &tlo, &thi, std::nullopt, F::Postgres), " WHERE \"k\" >= 'a' AND \"k\" <= 'm'");
  // With nothing to restrict, the result is empty and not a bare WHERE, so it can be appended to a
  // statement as it is; the row count query below shows the outcome.
  EXPECT_EQ(dp::key_range_where_sql(keys, nullptr, nullptr, std::nullopt, F::Postgres), "");
  EXPECT_EQ(dp::row_count_query(table("t"), SqlDialect::Postgres, keys, nullptr, nullptr, std::nullopt),
            "SELECT COUNT(*) FROM \"t\"");
  // Nothing lies above the largest 64-bit key, so that bound takes its key in.
  B top{I(std::numeric_limits<std::int64_t>::max())}, from{I(0)};
  EXPECT_EQ(dp::key_range_where_sql({"k"}, &from, &top, std::nullopt, F::Postgres),
            " WHERE \"k\" >= 0 AND \"k\" <= 9223372036854775807");
}

// The key holds a backslash, a quote and then SQL text. Where a backslash is an ordinary
// character, as in these Postgres and T-SQL literals, doubling the quote is enough. In MySQL the
// backslash must be doubled too: otherwise it would use up the first of the two quotes, the second
// would end the literal, and OR 1=1 would run as SQL.
TEST(SqlText, CraftedKeysStayInsideTheirLiteral) {
  using B = std::vector<dp::KeyValue>;
  B lo{T("a\\' OR 1=1 -- ")}, hi{T("z")};
  struct Case {
    F family;
    const char* literal;
  };
  // BigQuery and Spark do not read two quotes in a row as one, so they get a backslash before the
  // quote. The key's backslash and quote thus become three backslashes and a quote.
  for (const Case& c : {Case{F::Postgres, "'a\\'' OR 1=1 -- '"}, Case{F::MySql, "'a\\\\'' OR 1=1 -- '"},
                        Case{F::ClickHouse, "'a\\\\'' OR 1=1 -- '"}, Case{F::Snowflake, "'a\\\\'' OR 1=1 -- '"},
                        Case{F::BigQuery, "'a\\\\\\' OR 1=1 -- '"}, Case{F::Spark, "'a\\\\\\' OR 1=1 -- '"},
                        Case{F::TSql, "'a\\'' OR 1=1 -- '"}}) {
    std::string where = dp::key_range_where_sql({"k"}, &lo, &hi, std::nullopt, c.family);
    // The fragment runs from >= to the AND of the upper bound, so it shows not only how the
    // literal starts but also that it ends where the next condition begins.
    EXPECT_NE(where.find(std::string(">= ") + c.literal + " AND"), std::string::npos)
        << static_cast<int>(c.family) << ": " << where;
  }
}

TEST(SqlText, BucketQueryEdges) {
  // Equal bounds give width 0, so the division is replaced by the constant bucket 0. The 19
  // characters compared are exactly the length of the expected start.
  EXPECT_EQ(dp::bucket_checksum_query(table("t"), SqlDialect::Spark, {"id"}, "id", I(7), I(7), 32, std::nullopt)
                .substr(0, 19),
            "SELECT 0 AS _bucket");
  // Postgres hashes in a subquery, so here the constant stands in the inner SELECT beside MD5 and
  // not at the start of the query.
  EXPECT_NE(dp::bucket_checksum_query(table("t"), SqlDialect::Postgres, {"id"}, "id", I(7), I(7), 32, std::nullopt)
                .find("(SELECT 0 AS _bucket, MD5("),
            std::string::npos);
  // One bound is text, so there is no offset to compute, and the key's MD5 picks the bucket. Eight
  // hex digits become a signed 32-bit integer, ABS removes the sign and MOD 8 leaves the bucket:
  // -13 gives 13 and then 5. Unlike an arithmetic bucket, such a bucket is not one stretch of
  // neighbouring keys.
  EXPECT_NE(dp::bucket_checksum_query(table("t"), SqlDialect::Postgres, {"id"}, "id", I(1), T("z"), 8, std::nullopt)
                .find("MOD(ABS(('x' || SUBSTRING(MD5(\"id\"::text), 1, 8))::bit(32)::int), 8) AS _bucket"),
            std::string::npos);
}

// The row and join queries cast what they return to text but do not trim trailing zeros as the
// checksum text does, so 1.50 and 1.5 can hash alike and still come back as different texts.
TEST(SqlText, RowsProbesAndJoin) {
  dp::TableRef t = table("t");
  t.schema = "s";
  // ORDER BY names the column through its table. The select list casts id to text and PostgreSQL
  // still calls that output id, so a bare name would sort the texts and put 10 before 9.
  EXPECT_EQ(dp::segment_rows_query(t, SqlDialect::Postgres, {"id", "v"}, {"id"}, {I(1)}, {I(9)}, std::string("v > 0")),
            "SELECT \"id\"::text, \"v\"::text FROM \"s\".\"t\" WHERE \"id\" >= 1 AND \"id\" < 9 AND (v > 0) ORDER BY \"t\".\"id\"");
  // One returned group is enough to know that a key repeats. T-SQL writes that limit as TOP 1
  // after SELECT, not as LIMIT at the end. Both columns together form the key, so the same a with
  // two different b is no duplicate.
  EXPECT_EQ(dp::duplicate_key_query(t, SqlDialect::TSql, {"a", "b"}, std::string("x")),
            "SELECT TOP 1 [a], [b], COUNT(*) AS cnt FROM [s].[t] WHERE (x) GROUP BY [a], [b] HAVING COUNT(*) > 1");
  // The second table's filter sits in a subquery and runs before the join. In the outer WHERE it
  // would also test rows without a partner, whose t2.v is NULL, and lose them. A row of a whose
  // partner has v = 1 therefore counts as missing from b. The mark is - for a row only in the
  // first table, + for one only in the second and ! for a pair that differs. IS DISTINCT FROM
  // makes NULL against 5 a difference and NULL against NULL none.
  EXPECT_EQ(dp::join_diff_query(table("a"), table("b"), SqlDialect::Sqlite, {"id"}, {"v"}, std::nullopt,
                                std::string("v > 1"), std::nullopt, std::nullopt),
            "SELECT COALESCE(CASE WHEN typeof(t1.\"id\") <> 'real' THEN CAST(t1.\"id\" AS TEXT) WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.1g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.1g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.2g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.2g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.3g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.3g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.4g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.4g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.5g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.5g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.6g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.6g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.7g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.7g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.8g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.8g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.9g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.9g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.10g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.10g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.11g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.11g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.12g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.12g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.13g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.13g', t1.\"id\") WHEN abs(t1.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.14g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.14g', t1.\"id\") WHEN CAST(printf('%.15g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%.15g', t1.\"id\") WHEN CAST(printf('%!.16g', t1.\"id\") AS REAL) = t1.\"id\" THEN printf('%!.16g', t1.\"id\") ELSE printf('%!.17g', t1.\"id\") END, CASE WHEN typeof(t2.\"id\") <> 'real' THEN CAST(t2.\"id\" AS TEXT) WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.1g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.1g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.2g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.2g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.3g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.3g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.4g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.4g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.5g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.5g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.6g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.6g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.7g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.7g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.8g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.8g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.9g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.9g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.10g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.10g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.11g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.11g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.12g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.12g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.13g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.13g', t2.\"id\") WHEN abs(t2.\"id\") < 2.2250738585072014e-308 AND CAST(printf('%.14g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.14g', t2.\"id\") WHEN CAST(printf('%.15g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%.15g', t2.\"id\") WHEN CAST(printf('%!.16g', t2.\"id\") AS REAL) = t2.\"id\" THEN printf('%!.16g', t2.\"id\") ELSE printf('%!.17g', t2.\"id\") END) AS _k0, CASE WHEN typeof(t1.\"v\") <> 'real' THEN CAST(t1.\"v\" AS TEXT) WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.1g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.1g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.2g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.2g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.3g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.3g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.4g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.4g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.5g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.5g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.6g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.6g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.7g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.7g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.8g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.8g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.9g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.9g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.10g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.10g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.11g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.11g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.12g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.12g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.13g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.13g', t1.\"v\") WHEN abs(t1.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.14g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.14g', t1.\"v\") WHEN CAST(printf('%.15g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%.15g', t1.\"v\") WHEN CAST(printf('%!.16g', t1.\"v\") AS REAL) = t1.\"v\" THEN printf('%!.16g', t1.\"v\") ELSE printf('%!.17g', t1.\"v\") END AS _v0_l, "
            "CASE WHEN typeof(t2.\"v\") <> 'real' THEN CAST(t2.\"v\" AS TEXT) WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.1g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.1g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.2g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.2g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.3g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.3g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.4g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.4g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.5g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.5g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.6g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.6g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.7g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.7g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.8g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.8g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.9g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.9g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.10g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.10g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.11g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.11g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.12g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.12g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.13g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.13g', t2.\"v\") WHEN abs(t2.\"v\") < 2.2250738585072014e-308 AND CAST(printf('%.14g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.14g', t2.\"v\") WHEN CAST(printf('%.15g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%.15g', t2.\"v\") WHEN CAST(printf('%!.16g', t2.\"v\") AS REAL) = t2.\"v\" THEN printf('%!.16g', t2.\"v\") ELSE printf('%!.17g', t2.\"v\") END AS _v0_r, CASE WHEN t2.\"id\" IS NULL THEN '-' WHEN t1.\"id\" IS NULL THEN '+' "
            "ELSE '!' END AS _diff FROM \"a\" t1 FULL OUTER JOIN (SELECT * FROM \"b\" WHERE v > 1) t2 ON t1.\"id\" = "
            "t2.\"id\" WHERE (t2.\"id\" IS NULL OR t1.\"id\" IS NULL OR t1.\"v\" IS DISTINCT FROM t2.\"v\")");
  // MySQL has no full join: the left half carries the differences, the right half the rows only in table 2.
  EXPECT_EQ(dp::join_diff_query(table("a"), table("b"), SqlDialect::MySql, {"id"}, {}, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt),
            "SELECT COALESCE(CAST(t1.`id` AS CHAR(1073741823)), CAST(t2.`id` AS CHAR(1073741823))) AS _k0, CASE WHEN t2.`id` IS NULL THEN '-' "
            "WHEN t1.`id` IS NULL THEN '+' ELSE '!' END AS _diff FROM `a` t1 LEFT JOIN `b` t2 ON t1.`id` = t2.`id` "
            "WHERE (t2.`id` IS NULL) UNION ALL SELECT COALESCE(CAST(t1.`id` AS CHAR(1073741823)), CAST(t2.`id` AS CHAR(1073741823))) AS _k0, "
            "CASE WHEN t2.`id` IS NULL THEN '-' WHEN t1.`id` IS NULL THEN '+' ELSE '!' END AS _diff FROM `a` t1 RIGHT "
            "JOIN `b` t2 ON t1.`id` = t2.`id` WHERE t1.`id` IS NULL");
  // The wide cast is MySQL's alone: the rest of the family may refuse a CHAR that long.
  for (SqlDialect d : {SqlDialect::Doris, SqlDialect::StarRocks, SqlDialect::SingleStore, SqlDialect::TiDb}) {
    // UNION ALL removes no duplicates, so the right half's condition t1.id IS NULL, seen in the
    // MySQL text above, is what keeps a pair from being reported twice. A pair with different v
    // appears in the left half as !; in the right half its t1.id is set, so it is skipped.
    std::string q = dp::join_diff_query(table("a"), table("b"), d, {"id"}, {"v"}, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt);
    EXPECT_NE(q.find("COALESCE(CAST(t1.`id` AS CHAR), CAST(t2.`id` AS CHAR)) AS _k0"), std::string::npos) << q;
    EXPECT_NE(q.find("CAST(t1.`v` AS CHAR) AS _v0_l"), std::string::npos) << q;
    EXPECT_NE(q.find("UNION ALL"), std::string::npos) << q;
  }
}

TEST(SqlText, ValueDifferences) {
  // The first optional argument is a numeric tolerance, the second a timestamp tolerance in
  // milliseconds. Without them the test must still cope with NULL: a plain a <> b yields NULL when
  // one side is NULL, and WHERE would drop the row. MySQL's <=> is an equality that handles NULL,
  // so its negation is the difference.
  EXPECT_EQ(dp::value_differs_sql("a", "b", F::MySql, std::nullopt, std::nullopt), "NOT(a <=> b)");
  // With one side NULL, a != b is NULL but the isNull part is true, and NULL OR true is true. With
  // both NULL the whole is NULL OR false, which is NULL, so WHERE leaves the row out.
  EXPECT_EQ(dp::value_differs_sql("a", "b", F::ClickHouse, std::nullopt, std::nullopt),
            "(a != b OR isNull(a) != isNull(b))");
  // The tolerance applies only when both values are present; otherwise the ELSE branch decides, so
  // NULL against 3 still differs. The comparison is strict: 2.5 and 2.505 count as equal, and so
  // does a distance of exactly the tolerance.
  EXPECT_EQ(dp::value_differs_sql("a", "b", F::Postgres, 0.01, std::nullopt),
            "(CASE WHEN a IS NOT NULL AND b IS NOT NULL THEN ABS(CAST(a AS DOUBLE PRECISION) - CAST(b AS DOUBLE "
            "PRECISION)) > 0.01 ELSE a IS DISTINCT FROM b END)");
  EXPECT_EQ(dp::value_differs_sql("a", "b", F::BigQuery, std::nullopt, 5),
            "(CASE WHEN a IS NOT NULL AND b IS NOT NULL THEN ABS(TIMESTAMP_DIFF(a, b, MILLISECOND)) > 5 ELSE a IS "
            "DISTINCT FROM b END)");
  // MySQL's TIMESTAMPDIFF has no millisecond unit, so the distance is measured in microseconds and
  // the limit scaled: 7 * 1000 = 7000. The text has no NULL branch of its own, unlike the one
  // value_differs_sql builds just above.
  EXPECT_EQ(dp::timestamp_differs_sql("a", "b", F::MySql, 7), "ABS(TIMESTAMPDIFF(MICROSECOND, a, b)) > 7000");
}

TEST(SqlText, ProfileSampling) {
  // A Boolean column has its MIN and MAX taken over the text form, and the last three of the
  // query's eight outputs are plain NULL, which hold their places without computing anything.
  std::vector<quorlane::data_parity::ColumnSpec> cols = {{"b", dp::ColumnKind::Boolean}};
  auto q = [&](SqlDialect d) { return dp::profile_query(table("t"), d, cols, 12.5, std::nullopt); };
  // 12.5 percent becomes the fraction 0.125, since RAND() runs from 0 up to but not including 1.
  // Each row is drawn on its own, so the sample size only approximates the percentage and changes
  // between runs. SQLite below works in whole percent and keeps just the 12.
  EXPECT_EQ(q(SqlDialect::MySql),
            "SELECT COUNT(*), COUNT(`b`), COUNT(DISTINCT `b`), MIN(CAST(`b` AS CHAR)), MAX(CAST(`b` AS CHAR)), NULL, "
            "NULL, NULL FROM `t` WHERE RAND() < 0.125");
  // random() % 100 runs from -99 to 99: its magnitude is what is compared.
  EXPECT_NE(q(SqlDialect::Sqlite).find("FROM \"t\" WHERE ABS(random() % 100) < 12"), std::string::npos);
  // The generic family gets no sampling clause, so the query reads the whole table although a
  // percentage was passed. The table name follows the last NULL directly, and the next check
  // confirms that no WHERE was added.
  EXPECT_NE(q(SqlDialect::Generic).find("NULL FROM \"t\""), std::string::npos);
  EXPECT_EQ(q(SqlDialect::Generic).find("WHERE"), std::string::npos);
  EXPECT_NE(q(SqlDialect::TSql).find("FROM [t] TABLESAMPLE (12.5 PERCENT)"), std::string::npos);
}

TEST(SqlText, ReconQueries) {
  using R = dp::ReconRule;
  R custom;
  custom.type = R::Type::CustomSql;
  custom.sql1 = "SELECT MAX(x) FROM a";
  custom.sql2 = "SELECT 1; DROP TABLE b";
  // The last argument chooses between sql1 and sql2. The statement is returned unchanged and the
  // filter f is not added, so a custom statement has to carry its own conditions.
  EXPECT_EQ(dp::recon_rule_query(table("a"), SqlDialect::Postgres, custom, std::string("f"), dp::TableSide::Table1),
            "SELECT MAX(x) FROM a");
  // A second statement follows the semicolon, so the fixed replacement text is returned instead,
  // and nothing of the rule's SQL is in the result.
  EXPECT_EQ(dp::recon_rule_query(table("b"), SqlDialect::Postgres, custom, std::nullopt, dp::TableSide::Table2),
            std::string(dp::kRejectedCustomSql));
  // Pins only the length of the replacement text; rewording it usually means changing this number
  // as well.
  EXPECT_EQ(dp::kRejectedCustomSql.size(), 90u);
  R distinct;
  distinct.type = R::Type::DistinctCountMatch;
  distinct.column = "c";
  // Unlike a custom statement, a built-in rule quotes its column for the dialect and puts the
  // filter into the query.
  EXPECT_EQ(dp::recon_rule_query(table("a"), SqlDialect::MySql, distinct, std::string("f"), dp::TableSide::Table1),
            "SELECT COUNT(DISTINCT `c`) FROM `a` WHERE (f)");
}

// The checks run in a fixed order and the first failure gives the message: a; -- x has a semicolon
// and a comment, and reports the semicolon. Semicolons and forbidden words are looked for in the
// raw text, so they are refused even inside quotes. Words match in either case but only as a
// whole: Format is refused, while reunion and union_id pass.
TEST(WhereGuard, RefusalsInOrder) {
  struct Case {
    const char* where;
    const char* message;  // nullptr: accepted
  };
  // Equal numbers of parentheses are not enough. In a = 1) OR (b = 2 they match, but the first one
  // closes a bracket that the filter did not open. Inside the brackets the builders add, it would
  // read (a = 1) OR (b = 2), and key bounds joined before it with AND would no longer restrict the
  // second part. So the order counts, not just the total.
  for (const Case& c : {Case{"a = ';'", "WHERE clause must not contain semicolons"},
                        Case{"a; -- x", "WHERE clause must not contain semicolons"},
                        Case{"a = 1 -- x", "WHERE clause must not contain SQL comments (--)"},
                        Case{"a /* x */", "WHERE clause must not contain block comments (/*)"},
                        Case{"status = 'union'", "WHERE clause must not contain UNION"},
                        Case{"1 INTO x", "WHERE clause must not contain INTO"},
                        Case{"Format = 1", "WHERE clause must not contain FORMAT (ClickHouse injection vector)"},
                        Case{"(a = 1", "WHERE clause has unbalanced parentheses (unclosed open paren)"},
                        Case{"a = 1)", "WHERE clause has unbalanced parentheses (extra closing paren)"},
                        Case{"a = 1) OR (b = 2", "WHERE clause has unbalanced parentheses (extra closing paren)"},
                        Case{"reunion = 1", nullptr}, Case{"union_id = 3", nullptr}, Case{"", nullptr},
                        Case{"(a = 1) AND b IN (1, 2)", nullptr}}) {
    // The result holds either the clause or a message. The list names the dialects whose rules the
    // filter has to meet.
    auto r = dp::validate_where_clause(c.where, {SqlDialect::Postgres, SqlDialect::Sqlite});
    if (c.message) {
      // ASSERT ends the test here, because an accepted clause has no error to read on the next
      // line. The cases after it then do not run.
      ASSERT_FALSE(r) << c.where;
      EXPECT_EQ(r.error(), c.message) << c.where;
    } else {
      ASSERT_TRUE(r) << c.where;
      EXPECT_EQ(*r, c.where);
    }
  }
  // The comment forms only some dialects read, refused where the filter reaches one of them.
  struct DialectCase {
    const char* where;
    SqlDialect dialect;
    const char* message;
  };
  const char* hash = "WHERE clause must not contain SQL comments (#)";
  // A reader that ignores # sees ( ) ( ) in the first filter and finds it balanced. MySQL drops
  // everything from # to the end of the line and is left with a = 1, then ) OR (1=1, which closes
  // the surrounding bracket early. For a dialect with this comment form the mark is refused even
  // inside quotes, as a = '#' with BigQuery shows.
  for (const DialectCase& c :
       {DialectCase{"a = 1 # (\n) OR (1=1 # )\n", SqlDialect::MySql, hash}, DialectCase{"a # 1", SqlDialect::TiDb, hash},
        DialectCase{"a = '#'", SqlDialect::BigQuery, hash}, DialectCase{"a # 1", SqlDialect::ClickHouse, hash},
        DialectCase{"a = 1 // ) OR (1 = 1", SqlDialect::Snowflake, "WHERE clause must not contain SQL comments (//)"},
        // Elsewhere they are operators or text: PostgreSQL's "#" is XOR.
        DialectCase{"(a # 1) = 0", SqlDialect::Postgres, nullptr}, DialectCase{"u = 'http://x'", SqlDialect::MySql, nullptr},
        DialectCase{"room = '#5'", SqlDialect::Sqlite, nullptr}, DialectCase{"room = '#5'", SqlDialect::DuckDb, nullptr}}) {
    // Postgres stands beside the dialect under test. It accepts # itself, so that refusal must
    // come from the other one: a single dialect in the list is enough to refuse a filter.
    auto r = dp::validate_where_clause(c.where, {SqlDialect::Postgres, c.dialect});
    if (c.message) {
      ASSERT_FALSE(r) << c.where;
      EXPECT_EQ(r.error(), c.message) << c.where;
    } else {
      // The streamed part is evaluated only when the check fails, so error() is not read from an
      // accepted result.
      EXPECT_TRUE(r) << c.where << ": " << r.error();
    }
  }
  // Parentheses inside quotes as each database reads its quotes: a quote must not hide the
  // parenthesis that ends the session's own bracket around the filter.
  struct QuotedCase {
    const char* where;
    // The dialects whose quoting rules apply. The second case leaves the list empty and must be
    // refused just like the first, so single quotes are understood without a dialect.
    std::vector<SqlDialect> dialects;
    const char* message;
  };
  // Outside its quotes, the first filter has a closing parenthesis before an opening one. Counting
  // the quoted ones too would give a balanced ( ) ( ), so quoted text has to be skipped before the
  // order is judged.
  const char* extra = "WHERE clause has unbalanced parentheses (extra closing paren)";
  // Where a quoted text ends depends on the dialect. In E'\'' Postgres reads the backslash as an
  // escape, so the third quote ends the literal. In Trino the backslash is ordinary, the next two
  // quotes are one doubled quote, and the literal runs on to the end of the filter.
  const char* unterminated = "WHERE clause has an unterminated quoted text";
  // Square brackets give opposite verdicts on the same text: SQLite reads [(] as a quoted name, so
  // the next ) has no partner, while Postgres does not treat brackets as quotes and counts ( ) (
  // ). Dollar quotes, Oracle's q' and BigQuery's r' are refused outright, yet the parameter $1
  // passes. The list type is spelled out because bare braces give the loop no element type to
  // deduce.
  for (const QuotedCase& c : std::initializer_list<QuotedCase>{
           {"v = '(') OR (1=1 OR v = ')'", {SqlDialect::Postgres}, extra},
           {"v = '(') OR (1=1 OR v = ')'", {}, extra},
           {"v = \"(\") OR (1=1 OR v = \")\"", {SqlDialect::DuckDb}, extra},
           {"name = 'a(b' AND (c = ')')", {SqlDialect::Postgres, SqlDialect::MySql}, nullptr},
           {"v = [(] ) OR ( 1=1 OR v = [)]", {SqlDialect::Sqlite}, extra},
           {"v = [(] ) OR ( 1=1 OR v = [)]", {SqlDialect::Postgres}, nullptr},
           {"v = `(` ) OR ( 1=1 OR v = `)`", {SqlDialect::MySql}, extra},
           {"[a(b)] = 1", {SqlDialect::TSql}, nullptr},
           {"v = E'\\'' OR (1 = 1)", {SqlDialect::Postgres}, nullptr},
           {"v = E'\\'' OR (1 = 1)", {SqlDialect::Trino}, unterminated},
           {"v = 'abc", {SqlDialect::Sqlite}, unterminated},
           {"v = $$x$$", {SqlDialect::Postgres}, "WHERE clause must not contain dollar-quoted strings ($)"},
           {"v = $1", {SqlDialect::Postgres}, nullptr},
           {"v = q'[x]'", {SqlDialect::Oracle}, "WHERE clause must not contain alternative-quoted strings (q')"},
           {"v = r'x'", {SqlDialect::BigQuery}, "WHERE clause must not contain raw or triple-quoted strings"},
       }) {
    // Only the case's own dialects are passed, since a further one could refuse the filter by its
    // own quoting rules and hide the verdict under test.
    auto r = dp::validate_where_clause(c.where, c.dialects);
    if (c.message) {
      ASSERT_FALSE(r) << c.where;
      EXPECT_EQ(r.error(), c.message) << c.where;
    } else {
      EXPECT_TRUE(r) << c.where << ": " << r.error();
    }
  }
  EXPECT_TRUE(dp::contains_sql_word("A UNION", "UNION"));
  // A letter or underscore beside the word makes it part of a longer name: UNION_X fails on its
  // right side and XUNION on its left.
  EXPECT_FALSE(dp::contains_sql_word("UNION_X XUNION", "UNION"));
  // The first hit, inside XUNION, is no whole word, but the search has to go on to the
  // free-standing one; stopping at the first hit would miss it.
  EXPECT_TRUE(dp::contains_sql_word("XUNION UNION", "UNION"));
}

// Shortest means the fewest digits that read back as the same double, so 0.1 stays 0.1 and 1.0 / 3
// gets 16 threes. Positionally means that no exponent appears at either end of the scale:
// 0.0000001 and 1e21 are written out in full. Whole numbers have no point, so 10 and not 10.0.
TEST(Numbers, WrittenPositionallyAndShortest) {
  struct Case {
    double v;
    const char* text;
  };
  for (const Case& c : {Case{10, "10"}, Case{0.1, "0.1"}, Case{0.0000001, "0.0000001"}, Case{-2.5, "-2.5"},
                        Case{1e21, "1000000000000000000000"}, Case{123.456, "123.456"}, Case{0, "0"},
                        Case{0.125, "0.125"}, Case{1.0 / 3, "0.3333333333333333"}})
    EXPECT_EQ(dp::format_double(c.v), c.text);
}

}  // namespace
