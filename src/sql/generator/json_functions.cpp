// JSON functions: the JSON clause, path calls with their operator form, modification calls,
// OPENJSON, and the splitting of a JSON path into its keys and indexes.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_events.hpp"
#include "base/utf8.hpp"
#include "sql/dialects/parser_features.hpp"
#include "sql/generator/function_call.hpp"
#include "base/unicode_classes.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

namespace generator {
namespace {

// A key in double quotes, `i` just after the opening quote; `i` ends after the closing one. A
// backslash escapes the next character.
std::string read_quoted_key(std::string_view path, std::size_t& i) {
  // The key is gathered with its backslashes still in it, because decoding has to see each escape
  // whole; only the finding of the closing quote happens here.
  std::string raw;
  while (i < path.size() && path[i] != '"') {
    // The backslash is pushed here and the character after it by the next line, untested, so an
    // escaped quote does not end the key: in a\"b" the key runs to the second quote.
    if (path[i] == '\\' && i + 1 < path.size()) raw.push_back(path[i++]);
    raw.push_back(path[i++]);
  }
  // A key that never closes takes the rest of the path and leaves i at the end, so the caller's
  // loop stops.
  if (i < path.size()) ++i;
  // Text that the JSON lexer refuses is kept as it was spelled, backslashes included, rather than
  // failing the whole path.
  return json_unescaped(raw).value_or(raw);
}

}  // namespace

// Reads the text as the inside of a JSON string and gives back its decoded form. When the lexer
// stops on an error, whatever it had put in out is dropped and the caller gets nothing.
std::optional<std::string> json_unescaped(std::string_view text) {
  std::string out;
  quorlane::base::json::Lexer lexer(text, {});
  if (!lexer.string_body(out)) return std::nullopt;
  return out;
}

// Turns a path text into a flat list of steps: $.a[0].b gives a, 0, b. Keys and indexes both come
// out as plain strings, so a caller cannot tell [0] from a key named 0. A path of $ alone gives an
// empty list.
std::vector<std::string> split_json_path(std::string_view path) {
  // The two-character prefix is tried first; otherwise the dot of $.a would be left for the loop.
  // The substr calls are also fine on an empty path, where they give empty text.
  if (path.substr(0, 2) == "$.") {
    path.remove_prefix(2);
  } else if (path.substr(0, 1) == "$") {
    path.remove_prefix(1);
  }
  std::vector<std::string> out;
  std::string current;
  // Empty segments are dropped, which lets every marker call this without checking: the dot after
  // a bracket in a[0].b ends nothing, and a..b gives a and b. The clear puts the moved-from string
  // back in a known state.
  auto end_segment = [&] {
    if (!current.empty()) out.push_back(std::move(current));
    current.clear();
  };
  // Bytes are walked one at a time: the markers are ASCII, so the bytes of other characters
  // are copied whole, as the characters they make.
  std::size_t i = 0;
  while (i < path.size()) {
    const char c = path[i];
    // A double quote opens a key only right after a dot or as the very first character, which is
    // where $."a b" has it once the prefix is gone. Elsewhere, as in a"b, it is an ordinary
    // character of the segment.
    if ((c == '.' && i + 1 < path.size() && path[i + 1] == '"') || (c == '"' && i == 0)) {
      end_segment();
      // Steps over the opening quote, and over the dot when there is one, since read_quoted_key
      // expects to start inside the key.
      i += c == '.' ? 2 : 1;
      out.push_back(read_quoted_key(path, i));
    } else if (c == '.') {
      end_segment();
      ++i;
    } else if (c == '[') {
      end_segment();
      ++i;
      std::string bracket;
      // Quoted text inside the brackets is copied without its quotes and may hold a closing
      // bracket: ['a]b'] gives a]b. Backslashes are not decoded here, unlike in a key after a dot.
      while (i < path.size()) {
        const char b = path[i];
        if (b == '\'' || b == '"') {
          // Without a closing quote the rest of the path belongs to this step, and i moves to the
          // end so that both loops finish.
          const std::size_t close = path.find(b, i + 1);
          const std::size_t stop = close == std::string_view::npos ? path.size() : close;
          bracket.append(path.substr(i + 1, stop - i - 1));
          i = close == std::string_view::npos ? path.size() : close + 1;
        } else if (b == ']') {
          ++i;
          break;
        } else {
          bracket += b;
          ++i;
        }
      }
      // A wildcard adds no step, so $.a[*].b splits into a and b. An empty pair of brackets does
      // add one, an empty string, because it does not pass through end_segment.
      if (bracket != "*") out.push_back(std::move(bracket));
    } else {
      current += c;
      ++i;
    }
  }
  // The last segment has no marker after it to end it.
  end_segment();
  return out;
}

}  // namespace generator

GenStatus Generator::visit_JSON(const JSON& j) {
  kw("JSON");
  QL_GEN_TRY(sp_value(j.this_));
  if (j.with_) {
    // The boolean picks the word that stands before UNIQUE KEYS. A with_ that holds any other kind
    // of node writes nothing.
    if (const BooleanLiteral* b = j.with_->get_if<Kind::Boolean>()) sp_kw(b->value ? "WITH" : "WITHOUT");
  }
  if (j.unique) sp_kw("UNIQUE KEYS");
  return {};
}

GenStatus Generator::visit_JSONSet(const JSONSet& j) { return keyword_call(*this, "JSON_SET", j.this_, j.expressions); }
GenStatus Generator::visit_JSONKeys(const JSONKeys& j) {
  return keyword_call(*this, "JSON_KEYS", j.this_, j.expression, j.expressions);
}
GenStatus Generator::visit_JSONType(const JSONType& j) { return keyword_call(*this, "JSON_TYPE", j.this_); }
GenStatus Generator::visit_CheckJson(const CheckJson& j) { return keyword_call(*this, "CHECK_JSON", j.this_); }

// Where the target has the operator, the document goes on its left and the path on its right;
// otherwise the same parts become a call.
GenStatus Generator::visit_JsonExtractPath(const JsonPathFunc& j) {
  if (!forms_of(*this).json_extract_path_operator) return keyword_call(*this, "JSON_EXTRACT_PATH", j.this_, j.paths);
  QL_GEN_TRY(generate_subexpression(j.this_));
  output += " #> ";
  // A single path is the right operand as it stands. Several are joined into one operand,
  // ARRAY[...], since the operator takes just one value on each side.
  if (j.paths.size() == 1) return generate_subexpression(j.paths[0]);
  kw("ARRAY");
  output += '[';
  QL_GEN_TRY(expressions(j.paths));
  output += ']';
  return {};
}
GenStatus Generator::visit_JsonRemove(const JsonPathFunc& j) {
  return keyword_call(*this, "JSON_REMOVE", j.this_, j.paths);
}
GenStatus Generator::visit_JsonSet(const JsonModifyFunc& j) {
  return keyword_call(*this, "JSON_SET", j.this_, j.path_values);
}
GenStatus Generator::visit_JsonInsert(const JsonModifyFunc& j) {
  return keyword_call(*this, "JSON_INSERT", j.this_, j.path_values);
}

GenStatus Generator::visit_OpenJSON(const OpenJSON& o) {
  QL_GEN_TRY(keyword_call(*this, "OPENJSON", o.this_, o.path));
  // With no columns the call is complete without a WITH list.
  if (o.expressions.empty()) return {};
  sp_kw("WITH");
  output += " (";
  if (!config_->pretty) {
    QL_GEN_TRY(expressions(o.expressions));
    output += ')';
    return {};
  }
  output += '\n';
  {
    // Two scopes indent the columns by two levels. Both end with this block, before the closing
    // parenthesis, which is written at the left margin.
    IndentScope outer(*this);
    IndentScope inner(*this);
    for (std::size_t i = 0; i < o.expressions.size(); ++i) {
      if (i > 0) output += ",\n";
      write_indent();
      QL_GEN_TRY(generate_subexpression(o.expressions[i]));
    }
  }
  output += "\n)";
  return {};
}

// ---- JSON paths

namespace {

// Works on decoded characters, not bytes, so letters outside ASCII stay bare; decode_utf8 moves i
// forward, which is why the loop header has no step. A leading digit is allowed here, unlike in
// is_simple_path_key.
bool is_bare_path_key(std::string_view key) {
  for (std::size_t i = 0; i < key.size();) {
    const char32_t c = quorlane::base::decode_utf8(key, i);
    if (c != U'_' && !quorlane::base::unicode::is_alphanumeric(c)) return false;
  }
  return true;
}

// Returns null for anything but a number literal. The pointer leads into the expression itself, so
// it must not outlive it.
const CompactText* number_literal_text(const Expression& e) {
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  return n ? &n->_0 : nullptr;
}

}  // namespace

GenStatus Generator::visit_JSONPath(const JSONPath& p) {
  // Built apart from the output, so that a failed part leaves nothing behind.
  std::string path;
  // The three common parts are spelled directly and any other kind goes through its own writer. A
  // root, the keys a and b c, and the subscript 0 give $.a."b c"[0].
  for (const Expression& part : p.expressions) {
    if (part.is(Kind::JSONPathRoot)) {
      path += '$';
      continue;
    }
    if (const JSONPathKey* key = part.get_if<Kind::JSONPathKey>()) {
      // The key's raw text is taken, since writing the literal as an expression would put SQL
      // quotes inside the path. A key that is not a string literal falls through to the nested
      // generator below.
      if (const CompactText* k = generator::string_literal_text(key->this_)) {
        path += '.';
        if (is_bare_path_key(*k)) {
          path += *k;
        } else {
          path += '"';
          path += *k;
          path += '"';
        }
        continue;
      }
    }
    if (const JSONPathSubscript* sub = part.get_if<Kind::JSONPathSubscript>()) {
      if (const CompactText* n = number_literal_text(sub->this_)) {
        path += '[';
        path += *n;
        path += ']';
        continue;
      }
    }
    // A generator of its own, with the same settings, collects the part's text so that it can be
    // appended to path instead of landing in this output. An error in it is returned before
    // anything has been written.
    Generator nested = Generator::with_config(config_);
    QL_GEN_TRY(nested.generate_subexpression(part));
    path += nested.output_text();
  }
  // The whole path becomes one SQL string here, so quoting for the dialect is applied once, over
  // the finished text.
  write_string_literal(path);
  return {};
}

GenStatus Generator::visit_JSONPathKey(const JSONPathKey& k) {
  output += '.';
  return generate_subexpression(k.this_);
}
GenStatus Generator::visit_JSONPathSubscript(const JSONPathSubscript& s) {
  output += '[';
  QL_GEN_TRY(generate_subexpression(s.this_));
  output += ']';
  return {};
}
// The first colon is written even when a bound is missing, which keeps the positions readable:
// [1:3], [:3], [1:], and [1::2] for a step without an end.
GenStatus Generator::visit_JSONPathSlice(const JSONPathSlice& s) {
  output += '[';
  if (s.start) QL_GEN_TRY(generate_subexpression(*s.start));
  output += ':';
  if (s.end) QL_GEN_TRY(generate_subexpression(*s.end));
  if (s.step) {
    output += ':';
    QL_GEN_TRY(generate_subexpression(*s.step));
  }
  output += ']';
  return {};
}
GenStatus Generator::visit_JSONPathUnion(const JSONPathUnion& u) {
  output += '[';
  QL_GEN_TRY(expressions(u.expressions));
  output += ']';
  return {};
}
GenStatus Generator::visit_JSONPathFilter(const JSONPathFilter& f) {
  output += "?(";
  QL_GEN_TRY(generate_subexpression(f.this_));
  output += ')';
  return {};
}
GenStatus Generator::visit_JSONPathScript(const JSONPathScript& s) {
  return parens([&] { return generate_subexpression(s.this_); });
}
// The two dots stand alone when no name follows them.
GenStatus Generator::visit_JSONPathRecursive(const JSONPathRecursive& r) {
  output += "..";
  return r.this_ ? generate_subexpression(*r.this_) : GenStatus{};
}

// ---- extraction

namespace {

// JsonValue has no case of its own and takes the default, as would any other kind passed in.
std::string_view extract_name(Kind kind) {
  switch (kind) {
    case Kind::JsonExtract: return "JSON_EXTRACT";
    case Kind::JsonExtractScalar: return "JSON_EXTRACT_SCALAR";
    case Kind::JsonQuery: return "JSON_QUERY";
    default: return "JSON_VALUE";
  }
}

}  // namespace

// The forms are tried in order: the operator the source used, if the target has it, then refusal,
// then a call. The operator forms return early, so the option clauses at the end belong to the
// call form alone.
GenStatus Generator::generate_json_extract_func(Kind kind, const JsonExtractFunc& j) {
  const FunctionForms& ff = forms_of(*this);
  const bool scalar = kind == Kind::JsonExtractScalar;
  if (j.arrow_syntax && ff.json_arrow_operators) {
    // The last argument tells the left operand from the right one. The side matters in a chain of
    // arrows, where an arrow expression on the right groups differently from one on the left.
    QL_GEN_TRY(write_bound_operand(Binding::Arrow, j.this_, false));
    output += scalar ? " ->> " : " -> ";
    return write_bound_operand(Binding::Arrow, j.path, true);
  }
  if (j.hash_arrow_syntax && ff.json_hash_arrow_operator) {
    QL_GEN_TRY(write_bound_operand(Binding::Arrow, j.this_, false));
    output += " #>> ";
    return write_bound_operand(Binding::Arrow, j.path, true);
  }
  // An arrow read in another dialect: where no call keeps JSON as JSON, the text extraction was
  // rewritten before, and the JSON one has no form (JSON_EXTRACT would not run).
  if ((j.arrow_syntax || j.hash_arrow_syntax) && ff.json_value_extraction_absent) {
    // The message names an operator by flag and kind: hash_arrow_syntax with JsonExtractScalar
    // gives #>>, arrow_syntax with JsonExtract gives ->.
    const char* op = j.hash_arrow_syntax ? (scalar ? "#>>" : "#>") : (scalar ? "->>" : "->");
    return unsupported(std::string(op) + " (a JSON value kept as JSON) is not supported in " +
                       std::string(config_->dialect ? dialect_name(*config_->dialect) : "this dialect"));
  }
  std::string_view name = extract_name(kind);
  // Only these two kinds are renamed by dialect; JSON_QUERY and JSON_VALUE keep their names. Under
  // PathText both kinds become the one text function, whether or not the source asked for text.
  if (kind == Kind::JsonExtract || kind == Kind::JsonExtractScalar) {
    if (ff.json_extract_names == JsonExtractNames::PathAndPathText)
      name = scalar ? "JSON_EXTRACT_PATH_TEXT" : "JSON_EXTRACT_PATH";
    if (ff.json_extract_names == JsonExtractNames::PathText) name = "JSON_EXTRACT_PATH_TEXT";
  }
  write_call_name(name);
  output += '(';
  const Expression* value = &j.this_;
  // For such a target a document written as CAST(x AS JSON) is passed as plain x. Only a cast
  // whose type is Json is removed; any other cast stays.
  if (ff.json_extract_unwraps_json_cast) {
    if (const Cast* c = j.this_.get_if<Kind::Cast>(); c && std::holds_alternative<DataType::Json>(c->to.v))
      value = &c->this_;
  }
  QL_GEN_TRY(generate_subexpression(*value));
  // These two functions take each key as an argument of its own, so the test is on the name
  // finally chosen, not on the node's kind.
  const bool key_list = name == "JSON_EXTRACT_PATH" || name == "JSON_EXTRACT_PATH_TEXT";
  const CompactText* path_text = generator::string_literal_text(j.path);
  // A literal path is taken apart: '$.a[0]' becomes the arguments 'a', '0'. The path '$' has no
  // steps, so the document is then the only argument. A path that is not a string literal cannot
  // be split at this point and is written as one argument.
  if (key_list && ff.json_extract_names != JsonExtractNames::AsWritten && path_text) {
    for (const std::string& key : generator::split_json_path(*path_text)) {
      output += ", ";
      write_string_literal(key);
    }
  } else {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(j.path));
  }
  if (j.wrapper_option) sp_kw(*j.wrapper_option);
  // ON SCALAR STRING qualifies the quotes option, so it is written only along with it.
  if (j.quotes_option) {
    sp_kw(*j.quotes_option);
    if (j.on_scalar_string) sp_kw("ON SCALAR STRING");
  }
  if (j.on_error) sp_kw(*j.on_error);
  if (j.returning) {
    sp_kw_sp("RETURNING");
    QL_GEN_TRY(generator::write_data_type(*this, *j.returning));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_JsonExtract(const JsonExtractFunc& j) { return generate_json_extract_func(Kind::JsonExtract, j); }
GenStatus Generator::visit_JsonExtractScalar(const JsonExtractFunc& j) {
  return generate_json_extract_func(Kind::JsonExtractScalar, j);
}
GenStatus Generator::visit_JsonQuery(const JsonExtractFunc& j) { return generate_json_extract_func(Kind::JsonQuery, j); }
GenStatus Generator::visit_JsonValue(const JsonExtractFunc& j) { return generate_json_extract_func(Kind::JsonValue, j); }

}  // namespace vernatic

namespace vernatic {

namespace generator {

// The first byte must be an ASCII letter or an underscore, so a key led by a digit or by a letter
// outside ASCII is not simple and append_colon_key puts it in brackets.
bool is_simple_path_key(std::string_view s) {
  if (s.empty()) return false;
  if (!is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[0] != '_') return false;
  return is_word(s);
}

}  // namespace generator

namespace {

// One segment of a colon path: bare when it is a simple key, else as ["key"] with no dot before
// it (the reader takes a name after a dot, never a bracket), a quote or backslash in it escaped
// (bare, a quote ended the key's string early).
void append_colon_key(std::string& out, std::string_view key) {
  if (generator::is_simple_path_key(key)) {
    out += key;
    return;
  }
  // colon_path writes the dot before it knows how the next key will look, so it is taken back
  // here: x. followed by the key a b becomes x["a b"].
  if (!out.empty() && out.back() == '.') out.pop_back();
  out += "[\"";
  for (char c : key) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += "\"]";
}

// Past the closing quote of the quoted key at `open` (its backslash escapes skipped); npos when
// it does not close.
std::size_t quote_end(std::string_view p, std::size_t open) {
  // The closing quote must be the same character as the opening one, so a single quote inside a
  // double-quoted key does not end it.
  std::size_t at = open + 1;
  while (at < p.size() && p[at] != p[open]) at += p[at] == '\\' ? 2 : 1;
  // A backslash as the last character moves the position one past the end, which this test also
  // takes as a key that does not close.
  return at < p.size() ? at + 1 : std::string_view::npos;
}

// The end of the bracketed step at `open` in a path text: past a quoted key's closing quote
// (a bracket or dot inside the key is part of it), else at the first ']'.
std::size_t bracket_end(std::string_view p, std::size_t open) {
  // In ["a]b"].c the search starts after the quoted key, at offset 6, and the result is 7; the
  // bracket at offset 3 is skipped. For a key that does not close, min turns npos into the length,
  // so the step runs to the end of the text.
  std::size_t from = open + 1;
  if (from < p.size() && (p[from] == '"' || p[from] == '\'')) from = std::min(quote_end(p, from), p.size());
  const std::size_t close = p.find(']', from);
  return close == std::string_view::npos ? p.size() : close + 1;
}

// A path text after "v:": each dotted key bare or bracketed; bracketed steps and subscripts are
// kept as written, with no dot before them.
std::string colon_path(std::string_view p) {
  // For a.b c[0] the output grows as a, then a., then a["b c"] with the dot taken back, then a["b
  // c"][0].
  std::string out;
  std::size_t at = 0;
  // True at the start and after each dot. It makes an empty path give one empty key, [""], and a
  // path ending in a dot end in [""] too.
  bool key_next = true;
  for (;;) {
    const bool bracket = at < p.size() && p[at] == '[';
    // A double quote that never closes fails this test and is handled as part of an ordinary key,
    // where append_colon_key escapes it.
    if (bracket || (at < p.size() && p[at] == '"' && quote_end(p, at) != std::string_view::npos)) {
      // A key already in double quotes ("a b", which may hold a dot) goes in brackets as it
      // stands: quoted again, or after a dot, it would not read back.
      const std::size_t end = bracket ? bracket_end(p, at) : quote_end(p, at);
      if (!out.empty() && out.back() == '.') out.pop_back();
      if (!bracket) out += '[';
      out += p.substr(at, end - at);
      if (!bracket) out += ']';
      at = end;
    } else if (key_next) {
      // An empty key (a..b) is bracketed too: bare, it would add nothing to the path.
      const std::size_t stop = std::min(p.find('.', at), p.find('[', at));
      // The key stops at the nearest dot or bracket, or runs to the end when there is neither. It
      // can be empty, so the position may not move here; the dot consumed below is what moves the
      // loop on.
      const std::string_view key = p.substr(at, stop == std::string_view::npos ? std::string_view::npos : stop - at);
      append_colon_key(out, key);
      at += key.size();
    } else if (at < p.size() && p[at] != '.') {
      // Reached when text follows a bracketed step with no dot between, as in [0]abc. It is
      // neither a key nor a step, so the rest is copied unchanged.
      out += p.substr(at);
      break;
    }
    // Cleared after each key or step, so that only a dot asks for another key; without this, the
    // end of a bracketed step would be read as an empty key.
    key_next = false;
    if (at >= p.size()) break;
    if (p[at] == '.') {
      out += '.';
      ++at;
      key_next = true;
    }
  }
  return out;
}

}  // namespace

GenStatus Generator::visit_JSONExtract(const JSONExtract& j) {
  if (j.variant_extract) {
    // Without the colon operator the path stays one argument of GET_PATH, so nested extractions
    // become nested calls and are not joined.
    if (!forms_of(*this).variant_extract_colon) return keyword_call(*this, "GET_PATH", j.this_, j.expression);
    const CompactText* p = generator::string_literal_text(j.expression);
    // A path known only as an expression cannot be split into keys; it follows the colon as it is
    // generated.
    if (!p) {
      QL_GEN_TRY(generate_subexpression(j.this_));
      output += ':';
      return generate_subexpression(j.expression);
    }
    // A colon path over another reads back as one path (v:a:b as v:a.b): it is written so.
    std::vector<const CompactText*> paths{p};
    // Walks down through nested colon extractions, collecting their path texts, until base is the
    // value they all start from.
    const Expression* base = &j.this_;
    while (const JSONExtract* inner = base->get_if<Kind::JSONExtract>()) {
      const CompactText* q = generator::string_literal_text(inner->expression);
      // An inner extraction is joined only when it has nothing beyond its path, because the colon
      // form has no place for the other fields. One that has more stays as the base and is written
      // by its own visit.
      if (!inner->variant_extract || !q || !inner->expressions.empty() || inner->json_query ||
          inner->option || inner->quote || inner->on_condition || inner->only_json_types || inner->requires_json)
        break;
      paths.push_back(q);
      base = &inner->this_;
    }
    QL_GEN_TRY(generate_subexpression(*base));
    output += ':';
    // The paths were collected from the outermost in, so they are written backwards: path b over
    // path a over v has the list b, a and gives v:a.b.
    for (std::size_t i = paths.size(); i-- > 0;) {
      const std::string part = colon_path(*paths[i]);
      // The first path follows the colon directly, and later ones need a dot unless they open with
      // a bracket: [0] over a gives v:a[0].
      if (i + 1 != paths.size() && !part.starts_with('[')) output += '.';
      output += part;
    }
    return {};
  }
  return keyword_call(*this, "JSON_EXTRACT", j.this_, j.expression, j.expressions);
}

GenStatus Generator::visit_JSONExtractScalar(const JSONExtractScalar& j) {
  return keyword_call(*this, "JSON_EXTRACT_SCALAR", j.this_, j.expression);
}
GenStatus Generator::visit_JSONBExtractScalar(const JSONBExtractScalar& j) {
  return keyword_call(*this, "JSONB_EXTRACT_SCALAR", j.this_, j.expression);
}
GenStatus Generator::visit_JSONExtractArray(const JSONExtractArray& j) {
  return keyword_call(*this, "JSON_EXTRACT_ARRAY", j.this_, j.expression);
}
GenStatus Generator::visit_JSONExtractQuote(const JSONExtractQuote& j) {
  if (j.option) {
    QL_GEN_TRY(generate_subexpression(*j.option));
    sp();
  }
  kw("QUOTES");
  if (j.scalar) sp_kw("SCALAR_ONLY");
  return {};
}
GenStatus Generator::visit_JSONKeysAtDepth(const JSONKeysAtDepth& j) {
  return keyword_call(*this, "JSON_KEYS", j.this_, j.expression);
}
GenStatus Generator::visit_GetExtract(const GetExtract& g) {
  QL_GEN_TRY(generate_subexpression(g.this_));
  output += '[';
  QL_GEN_TRY(generate_subexpression(g.expression));
  output += ']';
  return {};
}

// ---- tests and values

GenStatus Generator::visit_JSONBExists(const JSONBExists& j) { return keyword_call(*this, "JSONB_EXISTS", j.this_, j.path); }

namespace {

// JSON_EXISTS and JSON_VALUE: NAME(document[, path][ KEYWORD clause][ ON ... clause]).
GenStatus write_json_query(Generator& g, std::string_view name, const Expression& document,
                           const std::optional<Expression>& path, std::string_view keyword,
                           const std::optional<Expression>& clause, const std::optional<Expression>& on_condition) {
  // The name goes out before the parentheses, and all the clauses stay inside them in a fixed
  // order: document, path, keyword clause, ON condition.
  g.write_call_name(name);
  return g.parens([&]() -> GenStatus {
    QL_GEN_TRY(generator::write_argument_list(g, document, path));
    QL_GEN_TRY(g.sp_kw_value(keyword, clause));
    return g.sp_value(on_condition);
  });
}

std::string_view null_handling_words(JsonNullHandling h) {
  return h == JsonNullHandling::NullOnNull ? "NULL ON NULL" : "ABSENT ON NULL";
}

}  // namespace

GenStatus Generator::visit_JSONExists(const JSONExists& j) {
  return write_json_query(*this, "JSON_EXISTS", j.this_, j.path, "PASSING", j.passing, j.on_condition);
}

GenStatus Generator::visit_JSONValue(const JSONValue& j) {
  return write_json_query(*this, "JSON_VALUE", j.this_, j.path, "RETURNING", j.returning, j.on_condition);
}

GenStatus Generator::visit_JSONValueArray(const JSONValueArray& j) {
  return keyword_call(*this, "JSON_VALUE_ARRAY", j.this_);
}
GenStatus Generator::visit_JSONArrayContains(const JSONArrayContains& j) {
  return keyword_call(*this, "JSON_ARRAY_CONTAINS", j.this_, j.expression);
}
GenStatus Generator::visit_ParseJSON(const ParseJSON& p) { return keyword_call(*this, "PARSE_JSON", p.this_, p.expression); }
GenStatus Generator::visit_JSONFormat(const JSONFormat& f) {
  if (f.this_) {
    QL_GEN_TRY(generate_subexpression(*f.this_));
    sp();
  }
  kw("FORMAT JSON");
  return {};
}

// ---- constructors

GenStatus Generator::visit_JSONArray(const JSONArray& j) {
  kw("JSON_ARRAY");
  output += '(';
  QL_GEN_TRY(expressions(j.expressions));
  QL_GEN_TRY(sp_value(j.null_handling));
  QL_GEN_TRY(sp_kw_value("RETURNING", j.return_type));
  if (j.strict) sp_kw("STRICT");
  output += ')';
  return {};
}

GenStatus Generator::visit_JsonObject(const JsonObjectFunc& j) {
  // The call of key-value arguments keeps NULL values and takes no other clause: a call with one
  // keeps the standard form, which only a later version reads.
  const bool plain = !j.star && !j.with_unique_keys && !j.returning_type &&
                     (!j.null_handling || *j.null_handling == JsonNullHandling::NullOnNull);
  // Keys and values become one flat argument list, so the pair 'a' and 1 gives
  // JSON_BUILD_OBJECT('a', 1). An unset null_handling qualifies for this form just as NULL ON NULL
  // does.
  if (forms_of(*this).json_object_as_build_object && plain) {
    kw("JSON_BUILD_OBJECT");
    output += '(';
    QL_GEN_TRY(list(j.pairs, ", ", [this](const auto& pair) -> GenStatus {
      QL_GEN_TRY(generate_subexpression(pair.first));
      output += ", ";
      return generate_subexpression(pair.second);
    }));
    output += ')';
    return {};
  }
  kw("JSON_OBJECT");
  output += '(';
  // The star stands in place of the pairs; any pairs on the node are not written with it.
  if (j.star) {
    output += '*';
  } else {
    // Either the settings or the dialect's forms can ask for the comma. Every other configured
    // separator comes out as a colon, giving 'a': 1 rather than 'a', 1.
    const bool comma = config_->json_key_value_separator == "," || forms_of(*this).json_object_pairs_comma;
    const std::string_view separator = comma ? ", " : ": ";
    for (std::size_t i = 0; i < j.pairs.size(); ++i) {
      if (i > 0) output += ", ";
      QL_GEN_TRY(generate_subexpression(j.pairs[i].first));
      output += separator;
      QL_GEN_TRY(generate_subexpression(j.pairs[i].second));
    }
  }
  if (j.null_handling) sp_kw(null_handling_words(*j.null_handling));
  if (j.with_unique_keys) sp_kw("WITH UNIQUE KEYS");
  // FORMAT JSON and ENCODING describe the returned value, so they are nested under RETURNING and
  // not written without it.
  if (j.returning_type) {
    sp_kw_sp("RETURNING");
    QL_GEN_TRY(generator::write_data_type(*this, *j.returning_type));
    if (j.format_json) sp_kw("FORMAT JSON");
    if (j.encoding) {
      sp_kw_sp("ENCODING");
      output += *j.encoding;
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_JSONKeyValue(const JSONKeyValue& k) {
  QL_GEN_TRY(generate_subexpression(k.this_));
  output += ": ";
  return generate_subexpression(k.expression);
}

}  // namespace vernatic

namespace vernatic {

// ---- modification

GenStatus Generator::visit_JSONRemove(const JSONRemove& j) { return keyword_call(*this, "JSON_REMOVE", j.this_, j.expressions); }
GenStatus Generator::visit_JSONArrayAppend(const JSONArrayAppend& j) {
  return keyword_call(*this, "JSON_ARRAY_APPEND", j.this_, j.expressions);
}
GenStatus Generator::visit_JSONArrayInsert(const JSONArrayInsert& j) {
  return keyword_call(*this, "JSON_ARRAY_INSERT", j.this_, j.expressions);
}
GenStatus Generator::visit_JSONStripNulls(const JSONStripNulls& j) {
  return keyword_call(*this, "JSON_STRIP_NULLS", j.this_, j.expression);
}

// ---- aggregates

GenStatus Generator::write_json_agg_filter(const std::optional<Expression>& filter) {
  // The callers invoke this after their closing parenthesis, since FILTER follows the aggregate
  // call: JSON_ARRAYAGG(x) FILTER(WHERE y). Without a filter it writes nothing and succeeds.
  if (!filter) return {};
  sp_kw("FILTER");
  output += '(';
  kw("WHERE");
  sp();
  QL_GEN_TRY(generate_subexpression(*filter));
  output += ')';
  return {};
}

GenStatus Generator::visit_JsonArrayAgg(const JsonArrayAggFunc& j) {
  kw("JSON_ARRAYAGG");
  output += '(';
  QL_GEN_TRY(generate_subexpression(j.this_));
  // The order belongs to the aggregate itself, so it is written inside the parentheses, ahead of
  // the null handling.
  if (j.order_by) {
    sp_kw_sp("ORDER BY");
    QL_GEN_TRY(list(*j.order_by, ", ", [this](const Ordered& o) { return generate_ordered(o); }));
  }
  if (j.null_handling) sp_kw(null_handling_words(*j.null_handling));
  output += ')';
  return write_json_agg_filter(j.filter);
}

GenStatus Generator::visit_JsonObjectAgg(const JsonObjectAggFunc& j) {
  kw("JSON_OBJECTAGG");
  output += '(';
  QL_GEN_TRY(generate_subexpression(j.key));
  // The colon is fixed here; the separator setting that visit_JsonObject consults has no part in
  // it.
  output += ": ";
  QL_GEN_TRY(generate_subexpression(j.value));
  if (j.null_handling) sp_kw(null_handling_words(*j.null_handling));
  output += ')';
  return write_json_agg_filter(j.filter);
}

GenStatus Generator::visit_JSONArrayAgg(const JSONArrayAgg& j) {
  kw("JSON_ARRAYAGG");
  output += '(';
  QL_GEN_TRY(generate_subexpression(j.this_));
  if (j.order) {
    sp();
    // An OrderBy node is spelled out on one line here instead of going through its own writer as a
    // clause. Any other kind of node is generated as an ordinary expression.
    if (const OrderBy* ob = j.order->get_if<Kind::OrderBy>()) {
      kw("ORDER BY");
      sp();
      QL_GEN_TRY(list(ob->expressions, ", ", [this](const Ordered& o) { return generate_ordered(o); }));
    } else {
      QL_GEN_TRY(generate_subexpression(*j.order));
    }
  }
  QL_GEN_TRY(sp_value(j.null_handling));
  QL_GEN_TRY(sp_kw_value("RETURNING", j.return_type));
  if (j.strict) sp_kw("STRICT");
  output += ')';
  return {};
}

GenStatus Generator::visit_JSONObjectAgg(const JSONObjectAgg& j) {
  kw("JSON_OBJECTAGG");
  output += '(';
  QL_GEN_TRY(expressions(j.expressions));
  QL_GEN_TRY(sp_value(j.null_handling));
  // Three states are kept apart: an absent value writes nothing, true writes WITH UNIQUE KEYS and
  // false writes WITHOUT UNIQUE KEYS.
  if (j.unique_keys) {
    sp();
    if (const BooleanLiteral* b = j.unique_keys->get_if<Kind::Boolean>()) kw(b->value ? "WITH UNIQUE KEYS" : "WITHOUT UNIQUE KEYS");
  }
  QL_GEN_TRY(sp_kw_value("RETURNING", j.return_type));
  output += ')';
  return {};
}

GenStatus Generator::visit_JSONBObjectAgg(const JSONBObjectAgg& j) {
  return keyword_call(*this, "JSONB_OBJECT_AGG", j.this_, j.expression);
}

// ---- JSON_TABLE

GenStatus Generator::visit_JSONTable(const JSONTable& j) {
  kw("JSON_TABLE");
  output += '(';
  QL_GEN_TRY(generate_subexpression(j.this_));
  if (j.path) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*j.path));
  }
  // The order of this list is the order of the clauses in the output, with the schema last because
  // its COLUMNS list closes the call. Pointers are used so that the optional children are not
  // copied.
  for (const auto* clause : {&j.error_handling, &j.empty_handling, &j.schema}) {
    if (!*clause) continue;
    sp();
    QL_GEN_TRY(generate_subexpression(**clause));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_JSONSchema(const JSONSchema& s) {
  kw("COLUMNS");
  output += '(';
  // Columns are measured only in pretty mode; otherwise, and for an empty list, they go straight
  // to the output.
  if (!config_->pretty || s.expressions.empty()) {
    QL_GEN_TRY(expressions(s.expressions));
    output += ')';
    return {};
  }
  // Each column is written on its own from the left margin, then laid out by the sum.
  std::vector<std::string> texts;
  std::size_t width = 0;
  for (const Expression& column : s.expressions) {
    // The text has to exist before a layout can be chosen, so each column is made in a generator
    // of its own and kept in texts.
    Generator alone = Generator::with_config(config_);
    QL_GEN_TRY(alone.generate_subexpression(column));
    // The sum counts the bytes of the column texts alone, without separators or indentation. Under
    // a limit of 80, three columns of 30 bytes make 90 and go one per line, while two make 60 and
    // stay together.
    width += alone.output_text().size();
    texts.push_back(alone.output_text());
  }
  // A sum exactly at the limit still stays on one line.
  if (width > config_->max_text_width) {
    output += '\n';
    {
      // The scope ends before the closing parenthesis is written, so that write_indent lines it up
      // with the level outside the columns.
      IndentScope scope(*this);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) output += ",\n";
        write_indent();
        output += texts[i];
      }
    }
    output += '\n';
    write_indent();
  } else {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) output += ", ";
      output += texts[i];
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_JSONColumnDef(const JSONColumnDef& c) {
  // A nested entry has no name or type of its own: it is written as NESTED PATH p and then its
  // inner COLUMNS list, and returns before the fields of an ordinary column.
  if (c.nested_schema) {
    kw("NESTED");
    QL_GEN_TRY(sp_kw_value("PATH", c.path));
    sp();
    return generate_subexpression(*c.nested_schema);
  }
  if (c.this_) QL_GEN_TRY(generate_subexpression(*c.this_));
  if (c.kind) {
    sp();
    output += *c.kind;
  }
  QL_GEN_TRY(sp_kw_value("PATH", c.path));
  if (c.ordinality) sp_kw("FOR ORDINALITY");
  return {};
}

GenStatus Generator::visit_OpenJSONColumnDef(const OpenJSONColumnDef& c) {
  QL_GEN_TRY(generate_subexpression(c.this_));
  sp();
  // A parsed type is written by the target's type rules; without one, the type's text in kind is
  // copied as it stands.
  if (c.data_type) {
    QL_GEN_TRY(generator::write_data_type(*this, *c.data_type));
  } else {
    output += c.kind;
  }
  QL_GEN_TRY(sp_value(c.path));
  if (c.as_json) sp_kw("AS JSON");
  return {};
}

}  // namespace vernatic

namespace vernatic {

GenStatus Generator::visit_JSONCast(const JSONCast& c) {
  QL_GEN_TRY(generate_subexpression(c.this_));
  output += ".:";
  // Nested types are quoted whole where the reader takes a quoted name as the type: their text is
  // made apart, then put between double quotes. Elsewhere a quoted name would read as a name.
  const bool nested = std::holds_alternative<DataType::Array>(c.to.v) ||
                      std::holds_alternative<DataType::Struct>(c.to.v) || std::holds_alternative<DataType::Map>(c.to.v);
  // A simple type, or any type for a reader without quoted types, follows the .: marker unquoted.
  if (!nested || !parser_features(config_->dialect).quoted_subcolumn_types)
    return generator::write_data_type(*this, c.to);
  // The type is generated apart so that only its finished text goes between the quotes; this also
  // means a failure leaves no opening quote in the output.
  Generator alone = Generator::with_config(config_);
  QL_GEN_TRY(generator::write_data_type(alone, c.to));
  output += '"';
  output += alone.output_text();
  output += '"';
  return {};
}

}  // namespace vernatic
