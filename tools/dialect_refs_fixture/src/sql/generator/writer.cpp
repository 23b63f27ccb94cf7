// Bad input for the dialect identity check: eight tests it must report (one in gates.cpp), and forms it must leave.
namespace vernatic {
using D = DialectType;
bool a(std::optional<DialectType> d) { return d == DialectType::MySQL; }
bool b(DialectType d) { return D::Oracle != d; }
bool c(const Parser& p) { return p.is_dialect(D::ClickHouse); }
constexpr DialectSet kSet = {DialectType::TSQL,
                             DialectType::Fabric};
int e(DialectType d) {
  switch (d) {
    case D::Hive: return 1;
    default: return 0;
  }
}
bool f(DialectType d) { return d >= DialectType::PostgreSQL; }
bool g(DialectType d) { return in(d, {D::Trino, D::Presto}); }
// Not tests: a dialect handed on, one in a comment (d == DialectType::MySQL), one in a string.
Expression h(Expression e) { return rewrite(std::move(e), D::BigQuery, 1'000); }
const char* k = "d == DialectType::MySQL";
}  // namespace vernatic
