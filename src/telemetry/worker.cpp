// The bounded queue, the "sdk-bg" worker and HTTP delivery.
#include <arpa/inet.h>
#include <pthread.h>

#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>

#include "telemetry/internal.hpp"

namespace quorlane::telemetry::detail {

// Shared by the thread waiting in flush_sdk and the worker. Both hold it through a shared_ptr, so
// it outlives whichever side finishes first. The mutex guards done.
struct FlushReply {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
};

namespace {

// ---- fork handling: a child has no worker and must find every lock free.

void before_fork() {
  // Takes the locks in the documented order, so a fork cannot deadlock against a thread that nests
  // them. Holding all three also means the child's copy of the state is not caught halfway through
  // a change.
  Service& s = service();
  s.config_mutex->lock();
  s.queue_mutex->lock();
  s.ident_mutex->lock();
}

void after_fork_parent() {
  Service& s = service();
  s.ident_mutex->unlock();
  s.queue_mutex->unlock();
  s.config_mutex->unlock();
}

void after_fork_child() {
  Service& s = service();
  // Fresh primitives: the old condition variable may record waiters that do not exist
  // here. The old objects and queued messages (whose flush replies may be in the same
  // state) are left allocated on purpose; the parent's worker delivers those messages.
  s.config_mutex = new std::mutex;
  s.queue_mutex = new std::mutex;
  s.queue_cv = new std::condition_variable;
  s.ident_mutex = new std::mutex;
  auto* abandoned = new std::deque<SdkMessage>;
  abandoned->swap(s.queue);
  // Only the forking thread exists in the child, so the copied Running state would be untrue.
  // Unset lets the child's next producer start its own worker.
  s.worker = WorkerState::Unset;
  ++s.generation;
}

// Registered while the library loads, before any worker or producer can run.
const bool g_fork_handlers = [] {
  // Creates the Service before the handlers are registered, so they never have to allocate it
  // during a fork.
  service();
  return pthread_atfork(before_fork, after_fork_parent, after_fork_child) == 0;
}();

// Claims every byte as consumed; a smaller count would make curl abort the transfer as a write
// error.
size_t discard_body(char*, size_t size, size_t nmemb, void*) { return size * nmemb; }

// Accepts numeric addresses only. A name such as "localhost" fails inet_pton and counts as not
// loopback, since what it resolves to is not known here. IPv6 hosts arrive in brackets, as in
// "[::1]".
bool is_loopback_host(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    in6_addr a6{};
    return inet_pton(AF_INET6, host.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
  }
  in_addr a4{};
  if (inet_pton(AF_INET, host.c_str(), &a4) != 1) return false;
  return (ntohl(a4.s_addr) >> 24) == 127;
}

struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, CurlUrlFree>;

struct UrlCheck {
  bool allowed = false;
  bool loopback = false;
  UrlHandle url;  // the parsed URL, handed to the transfer so that what was checked is what is used
};

// Both flags stay false unless parsing and both lookups succeed. With flags 0 curl does not guess
// a scheme, so a URL without one is refused.
UrlCheck check_url(const std::string& url) {
  UrlCheck result;
  result.url.reset(curl_url());
  if (!result.url) return result;
  char* scheme = nullptr;
  char* host = nullptr;
  if (curl_url_set(result.url.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(result.url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(result.url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    std::string_view sc(scheme);
    result.loopback = is_loopback_host(host);
    result.allowed = sc == "https" || (sc == "http" && result.loopback);
  }
  // curl allocates both strings for the caller; curl_free accepts null, which covers a chain that
  // stopped early.
  curl_free(scheme);
  curl_free(host);
  return result;
}

// One POST; every outcome is ignored by the caller.
void post(CURL* curl, const std::string& url, const std::string& body, const std::vector<std::string>& headers) {
  UrlCheck check = check_url(url);
  if (!check.allowed) return;
  curl_slist* list = nullptr;
  for (const auto& h : headers) {
    curl_slist* next = curl_slist_append(list, h.c_str());
    if (next == nullptr) {
      // A failed append leaves the old list intact, so it must be freed here. The request is given
      // up rather than sent with headers missing.
      curl_slist_free_all(list);
      return;
    }
    list = next;
  }
  // No "Expect: 100-continue" round trip for larger bodies.
  if (curl_slist* next = curl_slist_append(list, "Expect:")) list = next;

  // Clears the options of the previous request but keeps live connections, so later posts to the
  // same host can reuse them.
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_CURLU, check.url.get());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect target would not have gone through check_url, so redirects are not followed.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Timeouts must not rely on signals, which would disturb the host process from this background
  // thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // curl keeps this pointer without copying, so body has to stay alive until curl_easy_perform
  // returns. The explicit size below means no terminator is looked for.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
  // A proxy must not see a request that was only allowed because it stays on this machine.
  if (check.loopback) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_perform(curl);
  // The handle outlives this call, while the list is freed below and the parsed URL dies with
  // check; both pointers are detached first.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_CURLU, nullptr);
  curl_slist_free_all(list);
}

void deliver(CURL* curl, const std::optional<std::string>& home, const EventMessage& event) {
  std::string base = event.endpoint;
  if (base.find("://") == std::string::npos) base = "https://" + base;  // a bare host name
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string body = build_envelope(event, binding_name(), machine_id(home),
                                    format_utc_time(std::chrono::system_clock::now()));
  post(curl, base + "/v2/track", body, {"Content-Type: application/json"});
}

void deliver(CURL* curl, const FailureReportMessage& report) {
  // Both values are pasted into header lines below; a report with a line break or NUL in either is
  // dropped whole.
  if (!header_value_is_safe(report.api_key) || !header_value_is_safe(report.tenant)) return;
  std::string body = build_failure_body(report, binding_name());
  post(curl, fmt::format("{}/sdk/failures", report.backend_url), body,
       {"Authorization: Bearer " + report.api_key, "x-tenant: " + report.tenant, "Content-Type: application/json"});
}

void acknowledge(const FlushMessage& flush) {
  if (!flush.reply) return;
  std::lock_guard lock(flush.reply->mutex);
  // Set under the reply's mutex, so the waiter cannot miss the change between testing done and
  // going to sleep.
  flush.reply->done = true;
  flush.reply->cv.notify_all();
}

// Takes one message at a time, in queue order, until its generation is stale. The generation is
// passed in by value and compared with the Service's, which is how reset_service retires a running
// worker. Without a curl handle events and reports are discarded, but flushes are still
// acknowledged.
void telemetry_worker_loop(std::uint64_t generation, std::optional<std::string> home) {
  pthread_setname_np(pthread_self(), "sdk-bg");
  CURL* curl = curl_easy_init();
  Service& s = service();
  for (;;) {
    std::optional<SdkMessage> message;
    {
      std::unique_lock lock(*s.queue_mutex);
      s.queue_cv->wait(lock, [&] { return s.generation != generation || !s.queue.empty(); });
      // Tested before the queue is touched, so a retired worker does not take a message meant for
      // its successor.
      if (s.generation != generation) break;
      // The message is moved out so that delivery runs without queue_mutex; producers do not wait
      // for the network.
      message.emplace(std::move(s.queue.front()));
      s.queue.pop_front();
    }
    try {
      if (auto* event = std::get_if<EventMessage>(&*message)) {
        if (curl != nullptr) deliver(curl, home, *event);
      } else if (auto* report = std::get_if<FailureReportMessage>(&*message)) {
        if (curl != nullptr) deliver(curl, *report);
      } else {
        acknowledge(std::get<FlushMessage>(*message));
      }
    } catch (...) {
      // A message that cannot be built or sent is dropped; the loop goes on.
    }
  }
  if (curl != nullptr) curl_easy_cleanup(curl);
}

// Guarded by queue_mutex. It survives reset_service, so a successful curl_global_init is not
// repeated for the next worker.
bool g_http_ready = false;

}  // namespace

bool header_value_is_safe(std::string_view value) {
  // The explicit length 3 keeps the NUL in the search set; a plain C string would end before it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool url_allows_sending(const std::string& url) { return check_url(url).allowed; }

std::string format_utc_time(std::chrono::system_clock::time_point when) {
  auto secs = std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
  if (secs < 0) return "1970-01-01T00:00:00Z";
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0: 86400 seconds gives year 70, month 0, day 2,
  // printed as "1970-01-02T00:00:00Z".
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

std::string build_envelope(const EventMessage& event, std::string_view binding, std::string_view machine_id,
                           std::string_view time) {
  nlohmann::json properties = nlohmann::json::object();
  for (const auto& [k, v] : event.properties) properties[k] = v;
  // Written after the event's own properties, so these four names override any property of the
  // same name.
  properties["tenant"] = event.tenant;
  properties["sdk_version"] = kSdkVersion;
  properties["binding"] = binding;
  properties["machine_id"] = machine_id;
  nlohmann::json measurements = nlohmann::json::object();
  for (const auto& [k, v] : event.measurements) measurements[k] = v;

  nlohmann::json envelope = {
      {"data",
       {{"baseType", "EventData"},
        {"baseData",
         {{"ver", 2}, {"name", event.name}, {"properties", properties}, {"measurements", measurements}}}}},
      {"iKey", event.ikey},
      {"name", "Microsoft.ApplicationInsights.Event"},
      {"time", time},
  };
  return dump_compact(envelope);
}

std::string build_failure_body(const FailureReportMessage& report, std::string_view binding) {
  nlohmann::json body = {
      {"args", report.args.is_object() ? report.args : nlohmann::json::object()},
      {"binding", binding},
      {"duration_ms", report.duration_ms},
      {"operation", report.operation},
      {"reason", report.reason},
      {"sdk_version", kSdkVersion},
  };
  return dump_compact(body);
}

// Starts at most one worker per Unset state: queue_mutex is held throughout, so concurrent
// producers cannot both create a thread. A failed start is remembered as None, and later calls
// return false without retrying until a reset or a fork sets Unset again.
bool start_worker() {
  Service& s = service();
  std::lock_guard lock(*s.queue_mutex);
  if (s.worker != WorkerState::Unset) return s.worker == WorkerState::Running;
  if (!g_http_ready) {
    // OpenSSL must not tear itself down at exit under a worker that is still mid-request.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    g_http_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }
  if (!g_http_ready) {
    s.worker = WorkerState::None;
    return false;
  }
  s.worker_home = read_env("HOME");
  try {
    // The new thread may reach the queue at once but waits for queue_mutex, held here until the
    // state is recorded.
    std::thread(telemetry_worker_loop, s.generation, s.worker_home).detach();
    s.worker = WorkerState::Running;
  } catch (...) {
    s.queue.clear();
    s.worker = WorkerState::None;
  }
  return s.worker == WorkerState::Running;
}

bool offer(SdkMessage message) {
  Service& s = service();
  {
    std::lock_guard lock(*s.queue_mutex);
    // With 64 messages waiting the new one is refused and the older ones stay; the caller is never
    // blocked for space.
    if (s.worker != WorkerState::Running || s.queue.size() >= kQueueCapacity) return false;
    s.queue.push_back(std::move(message));
  }
  s.queue_cv->notify_one();
  return true;
}

namespace testing {

void reset_service() {
  Service& s = service();
  {
    std::lock_guard lock(*s.config_mutex);
    s.config.reset();
    s.config_poisoned = false;
  }
  {
    std::lock_guard lock(*s.queue_mutex);
    s.queue.clear();
    // Makes the old worker's generation stale, for example 0 against 1, so it leaves its loop
    // instead of serving the queue beside a new worker.
    if (s.worker == WorkerState::Running) ++s.generation;
    s.worker = WorkerState::Unset;
  }
  // Wakes an idle worker, which would otherwise sleep on without noticing that its generation has
  // changed.
  s.queue_cv->notify_all();
  {
    std::lock_guard lock(*s.ident_mutex);
    s.binding.reset();
    s.machine_id.reset();
  }
}

std::size_t queued_messages() {
  Service& s = service();
  std::lock_guard lock(*s.queue_mutex);
  return s.queue.size();
}

}  // namespace testing
}  // namespace quorlane::telemetry::detail

namespace quorlane::telemetry {

void flush_sdk() {
  try {
    if (!detail::start_worker()) return;
    auto reply = std::make_shared<detail::FlushReply>();
    // The queue is first in, first out with one worker, so the acknowledgement comes after every
    // message queued earlier has been handled. A full queue refuses the flush, and the call
    // returns at once.
    if (!detail::offer(detail::FlushMessage{reply})) return;
    std::unique_lock lock(reply->mutex);
    // Gives up after 5 seconds even if deliveries are still running; the queued message keeps its
    // own reference to the reply, so a late acknowledgement still has a live object.
    reply->cv.wait_for(lock, detail::kFlushWait, [&] { return reply->done; });
  } catch (...) {
  }
}

}  // namespace quorlane::telemetry
