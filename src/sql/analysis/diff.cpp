#include "sql/analysis/diff.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstddef>
#include <queue>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/utf8.hpp"
#include "sql/analysis/operand_kinds.hpp"
#include "sql/ast/children.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/generator/generator.hpp"
#include "sql/serialize/serialize.hpp"

namespace vernatic::diff {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

template <typename T>
T copy_record(const T& s) {
  CloneWork work;
  T d;
  clone_val(s, d, work);
  drain_clone(work);
  return d;
}

// ---------------------------------------------------------------- node tables

// The operand of a run of one unary kind (NOT NOT x, ((x))): the run is one node, for the
// reason chains are; how long it is counts as a field of the node.
const Expression& unary_operand_of(const Expression& e) {
  return e.is(Kind::Paren) ? e.get<Kind::Paren>().this_ : e.get_as<UnaryOp>()->this_;
}

const Expression& run_operand(const Expression& e, std::size_t* length = nullptr) {
  const Expression* x = &e;
  std::size_t n = 0;
  while (x->kind() == e.kind()) {
    x = &unary_operand_of(*x);
    ++n;
  }
  if (length) *length = n;
  return *x;
}

std::size_t run_length(const Expression& e) {
  std::size_t n = 0;
  run_operand(e, &n);
  return n;
}

// A node still to be visited: where it lives, what keeps it alive, and its parent.
struct Pending {
  std::shared_ptr<const void> owner;
  const Expression* node;
  std::optional<std::size_t> parent;
};

// The children the diff visits, in order. A CTE, join or sort item of a SELECT becomes a
// node of its own kind, which owns a copy of the item.
class ChildLister {
 public:
  explicit ChildLister(std::vector<Pending>& out) : out_(out) {}

  void list(const Expression& e, const std::shared_ptr<const void>& owner, std::size_t position) {
    owner_ = &owner;
    parent_ = position;
    switch (e.kind()) {
      case Kind::Literal:
      case Kind::Boolean:
      case Kind::Null:
      case Kind::Column:
      case Kind::Table:
      case Kind::Star:
      case Kind::DataType:
      case Kind::CurrentDate:
      case Kind::CurrentTime:
      case Kind::CurrentTimestamp:
        return;
      case Kind::Select:
        return select(e.get<Kind::Select>());
      case Kind::Union:
        return pair(e.get<Kind::Union>().left, e.get<Kind::Union>().right);
      case Kind::Intersect:
        return pair(e.get<Kind::Intersect>().left, e.get<Kind::Intersect>().right);
      case Kind::Except:
        return pair(e.get<Kind::Except>().left, e.get<Kind::Except>().right);
      QL_PLAIN_BINARY_OPERATOR_CASES:
        return chain(e);
      case Kind::Like:
      case Kind::ILike: {
        const auto& op = *e.get_as<LikeOp>();
        return pair(op.left, op.right);
      }
      case Kind::Subquery:
        return add(e.get<Kind::Subquery>().this_);
      case Kind::Alias:
        return add(e.get<Kind::Alias>().this_);
      case Kind::Cte:
        return add(e.get<Kind::Cte>().this_);
      case Kind::Cast:
        return add(e.get<Kind::Cast>().this_);
      case Kind::Not:
      case Kind::Neg:
      case Kind::BitwiseNot:
      case Kind::Paren:
        return add(run_operand(e));
      case Kind::IsNull:
        return add(e.get<Kind::IsNull>().this_);
      case Kind::Exists:
        return add(e.get<Kind::Exists>().this_);
      case Kind::Ordered:
        return add(e.get<Kind::Ordered>().this_);
      case Kind::Lambda:
        return add(e.get<Kind::Lambda>().body);
      case Kind::Case: {
        const auto& c = e.get<Kind::Case>();
        if (c.operand) add(*c.operand);
        for (const auto& [condition, result] : c.whens) {
          add(condition);
          add(result);
        }
        if (c.else_) add(*c.else_);
        return;
      }
      case Kind::In: {
        const auto& in = e.get<Kind::In>();
        add(in.this_);
        add_all(in.expressions);
        if (in.query) add(*in.query);
        return;
      }
      case Kind::Between: {
        const auto& b = e.get<Kind::Between>();
        add(b.this_);
        add(b.low);
        add(b.high);
        return;
      }
      case Kind::Function:
        return add_all(e.get<Kind::Function>().args);
      case Kind::AggregateFunction:
        return add_all(e.get<Kind::AggregateFunction>().args);
      case Kind::WindowFunction:
        return add(e.get<Kind::WindowFunction>().this_);
      case Kind::Join: {
        const auto& j = e.get<Kind::Join>();
        add(j.this_);
        if (j.on) add(*j.on);
        return;
      }
      case Kind::Array:
        return add_all(e.get<Kind::Array>().expressions);
      case Kind::Tuple:
        return add_all(e.get<Kind::Tuple>().expressions);
      case Kind::Coalesce:
        return add_all(e.get<Kind::Coalesce>().expressions);
      case Kind::Anonymous:
        return add_all(e.get<Kind::Anonymous>().expressions);
      default:
        for (const Expression* c : direct_children(e)) add(*c);
        return;
    }
  }

 private:
  void add(const Expression& child) { out_.push_back(Pending{*owner_, &child, parent_}); }
  void add_all(const std::vector<Expression>& children) {
    for (const Expression& c : children) add(c);
  }
  void pair(const Expression& left, const Expression& right) {
    add(left);
    add(right);
  }
  // A run of one operator down its left operands (a + b + c) is one node whose children are the
  // operands in order: nested, every prefix of a long run would be scored against every other.
  void chain(const Expression& e) {
    std::vector<const Expression*> rights;
    const Expression* left = &e;
    while (left->kind() == e.kind()) {
      const auto& op = *left->get_as<BinaryOp>();
      rights.push_back(&op.right);
      left = &op.left;
    }
    add(*left);
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) add(**it);
  }
  // A wrapper owns its item; what lies under it lives as long as the wrapper.
  void add_wrapped(Expression wrapper) {
    auto owned = std::make_shared<const Expression>(std::move(wrapper));
    const Expression* node = owned.get();
    out_.push_back(Pending{std::move(owned), node, parent_});
  }

  void select(const Select& s) {
    if (s.with)
      for (const Cte& cte : s.with->ctes) add_wrapped(Expression::make<Kind::Cte>(copy_record(cte)));
    add_all(s.expressions);
    if (s.from) add_all(s.from->expressions);
    for (const Join& j : s.joins) add_wrapped(Expression::make<Kind::Join>(copy_record(j)));
    if (s.where_clause) add(s.where_clause->this_);
    if (s.group_by) add_all(s.group_by->expressions);
    if (s.having) add(s.having->this_);
    if (s.order_by)
      for (const Ordered& o : s.order_by->expressions) add_wrapped(Expression::make<Kind::Ordered>(copy_record(o)));
    if (s.qualify) add(s.qualify->this_);
    if (s.distinct_on) add_all(*s.distinct_on);
    if (s.top) add(s.top->this_);
    if (s.limit) add(s.limit->this_);
    if (s.offset) add(s.offset->this_);
    if (s.fetch && s.fetch->count) add(*s.fetch->count);
  }

  std::vector<Pending>& out_;
  const std::shared_ptr<const void>* owner_ = nullptr;
  std::optional<std::size_t> parent_;
};

// Subtree sizes: positions are in pre-order, so every child comes after its parent.
std::vector<std::size_t> subtree_sizes(const DiffTree& t) {
  std::vector<std::size_t> size(t.nodes.size(), 1);
  for (std::size_t i = t.nodes.size(); i-- > 0;)
    for (std::size_t c : t.children[i]) size[i] += size[c];
  return size;
}

// ---------------------------------------------------------------- texts

// A text reduced to what the Dice similarity reads.
struct Label {
  std::string short_text;  // the text itself when it is shorter than two bytes
  std::size_t bytes = 0;
  BigramCounts grams;
  std::uint64_t total = 0;  // the number of bigrams, with repetitions
};

Label make_label(std::string_view text) {
  Label l;
  l.bytes = text.size();
  if (text.size() < 2) {
    l.short_text = std::string(text);
    return l;
  }
  l.grams = bigram_counts(text);
  for (const auto& g : l.grams) l.total += g.second;
  return l;
}

double dice(const Label& a, const Label& b) {
  if (a.bytes < 2 || b.bytes < 2) return a.bytes == b.bytes && a.short_text == b.short_text ? 1.0 : 0.0;
  const std::uint64_t total = a.total + b.total;
  if (total == 0) return 1.0;
  std::uint64_t common = 0;
  auto i = a.grams.begin();
  auto j = b.grams.begin();
  while (i != a.grams.end() && j != b.grams.end()) {
    if (i->first < j->first) {
      ++i;
    } else if (j->first < i->first) {
      ++j;
    } else {
      common += std::min(i->second, j->second);
      ++i;
      ++j;
    }
  }
  return 2.0 * static_cast<double>(common) / static_cast<double>(total);
}

// The highest similarity two labels can reach from their bigram counts alone.
double dice_bound(const Label& a, const Label& b) {
  if (a.bytes < 2 || b.bytes < 2) return 1.0;
  const std::uint64_t total = a.total + b.total;
  if (total == 0) return 1.0;
  return 2.0 * static_cast<double>(std::min(a.total, b.total)) / static_cast<double>(total);
}

// Writes nodes for one dialect, reusing one generator.
class Renderer {
 public:
  explicit Renderer(std::uint8_t dialect) : generator_(make(dialect)) {}
  std::string render(const Expression& e) {
    auto text = generator_.generate(e);
    return text ? std::move(*text) : std::string();
  }

 private:
  static Generator make(std::uint8_t dialect) {
    if (dialect >= kNoDialect) return Generator::create();
    GeneratorConfig config;
    config.dialect = dialect_from_byte(dialect);
    return Generator::with_config(std::make_shared<const GeneratorConfig>(std::move(config)));
  }
  Generator generator_;
};

bool same_node_kind_with(const Expression& a, const Expression& b, Renderer& plain) {
  if (a.kind() != b.kind()) return false;
  if (a.is(Kind::Anonymous))
    return plain.render(a.get<Kind::Anonymous>().this_) == plain.render(b.get<Kind::Anonymous>().this_);
  if (a.is(Kind::Join)) return a.get<Kind::Join>().kind == b.get<Kind::Join>().kind;
  return true;
}

// The second-tree leaf groups a first-tree label can reach the leaf threshold with. Two
// labels with bigrams that reach a threshold t in (0, 1] share at least
// ceil(t * n / (2 - t)) of the n bigrams of either one; counting each repeated bigram as a
// token of its own and ordering all tokens alike (rarest first), such labels share a token
// among the first n - that + 1 tokens of both. Only those leading tokens are indexed and
// looked up, which keeps a long list of distinct literals from scoring every pair. Labels
// shorter than two bytes reach only their twin, labels of two or more bytes without a bigram
// only each other; other thresholds admit every pair (or none) and scan all groups.
template <typename Group>
class LeafIndexOf {
 public:
  LeafIndexOf(const std::vector<Group>& groups, const std::vector<Label>& labels, double threshold)
      : threshold_(threshold), usable_(threshold > 0.0 && threshold <= 1.0) {
    if (!usable_) return;
    for (std::size_t h = 0; h < groups.size(); ++h)
      for (const auto& g : labels[groups[h].label].grams) ++frequency_[g.first];
    for (std::size_t h = 0; h < groups.size(); ++h) {
      const Label& l = labels[groups[h].label];
      if (l.bytes < 2) {
        short_.push_back(h);
      } else if (l.total == 0) {
        without_bigrams_.push_back(h);
      } else {
        for (const Token& t : leading_tokens(l)) postings_[t].push_back(h);
      }
    }
  }

  bool usable() const { return usable_; }

  // Calls `f` with every group that may reach the threshold with `label`, some more than once.
  template <typename F>
  void candidates(const Label& label, F&& f) const {
    if (label.bytes < 2) {
      for (std::size_t h : short_) f(h);
    } else if (label.total == 0) {
      for (std::size_t h : without_bigrams_) f(h);
    } else {
      for (const Token& t : leading_tokens(label))
        if (auto it = postings_.find(t); it != postings_.end())
          for (std::size_t h : it->second) f(h);
    }
  }

 private:
  // A bigram and which of its repetitions.
  struct Token {
    std::uint64_t gram;
    std::uint32_t repetition;
    bool operator==(const Token& o) const { return gram == o.gram && repetition == o.repetition; }
  };
  struct TokenHash {
    std::size_t operator()(const Token& t) const {
      return std::hash<std::uint64_t>()(t.gram * 0x9E3779B97F4A7C15ull ^ t.repetition);
    }
  };

  std::vector<Token> leading_tokens(const Label& l) const {
    std::vector<Token> tokens;
    tokens.reserve(l.total);
    for (const auto& g : l.grams)
      for (std::uint32_t r = 0; r < g.second; ++r) tokens.push_back(Token{g.first, r});
    auto frequency = [this](std::uint64_t gram) {
      auto it = frequency_.find(gram);
      return it == frequency_.end() ? std::size_t{0} : it->second;
    };
    std::sort(tokens.begin(), tokens.end(), [&](const Token& x, const Token& y) {
      const std::size_t fx = frequency(x.gram), fy = frequency(y.gram);
      if (fx != fy) return fx < fy;
      if (x.gram != y.gram) return x.gram < y.gram;
      return x.repetition < y.repetition;
    });
    // Rounded down near an integer, so that a rounding error only lengthens the prefix.
    const double least = threshold_ * static_cast<double>(l.total) / (2.0 - threshold_);
    const auto shared = static_cast<std::uint64_t>(std::max(1.0, std::ceil(least - 1e-9)));
    const std::uint64_t keep = shared > l.total ? 0 : l.total - shared + 1;
    tokens.resize(static_cast<std::size_t>(keep));
    return tokens;
  }

  double threshold_;
  bool usable_;
  std::unordered_map<std::uint64_t, std::size_t> frequency_;
  std::unordered_map<Token, std::vector<std::size_t>, TokenHash> postings_;
  std::vector<std::size_t> short_;
  std::vector<std::size_t> without_bigrams_;
};

// ---------------------------------------------------------------- what a node says

// Fields of the tree that only spell what the node means another way (INNER JOIN and JOIN, a
// written ASC, x::int and CAST(x AS INT)), or hold no SQL at all (positions, comments, types
// inferred): two nodes that differ only there say the same.
constexpr std::string_view kSpellings[] = {
    "span", "comments", "trailing_comments", "leading_comments", "left_comments", "post_select_comments",
    "inferred_type", "use_inner_keyword", "use_outer_keyword", "alias_explicit_as", "explicit_asc",
    "double_colon_syntax", "integer_spelling", "real_spelling", "parenthesized_length", "use_bracket_syntax",
    "no_parens", "postfix_form", "use_plural", "from_for_syntax", "sql_standard_syntax", "use_sample_keyword",
    "use_seed_keyword", "parenthesized", "value_column_parenthesized", "columns_parenthesized",
    "as_select_parenthesized", "query_parenthesized", "use_list_keyword", "curly_brace_syntax", "with_map_keyword",
    "arrow_syntax", "hash_arrow_syntax", "use_assignment_syntax", "use_key_keyword", "use_modify_keyword",
    "use_proc_keyword", "has_constraint_keyword", "use_start_end", "use_to", "alias_first"};

// Drops the spelling fields from a structured value, at every depth, without recursion.
void without_spellings(nlohmann::json& root) {
  std::vector<nlohmann::json*> work{&root};
  while (!work.empty()) {
    nlohmann::json* v = work.back();
    work.pop_back();
    if (v->is_object()) {
      for (std::string_view key : kSpellings) v->erase(std::string(key));
      for (auto& [key, child] : v->items()) work.push_back(&child);
    } else if (v->is_array()) {
      for (auto& child : *v) work.push_back(&child);
    }
  }
}

// ---------------------------------------------------------------- the matcher

class Matcher {
 public:
  explicit Matcher(DiffMatcher& m) : m_(m), render_(m.config.render_dialect), plain_(kNoDialect) {}

  std::vector<DiffEdit> run(bool omit_unchanged) {
    const std::size_t n1 = m_.first.nodes.size();
    const std::size_t n2 = m_.second.nodes.size();
    second_matched_.assign(n2, false);
    size1_ = subtree_sizes(m_.first);
    size2_ = subtree_sizes(m_.second);
    for (std::size_t i = 0; i < n1; ++i)
      if (m_.first.children[i].empty()) leaves1_.push_back(i);
    for (std::size_t i = 0; i < n2; ++i)
      if (m_.second.children[i].empty()) leaves2_.push_back(i);
    match_leaves();
    match_inner_nodes();
    find_moves();
    return script(omit_unchanged);
  }

 private:
  const Expression& node1(std::size_t i) const { return *m_.first.nodes[i]; }
  const Expression& node2(std::size_t i) const { return *m_.second.nodes[i]; }

  void record(std::size_t a, std::size_t b) {
    m_.mapping.emplace(a, b);
    second_matched_[b] = true;
  }

  // Leaves that agree in kind, in the kind's extra rule and in their label are alike towards
  // every other leaf, so each group is scored once against each group of the other tree
  // that the leaf index offers.
  struct LeafGroup {
    std::vector<std::size_t> positions;  // ascending
    std::size_t unmatched;               // second tree: the unmatched members are positions[0 .. unmatched)
    std::size_t label;                   // index into labels_
  };

  using LeafIndex = LeafIndexOf<LeafGroup>;

  std::string group_key(const Expression& e, const std::string& label) {
    std::string key = std::to_string(e.kind_number());
    key += '\0';
    if (e.is(Kind::Anonymous)) key += plain_.render(e.get<Kind::Anonymous>().this_);
    if (e.is(Kind::Join)) key += std::to_string(static_cast<int>(e.get<Kind::Join>().kind));
    key += '\0';
    key += label;
    return key;
  }

  std::vector<LeafGroup> group_leaves(const std::vector<std::size_t>& leaves, const DiffTree& tree,
                                      std::vector<std::size_t>& group_of) {
    std::vector<LeafGroup> groups;
    std::unordered_map<std::string, std::size_t> index;
    group_of.assign(tree.nodes.size(), kNone);
    for (std::size_t pos : leaves) {
      const std::string label = render_.render(*tree.nodes[pos]);
      auto [it, fresh] = index.emplace(group_key(*tree.nodes[pos], label), groups.size());
      if (fresh) {
        labels_.push_back(make_label(label));
        groups.push_back(LeafGroup{{}, 0, labels_.size() - 1});
      }
      groups[it->second].positions.push_back(pos);
      group_of[pos] = it->second;
    }
    for (auto& g : groups) g.unmatched = g.positions.size();
    return groups;
  }

  // Best pairs first; among equal scores the greater first position, and for it the greater
  // second position. Within a group every member has the same score towards any leaf, so the
  // member taken is always the highest unmatched one.
  void match_leaves() {
    std::vector<std::size_t> group1, group2;
    std::vector<LeafGroup> g1 = group_leaves(leaves1_, m_.first, group1);
    std::vector<LeafGroup> g2 = group_leaves(leaves2_, m_.second, group2);
    const double threshold = m_.config.leaf_threshold;
    const LeafIndex index(g2, labels_, threshold);
    std::vector<std::size_t> seen(g2.size(), 0), found;
    std::size_t stamp = 0;
    auto fill = [&](std::size_t a, std::vector<Candidate>& out) {
      const LeafGroup& ga = g1[group1[a]];
      const Expression& x = node1(a);
      const Label& la = labels_[ga.label];
      const std::vector<std::size_t>* scan = nullptr;
      if (index.usable()) {
        found.clear();
        ++stamp;
        index.candidates(la, [&](std::size_t h) {
          if (seen[h] == stamp) return;
          seen[h] = stamp;
          found.push_back(h);
        });
        scan = &found;
      }
      const std::size_t count = scan ? scan->size() : g2.size();
      for (std::size_t i = 0; i < count; ++i) {
        const LeafGroup& h = g2[scan ? (*scan)[i] : i];
        if (h.unmatched == 0) continue;
        const Expression& y = node2(h.positions.front());
        if (x.kind() != y.kind()) continue;
        const Label& lb = labels_[h.label];
        // Written as "not at least" so that a threshold that is not a number admits nothing.
        if (!(dice_bound(la, lb) >= threshold)) continue;
        if (!same_node_kind_with(x, y, plain_)) continue;
        const double score = dice(la, lb);
        if (!(score >= threshold)) continue;
        // Only the best few of a group can be among the best few overall; one more than are
        // kept tells the caller that there are more.
        for (std::size_t k = h.unmatched, n = 0; k-- > 0 && n <= kKeptCandidates; ++n)
          out.push_back(Candidate{score, h.positions[k]});
      }
    };
    // A leaf first asks only for the groups it is fully alike with (the same bigrams, or the same
    // short text), the best score there is: while one of them is free it is the leaf's best
    // candidate, so the whole list is read only once they are taken. A long list of distinct
    // literals over a few digits would otherwise score every pair that shares a bigram.
    std::unordered_map<std::string, std::vector<std::size_t>> alike;
    const bool first_alike = index.usable() && 1.0 >= threshold;
    if (first_alike)
      for (std::size_t h = 0; h < g2.size(); ++h) alike[alike_key(labels_[g2[h].label])].push_back(h);
    auto fill_alike = [&](std::size_t a, std::vector<Candidate>& out) {
      if (!first_alike) {
        fill(a, out);
        return false;
      }
      const LeafGroup& ga = g1[group1[a]];
      const Expression& x = node1(a);
      const Label& la = labels_[ga.label];
      auto it = alike.find(alike_key(la));
      if (it == alike.end()) return true;
      for (std::size_t hi : it->second) {
        const LeafGroup& h = g2[hi];
        if (h.unmatched == 0) continue;
        const Expression& y = node2(h.positions.front());
        if (x.kind() != y.kind() || !same_node_kind_with(x, y, plain_)) continue;
        const double score = dice(la, labels_[h.label]);
        if (!(score >= threshold)) continue;
        for (std::size_t k = h.unmatched, n = 0; k-- > 0 && n <= kKeptCandidates; ++n)
          out.push_back(Candidate{score, h.positions[k]});
      }
      return true;
    };
    pair_best_first(leaves1_, true, fill, [&](std::size_t a, std::size_t b) {
      record(a, b);
      --g2[group2[b]].unmatched;
    }, fill_alike);
  }

  // Labels are fully alike (Dice 1) exactly when their keys are equal.
  static std::string alike_key(const Label& l) {
    if (l.bytes < 2) return "s" + l.short_text;
    std::string key = "g";
    for (const auto& [gram, count] : l.grams) {
      key.append(reinterpret_cast<const char*>(&gram), sizeof gram);
      key.append(reinterpret_cast<const char*>(&count), sizeof count);
    }
    return key;
  }

  const Label& text1(std::size_t a) {
    auto& slot = texts1_[a];
    if (!slot) slot = make_label(render_.render(node1(a)));
    return *slot;
  }
  const Label& text2(std::size_t b) {
    auto& slot = texts2_[b];
    if (!slot) slot = make_label(render_.render(node2(b)));
    return *slot;
  }

  std::size_t leaf_count(const std::vector<std::size_t>& leaves, std::size_t root, std::size_t size) const {
    auto from = std::lower_bound(leaves.begin(), leaves.end(), root);
    auto to = std::lower_bound(from, leaves.end(), root + size);
    return static_cast<std::size_t>(to - from);
  }

  // Among equal scores the smaller first position wins, and for it the smaller second one.
  void match_inner_nodes() {
    const std::size_t n1 = m_.first.nodes.size();
    const std::size_t n2 = m_.second.nodes.size();
    texts1_.assign(n1, std::nullopt);
    texts2_.assign(n2, std::nullopt);
    // Second-tree inner nodes by kind.
    std::unordered_map<Kind, std::vector<std::size_t>> inner2;
    for (std::size_t b = 0; b < n2; ++b)
      if (!m_.second.children[b].empty()) inner2[node2(b).kind()].push_back(b);
    std::vector<std::size_t> firsts;
    for (std::size_t a = n1; a-- > 0;)
      if (is_unmatched_inner_node(m_.first.children, m_.mapping, a)) firsts.push_back(a);
    std::vector<std::size_t> partners;
    // A pair without a common leaf has the ratio 0, which passes only a threshold that is
    // not above 0. Otherwise the second-tree nodes worth scoring are the ancestors of the
    // partners of a's leaves: few for each member of a long list, where scoring the whole
    // kind would make the list quadratic.
    const bool needs_common_leaf = !(m_.config.leaf_threshold <= 0.0);
    std::vector<std::size_t> seen(n2, 0);
    std::size_t stamp = 0;
    auto fill = [&](std::size_t a, std::vector<Candidate>& out) {
      const Kind kind = node1(a).kind();
      auto bucket = inner2.find(kind);
      if (bucket == inner2.end()) return;
      // The leaves of a as the sorted partners of those that are matched, so that counting
      // the ones that lie under b (a range of positions) is two binary searches.
      partners.clear();
      auto from = std::lower_bound(leaves1_.begin(), leaves1_.end(), a);
      auto to = std::lower_bound(from, leaves1_.end(), a + size1_[a]);
      const std::size_t la = static_cast<std::size_t>(to - from);
      for (auto it = from; it != to; ++it)
        if (auto p = m_.mapping.find(*it); p != m_.mapping.end()) partners.push_back(p->second);
      std::sort(partners.begin(), partners.end());
      auto consider = [&](std::size_t b) {
        if (second_matched_[b]) return;
        if (!same_node_kind_with(node1(a), node2(b), plain_)) return;
        const std::size_t lb = leaf_count(leaves2_, b, size2_[b]);
        auto p_from = std::lower_bound(partners.begin(), partners.end(), b);
        auto p_to = std::lower_bound(p_from, partners.end(), b + size2_[b]);
        const auto common = static_cast<double>(p_to - p_from);
        const double ratio = common / static_cast<double>(std::max(la, lb));
        const double t = std::min(la, lb) < 5 ? 0.4 : m_.config.leaf_threshold;
        bool candidate = ratio >= 0.8;
        // The texts are written only when the verdict depends on them.
        if (!candidate && ratio >= t) {
          const Label& ta = text1(a);
          const Label& tb = text2(b);
          candidate = dice_bound(ta, tb) >= m_.config.text_threshold && dice(ta, tb) >= m_.config.text_threshold;
        }
        if (candidate) out.push_back(Candidate{ratio, b});
      };
      if (!needs_common_leaf) {
        for (std::size_t b : bucket->second) consider(b);
        return;
      }
      // Each ancestor once: the walk up from a partner stops where an earlier walk passed.
      ++stamp;
      for (std::size_t p : partners)
        for (auto up = m_.second.parents[p]; up && seen[*up] != stamp; up = m_.second.parents[*up]) {
          seen[*up] = stamp;
          if (node2(*up).kind() == kind) consider(*up);
        }
    };
    pair_best_first(firsts, false, fill, [&](std::size_t a, std::size_t b) { record(a, b); });
  }

  // Pairs first-tree positions with free second-tree positions, best candidate first, as one
  // max-heap over every candidate would, but holding only the best few candidates of each
  // first-tree position at a time: alike nodes (long lists of similar literals, deep operator
  // chains) would otherwise hold a candidate for nearly every pair. A position whose kept
  // candidates have all been taken by others asks `fill` again; scores never change, and
  // `fill` leaves out the second-tree positions already taken.
  struct Candidate {
    double score;
    std::size_t b;
  };
  static constexpr std::size_t kKeptCandidates = 32;

  // `first_fill`, when given, is asked first and may leave out all but the best candidates; it
  // returns whether it did, so that `fill` is asked once those are taken.
  template <typename Fill, typename Record, typename FirstFill = std::nullptr_t>
  void pair_best_first(const std::vector<std::size_t>& firsts, bool greater_wins, Fill& fill, Record record_pair,
                       FirstFill first_fill = nullptr) {
    struct State {
      std::size_t a;
      std::vector<Candidate> kept;  // best first
      std::size_t head = 0;
      bool truncated = false;
    };
    auto better = [greater_wins](const Candidate& x, const Candidate& y) {
      if (x.score != y.score) return x.score > y.score;
      return greater_wins ? x.b > y.b : x.b < y.b;
    };
    std::vector<Candidate> all;
    auto refill = [&](State& st, bool first = false) {
      all.clear();
      bool partial = false;
      if constexpr (std::is_same_v<FirstFill, std::nullptr_t>) {
        fill(st.a, all);
      } else if (first) {
        partial = first_fill(st.a, all);
      } else {
        fill(st.a, all);
      }
      st.truncated = all.size() > kKeptCandidates || partial;
      const std::size_t keep = std::min(all.size(), kKeptCandidates);
      std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(), better);
      st.kept.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep));
      st.head = 0;
    };
    std::vector<State> states;
    states.reserve(firsts.size());
    for (std::size_t a : firsts) {
      State st{a, {}, 0, false};
      refill(st, true);
      if (st.kept.empty() && st.truncated) refill(st);
      if (!st.kept.empty()) states.push_back(std::move(st));
    }
    // The heap's top is the state whose head candidate comes first in the global order.
    auto later = [&](std::size_t i, std::size_t j) {
      const State& x = states[i];
      const State& y = states[j];
      const Candidate& cx = x.kept[x.head];
      const Candidate& cy = y.kept[y.head];
      if (cx.score != cy.score) return cx.score < cy.score;
      // Each first-tree position has one state, so the positions always differ here.
      return greater_wins ? x.a < y.a : x.a > y.a;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
    for (std::size_t i = 0; i < states.size(); ++i) heap.push(i);
    while (!heap.empty()) {
      const std::size_t i = heap.top();
      heap.pop();
      State& st = states[i];
      if (!second_matched_[st.kept[st.head].b]) {
        record_pair(st.a, st.kept[st.head].b);
        std::vector<Candidate>().swap(st.kept);
        continue;
      }
      while (st.head < st.kept.size() && second_matched_[st.kept[st.head].b]) ++st.head;
      if (st.head == st.kept.size()) {
        if (!st.truncated) continue;
        refill(st);
        if (st.kept.empty()) continue;
      }
      heap.push(i);
    }
  }

  void find_moves() {
    moved_.assign(m_.first.nodes.size(), false);
    std::vector<std::size_t> s1, s2, c1;
    for (const auto& [a, b] : m_.mapping) {
      const auto& kids1 = m_.first.children[a];
      const auto& kids2 = m_.second.children[b];
      if (kids1.empty() || kids2.empty()) continue;
      s1.clear();
      s2.clear();
      c1.clear();
      for (std::size_t c : kids1)
        if (auto p = m_.mapping.find(c); p != m_.mapping.end()) {
          c1.push_back(c);
          s1.push_back(p->second);
        }
      for (std::size_t c : kids2)
        if (second_matched_[c]) s2.push_back(c);
      std::vector<std::size_t> kept = lcs_kept(s1, s2);
      std::sort(kept.begin(), kept.end());
      for (std::size_t k = 0; k < c1.size(); ++k)
        if (!std::binary_search(kept.begin(), kept.end(), s1[k])) moved_[c1[k]] = true;
    }
  }

  bool fields_differ(const Expression& a, const Expression& b) const {
    switch (a.kind()) {
      case Kind::Select:
        return a.get<Kind::Select>().distinct != b.get<Kind::Select>().distinct;
      case Kind::Union:
        return a.get<Kind::Union>().all != b.get<Kind::Union>().all ||
               a.get<Kind::Union>().distinct != b.get<Kind::Union>().distinct;
      case Kind::Intersect:
        return a.get<Kind::Intersect>().all != b.get<Kind::Intersect>().all ||
               a.get<Kind::Intersect>().distinct != b.get<Kind::Intersect>().distinct;
      case Kind::Except:
        return a.get<Kind::Except>().all != b.get<Kind::Except>().all ||
               a.get<Kind::Except>().distinct != b.get<Kind::Except>().distinct;
      case Kind::Cast: {
        EqWork work;
        return !(eq_val(a.get<Kind::Cast>().to, b.get<Kind::Cast>().to, work) && drain_eq(work));
      }
      case Kind::In:
        return a.get<Kind::In>().not_ != b.get<Kind::In>().not_;
      case Kind::Between:
        return a.get<Kind::Between>().not_ != b.get<Kind::Between>().not_;
      case Kind::IsNull:
        return a.get<Kind::IsNull>().not_ != b.get<Kind::IsNull>().not_;
      case Kind::Exists:
        return a.get<Kind::Exists>().not_ != b.get<Kind::Exists>().not_;
      case Kind::SimilarTo:
        return a.get<Kind::SimilarTo>().not_ != b.get<Kind::SimilarTo>().not_;
      case Kind::Join:
        return a.get<Kind::Join>().kind != b.get<Kind::Join>().kind;
      case Kind::Ordered:
        return a.get<Kind::Ordered>().desc != b.get<Kind::Ordered>().desc ||
               a.get<Kind::Ordered>().nulls_first != b.get<Kind::Ordered>().nulls_first;
      case Kind::Count:
        return a.get<Kind::Count>().distinct != b.get<Kind::Count>().distinct;
      case Kind::Not:
      case Kind::Neg:
      case Kind::BitwiseNot:
      case Kind::Paren:
        return run_length(a) != run_length(b);
      default:
        return false;
    }
  }

  static bool compared_by_text(Kind k) {
    switch (k) {
      case Kind::Literal:
      case Kind::Boolean:
      case Kind::Column:
      case Kind::Table:
      case Kind::Alias:
      case Kind::WindowFunction:
      case Kind::DataType:
      case Kind::Lambda:
        return true;
      default:
        return false;
    }
  }

  // What a node says beside the children the diff visits (SYMMETRIC, WITH TIES, a join's USING
  // list, an ESCAPE, an aggregate's FILTER): the node's structured value with each visited child
  // as one placeholder, everything else as it stands, spellings left out. Only nodes with as many visited
  // children compare so, since a longer list is told by the children added.
  bool own_words_differ(const DiffTree& ta, std::size_t a, const DiffTree& tb, std::size_t b) {
    using Slots = std::unordered_set<const Expression*>;
    const auto slots = [](const DiffTree& t, std::size_t at) {
      Slots out;
      for (std::size_t c : t.children[at]) out.insert(t.nodes[c].get());
      return out;
    };
    // Visited children are swapped for the placeholder (and back); the walk goes down through
    // what the diff does not visit, which may hold visited children (the operands of a chain).
    const auto swap_visited = [](const Expression& e, const Slots& visited, std::vector<Expression>& held, bool back) {
      std::size_t next = 0;
      const auto walk = [&](auto& self, Expression& node) -> void {
        for_each_child(node, [&](Expression& c) {
          if (!visited.count(&c)) return self(self, c);
          if (back) {
            c = std::move(held[next++]);
          } else {
            held.push_back(std::move(c));
            c = Expression::make<Kind::Null>();
          }
        });
      };
      walk(walk, const_cast<Expression&>(e));
    };
    // A SELECT's CTEs, joins and sort items are nodes of their own here: they leave its text.
    // Of its WITH only RECURSIVE is the SELECT's own.
    struct Parts {
      std::optional<With> with;
      std::vector<Join> joins;
      std::optional<OrderBy> order;
    };
    const auto swap_parts = [](const Expression& e, Parts& p) {
      if (!e.is(Kind::Select)) return;
      auto& sel = const_cast<Select&>(e.get<Kind::Select>());
      std::swap(sel.with, p.with);
      std::swap(sel.joins, p.joins);
      std::swap(sel.order_by, p.order);
    };
    const Expression& x = *ta.nodes[a];
    const Expression& y = *tb.nodes[b];
    const Slots visited_x = slots(ta, a), visited_y = slots(tb, b);
    std::vector<Expression> held_x, held_y;
    Parts parts_x, parts_y;
    swap_parts(x, parts_x);
    swap_parts(y, parts_y);
    swap_visited(x, visited_x, held_x, false);
    swap_visited(y, visited_y, held_y, false);
    const auto text = [](const Expression& e) {
      nlohmann::json v = serialize(e);
      without_spellings(v);
      std::string out = json_text(v);
      release_json(std::move(v));
      return out;
    };
    const bool recursion = parts_x.with && parts_y.with && parts_x.with->recursive != parts_y.with->recursive;
    const bool differ = recursion || (held_x.size() == held_y.size() && text(x) != text(y));
    swap_visited(x, visited_x, held_x, true);
    swap_visited(y, visited_y, held_y, true);
    swap_parts(x, parts_x);
    swap_parts(y, parts_y);
    return differ;
  }

  std::vector<DiffEdit> script(bool omit_unchanged) {
    std::vector<DiffEdit> out;
    const std::size_t n1 = m_.first.nodes.size();
    const std::size_t n2 = m_.second.nodes.size();
    std::vector<std::size_t> partner(n1, kNone);
    for (const auto& [a, b] : m_.mapping) partner[a] = b;
    for (std::size_t a = 0; a < n1; ++a)
      if (partner[a] == kNone) out.push_back(DiffEdit{DiffEditKind::Remove, m_.first.nodes[a], nullptr});
    for (std::size_t b = 0; b < n2; ++b)
      if (!second_matched_[b]) out.push_back(DiffEdit{DiffEditKind::Insert, nullptr, m_.second.nodes[b]});
    for (std::size_t a = 0; a < n1; ++a) {
      const std::size_t b = partner[a];
      if (b == kNone) continue;
      const Expression& x = node1(a);
      const Expression& y = node2(b);
      const bool changed = compared_by_text(x.kind()) ? render_.render(x) != render_.render(y)
                                                      : fields_differ(x, y) || own_words_differ(m_.first, a, m_.second, b);
      DiffEditKind kind;
      if (changed) {
        kind = DiffEditKind::Update;
      } else if (moved_[a]) {
        kind = DiffEditKind::Move;
      } else if (omit_unchanged) {
        continue;
      } else {
        kind = DiffEditKind::Unchanged;
      }
      out.push_back(DiffEdit{kind, m_.first.nodes[a], m_.second.nodes[b]});
    }
    return out;
  }

  DiffMatcher& m_;
  Renderer render_;
  Renderer plain_;
  std::vector<bool> second_matched_;
  std::vector<bool> moved_;
  std::vector<std::size_t> size1_, size2_;
  std::vector<std::size_t> leaves1_, leaves2_;
  std::vector<Label> labels_;
  std::vector<std::optional<Label>> texts1_, texts2_;
};

}  // namespace

// ---------------------------------------------------------------- entries

std::vector<DiffEdit> diff_trees(const Expression& first, const Expression& second, bool omit_unchanged,
                                 const DiffConfig& config) {
  DiffMatcher m{DiffTree{}, DiffTree{}, config, DiffMapping{}};
  return match_and_script(m, first, second, omit_unchanged);
}

std::vector<DiffEdit> match_and_script(DiffMatcher& m, const Expression& first, const Expression& second,
                                       bool omit_unchanged) {
  collect_nodes(m.first, first, std::nullopt);
  collect_nodes(m.second, second, std::nullopt);
  return Matcher(m).run(omit_unchanged);
}

void collect_nodes(DiffTree& tree, const Expression& node, std::optional<std::size_t> parent) {
  // Pre-order with an explicit stack, children pushed last to first, so that any depth is
  // walked and each child list comes out in visiting order.
  std::vector<Pending> stack;
  std::vector<Pending> kids;
  ChildLister lister(kids);
  auto root = std::make_shared<const Expression>(node.clone());
  const Expression* root_node = root.get();
  stack.push_back(Pending{std::move(root), root_node, parent});
  while (!stack.empty()) {
    Pending p = std::move(stack.back());
    stack.pop_back();
    if (p.node->is(Kind::Identifier)) continue;
    const std::size_t position = tree.nodes.size();
    tree.nodes.push_back(node_within(p.owner, *p.node));
    tree.parents.push_back(p.parent);
    tree.children.emplace_back();
    if (p.parent) tree.children[*p.parent].push_back(position);
    kids.clear();
    lister.list(*p.node, p.owner, position);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(std::move(*it));
  }
}

std::vector<std::size_t> subtree_leaves(const std::vector<std::vector<std::size_t>>& children, std::size_t root) {
  std::vector<std::size_t> out;
  std::vector<std::size_t> stack{root};
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    if (children[i].empty()) {
      out.push_back(i);
    } else {
      stack.insert(stack.end(), children[i].begin(), children[i].end());
    }
  }
  return out;
}

bool same_node_kind(const Expression& a, const Expression& b) {
  Renderer plain(kNoDialect);
  return same_node_kind_with(a, b, plain);
}

bool is_unmatched_inner_node(const std::vector<std::vector<std::size_t>>& children, const DiffMapping& matched,
                             std::size_t i) {
  if (children[i].empty()) return false;
  if (matched.empty()) return true;
  return matched.find(i) == matched.end();
}

BigramCounts bigram_counts(std::string_view text) {
  // Counted in a hash map: a long text has far fewer distinct bigrams than bigrams.
  std::unordered_map<std::uint64_t, std::uint32_t> counts;
  std::size_t i = 0;
  std::uint64_t previous = 0;
  bool have_previous = false;
  while (i < text.size()) {
    const char32_t cp = quorlane::base::decode_utf8(text, i);
    if (have_previous) ++counts[(previous << 21) | static_cast<std::uint64_t>(cp)];
    previous = cp;
    have_previous = true;
  }
  BigramCounts out(counts.begin(), counts.end());
  std::sort(out.begin(), out.end());
  return out;
}

double dice_similarity(std::string_view a, std::string_view b) { return dice(make_label(a), make_label(b)); }

std::string render_node_sql(const Expression& node, std::uint8_t dialect) { return Renderer(dialect).render(node); }

std::vector<std::size_t> lcs_kept(const std::vector<std::size_t>& s1, const std::vector<std::size_t>& s2) {
  // Both sequences hold distinct positions, so a common subsequence is an increasing run of
  // the S2 indices of S1's elements. f[i] is the length of the longest such run ending at i.
  std::unordered_map<std::size_t, std::size_t> index_in_s2;
  for (std::size_t j = 0; j < s2.size(); ++j) index_in_s2.emplace(s2[j], j);
  std::vector<std::size_t> f(s1.size(), 0);
  std::vector<std::size_t> tails;  // tails[l]: the least S2 index ending a run of length l + 1
  for (std::size_t i = 0; i < s1.size(); ++i) {
    auto it = index_in_s2.find(s1[i]);
    if (it == index_in_s2.end()) continue;
    auto slot = std::lower_bound(tails.begin(), tails.end(), it->second);
    f[i] = static_cast<std::size_t>(slot - tails.begin()) + 1;
    if (slot == tails.end()) {
      tails.push_back(it->second);
    } else {
      *slot = it->second;
    }
  }
  // The table walk from the far corner, which steps back along S2 on ties, keeps from the
  // end of S1 the first element of each run length in turn.
  std::vector<std::size_t> kept;
  std::size_t want = tails.size();
  for (std::size_t i = s1.size(); i-- > 0 && want > 0;)
    if (f[i] == want) {
      kept.push_back(s1[i]);
      --want;
    }
  return kept;
}

}  // namespace vernatic::diff
