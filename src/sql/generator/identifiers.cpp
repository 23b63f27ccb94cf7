// Names: identifiers with the dialect's quoting, columns, table references, member access.
#include "sql/bare_names.hpp"
#include "sql/generator/internal.hpp"
#include "sql/reserved.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

Generator::Generator(std::shared_ptr<const GeneratorConfig> config)
    : config_(std::move(config)),
      facts_(&config_->facts()),
      reserved_(reserved_words(config_->dialect)),
      bare_calls_(config_->dialect ? bare_call_words(*config_->dialect) : nullptr),
      plain_names_(!config_->always_quote_identifiers && !config_->lowercase_identifiers),
      // MySQL's names spelled like hexadecimal numbers start with a digit too.
      digit_names_checked_((!config_->identifiers_can_start_with_digit && config_->dialect.has_value()) ||
                           facts_->quote_0x_prefixed_names) {}

namespace {

// Splits a name to be quoted into the part inside the quotes and a suffix kept outside: a
// trailing "(digits)" with an optional direction, or a trailing direction word.
std::size_t quoted_body_length(std::string_view n) {
  const std::size_t p = n.find('(');
  if (p != std::string_view::npos) {
    const std::string_view rest = n.substr(p);
    const bool ends_ok = (!n.empty() && n.back() == ')') ||
                         (rest.size() >= 5 && rest.substr(rest.size() - 5) == ") ASC") ||
                         (rest.size() >= 6 && rest.substr(rest.size() - 6) == ") DESC");
    if (ends_ok) {
      const std::size_t close = n.find(')', p);
      bool digits = close != std::string_view::npos;
      for (std::size_t i = p + 1; digits && i < close; ++i)
        if (!generator::is_digit(static_cast<unsigned char>(n[i]))) digits = false;
      if (digits) return p;
    }
    return n.size();
  }
  if (n.size() >= 4 && n.substr(n.size() - 4) == " ASC") return n.size() - 4;
  if (n.size() >= 5 && n.substr(n.size() - 5) == " DESC") return n.size() - 5;
  return n.size();
}

}  // namespace

void Generator::append_quoted(char32_t open, char32_t close, std::string_view name) {
  generator::append_utf8(output, open);
  if (close < 0x80) {
    const char c = static_cast<char>(close);
    for (char ch : name) {
      output += ch;
      if (ch == c) output += c;
    }
  } else {
    std::string q;
    generator::append_utf8(q, close);
    std::size_t at = 0;
    while (true) {
      const std::size_t hit = name.find(q, at);
      if (hit == std::string_view::npos) break;
      output.append(name.substr(at, hit - at + q.size()));
      output += q;
      at = hit + q.size();
    }
    output.append(name.substr(at));
  }
  generator::append_utf8(output, close);
}

void Generator::write_quoted_identifier(std::string_view name) {
  if (context_.athena_ddl && facts_->ddl_hive_quoting) {
    append_quoted(U'`', U'`', name);
    return;
  }
  const char32_t close = config_->identifier_quote_end;
  // A name that starts with the closing quote begins with three quotes once the quote is
  // doubled, which some readers take for a triple-quoted string.
  if (facts_->leading_quote_name_quote != 0 && close < 0x80 && !name.empty() &&
      name.front() == static_cast<char>(close)) {
    append_quoted(facts_->leading_quote_name_quote, facts_->leading_quote_name_quote, name);
    return;
  }
  append_quoted(config_->identifier_quote_start, close, name);
}

bool Generator::leads_statement_as_keyword(std::string_view name) const {
  // A leading unary plus is not kept, so a name after one comes first too.
  return statement_run_ && output.empty() && opens_statement(name);
}

GenStatus Generator::generate_identifier(const Identifier& id) {
  const std::string_view n = id.name;
  // Most names are written as they stand: unquoted, not reserved, under settings that neither
  // quote, re-case nor inspect them further.
  if (plain_names_ && !id.quoted && !n.empty() && !(statement_run_ && output.empty()) &&
      !(digit_names_checked_ && generator::is_digit(static_cast<unsigned char>(n[0]))) && !is_reserved_word(n))
      [[likely]] {
    output.append(n.data(), n.size());
    // Only a node with side fields can carry comments.
    if (id.side_) write_comments(id.trailing_comments());
    return {};
  }
  return generate_identifier_slow(id);
}

GenStatus Generator::generate_identifier_slow(const Identifier& id) {
  const std::string_view n = id.name;
  // Asked once: both the quoting and the upper-casing below depend on it.
  const bool reserved = !id.quoted && is_reserved_word(n);
  bool quote = id.quoted;
  if (!quote && !n.empty()) {
    // Without a dialect, a name led by a digit is written as it stands.
    const BareNames bare{.reserved = reserved_,
                         .digit_first = config_->identifiers_can_start_with_digit || !config_->dialect.has_value()};
    quote = reserved || !reads_bare(n, bare) || (statement_run_ && output.empty() && leads_statement_as_keyword(n)) ||
            config_->always_quote_identifiers ||
            (facts_->quote_0x_prefixed_names && generator::is_mysql_non_hex_prefixed(n));
  } else if (!quote) {
    quote = config_->always_quote_identifiers;
  }
  // A suffix is split off only from a key part or a name made up from text: a name quoted in
  // the source is one name, whatever it ends with.
  const bool split = quote && (!id.quoted || context_.key_part_names);
  const std::size_t body_len = split ? quoted_body_length(n) : n.size();
  const std::string_view body = n.substr(0, body_len);
  const std::string_view suffix = n.substr(body_len);

  enum class Case { Keep, Lower, Upper } c = Case::Keep;
  if (config_->lowercase_identifiers) {
    if (!id.quoted) c = Case::Lower;
  } else if (facts_->reserved_identifiers_upper && reserved) {
    c = Case::Upper;
  } else if (reserved && bare_calls_ && bare_calls_->reads_call(n) && config_->dialect &&
             name_fold(*config_->dialect) == NameFold::Lower) {
    // A name quoted only as the target reads the word bare as its call is the name the engine
    // reads bare: in the case it folds bare names to.
    c = Case::Lower;
  }
  if (c == Case::Keep) {
    if (quote) {
      write_quoted_identifier(body);
    } else {
      output += body;
    }
  } else {
    std::string cased(body);
    for (char& ch : cased) ch = c == Case::Lower ? generator::ascii_lower(ch) : generator::ascii_upper(ch);
    if (quote) {
      write_quoted_identifier(cased);
    } else {
      output += cased;
    }
  }
  if (!suffix.empty()) output += suffix;
  write_comments(id.trailing_comments());
  return {};
}

void Generator::write_identifier_name(std::string_view name, bool quoted) {
  // The minimal rule of alias names: quoted when the source quoted it or the target reserves it.
  const bool quote = quoted || is_reserved_word(name);
  std::string lowered;
  if (!quoted && config_->lowercase_identifiers) {
    lowered.assign(name);
    for (char& ch : lowered) ch = generator::ascii_lower(ch);
    name = lowered;
  }
  if (quote) {
    write_quoted_identifier(name);
  } else {
    output += name;
  }
}

GenStatus Generator::write_plain_identifier(const Identifier& id) {
  write_identifier_name(id.name, id.quoted);
  write_comments(id.trailing_comments());
  return {};
}

GenStatus Generator::generate_column(const Column& c) {
  // No side fields: no qualifier, no join mark, no comments.
  if (!c.side_) return generate_identifier(c.name);
  if (c.table()) {
    const Identifier& t = *c.table();
    if (facts_->local_qualifier_upper && !t.quoted && t.name.size() == 5 &&
        generator::ascii_lower(t.name[0]) == 'l' && generator::ascii_lower(t.name[1]) == 'o' &&
        generator::ascii_lower(t.name[2]) == 'c' && generator::ascii_lower(t.name[3]) == 'a' &&
        generator::ascii_lower(t.name[4]) == 'l') {
      output += "LOCAL";
    } else {
      QL_GEN_TRY(generate_identifier(t));
    }
    output += '.';
  }
  QL_GEN_TRY(generate_identifier(c.name));
  if (c.join_mark()) QL_GEN_TRY(write_join_mark());
  write_comments(c.trailing_comments());
  return {};
}

namespace {

bool is_sqlite_index_hint(const Expression& h) {
  const Identifier* id = h.get_if<Kind::Identifier>();
  if (!id) return false;
  const std::string_view n = id->name;
  return (n.size() >= 10 && n.substr(0, 10) == "INDEXED BY") || n == "NOT INDEXED";
}

}  // namespace

std::optional<std::vector<Identifier>> Generator::split_table_path(const TableRef& t) const {
  // A source that reads a quoted name with dots as a path of names, written for a target that
  // reads it as one name: the parts become names of their own, as when the source read them.
  if (t.schema || !t.name.quoted || t.name.name.find('.') == std::string::npos) return std::nullopt;
  if (facts_->quoted_table_paths || !config_->source_dialect ||
      !generator_dialect_facts(config_->source_dialect).quoted_table_paths)
    return std::nullopt;
  std::vector<std::string_view> names;
  if (t.catalog) names.push_back(t.catalog->name);
  std::string_view rest = t.name.name;
  for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1))
    names.push_back(rest.substr(0, dot));
  names.push_back(rest);
  if (names.size() > 3) return std::nullopt;
  std::vector<Identifier> parts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Identifier part = i == 0 && t.catalog ? *t.catalog : t.name;
    part.name = std::string(names[i]);
    if (i + 1 < names.size()) part.set_trailing_comments({});
    parts.push_back(std::move(part));
  }
  return parts;
}

GenStatus Generator::write_catalog(const Identifier& catalog) {
  // An unquoted catalog with a dot in it holds the first two parts of a four-part name.
  const std::size_t dot = catalog.name.find('.');
  if (catalog.quoted || dot == std::string::npos) return generate_identifier(catalog);
  Identifier first, second = catalog;
  first.name = catalog.name.substr(0, dot);
  second.name = catalog.name.substr(dot + 1);
  first.quoted = !generator::is_plain_name(first.name);
  second.quoted = !generator::is_plain_name(second.name);
  QL_GEN_TRY(generate_identifier(first));
  output += '.';
  return generate_identifier(second);
}

// DUAL, the one-row table of a dialect that has it, written as its keyword where the target has it
// too, not as a quoted name (MySQL quotes its reserved words); another source's DUAL is a table.
bool Generator::reads_as_dual(const TableRef& t) const {
  if (!facts_->dual_table || t.schema || t.catalog || t.name.quoted || !generator::name_is(t.name.name, "DUAL"))
    return false;
  return !config_->source_dialect || generator_dialect_facts(config_->source_dialect).dual_table;
}

GenStatus Generator::generate_table(const TableRef& t) {
  if (t.only && facts_->table_only) {
    kw("ONLY");
    sp();
  }
  if (t.identifier_func) {
    QL_GEN_TRY(generate_subexpression(*t.identifier_func));
    if (!t.name.name.empty()) {
      if (t.catalog) {
        output += '.';
        QL_GEN_TRY(generate_identifier(*t.catalog));
      }
      if (t.schema) {
        output += '.';
        QL_GEN_TRY(generate_identifier(*t.schema));
      }
      output += '.';
      QL_GEN_TRY(generate_identifier(t.name));
    }
  } else if (const auto path = split_table_path(t)) {
    QL_GEN_TRY(list(*path, ".", [this](const Identifier& part) { return generate_identifier(part); }));
  } else {
    if (t.catalog) {
      QL_GEN_TRY(write_catalog(*t.catalog));
      output += '.';
    }
    if (t.schema) {
      QL_GEN_TRY(generate_identifier(*t.schema));
      output += '.';
    }
    if (reads_as_dual(t)) {
      kw("DUAL");
    } else {
      QL_GEN_TRY(generate_identifier(t.name));
    }
  }
  auto identifiers = [this](const std::vector<Identifier>& names) {
    return parens([&] { return list(names, ", ", [this](const Identifier& n) { return generate_identifier(n); }); });
  };
  if (t.changes) {
    sp();
    QL_GEN_TRY(generate_changes(*t.changes));
  }
  if (!t.partitions.empty()) {
    sp_kw("PARTITION");
    QL_GEN_TRY(identifiers(t.partitions));
  }
  if (t.when && !t.changes) {
    sp();
    QL_GEN_TRY(generate_historical_data(*t.when));
  }
  auto write_system_time = [&] {
    sp();
    output += *t.system_time;
  };
  auto write_hints = [&]() -> GenStatus {
    for (const auto& h : t.hints) {
      sp();
      QL_GEN_TRY(generate_subexpression(h));
    }
    return {};
  };
  const bool time_after_alias = facts_->system_time_after_alias;
  if (t.system_time && !time_after_alias) write_system_time();
  if (t.version) {
    sp();
    QL_GEN_TRY(generate_version(*t.version));
  }
  const bool sample_before_alias = config_->tablesample_before_alias;
  if (t.table_sample && sample_before_alias) QL_GEN_TRY(write_table_sample_suffix(*t.table_sample));
  bool hints_after_alias = false;
  if (facts_->index_hints_after_alias)
    for (const auto& h : t.hints)
      if (is_sqlite_index_hint(h)) hints_after_alias = true;
  if (!hints_after_alias) QL_GEN_TRY(write_hints());
  if (t.alias) {
    sp();
    const bool as = facts_->relation_alias_as &&
                    ((!t.name.name.empty() && t.name.name[0] == '@') || t.alias_explicit_as ||
                     facts_->table_alias_as_always);
    if (as) {
      kw("AS");
      sp();
    }
    QL_GEN_TRY(generate_identifier(*t.alias));
    if (!t.column_aliases.empty() && config_->table_alias_columns) QL_GEN_TRY(identifiers(t.column_aliases));
  }
  if (t.system_time && time_after_alias) write_system_time();
  if (t.table_sample && !sample_before_alias) QL_GEN_TRY(write_table_sample_suffix(*t.table_sample));
  if (hints_after_alias) QL_GEN_TRY(write_hints());
  if (t.final_ && facts_->table_final_keyword) sp_kw("FINAL");
  write_comments(t.trailing_comments);
  return {};
}

GenStatus Generator::generate_dot(const DotAccess& d) {
  QL_GEN_TRY(generate_subexpression(d.this_));
  const Kind k = d.this_.kind();
  output += (facts_->cast_member_colon &&
             (k == Kind::Cast || k == Kind::TryCast || k == Kind::SafeCast))
                ? ':'
                : '.';
  // A field written as a number right after a value the tokenizer reads no member of ('a'.2)
  // would be read as a number with its point.
  const bool joins = tokens::dot_joins_number(output);
  const std::size_t at = output.size();
  QL_GEN_TRY(generate_identifier(d.field));
  if (joins && at < output.size() && std::isdigit(static_cast<unsigned char>(output[at]))) {
    output.insert(at, 1, ' ');
    forget_call_closes();
  }
  return {};
}

}  // namespace vernatic
