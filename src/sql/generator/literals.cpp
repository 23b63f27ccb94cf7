// Literals: strings with each dialect's escaping, numbers, typed and prefixed literals.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "sql/escape_string.hpp"
#include "sql/generator/internal.hpp"
#include "sql/time.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

namespace {

using EscapeFamily = StringEscapes;

EscapeFamily escape_family(const Generator& g) {
  const GeneratorDialectFacts& f = g.facts();
  // A DDL statement for a target with DDL quoting of its own follows the Hive rules.
  if (f.ddl_hive_quoting && g.context().athena_ddl) return EscapeFamily::Hive;
  return f.string_escapes;
}

// The escape of one byte in a family, or null when it is written unchanged. Every character with
// an entry is ASCII or a C1 control, so the bytes of other UTF-8 sequences pass through.
const char* escape_ascii(EscapeFamily f, unsigned char c) {
  using F = EscapeFamily;
  switch (c) {
    case '\'':
      return (f == F::Redshift || f == F::Hive || f == F::Snowflake || f == F::BigQuery) ? "\\'" : "''";
    // Every family but doubling reads a backslash as the start of an escape.
    case '\\': return (f == F::Doubling) ? nullptr : "\\\\";
    case 0: return (f == F::Doubling || f == F::Redshift) ? nullptr : "\\0";
    case '\a': return (f == F::BigQuery || f == F::ClickHouse) ? "\\a" : nullptr;
    case '\b': return (f == F::BigQuery || f == F::ClickHouse) ? "\\b" : nullptr;
    case '\v': return (f == F::BigQuery || f == F::ClickHouse) ? "\\v" : nullptr;
    case '\f': return (f == F::BigQuery || f == F::ClickHouse) ? "\\f" : nullptr;
    case '\t':
    case '\n':
    case '\r': {
      if (f == F::Doubling || f == F::Redshift) return nullptr;
      return c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
    }
    default: return nullptr;
  }
}

// The bytes no family escapes: such runs are copied whole.
constexpr bool plain_byte(unsigned char c) { return c >= 0x20 && c != '\'' && c != '\\' && c != 0x7F && c != 0xC2; }
constexpr auto kPlainBytes = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = plain_byte(static_cast<unsigned char>(c));
  return t;
}();

void append_hex2(std::string& out, unsigned code, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += "\\x";
  out += digits[(code >> 4) & 0xF];
  out += digits[code & 0xF];
}

}  // namespace

void Generator::write_escaped(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && kPlainBytes[static_cast<unsigned char>(text[i])]) ++i;
  // Nearly every text has nothing to escape.
  output.append(text.data(), i);
  if (i == n) return;
  const EscapeFamily f = escape_family(*this);
  output.reserve(output.size() + (n - i) + 2);
  for (; i < n; ++i) {
    std::size_t run = i;
    while (run < n && kPlainBytes[static_cast<unsigned char>(text[run])]) ++run;
    if (run != i) {
      output.append(text.data() + i, run - i);
      i = run - 1;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (const char* esc = escape_ascii(f, c)) {
      output += esc;
      continue;
    }
    if (f == EscapeFamily::ClickHouse) {
      if (c < 0x20 || c == 0x7F) {
        append_hex2(output, c, true);
        continue;
      }
      // U+0080 to U+009F arrive as the two bytes C2 80 to C2 9F.
      if (c == 0xC2 && i + 1 < n) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) {
          append_hex2(output, next, true);
          ++i;
          continue;
        }
      }
    }
    output += static_cast<char>(c);
  }
}

void Generator::write_string_literal(std::string_view text) {
  // A short text with nothing to escape goes out with its quotes in one append.
  char buf[64];
  if (text.size() <= sizeof buf - 2) {
    std::size_t i = 0;
    buf[0] = '\'';
    for (; i < text.size() && kPlainBytes[static_cast<unsigned char>(text[i])]; ++i) buf[i + 1] = text[i];
    if (i == text.size()) {
      buf[i + 1] = '\'';
      output.append(buf, i + 2);
      return;
    }
  }
  output += '\'';
  write_escaped(text);
  output += '\'';
}

namespace {

bool ends_with(std::string_view s, std::string_view t) {
  return s.size() >= t.size() && s.substr(s.size() - t.size()) == t;
}

// Whether a timestamp text names a time zone (region, abbreviation or numeric offset).
bool has_time_zone(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = generator::ascii_lower(c);
  static constexpr std::string_view kRegions[] = {
      "africa/", "america/", "antarctica/", "arctic/", "asia/", "atlantic/", "australia/", "europe/",
      "indian/", "pacific/", "etc/",     "brazil/",    "canada/", "chile/", "mexico/",    "us/"};
  for (auto r : kRegions)
    if (lower.find(r) != std::string::npos) return true;
  static constexpr std::string_view kZones[] = {
      " utc", " gmt", " cet", " cest", " eet", " eest", " wet", " west", " est", " edt", " cst", " cdt", " mst", " mdt",
      " pst", " pdt", " ist", " bst",  " jst", " kst",  " hkt", " sgt",  " aest", " aedt", " acst", " acdt", " awst"};
  for (auto z : kZones)
    if (ends_with(lower, z)) return true;
  std::string_view t = text;
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!t.empty() && ws(t.front())) t.remove_prefix(1);
  while (!t.empty() && ws(t.back())) t.remove_suffix(1);
  const std::size_t blank = t.rfind(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view last = t.substr(blank + 1);
  if (last.size() < 2 || (last[0] != '+' && last[0] != '-')) return false;
  for (std::size_t i = 1; i < last.size(); ++i)
    if (!generator::is_digit(static_cast<unsigned char>(last[i])) && last[i] != ':') return false;
  return true;
}

std::optional<std::uint64_t> parse_hex_u64(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace


namespace {

// The reader keeps the text of a hex or bit string as written, a backslash with the character
// after it included, so escaping it again would grow it on every pass: only an apostrophe is
// doubled.
void append_kept_quoted(std::string& out, std::string_view open, std::string_view text, bool backslash_escapes) {
  out += open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && backslash_escapes) {
      out += c;
      // A trailing backslash would swallow the closing quote.
      if (i + 1 < text.size()) {
        out += text[++i];
      } else {
        out += c;
      }
    } else if (c == '\'') {
      out += "''";
    } else {
      out += c;
    }
  }
  out += '\'';
}

// A number that is not plain digits: a leading point gets its zero, and the underscores between
// digits go where the target does not read them (`strip`).
void append_number_text(std::string& out, const std::string& text, bool strip) {
  if (!text.empty() && text[0] == '.') {
    out += '0';
  } else if (text.size() >= 2 && text[0] == '-' && text[1] == '.') {
    out += "-0";
    if (strip) {
      for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] != '_') out += text[i];
    } else {
      out.append(text, 1);
    }
    return;
  }
  if (strip) {
    for (char c : text)
      if (c != '_') out += c;
  } else {
    out += text;
  }
}

// b'...' with the quote escaped, control bytes as hex escapes and the escapes the reader kept.
void append_byte_string(std::string& out, std::string_view text) {
  out += "b'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\'') {
      out += "\\'";
    } else if (c == '\\' && i + 1 < text.size()) {
      // The reader keeps a byte string's escapes as written (b'a\tb' holds a backslash and
      // a t): each is written back whole, as the reader takes it again.
      out += text.substr(i, 2);
      ++i;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      append_hex2(out, c, false);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_hex2(out, static_cast<unsigned char>(text[i + 1]), false);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '\'';
}

// An escape string's body after its prefix, as read: an escaped quote doubled, other escapes kept.
void append_escape_string_body(std::string& out, std::string_view content) {
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\\' && i + 1 < content.size()) {
      if (content[i + 1] == '\'') {
        out += "''";
      } else {
        out += c;
        out += content[i + 1];
      }
      ++i;
    } else if (c == '\'') {
      out += "''";
    } else {
      out += c;
    }
  }
  out += '\'';
}

}  // namespace

GenStatus Generator::generate_literal(const Literal& lit) {
  if (const auto* str = lit.get_if<Literal::String>()) {
    write_string_literal(str->_0);
    return {};
  }
  const GeneratorDialectFacts& f = *facts_;
  // The common plain number: digits only, written as stored in every dialect.
  if (const auto* n = lit.get_if<Literal::Number>()) {
    bool plain = !n->_0.empty();
    for (char c : n->_0)
      if (!generator::is_digit(static_cast<unsigned char>(c))) {
        plain = false;
        break;
      }
    if (plain) {
      output += n->_0;
      return {};
    }
  }
  const auto kept_quoted = [&](std::string_view open, std::string_view text) {
    append_kept_quoted(output, open, text, escape_family(*this) != EscapeFamily::Doubling);
  };
  return std::visit(
      [&](const auto& v) -> GenStatus {
        using T = std::decay_t<decltype(v)>;
        const std::string& text = v._0;
        if constexpr (std::is_same_v<T, Literal::String>) {
          write_string_literal(text);
        } else if constexpr (std::is_same_v<T, Literal::Number>) {
          if (f.hex_number_as_identifier && text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            bool all_hex = true;
            for (std::size_t i = 2; i < text.size(); ++i)
              if (!generator::is_hex_digit(static_cast<unsigned char>(text[i]))) all_hex = false;
            if (all_hex) {
              Identifier id;
              id.name = text;
              id.quoted = true;
              return generate_identifier(id);
            }
          }
          append_number_text(output, text, text.find('_') != std::string::npos && !f.number_keeps_underscores);
        } else if constexpr (std::is_same_v<T, Literal::HexString>) {
          switch (f.hex_string_form) {
            case HexStringForm::LowerX: kept_quoted("x'", text); break;
            case HexStringForm::UpperX: kept_quoted("X'", text); break;
            case HexStringForm::ZeroX:
              // 0x takes only hex digits; any other body is kept as the quoted form it was read in.
              if (std::all_of(text.begin(), text.end(),
                              [](char c) { return generator::is_hex_digit(static_cast<unsigned char>(c)); })) {
                output += "0x";
                output += text;
              } else {
                kept_quoted("X'", text);
              }
              break;
          }
        } else if constexpr (std::is_same_v<T, Literal::HexNumber>) {
          const auto value = f.hex_number_keeps_0x ? std::nullopt : parse_hex_u64(text);
          if (value) {
            output += std::to_string(*value);
          } else {
            output += "0x";
            output += text;
          }
        } else if constexpr (std::is_same_v<T, Literal::BitString>) {
          kept_quoted("B'", text);
        } else if constexpr (std::is_same_v<T, Literal::ByteString>) {
          append_byte_string(output, text);
        } else if constexpr (std::is_same_v<T, Literal::NationalString>) {
          write_quoted_literal(f.national_string_prefix ? "N'" : "'", text, "'");
        } else if constexpr (std::is_same_v<T, Literal::Date>) {
          switch (f.date_literal) {
            case LiteralForm::Cast: write_literal_cast(text, "DATE"); break;
            case LiteralForm::Function: write_quoted_literal("TO_DATE('", text, "', 'YYYY-MM-DD')"); break;
            case LiteralForm::Keyword: write_keyword_literal("DATE", text); break;
            case LiteralForm::Text: write_quoted_literal("'", text, "'"); break;
          }
        } else if constexpr (std::is_same_v<T, Literal::Time>) {
          if (f.time_literal == LiteralForm::Text) {
            write_quoted_literal("'", text, "'");
          } else if (f.time_literal == LiteralForm::Cast) {
            write_literal_cast(text, "TIME");
          } else {
            write_keyword_literal("TIME", text);
          }
        } else if constexpr (std::is_same_v<T, Literal::Timestamp>) {
          write_timestamp_literal(text);
        } else if constexpr (std::is_same_v<T, Literal::Datetime>) {
          if (f.datetime_literal == LiteralForm::Text) {
            write_quoted_literal("'", text, "'");
          } else if (f.datetime_literal == LiteralForm::Cast) {
            write_literal_cast(text, f.datetime_cast_type);
          } else {
            write_keyword_literal("DATETIME", text);
          }
        } else if constexpr (std::is_same_v<T, Literal::TripleQuotedString>) {
          if (f.triple_quoted_as_plain_string) {
            write_string_literal(text);
          } else {
            for (int i = 0; i < 3; ++i) generator::append_utf8(output, v._1);
            output += text;
            for (int i = 0; i < 3; ++i) generator::append_utf8(output, v._1);
          }
        } else if constexpr (std::is_same_v<T, Literal::EscapeString>) {
          std::string_view content = text;
          if (content.size() >= 2 && (content.substr(0, 2) == "e:" || content.substr(0, 2) == "E:"))
            content.remove_prefix(2);
          if (f.escape_string_decoded) {
            write_string_literal(vernatic::decode_escape_string(content));
            return {};
          }
          output += f.escape_string_prefix;
          append_escape_string_body(output, content);
        } else if constexpr (std::is_same_v<T, Literal::DollarString>) {
          // The body is the value itself: it takes the target's string escapes.
          write_string_literal(tokens::split_dollar_string(text).body);
        } else if constexpr (std::is_same_v<T, Literal::RawString>) {
          write_string_literal(text);
        }
        return {};
      },
      lit.v);
}

// '...' with the dialect's escapes, between `open` and `close`.
void Generator::write_quoted_literal(std::string_view open, std::string_view text, std::string_view close) {
  output += open;
  write_escaped(text);
  output += close;
}

// The keyword form: TYPE '...'.
void Generator::write_keyword_literal(std::string_view type, std::string_view text) {
  kw(type);
  write_quoted_literal(" '", text, "'");
}

// In the dialect's own cast spelling, so that the text formats to itself.
void Generator::write_literal_cast(std::string_view text, std::string_view type) {
  if (facts_->cast_operator) {
    write_quoted_literal("'", text, "' :> ");
    output += type;
    return;
  }
  write_quoted_literal("CAST('", text, "' AS ");
  output += type;
  output += ')';
}

void Generator::write_timestamp_literal(std::string_view text) {
  const GeneratorDialectFacts& f = *facts_;
  switch (f.timestamp_literal) {
    case LiteralForm::Cast:
      if (f.timestamp_epoch_keyword && text == "epoch") {
        kw("TIMESTAMP");
        output += " 'epoch'";
      } else if (!f.timestamp_zone_cast_type.empty() && has_time_zone(text)) {
        write_literal_cast(text, f.timestamp_zone_cast_type);
      } else if (const std::size_t digits = time::fraction_digits(text, f.timestamp_cast_fraction_limit)) {
        write_literal_cast(text, std::string(f.timestamp_cast_type) + "(" + std::to_string(digits) + ")");
      } else {
        write_literal_cast(text, f.timestamp_cast_type);
      }
      break;
    case LiteralForm::Function: write_quoted_literal("TO_TIMESTAMP('", text, "', 'YYYY-MM-DD HH24:MI:SS.FF6')"); break;
    case LiteralForm::Keyword: write_keyword_literal("TIMESTAMP", text); break;
    case LiteralForm::Text: write_quoted_literal("'", text, "'"); break;
  }
}

GenStatus Generator::generate_boolean(const BooleanLiteral& b) {
  if (facts_->boolean_as_number) {
    output += b.value ? '1' : '0';
  } else {
    write_keyword(b.value ? "TRUE" : "FALSE");
  }
  return {};
}

GenStatus Generator::generate_placeholder(const Placeholder& p) {
  output += '?';
  if (p.index) output += std::to_string(*p.index);
  return {};
}

GenStatus Generator::generate_parameter(const Parameter& p) {
  const std::string_view name = p.name ? std::string_view(*p.name) : std::string_view();
  // Where names are quoted in backquotes, a double-quoted :"x" or @"x" reads as a string (MySQL).
  const char name_quote = config_->identifier_quote_start == U'`' ? '`' : '"';
  auto quoted = [&](char q) {
    output += q;
    for (char c : name) {
      output += c;
      if (c == q) output += q;
    }
    output += q;
  };
  // An index wins over the name for the numbered styles.
  auto numbered = [&](std::string_view sigil) {
    output += sigil;
    if (p.index) {
      output += std::to_string(*p.index);
    } else {
      output += name;
    }
  };
  switch (p.style) {
    case PlaceholderStyle::Question: output += '?'; break;
    case PlaceholderStyle::Dollar: numbered("$"); break;
    case PlaceholderStyle::Colon:
      // A quoted name keeps its quotes: it may be empty, or hold what a bare name cannot.
      if (p.quoted && !p.index) {
        output += ':';
        quoted(name_quote);
        break;
      }
      numbered(":");
      break;
    case PlaceholderStyle::DollarBrace:
      output += "${";
      output += name;
      if (p.expression) {
        output += ':';
        output += *p.expression;
      }
      output += '}';
      break;
    case PlaceholderStyle::Brace:
      output += '{';
      output += name;
      if (p.expression) {
        output += ": ";
        output += *p.expression;
      }
      output += '}';
      break;
    case PlaceholderStyle::At: {
      output += '@';
      if (!p.name) break;
      // A name read as a string had its escapes decoded: it goes out as the dialect writes a string.
      if (p.string_quoted) {
        write_string_literal(name);
        break;
      }
      if (!p.quoted) {
        output += name;
        break;
      }
      quoted(name_quote);
      break;
    }
    case PlaceholderStyle::DoubleAt: output += "@@"; output += name; break;
    case PlaceholderStyle::DoubleDollar: output += "$$"; output += name; break;
    case PlaceholderStyle::Percent:
      if (p.name) {
        output += "%(";
        output += name;
        output += ")s";
      } else {
        output += "%s";
      }
      break;
  }
  return {};
}

GenStatus Generator::generate_float64(const Float64& f) {
  kw("FLOAT64");
  return parens([&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(f.this_));
    if (!f.expression) return {};
    output += ", ";
    return generate_subexpression(*f.expression);
  });
}

GenStatus Generator::generate_introducer(const Expression& this_, const Expression& expression) {
  QL_GEN_TRY(generate_subexpression(this_));
  sp();
  return generate_subexpression(expression);
}

GenStatus Generator::generate_unicode_string(const UnicodeString& u) {
  output += "U&";
  QL_GEN_TRY(generate_subexpression(u.this_));
  QL_GEN_TRY(sp_kw_value("UESCAPE", u.escape));
  return {};
}

}  // namespace vernatic
