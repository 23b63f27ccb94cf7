// Bulk loads and unloads: COPY with its options, credentials and stage references, and PUT.
// What the reader kept as text (stage names, credential pairs, option names) is written back as it
// stood, so a statement round-trips even where the generator knows nothing of an option's meaning.
#include <cctype>
#include <string>
#include <string_view>

#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

const CompactText* stage_text(const Expression& e) {
  const Literal* l = e.get_if<Kind::Literal>();
  const Literal::String* s = l ? l->get_if<Literal::String>() : nullptr;
  return s && !s->_0.empty() && s->_0.front() == '@' ? &s->_0 : nullptr;
}

const CompactText* string_text(const Expression& e) {
  const Literal* l = e.get_if<Kind::Literal>();
  const Literal::String* s = l ? l->get_if<Literal::String>() : nullptr;
  return s ? &s->_0 : nullptr;
}

}  // namespace

void Generator::write_double_quoted(std::string_view name) {
  output += '"';
  for (char c : name) {
    if (c == '"') output += '"';
    output += c;
  }
  output += '"';
}

// One item of an option's value list: bare names, key=value without blanks, nested lists.
GenStatus Generator::generate_copy_option(const Expression& e) {
  auto column_name = [&](const Column& c) -> GenStatus {
    if (c.name.quoted) return generate_identifier(c.name);
    output += c.name.name;
    return {};
  };
  if (const Column* c = e.get_if<Kind::Column>()) return column_name(*c);
  const BinaryOp* eq = e.get_if<Kind::Eq>();
  if (!eq) return generate_subexpression(e);
  if (const Column* c = eq->left.get_if<Kind::Column>())
    QL_GEN_TRY(column_name(*c));
  else
    QL_GEN_TRY(generate_subexpression(eq->left));
  output += '=';
  if (const CompactText* s = string_text(eq->right)) {
    write_string_literal(*s);
    return {};
  }
  const Tuple* t = eq->right.get_if<Kind::Tuple>();
  if (!t) return generate_subexpression(eq->right);
  if (!config().pretty) return parens([&] { return expressions(t->expressions); });
  output += "(\n";
  {
    IndentScope indent(*this);
    bool first = true;
    for (const Expression& item : t->expressions) {
      if (!first) output += ",\n";
      first = false;
      write_indent();
      QL_GEN_TRY(generate_subexpression(item));
    }
  }
  output += "\n)";
  return {};
}

GenStatus Generator::visit_Copy(const CopyStmt& c) {
  auto sep = [&] { output += config().pretty ? '\n' : ' '; };
  kw("COPY");
  if (c.is_into) sp_kw("INTO");
  sp();
  if (const CompactText* stage = stage_text(c.this_))
    output += *stage;
  else
    QL_GEN_TRY(generate_subexpression(c.this_));
  if (c.kind) {
    sep();
    kw("FROM");
    sp();
  } else if (!c.files.empty()) {
    sep();
    kw("TO");
    sp();
  }
  QL_GEN_TRY(list(c.files, " ", [&](const Expression& f) -> GenStatus {
    if (const Identifier* id = f.get_if<Kind::Identifier>(); id && id->quoted) {
      // A quoted file name keeps its backticks in every target.
      output += '`';
      for (char ch : id->name) {
        if (ch == '`') output += '`';
        output += ch;
      }
      output += '`';
      return {};
    }
    // A bare file name stays bare: quoted as a name (a keyword such as BY), it would read back as
    // the quoted file name above.
    if (const Column* col = f.get_if<Kind::Column>(); col && !col->table() && !col->name.quoted) {
      output += col->name.name;
      return {};
    }
    if (const CompactText* stage = stage_text(f)) {
      output += *stage;
      return {};
    }
    return generate_subexpression(f);
  }));
  if (c.with_wrapped || c.bracketed) {
    if (c.params.empty()) return {};
    if (c.with_wrapped) sp_kw("WITH");
    output += " (";
    QL_GEN_TRY(list(c.params, ", ", [&](const CopyParameter& p) -> GenStatus {
      QL_GEN_TRY(write_copy_parameter_name(p, true));
      if (!p.values.empty()) {
        output += " = (";
        QL_GEN_TRY(list(p.values, ", ", [&](const Expression& v) { return generate_copy_option(v); }));
        output += ')';
      } else if (p.value) {
        output += p.eq ? " = " : " ";
        QL_GEN_TRY(generate_subexpression(*p.value));
      }
      return {};
    }));
    output += ')';
    return {};
  }
  if (c.credentials) {
    const Credentials& cr = *c.credentials;
    if (cr.storage) {
      sep();
      kw("STORAGE_INTEGRATION");
      output += " = ";
      output += *cr.storage;
    }
    sep();
    kw("CREDENTIALS");
    if (cr.credentials.size() == 1 && cr.credentials[0].first.empty()) {
      sp();
      write_string_literal(cr.credentials[0].second);
    } else {
      output += " = (";
      bool first = true;
      for (const auto& [key, value] : cr.credentials) {
        if (!first) output += ' ';
        first = false;
        output += key;
        output += '=';
        write_string_literal(value);
      }
      output += ')';
    }
    if (cr.encryption) {
      sp_kw("ENCRYPTION");
      output += " = ";
      output += *cr.encryption;
    }
  }
  for (const CopyParameter& p : c.params) {
    sep();
    QL_GEN_TRY(write_copy_parameter_name(p, false));
    if (!p.value) {
      if (p.values.empty()) continue;
      output += p.eq ? " = (" : " (";
      const bool pairs = p.eq && p.values.front().is(Kind::Eq);
      QL_GEN_TRY(list(p.values, pairs ? " " : ", ", [&](const Expression& v) { return generate_copy_option(v); }));
      output += ')';
      continue;
    }
    output += p.eq ? " = " : " ";
    if (!p.values.empty()) {
      QL_GEN_TRY(parens([&] { return list(p.values, " ", [&](const Expression& v) { return generate_copy_option(v); }); }));
      continue;
    }
    QL_GEN_TRY(write_copy_value(*p.value));
  }
  return {};
}

// A plain-form option value: strings in single quotes and names as their text, in every target.
GenStatus Generator::write_copy_value(const Expression& v) {
  if (const CompactText* s = string_text(v)) {
    write_string_literal(*s);
    return {};
  }
  const Identifier* id = v.get_if<Kind::Identifier>();
  if (!id) {
    if (const Column* c = v.get_if<Kind::Column>()) id = &c->name;
  }
  if (!id) return generate_subexpression(v);
  if (id->quoted)
    write_double_quoted(id->name);
  else
    output += id->name;
  return {};
}

GenStatus Generator::write_copy_parameter_name(const CopyParameter& p, bool as_keyword) {
  if (p.name_quoted) {
    Identifier name;
    name.name = p.name;
    name.quoted = true;
    return generate_identifier(name);
  }
  if (as_keyword)
    kw(p.name);
  else
    output += p.name;
  return {};
}

GenStatus Generator::visit_CopyParameter(const CopyParameter& p) {
  QL_GEN_TRY(write_copy_parameter_name(p, true));
  const std::string_view separator = p.eq ? " = " : " ";
  if (p.value) {
    output += separator;
    QL_GEN_TRY(generate_subexpression(*p.value));
  }
  if (!p.values.empty()) {
    output += separator;
    QL_GEN_TRY(parens([&] { return expressions(p.values); }));
  }
  return {};
}

GenStatus Generator::visit_Credentials(const Credentials& c) {
  kw("CREDENTIALS");
  output += " (";
  bool first = true;
  for (const auto& [key, value] : c.credentials) {
    if (!first) output += ", ";
    first = false;
    output += key;
    output += '=';
    write_string_literal(value);
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_StageReference(const StageReference& s) {
  if (s.quoted)
    write_string_literal(s.path ? s.name + *s.path : s.name);
  else {
    output += s.name;
    if (s.path) output += *s.path;
  }
  if (!s.file_format && !s.pattern) return {};
  output += " (";
  if (s.file_format) {
    kw("FILE_FORMAT");
    output += " => ";
    QL_GEN_TRY(generate_subexpression(*s.file_format));
  }
  if (s.file_format && s.pattern) output += ", ";
  if (s.pattern) {
    kw("PATTERN");
    output += " => ";
    write_string_literal(*s.pattern);
  }
  output += ')';
  return {};
}

namespace {

// The stage references a PUT reads back bare to the same text: @~ or @[%]name[.name...], then
// /segments of name characters and dashes. Anything else (a dot after @~, a file name's dot, an
// operator) would read back as other tokens or not at all.
bool put_target_reads_bare(std::string_view s) {
  const auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  if (!s.starts_with('@')) return false;
  std::size_t i = 1;
  if (s.substr(i).starts_with('~')) {
    ++i;
  } else {
    if (i < s.size() && s[i] == '%') ++i;
    while (true) {
      if (i >= s.size() || !(std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_')) return false;
      while (i < s.size() && name_char(s[i])) ++i;
      if (i >= s.size() || s[i] != '.') break;
      ++i;
    }
  }
  while (i < s.size()) {
    if (s[i++] != '/') return false;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '-')) ++i;
  }
  // -- and // would begin a comment in the bare path.
  return s.find("--") == std::string_view::npos && s.find("//") == std::string_view::npos;
}

}  // namespace

GenStatus Generator::visit_Put(const PutStmt& p) {
  kw("PUT");
  sp();
  if (p.source_quoted)
    write_string_literal(p.source);
  else
    output += p.source;
  sp();
  // A stage reference is written bare; any other target text as the string it was read from.
  const CompactText* s = string_text(p.target);
  if (s && put_target_reads_bare(s->view()))
    output += *s;
  else
    QL_GEN_TRY(generate_subexpression(p.target));
  for (const CopyParameter& param : p.params) {
    sp();
    output += param.name;
    if (!param.value) continue;
    output += '=';
    QL_GEN_TRY(generate_subexpression(*param.value));
  }
  return {};
}

}  // namespace vernatic
