/*
 * Compares a dialect with DuckDB in two functions with identical bodies.
 */
namespace vernatic {
bool gate(DialectType s) { return s == DialectType::DuckDB; }
bool other(DialectType s) { return s == DialectType::DuckDB; }
}  // namespace vernatic
