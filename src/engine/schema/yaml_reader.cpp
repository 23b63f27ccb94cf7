// The schema document from YAML text.
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "engine/schema/model.hpp"
#include "engine/schema/record_reader.hpp"
#include "engine/schema/yaml_events.hpp"

namespace quorlane::schema {

namespace detail {

// Builds the whole list from kSqlDialectNames, so the message follows that table. If the table
// held only a and b, the name x would give "unknown variant `x`, expected one of `a`, `b`".
std::string unknown_dialect_message(std::string_view name) {
  std::string msg = "unknown variant `" + std::string(name) + "`, expected one of ";
  for (std::size_t i = 0; i < kSqlDialectNames.size(); ++i) {
    if (i) msg += ", ";
    msg += "`" + std::string(kSqlDialectNames[i]) + "`";
  }
  return msg;
}

}  // namespace detail

namespace {

using detail::RecordKeys;
using detail::Step;
using yaml::Event;
using EK = yaml::Event::Kind;

// Prefix compared against the full tag text: a tag of this plus "int" marks an integer scalar,
// whatever its quoting.
constexpr std::string_view kCoreTag = "tag:yaml.org,2002:";

// Cursor-style access to the event list. Each reading method takes the index of a node and returns
// the index just after it, or an error already worded with path and position. Callbacks given to
// record, list and map must keep that contract, because the loops continue from the index they
// return. Nesting depth, current path and alias spending are members, so they carry across nested
// calls.
class YamlSource {
 public:
  explicit YamlSource(const yaml::Document& doc) : doc_(doc) {}

  // Reads a mapping with a fixed set of fields, calling on_field(f, v) for each known key in
  // document order. Which fields were met is kept in a 32-bit mask, so a field index has to stay
  // below 32.
  template <typename F>
  Step record(std::size_t i, const RecordKeys& keys, F on_field) {
    std::size_t n = 0;
    auto res = resolve(i, n);
    if (!res) return base::unexpected(std::move(res).error());
    const Event& e = doc_.events[n];
    // An empty value counts as a record with no fields: it succeeds only if nothing is required,
    // and on_field is not called. A written null such as ~ has text, so it falls through to the
    // type error below.
    if (is_empty_plain(e)) {
      for (std::size_t f = 0; f < keys.field_count; ++f)
        if (keys.is_required(f)) return fail(n, "missing field `" + std::string(keys.fields[f]) + "`");
      return i + 1;
    }
    if (e.kind != EK::MapStart) return fail(n, "invalid type: " + yaml::describe(doc_, n) + ", expected " + std::string(keys.name));
    if (auto d = enter(n); !d) return base::unexpected(std::move(d).error());
    std::uint32_t seen = 0;
    std::size_t j = n + 1;
    for (;;) {
      if (j >= doc_.events.size()) return syntax();
      if (doc_.events[j].kind == EK::MapEnd) break;
      std::size_t k = 0;
      if (auto r = resolve(j, k); !r) return base::unexpected(std::move(r).error());
      const Event& key = doc_.events[k];
      if (key.kind == EK::SeqStart) return fail(k, "invalid type: sequence, expected field identifier");
      if (key.kind == EK::MapStart) return fail(k, "invalid type: map, expected field identifier");
      std::size_t v = j + 1;
      int f = keys.field_index(key.text);
      // An unknown key is not an error; its value is stepped over unread, so aliases inside it are
      // not followed and cost no budget.
      Step r = f < 0 ? skip(v) : Step(v);
      if (f >= 0) {
        // The check runs before the key joins the path, and the error is placed at the record, not
        // at the second key.
        if (seen & (1U << f)) return fail(n, "duplicate field `" + key.text + "`");
        seen |= 1U << f;
        path_.push_back({key.text, false});
        r = on_field(f, v);
        path_.pop_back();
      }
      if (!r) return r;
      j = *r;
    }
    leave();
    // Required fields can only be judged once the closing event is reached, since keys may come in
    // any order.
    for (std::size_t f = 0; f < keys.field_count; ++f)
      if (keys.is_required(f) && !(seen & (1U << f)))
        return fail(n, "missing field `" + std::string(keys.fields[f]) + "`");
    // Written in place, the record ends at its matching end event; reached through an alias, it
    // takes up one event in the parent. A map at 2 with its end at 6 gives 7, while an alias at 9
    // to that map gives 10.
    return i == n ? doc_.events[n].target + 1 : i + 1;
  }

  template <typename F>
  Step list(std::size_t i, F on_elem) {
    std::size_t n = 0;
    if (auto r = resolve(i, n); !r) return base::unexpected(std::move(r).error());
    const Event& e = doc_.events[n];
    // An empty value reads as an empty list: success with no call to on_elem.
    if (is_empty_plain(e)) return i + 1;
    if (e.kind != EK::SeqStart) return fail(n, "invalid type: " + yaml::describe(doc_, n) + ", expected a sequence");
    if (auto d = enter(n); !d) return base::unexpected(std::move(d).error());
    std::size_t j = n + 1;
    for (std::size_t idx = 0;; ++idx) {
      if (j >= doc_.events.size()) return syntax();
      if (doc_.events[j].kind == EK::SeqEnd) break;
      // The path segment is in place while the element is read, so an error in the third element
      // names [2].
      path_.push_back({"[" + std::to_string(idx) + "]", true});
      Step r = on_elem(j);
      path_.pop_back();
      if (!r) return r;
      j = *r;
    }
    leave();
    return i == n ? doc_.events[n].target + 1 : i + 1;
  }

  template <typename F>
  Step map(std::size_t i, F on_entry) {
    std::size_t n = 0;
    if (auto r = resolve(i, n); !r) return base::unexpected(std::move(r).error());
    const Event& e = doc_.events[n];
    if (is_empty_plain(e)) return i + 1;
    if (e.kind != EK::MapStart) return fail(n, "invalid type: " + yaml::describe(doc_, n) + ", expected a map");
    if (auto d = enter(n); !d) return base::unexpected(std::move(d).error());
    std::size_t j = n + 1;
    // A key written twice would silently drop the first entry.
    std::unordered_set<std::string> seen;
    for (;;) {
      if (j >= doc_.events.size()) return syntax();
      if (doc_.events[j].kind == EK::MapEnd) break;
      std::size_t k = 0;
      if (auto r = resolve(j, k); !r) return base::unexpected(std::move(r).error());
      const Event& key = doc_.events[k];
      if (key.kind == EK::SeqStart) return fail(k, "invalid type: sequence, expected a string");
      if (key.kind == EK::MapStart) return fail(k, "invalid type: map, expected a string");
      std::string name = key.text;
      // Compares resolved key text, so a quoted key, a plain key and an alias to the same text all
      // count as the same key.
      if (!seen.insert(name).second) return fail(k, "duplicate key `" + name + "`");
      path_.push_back({name, false});
      Step r = on_entry(name, j + 1);
      path_.pop_back();
      if (!r) return r;
      j = *r;
    }
    leave();
    return i == n ? doc_.events[n].target + 1 : i + 1;
  }

  // A probe that moves no cursor, spends no alias budget and reports no error; a broken alias or
  // an index past the end is simply not null. A quoted "null" is text unless it carries the core
  // null tag.
  bool is_null(std::size_t i) {
    std::size_t n = follow(i);
    if (n >= doc_.events.size()) return false;
    const Event& e = doc_.events[n];
    if (e.kind != EK::Scalar) return false;
    if (e.plain) return yaml::is_null_word(e.text);
    return e.tag == std::string(kCoreTag) + "null" && yaml::is_null_word(e.text);
  }

  // Jumps over a node by its stored end index without visiting its contents. An alias is a single
  // event here and is not followed.
  Step skip(std::size_t i) {
    if (i >= doc_.events.size()) return syntax();
    const Event& e = doc_.events[i];
    if (e.kind == EK::SeqStart || e.kind == EK::MapStart) {
      if (e.target == yaml::kNoMatch) return syntax();
      return e.target + 1;
    }
    return i + 1;
  }

  // Accepts any scalar by its source text, so an unquoted 5 is read as the string "5".
  Step text(std::size_t i, std::string& out) {
    std::size_t n = 0;
    if (auto r = resolve(i, n); !r) return base::unexpected(std::move(r).error());
    const Event& e = doc_.events[n];
    if (e.kind == EK::SeqStart) return fail(n, "invalid type: sequence, expected a string");
    if (e.kind == EK::MapStart) return fail(n, "invalid type: map, expected a string");
    out = e.text;
    return i + 1;
  }

  Step boolean(std::size_t i, bool& out) {
    return core_scalar(i, "bool", "a boolean", yaml::parse_bool, [&](bool v, std::size_t, std::size_t next) -> Step {
      out = v;
      return next;
    });
  }

  Step u64(std::size_t i, std::uint64_t& out) {
    auto take = [&](std::uint64_t v, std::size_t, std::size_t next) -> Step {
      out = v;
      return next;
    };
    return core_scalar(i, "int", "u64", yaml::parse_unsigned, take);
  }

  Step i64(std::size_t i, std::int64_t& out) {
    auto take = [&](std::int64_t v, std::size_t, std::size_t next) -> Step {
      out = v;
      return next;
    };
    return core_scalar(i, "int", "i64", yaml::parse_signed, take);
  }

  Step u32(std::size_t i, std::uint32_t& out) {
    auto take = [&](std::uint64_t v, std::size_t n, std::size_t next) -> Step {
      // The value is parsed as 64 bits first, so 4294967296 is reported as an invalid value for
      // u32 rather than as a wrong type.
      if (v > std::numeric_limits<std::uint32_t>::max())
        return fail(n, "invalid value: integer `" + std::to_string(v) + "`, expected u32");
      out = static_cast<std::uint32_t>(v);
      return next;
    };
    return core_scalar(i, "int", "u32", yaml::parse_unsigned, take);
  }

  Step f64(std::size_t i, double& out) {
    return core_scalar(i, "float", "f64", yaml::parse_float, [&](double v, std::size_t, std::size_t next) -> Step {
      // Clears the sign of a NaN, so all NaN inputs come out with a positive sign; other values
      // pass unchanged.
      out = std::isnan(v) ? std::fabs(v) : v;
      return next;
    });
  }

  // A scalar that is plain or carries the core tag `tag`, read by `parse` and handed to
  // `take` (with its event and the step after it); anything else is a type error.
  template <typename Parse, typename Take>
  Step core_scalar(std::size_t i, std::string_view tag, std::string_view expected, Parse parse, Take take) {
    std::size_t n = 0;
    if (auto r = resolve(i, n); !r) return base::unexpected(std::move(r).error());
    const Event& e = doc_.events[n];
    // An untagged quoted "5" is refused even though its text would parse; the same text with the
    // core int tag is accepted where an integer is expected.
    if (e.kind == EK::Scalar && (e.plain || e.tag == std::string(kCoreTag) + std::string(tag)))
      if (auto v = parse(e.text)) return take(*v, n, i + 1);
    return fail(n, "invalid type: " + yaml::describe(doc_, n) + ", expected " + std::string(expected));
  }

  // Takes the dialect either as a scalar's text or as a local tag: a tag !abc gives the name abc.
  // With a local tag the content must be empty or a null word, since the tag already says
  // everything.
  Step dialect(std::size_t i, SqlDialect& out) {
    std::size_t n = 0;
    if (auto r = resolve(i, n); !r) return base::unexpected(std::move(r).error());
    const Event& e = doc_.events[n];
    const bool local_tag = !e.tag.empty() && e.tag[0] == '!';
    std::string name;
    if (e.kind == EK::Scalar) {
      if (local_tag) {
        name = e.tag.size() > 1 ? e.tag.substr(1) : e.tag;
        if (!e.text.empty() && !yaml::is_null_word(e.text))
          return fail(n, "invalid type: " + yaml::describe(doc_, n) + ", expected unit");
      } else {
        name = e.text;
      }
    } else {
      const char* found = e.kind == EK::SeqStart ? "sequence" : "map";
      if (!local_tag) return fail(n, std::string("invalid type: ") + found + ", expected a YAML tag starting with '!'");
      return fail(n, std::string("invalid type: ") + found + ", expected unit");
    }
    if (auto d = sql_dialect_from_spelling(name)) {
      out = *d;
      return i + 1;
    }
    return fail(n, detail::unknown_dialect_message(name));
  }

 private:
  struct Segment {
    std::string text;
    bool index;
  };

  static bool is_empty_plain(const Event& e) { return e.kind == EK::Scalar && e.plain && e.text.empty(); }

  // Follows aliases without charging for them. The hop limit, tied to the number of events, ends
  // the loop even if targets formed a cycle.
  std::size_t follow(std::size_t i) const {
    std::size_t hops = 0;
    while (i < doc_.events.size() && doc_.events[i].kind == EK::Alias && doc_.events[i].target != yaml::kNoMatch &&
           hops++ <= doc_.events.size())
      i = doc_.events[i].target;
    return i;
  }

  // The node an index stands for: an alias is read as its anchored node.
  base::Expected<void, std::string> resolve(std::size_t i, std::size_t& out) {
    if (i >= doc_.events.size()) return base::unexpected(syntax().error());
    while (doc_.events[i].kind == EK::Alias) {
      if (doc_.events[i].target == yaml::kNoMatch) return base::unexpected(message(i, "unknown anchor"));
      if (!yaml::spend_alias(doc_, i, expanded_))
        return base::unexpected(message(i, std::string(yaml::kRepetitionLimit)));
      i = doc_.events[i].target;
    }
    const EK k = doc_.events[i].kind;
    if (k == EK::SeqEnd || k == EK::MapEnd) return base::unexpected(syntax().error());
    out = i;
    return {};
  }

  base::Expected<void, std::string> enter(std::size_t n) {
    // Counts open collections, not the total: with a budget of 128, the 129th nested level fails,
    // while siblings reuse the level that leave() gives back.
    if (depth_ >= yaml::kNestingBudget) return base::unexpected(message(n, "recursion limit exceeded"));
    ++depth_;
    return {};
  }
  void leave() { --depth_; }

  // Used when the events run out early: the parser's own fault explains the gap better than a
  // generic end-of-file message.
  Step syntax() const {
    return base::unexpected(doc_.syntax_error ? *doc_.syntax_error : std::string("EOF while parsing a value"));
  }

  std::string message(std::size_t n, const std::string& msg) const {
    std::string path;
    for (const auto& seg : path_) {
      if (!seg.index && !path.empty()) path += '.';
      path += seg.text;
    }
    std::string out = path.empty() ? msg : path + ": " + msg;
    if (n < doc_.events.size()) {
      const Event& e = doc_.events[n];
      if (!(e.line == 1 && e.column == 1))
        out += " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
    }
    return out;
  }
  Step fail(std::size_t n, const std::string& msg) const { return base::unexpected(message(n, msg)); }

  // Held by reference, so the document must outlive this source.
  const yaml::Document& doc_;
  std::vector<Segment> path_;
  int depth_ = 0;
  // Running total for the whole read; it is not reset between aliases.
  std::size_t expanded_ = 0;
};

}  // namespace

base::Expected<SchemaDefinition, std::string> read_yaml_document(std::string_view text) {
  auto doc = yaml::parse_first_document(text);
  if (!doc) return base::unexpected(std::move(doc).error());
  YamlSource src(*doc);
  detail::RecordReader<YamlSource> reader(src);
  SchemaDefinition out;
  Step r = reader.schema(0, out);
  if (!r) return base::unexpected(std::move(r).error());
  // Checked after the read because the events before a fault are kept: an error in the schema
  // itself is reported first, but a fault the reader never ran into still rejects the text.
  if (doc->syntax_error) return base::unexpected(*doc->syntax_error);
  if (doc->more_documents) return base::unexpected(std::string(yaml::kMoreThanOneDocument));
  return out;
}

}  // namespace quorlane::schema
