#include "engine/assist/names.hpp"

#include "engine/common/sql_dialect.hpp"
#include "engine/common/with_names.hpp"
#include "engine/front/names.hpp"
#include "sql/bare_names.hpp"
#include "sql/quoted_text.hpp"

namespace quorlane::assist {

NameWriter::NameWriter(const schema::SchemaDefinition& s) : dialect_(to_dialect_type(s.dialect)), schema_dialect_(s.dialect) {
  for (const auto& [name, table] : s.tables) {
    if (table.keeps_quotes) kept_.insert(name);
    if (front::key_is_one_name(name, table)) whole_tables_.insert(name);
    for (const auto& c : table.columns) {
      if (c.keeps_quotes) kept_.insert(c.name);
      columns_.insert(c.name);
    }
  }
}

bool NameWriter::whole(std::string_view n) const {
  return n.find('.') != std::string_view::npos && whole_tables_.count(std::string(n));
}

std::string NameWriter::operator()(std::string_view n) const {
  if (kept_.count(std::string(n))) {
    const auto [open, close] = vernatic::name_quote_chars(vernatic::name_quote(dialect_));
    return vernatic::quoted_text(n, open, close);
  }
  std::string out = vernatic::name_for_engine(n, dialect_);
  // In quotes the engine reads the name as written, so it is written as the engine stores it.
  if (out != n) {
    const std::string stored = stored_schema_name(n, false, schema_dialect_);
    if (stored != n) {
      const auto [open, close] = vernatic::name_quote_chars(vernatic::name_quote(dialect_));
      out = vernatic::quoted_text(stored, open, close);
    }
  }
  return out;
}

char NameWriter::quote(std::string_view n) const {
  if (!kept_.count(std::string(n)) && vernatic::name_for_engine(n, dialect_) == n) return 0;
  return vernatic::name_quote_chars(vernatic::name_quote(dialect_)).first;
}

std::size_t NameWriter::table_at(std::string_view ref) const {
  for (std::size_t at = 0;;) {
    // The rest of the text may be one table's own name that holds a dot (sales."q.1").
    if (ref.find('.', at) == std::string_view::npos || whole(ref.substr(at))) return at;
    at = ref.find('.', at) + 1;
  }
}

std::size_t NameWriter::column_at(std::string_view ref) const {
  // The longest tail that is a column of the schema's, so that a dot inside its name stays in it.
  for (std::size_t at = 0; at != std::string_view::npos;) {
    if (columns_.count(std::string(ref.substr(at)))) return at;
    const std::size_t dot = ref.find('.', at);
    at = dot == std::string_view::npos ? dot : dot + 1;
  }
  const std::size_t dot = ref.rfind('.');
  return dot == std::string_view::npos ? 0 : dot + 1;
}

std::string NameWriter::dotted(std::string_view ref) const {
  const std::size_t last = table_at(ref);
  std::string out;
  for (std::size_t at = 0; at < last;) {
    const std::size_t dot = ref.find('.', at);
    out += (*this)(ref.substr(at, dot - at)) + ".";
    at = dot + 1;
  }
  return out + (*this)(ref.substr(last));
}

// The qualifier stays as the user wrote it.
std::string NameWriter::column(std::string_view ref) const {
  const std::size_t at = column_at(ref);
  return std::string(ref.substr(0, at)) + (*this)(ref.substr(at));
}

}  // namespace quorlane::assist
