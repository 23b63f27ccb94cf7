#include "engine/validate/syntax.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/gsp/walk.hpp"

namespace quorlane::validator {
namespace {

using D = SqlDialect;

enum class Construct : std::uint8_t { Top, LimitComma, Fetch, DoubleColon, ILike, NullSafeEqual, TrailingComma };

struct Row {
  Construct construct;
  std::string_view shown;
  // The dialects whose engines refuse it, as PostgreSQL, MariaDB (for mysql), SQLite and DuckDB
  // do here.
  std::initializer_list<SqlDialect> lacking;
};

constexpr Row kRows[] = {
    {Construct::Top, "SELECT TOP", {D::Postgres, D::MySql, D::Sqlite, D::DuckDb}},
    {Construct::LimitComma, "LIMIT offset, count", {D::Postgres, D::DuckDb}},
    {Construct::Fetch, "FETCH FIRST", {D::Sqlite}},
    {Construct::DoubleColon, "the :: cast", {D::MySql, D::Sqlite}},
    {Construct::ILike, "ILIKE", {D::MySql, D::Sqlite}},
    {Construct::NullSafeEqual, "the <=> operator", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::TrailingComma, "a comma before FROM", {D::Postgres, D::MySql, D::Sqlite}},
};

const Row* lacking(Construct c, SqlDialect d) {
  for (const Row& r : kRows)
    if (r.construct == c && std::find(r.lacking.begin(), r.lacking.end(), d) != r.lacking.end()) return &r;
  return nullptr;
}

class Finder final : public gsp::Visitor {
 public:
  explicit Finder(SqlDialect d) : dialect_(d) {}
  const Row* found = nullptr;

  gsp::WalkControl enter_query(const gsp::Query& q) override {
    if (q.limit_comma) note(Construct::LimitComma);
    if (q.fetch) note(Construct::Fetch);
    return go();
  }
  void enter_select(const gsp::Select& s) override {
    if (s.top) note(Construct::Top);
    if (s.trailing_comma) note(Construct::TrailingComma);
  }
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* c = e.as<gsp::Cast>(); c && c->kind == gsp::CastKind::DoubleColon) note(Construct::DoubleColon);
    if (const auto* l = e.as<gsp::Like>(); l && l->kind == gsp::LikeKind::ILike) note(Construct::ILike);
    if (const auto* b = e.as<gsp::BinaryOp>(); b && b->op == gsp::BinaryOperator::Spaceship)
      note(Construct::NullSafeEqual);
    return go();
  }

 private:
  void note(Construct c) {
    if (!found) found = lacking(c, dialect_);
  }
  gsp::WalkControl go() const { return found ? gsp::WalkControl::Stop : gsp::WalkControl::Continue; }
  SqlDialect dialect_;
};

}  // namespace

std::optional<ValidationError> foreign_syntax(const gsp::Statement& statement, SqlDialect dialect) {
  Finder f(dialect);
  gsp::walk(statement, f);
  if (!f.found) return std::nullopt;
  ErrorKind kind;
  kind.type = ErrorKind::Type::SyntaxError;
  return make_error(std::move(kind), "Syntax error: " + std::string(f.found->shown) + " is not " +
                                         std::string(sql_dialect_name(dialect)) + " syntax");
}

}  // namespace quorlane::validator
