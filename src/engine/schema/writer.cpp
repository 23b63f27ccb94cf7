// Writing the schema document: every key in declaration order, absent values as null.
#include <charconv>
#include <cmath>

#include <cstdio>

#include "engine/schema/model.hpp"
#include "engine/schema/yaml_events.hpp"

namespace quorlane::schema {

namespace {

using OJ = nlohmann::ordered_json;

template <typename T>
OJ opt(const std::optional<T>& v) {
  return v ? OJ(*v) : OJ(nullptr);
}
// `raw` keeps non-finite floats for the YAML writer; the JSON forms write them as null.
OJ opt_float(const std::optional<double>& v, bool raw) {
  return (v && (raw || std::isfinite(*v))) ? OJ(*v) : OJ(nullptr);
}
// Starts as an explicit array: a default-constructed value is null, so an empty list would come
// out as null instead of [].
OJ texts(const std::vector<std::string>& v) {
  OJ a = OJ::array();
  for (const auto& s : v) a.push_back(s);
  return a;
}

// The ordered JSON type keeps keys in the order they are first assigned, so the order of these
// statements is the order in the written document.
OJ column_stats(const ColumnStatistics& s, bool raw) {
  OJ mcv = OJ::array();
  for (const auto& m : s.most_common_values) {
    OJ e = OJ::object();
    e["value"] = m.value;
    e["frequency"] = (raw || std::isfinite(m.frequency)) ? OJ(m.frequency) : OJ(nullptr);
    mcv.push_back(std::move(e));
  }
  OJ o = OJ::object();
  o["n_distinct"] = opt_float(s.n_distinct, raw);
  o["null_fraction"] = opt_float(s.null_fraction, raw);
  o["min_value"] = opt(s.min_value);
  o["max_value"] = opt(s.max_value);
  o["most_common_values"] = std::move(mcv);
  o["avg_bytes"] = opt(s.avg_bytes);
  o["compression_ratio"] = opt_float(s.compression_ratio, raw);
  return o;
}

OJ table_stats(const TableStatistics& s) {
  OJ corr = OJ::array();
  for (const auto& g : s.correlated_columns) corr.push_back(texts(g));
  OJ o = OJ::object();
  o["row_count"] = opt(s.row_count);
  o["avg_row_bytes"] = opt(s.avg_row_bytes);
  o["partitioned"] = s.partitioned;
  o["partition_columns"] = texts(s.partition_columns);
  o["correlated_columns"] = std::move(corr);
  o["partition_count"] = opt(s.partition_count);
  o["total_bytes"] = opt(s.total_bytes);
  o["historical_scan_median"] = opt(s.historical_scan_median);
  return o;
}

OJ column(const ColumnDef& c, bool raw) {
  OJ o = OJ::object();
  o["name"] = c.name;
  o["type"] = c.type;
  o["nullable"] = c.nullable;
  o["description"] = opt(c.description);
  o["tags"] = texts(c.tags);
  o["synonyms"] = texts(c.synonyms);
  o["statistics"] = c.statistics ? column_stats(*c.statistics, raw) : OJ(nullptr);
  // Only where set, so that a document, fingerprint or digest of a schema without it stays as it was.
  if (c.keeps_quotes) o["quoted"] = true;
  if (c.auto_increment) o["auto_increment"] = true;
  if (c.auto_increment_start) o["auto_increment_start"] = *c.auto_increment_start;
  if (c.auto_increment_increment) o["auto_increment_increment"] = *c.auto_increment_increment;
  return o;
}

// The table's name is not among the keys here: build uses it as the key this object is stored
// under.
OJ table(const TableDef& t, bool raw) {
  OJ cols = OJ::array();
  for (const auto& c : t.columns) cols.push_back(column(c, raw));
  OJ fks = OJ::array();
  for (const auto& fk : t.foreign_keys) {
    OJ ref = OJ::object();
    ref["table"] = fk.references.table;
    ref["columns"] = texts(fk.references.columns);
    OJ f = OJ::object();
    f["columns"] = texts(fk.columns);
    f["references"] = std::move(ref);
    fks.push_back(std::move(f));
  }
  OJ o = OJ::object();
  o["description"] = opt(t.description);
  o["database"] = opt(t.database);
  o["schema"] = opt(t.schema);
  o["columns"] = std::move(cols);
  // No declared key gives null, while a key list that is present but empty gives [], so the two
  // stay apart.
  o["primary_key"] = t.primary_key ? texts(*t.primary_key) : OJ(nullptr);
  o["foreign_keys"] = std::move(fks);
  o["statistics"] = t.statistics ? table_stats(*t.statistics) : OJ(nullptr);
  o["clustering_keys"] = texts(t.clustering_keys);
  if (t.keeps_quotes) o["quoted"] = true;
  return o;
}

OJ glossary(const Glossary& g) {
  OJ terms = OJ::object();
  for (const auto& [key, t] : g.terms) {
    OJ o = OJ::object();
    o["term"] = t.term;
    o["definition"] = t.definition;
    if (t.column_ref) {
      OJ ref = OJ::object();
      ref["table"] = t.column_ref->table;
      ref["column"] = t.column_ref->column;
      o["column_ref"] = std::move(ref);
    } else {
      o["column_ref"] = nullptr;
    }
    o["synonyms"] = texts(t.synonyms);
    o["description"] = opt(t.description);
    terms[key] = std::move(o);
  }
  OJ o = OJ::object();
  o["terms"] = std::move(terms);
  return o;
}

// Rebuilds the value in the default JSON type, whose objects keep their keys sorted, so the result
// no longer depends on the order of assignment. The number cases stay apart because an unsigned
// value above the signed 64-bit range would not survive as std::int64_t.
nlohmann::json to_sorted(const OJ& v) {
  switch (v.type()) {
    case OJ::value_t::object: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [k, x] : v.items()) o[k] = to_sorted(x);
      return o;
    }
    case OJ::value_t::array: {
      nlohmann::json a = nlohmann::json::array();
      for (const auto& x : v) a.push_back(to_sorted(x));
      return a;
    }
    case OJ::value_t::string: return v.get<std::string>();
    case OJ::value_t::boolean: return v.get<bool>();
    case OJ::value_t::number_unsigned: return v.get<std::uint64_t>();
    case OJ::value_t::number_integer: return v.get<std::int64_t>();
    case OJ::value_t::number_float: return v.get<double>();
    default: return nullptr;
  }
}

// Writes one value by recursion; `depth` counts the enclosing containers. A negative `indent`
// gives one line with no spaces after commas or colons. With 2, the keys of the outermost object
// stand after two spaces and its closing brace after none.
void write_value(std::string& out, const OJ& v, int indent, int depth) {
  auto newline = [&](int d) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent * d), ' ');
  };
  switch (v.type()) {
    case OJ::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [k, x] : v.items()) {
        if (!first) out.push_back(',');
        first = false;
        if (indent >= 0) newline(depth + 1);
        // The key goes through the library's string dump for its quotes and escapes; bytes that
        // are not valid UTF-8 are replaced instead of raising an exception.
        out += OJ(k).dump(-1, ' ', false, OJ::error_handler_t::replace);
        out += indent >= 0 ? ": " : ":";
        write_value(out, x, indent, depth + 1);
      }
      if (indent >= 0) newline(depth);
      out.push_back('}');
      return;
    }
    case OJ::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& x : v) {
        if (!first) out.push_back(',');
        first = false;
        if (indent >= 0) newline(depth + 1);
        write_value(out, x, indent, depth + 1);
      }
      if (indent >= 0) newline(depth);
      out.push_back(']');
      return;
    }
    case OJ::value_t::number_float: {
      double d = v.get<double>();
      out += std::isfinite(d) ? format_float(d) : "null";
      return;
    }
    default: out += v.dump(-1, ' ', false, OJ::error_handler_t::replace); return;
  }
}

}  // namespace

// Takes the shortest digits that read back as the same double, then places the point itself.
// 1234.5 arrives as 1.2345e+03: digits 12345, exponent 3, so k is 4 and the result is 1234.5.
std::string format_float(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, ec == std::errc() ? p : buf);
  std::string sign;
  if (!sci.empty() && sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  std::size_t epos = sci.find('e');
  std::string mant = sci.substr(0, epos);
  int exp = std::stoi(sci.substr(epos + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = exp + 1;  // the decimal point stands after k digits
  const int n = static_cast<int>(digits.size());
  std::string out = sign;
  // Up to 16 digits before the point are written in full: 1e15 has k = 16 and gives
  // 1000000000000000.0, while 1e16 has k = 17 and stays 1e16.
  if (k > 0 && k <= 16) {
    // Whole numbers are filled with zeros up to the point and get .0, so the text still reads as a
    // float: 1200 has digits 12 and k = 4, hence 1200.0.
    if (k >= n) {
      out += digits + std::string(static_cast<std::size_t>(k - n), '0') + ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(k)) + "." + digits.substr(static_cast<std::size_t>(k));
    }
  } else if (k <= 0 && k > -5) {
    // Small values down to k = -4 keep the plain form: 0.00001 has k = -4 and gets four zeros
    // after the point, while 0.000001 has k = -5 and becomes 1e-6.
    out += "0." + std::string(static_cast<std::size_t>(-k), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    out += "e" + std::to_string(exp);
  }
  return out;
}

namespace {

// Shared by the JSON and YAML forms: to_ordered_json passes false for `raw`, so non-finite floats
// turn into null on the way; to_yaml_string passes true, since YAML has words for them.
OJ build(const SchemaDefinition& s, bool raw) {
  OJ tables = OJ::object();
  for (const auto& [name, t] : s.tables) tables[name] = table(t, raw);
  OJ o = OJ::object();
  o["version"] = s.version;
  o["dialect"] = std::string(sql_dialect_name(s.dialect));
  o["database"] = opt(s.database);
  o["schema_name"] = opt(s.schema_name);
  o["tables"] = std::move(tables);
  o["glossary"] = s.glossary ? glossary(*s.glossary) : OJ(nullptr);
  return o;
}

}  // namespace

nlohmann::ordered_json to_ordered_json(const SchemaDefinition& s) { return build(s, false); }

nlohmann::json serialize_value(const SchemaDefinition& schema) { return to_sorted(to_ordered_json(schema)); }

std::string write_json_text(const nlohmann::ordered_json& value, int indent) {
  std::string out;
  out.reserve(128);
  write_value(out, value, indent, 0);
  return out;
}

std::string serialize_json_string(const SchemaDefinition& schema) {
  return write_json_text(to_ordered_json(schema), 2);
}

std::string serialize_for_context(const SchemaDefinition& schema) {
  return write_json_text(to_ordered_json(schema), -1);
}

// --- YAML text ---

namespace {

// Asks the reader's own word and number tests, so a change to what those accept also changes what
// gets quoted here. Texts such as true, 12, 1.5 or ~ would otherwise come back as a boolean, a
// number or null.
bool reads_back_as_other_than_text(std::string_view t) {
  if (yaml::is_null_word(t) || yaml::parse_bool(t) || yaml::digits_but_not_number(t)) return true;
  if (yaml::parse_unsigned(t) || yaml::parse_signed(t) || yaml::is_wide_integer(t)) return true;
  if (yaml::parse_float(t)) return true;
  // Signed hexadecimal, octal and binary forms read as integers too.
  std::string_view u = t;
  if (!u.empty() && (u[0] == '+' || u[0] == '-')) u.remove_prefix(1);
  return u.size() > 2 && u[0] == '0' && (u[1] == 'x' || u[1] == 'o' || u[1] == 'b');
}

// Texts that plain style would not carry back unchanged for syntactic reasons.
bool plain_is_unsafe(std::string_view t) {
  if (t.empty()) return true;
  const char first = t.front(), last = t.back();
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(first) != std::string_view::npos) return true;
  if (first == ' ' || first == '\t' || last == ' ' || last == '\t') return true;
  // Inside a plain scalar a colon with a space starts a value and a space with # starts a comment;
  // a:b and a#b can stay plain.
  if (t.find(": ") != std::string_view::npos || t.find(" #") != std::string_view::npos) return true;
  if (last == ':') return true;
  if (t.substr(0, 3) == "---" || t.substr(0, 3) == "...") return true;
  for (char c : t) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
    if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',') return true;  // unsafe in flow context
  }
  return false;
}

// Control characters other than line feed and tab force double quotes, the style that has escapes
// for them. Bytes of 0x80 and above pass, so UTF-8 text stays readable.
bool has_unprintable(std::string_view t) {
  for (char c : t) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) return true;
  }
  return t.find('\r') != std::string_view::npos;
}

std::string double_quoted(std::string_view t) {
  std::string out = "\"";
  for (char c : t) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", u);
          out += buf;
        } else {
          out.push_back(c);
        }
    }
  }
  return out + "\"";
}

// The quote itself is doubled: it's becomes 'it''s'. Line breaks do not reach this point, as
// yaml_text sends them to a block literal.
std::string single_quoted(std::string_view t) {
  std::string out = "'";
  for (char c : t) {
    if (c == '\'') out += "''";
    else out.push_back(c);
  }
  return out + "'";
}

// A scalar text in its own style; `indent` is the indentation of block-literal lines.
std::string yaml_text(std::string_view t, int indent) {
  // The order matters: control characters need escapes, which rules out the other styles; a line
  // break then calls for a block literal; what remains is a single line, quoted where either of
  // the two tests above asks for it.
  if (has_unprintable(t)) return double_quoted(t);
  if (t.find('\n') != std::string_view::npos) {
    std::string header = "|";
    // A reader takes the block's indentation from its first non-empty line, so a leading space
    // would be counted as indentation; the digit states the width outright.
    if (!t.empty() && (t.front() == ' ' || t.front() == '\n')) header += "2";
    std::size_t trailing = 0;
    while (trailing < t.size() && t[t.size() - 1 - trailing] == '\n') ++trailing;
    // The sign tells the reader what to do with final line breaks: - drops them, no sign keeps
    // one, + keeps all. "a\nb" gets |-, "a\nb\n" gets |, and "a\n\n" gets |+.
    if (trailing == 0) header += "-";
    else if (trailing > 1) header += "+";
    // One final line break is left out because the caller ends the scalar with its own.
    std::string body(t.substr(0, t.size() - (trailing > 0 ? 1 : 0)));
    std::string out = header;
    std::size_t start = 0;
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    for (;;) {
      std::size_t nl = body.find('\n', start);
      std::string_view line = std::string_view(body).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      out += "\n";
      if (!line.empty()) out += pad + std::string(line);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    return out;
  }
  if (reads_back_as_other_than_text(t) || plain_is_unsafe(t)) return single_quoted(t);
  return std::string(t);
}

std::string yaml_scalar(const OJ& v, int indent) {
  switch (v.type()) {
    case OJ::value_t::null: return "null";
    case OJ::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case OJ::value_t::number_unsigned: return std::to_string(v.get<std::uint64_t>());
    case OJ::value_t::number_integer: return std::to_string(v.get<std::int64_t>());
    case OJ::value_t::number_float: {
      double d = v.get<double>();
      // Tested before format_float, which would write null for these; parse_float reads the three
      // spellings back.
      if (std::isnan(d)) return ".nan";
      if (std::isinf(d)) return d < 0 ? "-.inf" : ".inf";
      return format_float(d);
    }
    case OJ::value_t::string: return yaml_text(v.get<std::string>(), indent);
    default: return "null";
  }
}

bool is_collection(const OJ& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

// The caller has already placed the output at `indent`, so the first entry goes without padding
// and the later ones add it. Each entry ends in a line break, which the next one relies on.
void write_yaml(std::string& out, const OJ& v, int indent) {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (v.is_object()) {
    bool first = true;
    for (const auto& [k, x] : v.items()) {
      if (!first) out += pad;
      first = false;
      // A block literal cannot serve as a key on one line, so a key with a line break is
      // double-quoted and carries it as an escape.
      out += (k.find('\n') != std::string::npos ? double_quoted(k) : yaml_text(k, indent + 2)) + ":";
      if (x.is_object() && !x.empty()) {
        // Nested keys go two columns deeper: tables stands at column 0, a table's name at 2 and
        // its description at 4.
        out += "\n" + pad + "  ";
        write_yaml(out, x, indent + 2);
      } else if (x.is_array() && !x.empty()) {
        // Dashes stand in the column of the key above them, which YAML allows for a list under a
        // key.
        out += "\n" + pad;
        write_yaml(out, x, indent);
      } else {
        out += " " + (x.is_object() ? std::string("{}") : x.is_array() ? std::string("[]") : yaml_scalar(x, indent + 2));
        out += "\n";
      }
    }
    return;
  }
  if (v.is_array()) {
    bool first = true;
    for (const auto& x : v) {
      if (!first) out += pad;
      first = false;
      out += "- ";
      if (is_collection(x)) {
        // The dash and its space take two columns, so the item's later keys are written two
        // columns further in and line up under its first.
        write_yaml(out, x, indent + 2);
      } else {
        out += x.is_object() ? std::string("{}") : x.is_array() ? std::string("[]") : yaml_scalar(x, indent + 2);
        out += "\n";
      }
    }
    return;
  }
  out += yaml_scalar(v, indent) + "\n";
}

}  // namespace

std::string to_yaml_string(const SchemaDefinition& schema) {
  std::string out;
  write_yaml(out, build(schema, true), 0);
  return out;
}

}  // namespace quorlane::schema
