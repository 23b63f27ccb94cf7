// CREATE SEQUENCE in the order its options were read, ALTER SEQUENCE, and bare sequence options.
#include "sql/generator/internal.hpp"

namespace vernatic {

// The kind of bound held in b picks the form: a Value of 5 with the word MINVALUE gives "MINVALUE
// 5", anything else gives "NO MINVALUE". An absent bound is the caller's business, so callers test
// their optional before dereferencing it.
void Generator::write_sequence_bound(std::string_view word, const SequenceBound& b) {
  if (const auto* v = b.get_if<SequenceBound::Value>()) {
    sp_kw_sp(word);
    output += std::to_string(v->_0);
    return;
  }
  sp_kw("NO");
  sp_kw(word);
}

// Writes nothing, not even a space, when n is absent, so callers need no test of their own. Zero
// is a present value: a cache of 0 is written as "CACHE 0".
void Generator::write_sequence_number(std::string_view words, const std::optional<std::int64_t>& n) {
  if (!n) return;
  sp_kw_sp(words);
  output += std::to_string(*n);
}

GenStatus Generator::visit_CreateSequence(const CreateSequence& s) {
  kw("CREATE");
  if (s.or_replace) sp_kw("OR REPLACE");
  if (s.temporary) sp_kw("TEMPORARY");
  sp_kw("SEQUENCE");
  if (s.if_not_exists) sp_kw("IF NOT EXISTS");
  sp();
  QL_GEN_TRY(generate_table(s.name));
  if (s.as_type) {
    sp_kw_sp("AS");
    QL_GEN_TRY(generate_data_type(*s.as_type));
  }
  // Written here, ahead of all the options. The loop below therefore skips its Comment kind, or
  // the comment would appear twice.
  if (s.comment) {
    sp_kw("COMMENT");
    output += '=';
    write_string_literal(*s.comment);
  }
  // Shared by both paths below. It succeeds without writing when there is no owner or when
  // owned_by_none is set, so the dereference is reached only with an owner present.
  auto owned_by = [this, &s]() -> GenStatus {
    if (!s.owned_by || s.owned_by_none) return {};
    sp_kw_sp("OWNED BY");
    return generate_table(*s.owned_by);
  };
  // With no recorded order the options come out in this fixed sequence, and only those that have a
  // field of their own. Words such as ORDER, KEEP or NOCACHE are carried by property_order alone.
  if (s.property_order.empty()) {
    write_sequence_number("INCREMENT BY", s.increment);
    if (s.minvalue) write_sequence_bound("MINVALUE", *s.minvalue);
    if (s.maxvalue) write_sequence_bound("MAXVALUE", *s.maxvalue);
    write_sequence_number("START WITH", s.start);
    write_sequence_number("CACHE", s.cache);
    if (s.cycle) sp_kw("CYCLE");
    return owned_by();
  }
  // The word is written even when its modifier is absent or empty; a modifier text of EXTEND after
  // SCALE gives "SCALE EXTEND".
  auto modifier = [this](std::string_view word, const std::optional<std::string>& m) {
    sp_kw(word);
    if (m && !m->empty()) sp_kw(*m);
  };
  using K = SequencePropertyKind;
  // The list decides position and the fields supply values. A listed kind whose value field is
  // unset adds nothing, and a kind listed twice is written twice.
  for (K k : s.property_order) {
    switch (k) {
      case K::Start: write_sequence_number("START WITH", s.start); break;
      case K::Increment: write_sequence_number("INCREMENT BY", s.increment); break;
      case K::Minvalue:
        if (s.minvalue) write_sequence_bound("MINVALUE", *s.minvalue);
        break;
      case K::Maxvalue:
        if (s.maxvalue) write_sequence_bound("MAXVALUE", *s.maxvalue);
        break;
      case K::Cache: write_sequence_number("CACHE", s.cache); break;
      case K::NoCache: sp_kw("NO CACHE"); break;
      case K::Cycle: sp_kw("CYCLE"); break;
      case K::NoCycle: sp_kw("NO CYCLE"); break;
      case K::OwnedBy: QL_GEN_TRY(owned_by()); break;
      case K::Order: sp_kw("ORDER"); break;
      case K::NoOrder: sp_kw("NOORDER"); break;
      case K::Comment: break;
      case K::Sharing:
        // Upper case whatever the keyword case, as the engines that read it write it.
        if (s.sharing) {
          output += " SHARING=";
          output += *s.sharing;
        }
        break;
      case K::Keep: sp_kw("KEEP"); break;
      case K::NoKeep: sp_kw("NOKEEP"); break;
      case K::Scale: modifier("SCALE", s.scale_modifier); break;
      case K::NoScale: sp_kw("NOSCALE"); break;
      case K::Shard: modifier("SHARD", s.shard_modifier); break;
      case K::NoShard: sp_kw("NOSHARD"); break;
      case K::Session: sp_kw("SESSION"); break;
      case K::Global: sp_kw("GLOBAL"); break;
      // The one-word spellings are kinds apart from NO CACHE and NO CYCLE above, so each statement
      // keeps the spelling its list records.
      case K::NoCacheWord: sp_kw("NOCACHE"); break;
      case K::NoCycleWord: sp_kw("NOCYCLE"); break;
      case K::NoMinvalueWord: sp_kw("NOMINVALUE"); break;
      case K::NoMaxvalueWord: sp_kw("NOMAXVALUE"); break;
    }
  }
  return {};
}

GenStatus Generator::visit_AlterSequence(const AlterSequence& s) {
  kw("ALTER SEQUENCE");
  if (s.if_exists) sp_kw("IF EXISTS");
  sp();
  QL_GEN_TRY(generate_table(s.name));
  write_sequence_number("INCREMENT BY", s.increment);
  if (s.minvalue) write_sequence_bound("MINVALUE", *s.minvalue);
  if (s.maxvalue) write_sequence_bound("MAXVALUE", *s.maxvalue);
  write_sequence_number("START WITH", s.start);
  // Two levels of optional: the outer one says RESTART was given, the inner one holds its number.
  // An inner 100 gives "RESTART WITH 100", an empty inner one gives "RESTART" alone.
  if (s.restart) {
    sp_kw("RESTART");
    write_sequence_number("WITH", *s.restart);
  }
  write_sequence_number("CACHE", s.cache);
  // Three states: unset leaves the cycle setting out, true writes CYCLE and false writes NO CYCLE.
  if (s.cycle) sp_kw(*s.cycle ? "CYCLE" : "NO CYCLE");
  // The outer optional says whether the clause was given. An empty inner one means OWNED BY NONE,
  // so the table name is behind two dereferences and is read only after both tests.
  if (s.owned_by) {
    sp_kw_sp("OWNED BY");
    if (!*s.owned_by) {
      kw("NONE");
    } else {
      QL_GEN_TRY(generate_table(**s.owned_by));
    }
  }
  return {};
}

// The values here are expressions, not integers, so they go through generate_subexpression and may
// fail. START WITH comes first and is written without a leading space; each later option brings
// its own.
GenStatus Generator::visit_SequenceProperties(const SequenceProperties& p) {
  if (p.start) {
    kw("START WITH");
    sp();
    QL_GEN_TRY(generate_subexpression(*p.start));
  }
  auto option = [this](std::string_view words, const std::optional<Expression>& e) -> GenStatus {
    if (!e) return {};
    sp_kw_sp(words);
    return generate_subexpression(*e);
  };
  QL_GEN_TRY(option("INCREMENT BY", p.increment));
  QL_GEN_TRY(option("MINVALUE", p.minvalue));
  QL_GEN_TRY(option("MAXVALUE", p.maxvalue));
  QL_GEN_TRY(option("CACHE", p.cache));
  QL_GEN_TRY(option("OWNED BY", p.owned));
  // Options without a named field follow the named ones, in stored order.
  for (const Expression& o : p.options) {
    sp();
    QL_GEN_TRY(generate_subexpression(o));
  }
  return {};
}

}  // namespace vernatic
