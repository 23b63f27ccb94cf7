#include "engine/assist/names.hpp"

#include "engine/common/sql_dialect.hpp"
#include "sql/bare_names.hpp"
#include "sql/quoted_text.hpp"

namespace quorlane::assist {

NameWriter::NameWriter(const schema::SchemaDefinition& s) : dialect_(to_dialect_type(s.dialect)) {
  for (const auto& [name, table] : s.tables) {
    if (table.keeps_quotes) kept_.insert(name);
    for (const auto& c : table.columns)
      if (c.keeps_quotes) kept_.insert(c.name);
  }
}

std::string NameWriter::operator()(std::string_view n) const {
  if (kept_.count(std::string(n))) {
    const auto [open, close] = vernatic::name_quote_chars(vernatic::name_quote(dialect_));
    return vernatic::quoted_text(n, open, close);
  }
  return vernatic::name_for_engine(n, dialect_);
}

char NameWriter::quote(std::string_view n) const {
  if (!kept_.count(std::string(n)) && vernatic::name_for_engine(n, dialect_) == n) return 0;
  return vernatic::name_quote_chars(vernatic::name_quote(dialect_)).first;
}

std::string NameWriter::dotted(std::string_view ref) const {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t dot = ref.find('.', at);
    out += (*this)(ref.substr(at, dot == std::string_view::npos ? ref.npos : dot - at));
    if (dot == std::string_view::npos) return out;
    out += '.';
    at = dot + 1;
  }
}

std::string NameWriter::column(std::string_view ref) const {
  const std::size_t dot = ref.rfind('.');
  if (dot == std::string_view::npos) return (*this)(ref);
  return std::string(ref.substr(0, dot + 1)) + (*this)(ref.substr(dot + 1));
}

}  // namespace quorlane::assist
