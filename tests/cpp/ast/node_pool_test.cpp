// The per-thread pool of node blocks: a block may be freed on another thread than the one
// that made it, a kept block serves any request of its size class, what a thread keeps is
// bounded, and a thread that ends (or a forked child) leaves nothing inconsistent.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/node_pool.hpp"

namespace vernatic {
namespace {

namespace np = node_pool;

class NodePool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!np::enabled()) GTEST_SKIP() << "the pool is bypassed under the address sanitizer";
    np::release_thread_cache();
  }
  void TearDown() override { np::release_thread_cache(); }
};

TEST_F(NodePool, KeptBlockServesAnyRequestOfItsClass) {
  struct Case {
    std::size_t freed;
    std::size_t asked;
    bool reused;
  };
  const Case cases[] = {
      {40, 33, true},   {40, 25, true},    {48, 41, true},  {48, 56, true},    {56, 57, false},
      {1, 24, true},    {24, 25, false},   {264, 249, true}, {248, 264, false},
      // Past the fine classes the large records share coarser ones.
      {265, 392, true}, {392, 393, false}, {393, 520, true}, {1192, 1288, true}, {1161, 1192, true},
      {1160, 1161, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "freed " << c.freed << ", asked " << c.asked);
    void* p = np::allocate(c.freed);
    np::deallocate(p, c.freed);
    void* q = np::allocate(c.asked);
    EXPECT_EQ(p == q, c.reused);
    np::deallocate(q, c.asked);
    np::release_thread_cache();
  }
}

// A payload freed with its node is handed out again for another kind's payload.
TEST_F(NodePool, PayloadBlockReusedByAnotherKind) {
  Expression col = Expression::column("a");
  const void* block = col.payload_ptr();
  col = Expression();
  struct SameClass {
    char bytes[np::class_size(sizeof(Column)) - 1];
  };
  SameClass* other = node_new<SameClass>();
  EXPECT_EQ(static_cast<const void*>(other), block);
  node_delete(other);
}

TEST_F(NodePool, KeepsAtMostTheLimitPerClass) {
  for (std::size_t size : {16u, 72u, 256u, 1192u}) {
    SCOPED_TRACE(size);
    const std::size_t limit = np::keep_limit(size);
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < limit + 10; ++i) blocks.push_back(np::allocate(size));
    for (void* p : blocks) np::deallocate(p, size);
    EXPECT_EQ(np::kept(size), limit);
    // Another class is not touched.
    EXPECT_EQ(np::kept(size == 16 ? 32 : 16), 0u);
    np::release_thread_cache();
    EXPECT_EQ(np::kept(size), 0u);
  }
}

TEST_F(NodePool, TreeMadeOnOneThreadFreedOnAnother) {
  struct Case {
    const char* name;
    bool maker_alive;  // the maker thread is still running when the tree is freed
  };
  for (const Case& c : {Case{"maker ended", false}, Case{"maker running", true}}) {
    SCOPED_TRACE(c.name);
    Expression tree;
    std::atomic<bool> made{false}, freed{false};
    std::thread maker([&] {
      Expression e = Expression::make<Kind::Paren>(Paren{Expression::column("some_rather_long_column_name")});
      tree = std::move(e);
      made = true;
      while (c.maker_alive && !freed) std::this_thread::yield();
      // The maker's own cache goes on working.
      Expression other = Expression::column("b");
      EXPECT_TRUE(other.is(Kind::Column));
    });
    if (!c.maker_alive) maker.join();
    while (!made) std::this_thread::yield();
    // The blocks of the tree that fall in the Column payload's class: the payload, and
    // the Paren payload and the name's text when they share it.
    auto same = [](std::size_t n) { return np::class_size(n) == np::class_size(sizeof(Column)) ? 1u : 0u; };
    const std::size_t blocks = 1 + same(sizeof(Paren)) + same(sizeof("some_rather_long_column_name"));
    const std::size_t before = np::kept(sizeof(Column));
    tree = Expression();
    freed = true;
    EXPECT_EQ(np::kept(sizeof(Column)), before + blocks);
    Expression again = Expression::column("c");
    EXPECT_EQ(np::kept(sizeof(Column)), before + blocks - 1);
    if (c.maker_alive) maker.join();
  }
}

// A thread whose first use of the pool is a free keeps the block in its own cache.
TEST_F(NodePool, FirstUseOnAThreadIsAFree) {
  Expression tree = Expression::column("x");
  const std::size_t before = np::kept(sizeof(Column));
  std::size_t kept_there = 0;
  std::thread t([&] {
    tree = Expression();
    kept_there = np::kept(sizeof(Column));
  });
  t.join();
  EXPECT_EQ(kept_there, 1u);
  EXPECT_EQ(np::kept(sizeof(Column)), before);
}

// A tree held by a thread's object that is destroyed after the thread's cache is gone.
TEST_F(NodePool, FreeDuringThreadEndGoesBackToTheLibrary) {
  static std::atomic<long> kept_after{-1};
  struct Holder {
    Expression tree;
    ~Holder() {
      tree = Expression();
      kept_after = static_cast<long>(np::kept(sizeof(Column)));
    }
  };
  std::thread t([] {
    // Made before the cache registers its end, so destroyed after it.
    static thread_local Holder holder;
    holder.tree = Expression::column("x");
    Expression first = Expression::column("y");
    first = Expression();  // the first kept block registers the cache's end
    EXPECT_EQ(np::kept(sizeof(Column)), 1u);
  });
  t.join();
  EXPECT_EQ(kept_after.load(), 0);
}

TEST_F(NodePool, ForkedChildUsesTheCache) {
  std::vector<Expression> trees;
  for (int i = 0; i < 100; ++i) trees.push_back(Expression::column("a"));
  trees.clear();
  ASSERT_GT(np::kept(sizeof(Column)), 0u);
  EXPECT_EXIT(
      {
        std::vector<Expression> again;
        for (int i = 0; i < 200; ++i) again.push_back(Expression::column("b"));
        bool ok = again[150].is(Kind::Column);
        again.clear();
        std::exit(ok && np::kept(sizeof(Column)) > 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vernatic
