// Forms a transpile step wrote in the target's own SQL: the text as it stands, each hole filled
// with its argument's text.
#include <cstddef>
#include <string_view>

#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// An operand that reads as one value wherever the text puts it; any other is bracketed.
bool stands_alone(const Expression& e) {
  switch (e.kind()) {
    case Kind::Column:
    case Kind::Literal:
    case Kind::Null:
    case Kind::Boolean:
    case Kind::Paren:
    case Kind::Function:
    case Kind::Cast:
    case Kind::TryCast:
    case Kind::Subquery:
    case Kind::TargetForm:
    case Kind::Placeholder:
    case Kind::Parameter: return true;
    default: return false;
  }
}

}  // namespace

GenStatus Generator::visit_TargetForm(const TargetForm& x) {
  const std::string_view text = x.text;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    std::size_t n = 0;
    bool digits = close > open + 1;
    for (std::size_t k = open + 1; k < close; ++k) {
      if (text[k] < '0' || text[k] > '9') digits = false;
      else n = n * 10 + static_cast<std::size_t>(text[k] - '0');
    }
    if (!digits || n >= x.args.size()) {
      write_text(text.substr(i, close + 1 - i));
      i = close + 1;
      continue;
    }
    write_text(text.substr(i, open - i));
    const Expression& a = x.args[n];
    if (stands_alone(a)) {
      QL_GEN_TRY(generate_subexpression(a));
    } else {
      QL_GEN_TRY(parens([&] { return generate_subexpression(a); }));
    }
    i = close + 1;
  }
  write_text(text.substr(i));
  return {};
}

}  // namespace vernatic
