// The syntax tree diff: pairs the nodes of two trees and reports an edit script (which
// nodes of the first tree are gone, which of the second are new, and for each pair whether
// it moved, changed or stayed the same). The query comparison builds on it.
//
// Matching runs bottom-up over pre-order node tables: leaves pair by kind and by the bigram
// Dice similarity of their SQL text, best pairs first; inner nodes pair by the share of
// paired leaves their subtrees have in common, with a second test on their SQL text; moves
// come from a longest common subsequence over the children of every paired parent pair.
//
// Ties are settled by position, never by hash order, so the script is the same on every
// run: removals by ascending first-tree position, then insertions by ascending second-tree
// position, then the pairs by ascending first-tree position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/analysis/shared_node.hpp"
#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic::diff {

struct DiffConfig {
  // Minimum Dice similarity of the SQL of two inner nodes whose leaves overlap only partly.
  double text_threshold = 0.6;
  // Minimum Dice similarity of two leaf labels; also the common-leaf ratio two inner nodes
  // need when both subtrees have 5 or more leaves.
  double leaf_threshold = 0.6;
  // The dialect nodes are written in for labels and comparisons; kNoDialect for none.
  std::uint8_t render_dialect = kNoDialect;
};

// One tree as three parallel tables indexed by pre-order position. A subtree occupies the
// positions from its root up to, not including, root + subtree size.
struct DiffTree {
  // The node at each position, with its whole subtree.
  std::vector<SharedNode> nodes;
  std::vector<std::optional<std::size_t>> parents;
  // The positions of each node's children, in visiting order.
  std::vector<std::vector<std::size_t>> children;
};

enum class DiffEditKind : std::uint8_t { Insert = 0, Remove = 1, Move = 2, Update = 3, Unchanged = 4 };

// One entry of the script. Insert holds only `second`, Remove only `first`; the pair kinds
// hold the first-tree node and its partner.
struct DiffEdit {
  DiffEditKind kind;
  SharedNode first;
  SharedNode second;
};

// First-tree position to second-tree position; each side appears at most once.
using DiffMapping = std::unordered_map<std::size_t, std::size_t>;

// The state of one diff.
struct DiffMatcher {
  DiffTree first;
  DiffTree second;
  DiffConfig config;
  DiffMapping mapping;
};

// The edit script of `first` against `second`; pairs that stayed the same are left out when
// `omit_unchanged` is set. Never fails: a node that cannot be written counts as empty text.
std::vector<DiffEdit> diff_trees(const Expression& first, const Expression& second, bool omit_unchanged,
                                 const DiffConfig& config);

// Fills the matcher's tables from the two trees, pairs their nodes and builds the script.
std::vector<DiffEdit> match_and_script(DiffMatcher& m, const Expression& first, const Expression& second,
                                       bool omit_unchanged);

// Appends the subtree of `node` (a copy of it) to the tables, below `parent` when given.
// Identifier nodes take no position, nor does anything under them.
void collect_nodes(DiffTree& tree, const Expression& node, std::optional<std::size_t> parent);

// The positions of the leaves under `root` (`root` itself when it is a leaf), in no
// particular order.
std::vector<std::size_t> subtree_leaves(const std::vector<std::vector<std::size_t>>& children, std::size_t root);

// Whether two nodes may be paired: the same kind; for Anonymous calls the same name text,
// for joins the same join kind.
bool same_node_kind(const Expression& a, const Expression& b);

// Whether node `i` is an inner node still to be paired: it has children and is not a key of
// `matched`.
bool is_unmatched_inner_node(const std::vector<std::vector<std::size_t>>& children, const DiffMapping& matched,
                             std::size_t i);

// The pairs of consecutive characters of a text with their counts, as (pair, count) sorted
// by pair; a pair is the two code points, the first in the high bits.
using BigramCounts = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
BigramCounts bigram_counts(std::string_view text);

// The bigram Dice similarity of two texts, from 0.0 to 1.0. Texts shorter than two bytes
// are similar only when identical; two texts without bigrams are fully similar.
double dice_similarity(std::string_view a, std::string_view b);

// The elements of `s1` that the longest common subsequence of `s1` and `s2` keeps, both
// sequences of distinct positions. Among several longest ones it is the one the usual table
// gives when its walk back from the far corner steps along `s2` on ties.
std::vector<std::size_t> lcs_kept(const std::vector<std::size_t>& s1, const std::vector<std::size_t>& s2);

// The node as SQL text in the dialect (kNoDialect: the default settings), or the empty
// text when it cannot be written.
std::string render_node_sql(const Expression& node, std::uint8_t dialect);

}  // namespace vernatic::diff
