// The bounded queue and the worker: producers never wait, flush is bounded, and neither
// process exit nor fork is held up by the worker.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "../under_asan.hpp"
#include "fixture.hpp"

namespace {

using namespace quorlane::telemetry;
using quorlane::telemetry::test::TelemetryTest;
using quorlane::telemetry::test::TinyHttpServer;
using namespace std::chrono_literals;

constexpr const char* kExitChildVar = "QL_TELEMETRY_EXIT_HELPER";

// Waits for a child for at most `limit`; kills it when it overstays. Returns its wait status,
// or -1 when it had to be killed.
int wait_child(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

using QueueTest = TelemetryTest;

TEST_F(QueueTest, FullQueueDropsNewMessagesWithoutWaiting) {
  auto& server = start_server(TinyHttpServer::Mode::Silent);
  point_ingestion_at(server);
  log_usage("in-flight", Clock::now());
  ASSERT_TRUE(server.wait_for_connections(1));  // the worker now waits on a server that never answers

  auto start = Clock::now();
  for (int i = 0; i < 64; ++i) log_usage("queued", Clock::now());
  EXPECT_EQ(detail::testing::queued_messages(), 64u);
  log_usage("dropped", Clock::now());
  report_failure("lint", {}, 1, "boom");
  EXPECT_EQ(detail::testing::queued_messages(), 64u);
  flush_sdk();  // rejected by the full queue: does not wait
  EXPECT_EQ(detail::testing::queued_messages(), 64u);
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(QueueTest, FlushGivesUpOnAHungEndpointWithinItsBound) {
  auto& server = start_server(TinyHttpServer::Mode::Silent);
  point_ingestion_at(server);
  auto start = Clock::now();
  log_usage("hung", Clock::now());
  EXPECT_LT(Clock::now() - start, 1s);  // the producer is not delayed
  ASSERT_TRUE(server.wait_for_connections(1));
  auto flush_start = Clock::now();
  flush_sdk();
  auto waited = Clock::now() - flush_start;
  EXPECT_GE(waited, 4500ms);
  EXPECT_LT(waited, 7s);
}

TEST_F(QueueTest, FlushWithoutEventsReturnsAtOnce) {
  auto start = Clock::now();
  flush_sdk();
  flush_sdk();
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(QueueTest, ConcurrentProducersAreAllDelivered) {
  auto& server = start_server();
  point_ingestion_at(server);
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([t] {
      for (int i = 0; i < 5; ++i) log_usage("t" + std::to_string(t), Clock::now());
    });
  for (auto& p : producers) p.join();
  flush_sdk();
  EXPECT_EQ(events(server.requests()).size(), 20u);
}

// A child forked while other threads produce and the worker is busy must find the service
// usable: no lock held by a thread that does not exist there, and a worker of its own.
TEST_F(QueueTest, ForkedChildStartsItsOwnWorker) {
  auto& busy = start_server(TinyHttpServer::Mode::Silent);
  auto& server = start_server();
  point_ingestion_at(busy);
  log_usage("parent-hung", Clock::now());
  ASSERT_TRUE(busy.wait_for_connections(1));

  point_ingestion_at(server);  // before the producer starts: setenv must not race its getenv
  std::atomic<bool> stop{false};
  std::thread producer;
#if !defined(QL_UNDER_ASAN)  // that allocator is not fork-safe: a child could hang inside it
  producer = std::thread([&] {
    while (!stop) {
      log_usage("noise", Clock::now());
      report_failure("lint", {{"sql", "SELECT 'x'"}}, 1, "boom");
    }
  });
#endif

  constexpr int kChildren = 8;
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      log_usage("child" + std::to_string(i), Clock::now());
      flush_sdk();
      ::_exit(0);
    }
    int status = wait_child(pid, 8s);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << i << " hung";
  }
  stop = true;
  if (producer.joinable()) producer.join();

  auto names = event_names(server.requests());
  for (int i = 0; i < kChildren; ++i) {
    std::string name = "sdk/child" + std::to_string(i);
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
}

// exit() runs static destructors and atexit handlers while the worker sits in a request
// that would only time out after 10 seconds; the process must end at once all the same.
// The exiting process is this test binary started afresh, running the helper below.
TEST_F(QueueTest, ExitIsNotHeldUpByABlockedWorker) {
  auto& server = start_server(TinyHttpServer::Mode::Silent);
  point_ingestion_at(server);
  ::setenv(kExitChildVar, "1", 1);
  std::string filter = "--gtest_filter=ExitHelper.ExitWhileWorkerIsBlocked";
  char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
  // A sharded run's shard would leave the helper out of the child's list.
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0 && std::strncmp(*e, "GTEST_SHARD_INDEX=", 18) != 0)
      env.push_back(*e);
  env.push_back(nullptr);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data());
  ::unsetenv(kExitChildVar);
  ASSERT_EQ(rc, 0);
  auto start = Clock::now();
  int status = wait_child(pid, 8s);
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_GE(server.connections(), 1);  // the child's worker was indeed mid-request
}

// Runs only as the child of the test above.
TEST(ExitHelper, ExitWhileWorkerIsBlocked) {
  if (::getenv(kExitChildVar) == nullptr) GTEST_SKIP() << "helper process only";
  log_usage("child-hung", Clock::now());
  for (int i = 0; i < 5; ++i) log_usage("child-queued", Clock::now());
  std::this_thread::sleep_for(500ms);
  std::exit(0);
}

}  // namespace
