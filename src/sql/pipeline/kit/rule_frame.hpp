// What a normaliser rule is handed and answers: the dialect pair of the walk, the rule's Outcome
// (see normalise/frame.hpp for how the stages read it), and sets of node kinds. Rules outside the
// normaliser that share its builders take and answer the same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"

namespace vernatic::normalise {

// The dialect pair of one walk.
struct Pair {
  DialectType source;
  DialectType target;
  bool from(DialectSet s) const { return s.has(source); }
  bool to(DialectSet s) const { return s.has(target); }
};

class Outcome {
 public:
  enum class Tag : std::uint8_t { Decline, SkipRest, Keep, Done, HandOn };

  static Outcome decline() { return Outcome(Tag::Decline); }
  static Outcome keep() { return Outcome(Tag::Keep); }
  // edited: the rule changed the node in place before handing it on.
  static Outcome hand_on(bool edited = false) {
    Outcome o(Tag::HandOn);
    o.edited_ = edited;
    return o;
  }
  static Outcome skip_rest() { return Outcome(Tag::SkipRest); }
  static Outcome done(Result<Expression> r) {
    Outcome o(Tag::Done);
    o.result_.emplace(std::move(r));
    return o;
  }
  static Outcome done(Expression e) { return done(Result<Expression>(std::move(e))); }

  Tag tag() const { return tag_; }
  bool edited() const { return edited_; }
  bool declined() const { return tag_ == Tag::Decline || tag_ == Tag::SkipRest; }
  // The answer of a deciding outcome: its replacement, or `node` for keep().
  Result<Expression> take(Expression& node) && {
    if (tag_ == Tag::Done) return std::move(*result_);
    return std::move(node);
  }

 private:
  explicit Outcome(Tag t) : tag_(t) {}
  Tag tag_;
  bool edited_ = false;
  std::optional<Result<Expression>> result_;
};

using Rule = Outcome (*)(Expression& node, const Pair& pair);

// A set of node kinds, fixed at compile time.
class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<Kind> kinds) {
    for (Kind k : kinds) words_[index(k) / 64] |= std::uint64_t{1} << (index(k) % 64);
  }
  constexpr bool has(Kind k) const { return (words_[index(k) / 64] >> (index(k) % 64)) & 1U; }

 private:
  static constexpr std::size_t index(Kind k) { return static_cast<std::size_t>(k); }
  std::array<std::uint64_t, (kKindCount + 64) / 64> words_{};
};

}  // namespace vernatic::normalise
