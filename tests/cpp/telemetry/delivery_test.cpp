// Usage events and failure reports as they reach a local server.
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "fixture.hpp"

namespace {

using namespace quorlane::telemetry;
using quorlane::telemetry::test::HttpRequest;
using quorlane::telemetry::test::kTestIkey;
using quorlane::telemetry::test::TelemetryTest;
using nlohmann::json;

// A file that is missing or cannot be opened gives an empty string and no error, so the caller has
// to check the length or the content.
std::string file_content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The match on the path is exact, so a doubled slash or a query string would not count. Arrival
// order is kept.
std::vector<HttpRequest> with_target(const std::vector<HttpRequest>& all, const std::string& target) {
  std::vector<HttpRequest> out;
  for (const auto& r : all)
    if (r.target == target) out.push_back(r);
  return out;
}

using EnvelopeTest = TelemetryTest;

TEST_F(EnvelopeTest, UsageEventEnvelope) {
  auto& server = start_server();
  point_ingestion_at(server);
  set_sdk_binding("python");
  set_sdk_binding("other");  // the first name stays
  // The start time is set 20 ms in the past, which gives the duration check below a firm lower
  // bound without a sleep. There is no upper bound, since a slow machine may add to it.
  log_usage_with_dialect("formatSql", "PostgreSQL", Clock::now() - std::chrono::milliseconds(20));
  flush_sdk();

  auto requests = server.requests();
  // An ASSERT, because the next line indexes the vector and an empty one would be undefined
  // behaviour.
  ASSERT_EQ(requests.size(), 1u);
  const HttpRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/v2/track");
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("authorization"), "");
  json e = json::parse(r.body);
  // The json type keeps object keys sorted and dump() without an indent adds no spaces, so the
  // round trip gives back the same bytes only if the sender wrote them that way.
  EXPECT_EQ(r.body, e.dump());  // compact, keys in byte order

  // HOME is a fresh directory for this test, so the file can only have been created while the
  // event was handled. It is read after the flush for that reason.
  std::string id = file_content(home_ + "/.quorlane/machine-id");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(e["iKey"], kTestIkey);
  EXPECT_EQ(e["name"], "Microsoft.ApplicationInsights.Event");
  EXPECT_TRUE(std::regex_match(e["time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(e["data"]["baseType"], "EventData");
  const json& base = e["data"]["baseData"];
  EXPECT_EQ(base["ver"], 2);
  EXPECT_EQ(base["name"], "sdk/formatSql");
  // The whole object is compared, so an extra property fails the test as surely as a missing one.
  // The empty tenant has to be present even though init_sdk was not called.
  EXPECT_EQ(base["properties"], (json{{"operation", "formatSql"},
                                      {"dialect", "PostgreSQL"},
                                      {"tenant", ""},
                                      {"sdk_version", "0.6.0"},
                                      {"binding", "python"},
                                      {"machine_id", id}}));
  // get<double>() throws when the value is not a number, so the type is asserted first.
  ASSERT_TRUE(base["measurements"]["duration_ms"].is_number());
  EXPECT_GE(base["measurements"]["duration_ms"].get<double>(), 20.0);
}

TEST_F(EnvelopeTest, WorkerEntriesWinAndPropertiesBecomeText) {
  auto& server = start_server();
  point_ingestion_at(server);
  // init_sdk returns an optional error text, and nullopt means success. The last two flags are
  // failure reporting, then telemetry; here only telemetry is on.
  ASSERT_EQ(init_sdk("key-1", "acme", server.url(), false, true), std::nullopt);
  enqueue_telemetry_event("sdk/trackLineage",
                          Properties{{"tenant", std::string("spoofed")},
                                     {"binding", std::string("spoofed")},
                                     {"query_count", 3.0},
                                     {"ratio", 0.25},
                                     {"success", false}},
                          Measurements{});
  flush_sdk();
  auto ev = events(server.requests());
  ASSERT_EQ(ev.size(), 1u);
  const json& props = ev[0]["data"]["baseData"]["properties"];
  EXPECT_EQ(props["tenant"], "acme");
  // No binding was set since the fixture reset the service, so the default shows up, not the value
  // the caller passed in.
  EXPECT_EQ(props["binding"], "unknown");
  // Property values arrive as text whatever their type was. A whole double loses its fraction, so
  // 3.0 becomes "3", while 0.25 stays "0.25".
  EXPECT_EQ(props["query_count"], "3");
  EXPECT_EQ(props["ratio"], "0.25");
  EXPECT_EQ(props["success"], "false");
  // Empty measurements are sent as an empty object and not left out.
  EXPECT_EQ(ev[0]["data"]["baseData"]["measurements"], json::object());
}

TEST_F(EnvelopeTest, FlushReturnsAfterEarlierEventsAreDelivered) {
  auto& server = start_server();
  point_ingestion_at(server);
  // Ten events are queued before a single flush, so the flush has to cover the entire backlog and
  // not just the newest event.
  for (int i = 0; i < 10; ++i) log_usage("op" + std::to_string(i), Clock::now());
  flush_sdk();
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("sdk/op" + std::to_string(i));
  EXPECT_EQ(event_names(server.requests()), expected);  // all of them, in queue order
}

// Each case sets the environment or configuration, logs one event and says whether it
// must arrive. The cases run in order against one server.
TEST_F(EnvelopeTest, SwitchesDecideWhetherEventsAreSent) {
  auto& server = start_server();
  // The table pins down exact matching that ignores case but does not trim. "Off", "FALSE", "No"
  // and "0" stop the event, while "0 " with a trailing blank, "disabled", an empty value and an
  // invalid UTF-8 byte do not. QUORLANE_TELEMETRY_DISABLED reacts to "TRUE" but not to "1" or "
  // true".
  struct Case {
    const char* label;
    const char* var;  // nullptr: no variable
    const char* value;
    int config;  // 0 none, 1 telemetry on, 2 telemetry off
    bool sent;
  } cases[] = {
      {"no-config", nullptr, nullptr, 0, true},
      {"tel-Off", "QUORLANE_TELEMETRY", "Off", 0, false},
      {"tel-FALSE", "QUORLANE_TELEMETRY", "FALSE", 0, false},
      {"tel-0", "QUORLANE_TELEMETRY", "0", 0, false},
      {"tel-no", "QUORLANE_TELEMETRY", "No", 0, false},
      {"tel-0-blank", "QUORLANE_TELEMETRY", "0 ", 0, true},
      {"tel-disabled", "QUORLANE_TELEMETRY", "disabled", 0, true},
      {"tel-empty", "QUORLANE_TELEMETRY", "", 0, true},
      {"tel-bad-utf8", "QUORLANE_TELEMETRY", "\xff", 0, true},
      {"dis-TRUE", "QUORLANE_TELEMETRY_DISABLED", "TRUE", 0, false},
      {"dis-1", "QUORLANE_TELEMETRY_DISABLED", "1", 0, true},
      {"dis-true-blank", "QUORLANE_TELEMETRY_DISABLED", " true", 0, true},
      {"report-off", "QUORLANE_REPORT_FAILURES", "off", 0, true},
      {"config-on", nullptr, nullptr, 1, true},
      {"config-off", nullptr, nullptr, 2, false},
      {"after-reset", nullptr, nullptr, 0, true},
  };
  std::vector<std::string> expected;
  // The label doubles as the operation name, so a mismatch in the final list shows which case went
  // wrong.
  for (const auto& c : cases) {
    point_ingestion_at(server);
    if (c.var) ::setenv(c.var, c.value, 1);
    if (c.config) {
      ASSERT_EQ(init_sdk("k", "acme", server.url(), false, c.config == 1), std::nullopt);
    } else {
      // Clears what an earlier case configured. Without it "after-reset" would still run under the
      // telemetry-off setting of "config-off".
      ASSERT_EQ(reset_sdk(), std::nullopt);
    }
    log_usage(c.label, Clock::now());
    // The flush comes before the variable is removed, so the event is both queued and delivered
    // under the setting of its own case.
    flush_sdk();
    if (c.var) ::unsetenv(c.var);
    if (c.sent) expected.push_back(std::string("sdk/") + c.label);
  }
  // Checked once after the loop: an event that should have been suppressed appears as an extra
  // name in the list, even if it arrived during a later case.
  EXPECT_EQ(event_names(server.requests()), expected);
  auto ev = events(server.requests());
  for (const auto& e : ev) {
    std::string name = e["data"]["baseData"]["name"];
    // Of the events that are sent, only "config-on" was logged with a configuration in place, so
    // the others must carry an empty tenant.
    EXPECT_EQ(e["data"]["baseData"]["properties"]["tenant"], name == "sdk/config-on" ? "acme" : "") << name;
  }
}

TEST_F(EnvelopeTest, EventsAreDroppedWhileIngestionIsNotConfigured) {
  auto& server = start_server();
  ::setenv("QUORLANE_TELEMETRY_ENDPOINT", server.url().c_str(), 1);  // no key
  // The settings change between the log calls with no flush in between. An event that was queued
  // anyway and judged only at delivery could go out under the later, complete settings, and the
  // test would see it.
  log_usage("nokey", Clock::now());
  ::unsetenv("QUORLANE_TELEMETRY_ENDPOINT");
  ::setenv("QUORLANE_TELEMETRY_KEY", kTestIkey, 1);  // no endpoint
  log_usage("noendpoint", Clock::now());
  ::setenv("QUORLANE_TELEMETRY_ENDPOINT", "", 1);
  log_usage("emptyendpoint", Clock::now());
  point_ingestion_at(server);
  log_usage("configured", Clock::now());
  flush_sdk();
  // A flush gives up after a few seconds, which a loaded machine can exceed before the first
  // delivery of a process. The queue keeps its order, so once the last event has arrived any
  // event wrongly kept before it has arrived too.
  ASSERT_TRUE(server.wait_until(
      [](const auto& requests) {
        // This runs while the server holds its mutex, so it must work on the list it is handed.
        // Calling server.requests() here would lock the same mutex again and hang.
        const auto names = event_names(requests);
        return std::find(names.begin(), names.end(), "sdk/configured") != names.end();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(event_names(server.requests()), std::vector<std::string>{"sdk/configured"});
}

TEST_F(EnvelopeTest, PlainHttpToAnotherHostIsNotUsed) {
  auto& server = start_server();
  // 0.0.0.0 reaches the local server but is not a loopback address: plain http to it is
  // refused, and a fault here shows up as a request at the server, not off the machine.
  ::setenv("QUORLANE_TELEMETRY_ENDPOINT", ("http://0.0.0.0:" + std::to_string(server.port())).c_str(), 1);
  ::setenv("QUORLANE_TELEMETRY_KEY", kTestIkey, 1);
  log_usage("elsewhere", Clock::now());
  // Telemetry is off in this configuration, so report_failure has only the backend to contact. The
  // key in use must not travel over the refused connection.
  ASSERT_EQ(init_sdk("sk-must-stay", "t", "http://0.0.0.0:" + std::to_string(server.port()), true, false),
            std::nullopt);
  report_failure("lint", {}, 1, "boom");
  flush_sdk();
  // Connections are counted, not requests, so even a connection that is opened and then abandoned
  // fails the test.
  EXPECT_EQ(server.connections(), 0);
  // The configuration above has telemetry off and would suppress the next event, so it is removed
  // first.
  ASSERT_EQ(reset_sdk(), std::nullopt);
  point_ingestion_at(server);
  log_usage("here", Clock::now());
  flush_sdk();
  EXPECT_EQ(event_names(server.requests()), std::vector<std::string>{"sdk/here"});
  // Shows that the server was reachable and counting the whole time, so the zero above was not
  // caused by a dead server.
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(EnvelopeTest, EndpointWithoutSchemeMeansHttps) {
  auto& server = start_server();
  ::setenv("QUORLANE_TELEMETRY_ENDPOINT", ("127.0.0.1:" + std::to_string(server.port()) + "/").c_str(), 1);
  ::setenv("QUORLANE_TELEMETRY_KEY", kTestIkey, 1);
  log_usage("tls", Clock::now());
  // The server counts a connection on accept, before it reads a byte, so the check below does not
  // depend on how or when the failed handshake ends.
  flush_sdk();
  // The plain server sees a TLS handshake it cannot read, never a readable request.
  EXPECT_EQ(server.connections(), 1);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(EnvelopeTest, ConfigurationSlot) {
  EXPECT_FALSE(is_initialized());
  EXPECT_EQ(init_sdk("a", "t1", "http://127.0.0.1:1", true, true), std::nullopt);
  EXPECT_TRUE(is_initialized());
  // A second init_sdk replaces the first configuration without an error; no reset is needed in
  // between.
  EXPECT_EQ(init_sdk("b", "t2", "http://127.0.0.1:1", false, false), std::nullopt);
  EXPECT_TRUE(is_initialized());
  EXPECT_EQ(reset_sdk(), std::nullopt);
  EXPECT_FALSE(is_initialized());
  EXPECT_EQ(reset_sdk(), std::nullopt);  // resetting an empty slot is fine

  // The slot is filled again so that the poisoned lock, and not an empty slot, explains the
  // results that follow.
  ASSERT_EQ(init_sdk("a", "t1", "http://127.0.0.1:1", true, true), std::nullopt);
  detail::testing::poison_config_lock();
  // is_initialized can only answer yes or no, so an unreadable slot counts as not initialized. The
  // two calls below return the error text instead.
  EXPECT_FALSE(is_initialized());
  EXPECT_EQ(init_sdk("a", "t", "u", true, true), "SDK config lock poisoned");
  EXPECT_EQ(reset_sdk(), "SDK config lock poisoned");
}

// ---- failure reports

class FailureReportTest : public TelemetryTest {
 protected:
  // One call that touches several cleaning rules at once, shared so that the expected texts can be
  // traced to a single input. In the SQL the literal 'O''Brien', doubled quote included, becomes
  // one "?". Both api_key and the nested token turn into "****", and the two blanks in "a  b"
  // shrink to one.
  void report_sample() {
    FailureArgs args = {
        {"sql", "SELECT * FROM t WHERE name = 'O''Brien'"},
        {"api_key", "sk-live-should-not-leak"},
        {"options", json{{"token", "x"}, {"mode", "a  b"}}},
        {"dialect", "first"},
        {"dialect", "Snowflake"},  // the later pair wins
        {"query_count", 3u},
        {"skip_tags", nullptr},
    };
    report_failure("transpile", args, 42, "Parse error at line 1, column 5: near 'secret text'");
    flush_sdk();
  }
};

TEST_F(FailureReportTest, ReportRequestAndFailureEvent) {
  auto& server = start_server();
  point_ingestion_at(server);
  set_sdk_binding("python");
  ASSERT_EQ(init_sdk("sk-test-123", "acme", server.url() + "/api", true, true), std::nullopt);
  report_sample();

  auto all = server.requests();
  // The report and the failure event go to the same server here, so they are told apart by path.
  // The backend URL ends in "/api", and "/sdk/failures" is appended to it.
  auto reports = with_target(all, "/api/sdk/failures");
  ASSERT_EQ(reports.size(), 1u);
  const HttpRequest& r = reports[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.header("authorization"), "Bearer sk-test-123");
  EXPECT_EQ(r.header("x-tenant"), "acme");
  EXPECT_EQ(r.header("content-type"), "application/json");
  // Compared as raw text, not as parsed JSON, so that key order, spacing and the choice of the
  // later dialect are fixed too. The adjacent literals join into one string.
  EXPECT_EQ(r.body,
            R"({"args":{"api_key":"****","dialect":"Snowflake","options":{"mode":"a b","token":"****"},)"
            R"("query_count":3,"skip_tags":null,"sql":"SELECT * FROM t WHERE name = ?"},"binding":"python",)"
            R"("duration_ms":42,"operation":"transpile","reason":"Parse error at line 1, column 5: near ?",)"
            R"("sdk_version":"0.6.0"})");

  auto ev = events(all);
  ASSERT_EQ(ev.size(), 1u);
  const json& base = ev[0]["data"]["baseData"];
  EXPECT_EQ(base["name"], "sdk/core_failure");
  EXPECT_EQ(base["properties"]["operation"], "transpile");
  EXPECT_EQ(base["properties"]["error_class"], "parse_error");
  EXPECT_EQ(base["properties"]["error_message"], "Parse error at line 1, column 5: near ?");
  // Event properties are text, so the arguments appear here as a string that holds JSON, with the
  // same cleaning as in the report.
  EXPECT_EQ(base["properties"]["args"],
            R"({"api_key":"****","dialect":"Snowflake","options":{"mode":"a b","token":"****"},)"
            R"("query_count":3,"skip_tags":null,"sql":"SELECT * FROM t WHERE name = ?"})");
  EXPECT_EQ(base["properties"]["tenant"], "acme");
  EXPECT_EQ(base["measurements"]["duration_ms"], 42.0);

  // Covers the report and the event alike. Only bodies are searched, because the key does belong
  // in the Authorization header checked above.
  for (const auto& req : all) {
    EXPECT_EQ(req.body.find("sk-live"), std::string::npos);
    EXPECT_EQ(req.body.find("sk-test-123"), std::string::npos);
    EXPECT_EQ(req.body.find("secret text"), std::string::npos);
    EXPECT_EQ(req.body.find("O''Brien"), std::string::npos);
  }
}

TEST_F(FailureReportTest, BackendUrlIsUsedAsConfigured) {
  auto& server = start_server();
  ASSERT_EQ(init_sdk("k", "t", server.url() + "/api/", true, true), std::nullopt);
  report_failure("lint", {}, 1, "boom");
  flush_sdk();
  auto requests = server.requests();
  // Telemetry is on, but the ingestion variables are unset, so the failure event is dropped and
  // the report is the only request.
  ASSERT_EQ(requests.size(), 1u);
  // The slash at the end of the configured URL is kept and the path is added after it, hence the
  // double slash.
  EXPECT_EQ(requests[0].target, "/api//sdk/failures");
  json body = json::parse(requests[0].body);
  EXPECT_EQ(body["args"], json::object());
  EXPECT_EQ(body["binding"], "unknown");
  EXPECT_EQ(body["reason"], "boom");
}

// What goes out for each setting: (report to the backend, failure event).
TEST_F(FailureReportTest, SwitchesDecideReportAndEvent) {
  // The two outputs have separate switches: report_failures and QUORLANE_REPORT_FAILURES stop only
  // the report, and the telemetry flag of init_sdk stops only the event. The two telemetry
  // variables stop both, as "env-telemetry-no" and "env-disabled" show.
  struct Case {
    const char* label;
    int config;  // 0 none, 1 init_sdk
    bool report_failures, telemetry;
    const char* var;
    const char* value;
    bool poison;
    bool report, event;
  } cases[] = {
      {"on", 1, true, true, nullptr, nullptr, false, true, true},
      {"no-config", 0, false, true, nullptr, nullptr, false, false, true},
      {"reporting-off", 1, false, true, nullptr, nullptr, false, false, true},
      {"telemetry-off", 1, true, false, nullptr, nullptr, false, true, false},
      {"env-report-off", 1, true, true, "QUORLANE_REPORT_FAILURES", "off", false, false, true},
      {"env-report-FALSE", 1, true, true, "QUORLANE_REPORT_FAILURES", "FALSE", false, false, true},
      {"env-report-1", 1, true, true, "QUORLANE_REPORT_FAILURES", "1", false, true, true},
      {"env-telemetry-no", 1, true, true, "QUORLANE_TELEMETRY", "no", false, false, false},
      {"env-disabled", 1, true, true, "QUORLANE_TELEMETRY_DISABLED", "True", false, false, false},
      {"poisoned", 1, true, true, nullptr, nullptr, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh service and its own server, since the request counts below would
    // otherwise include what earlier cases sent.
    detail::testing::reset_service();
    auto& server = start_server();
    point_ingestion_at(server);
    if (c.config) {
      ASSERT_EQ(init_sdk("k", "acme", server.url(), c.report_failures, c.telemetry), std::nullopt);
    }
    if (c.var) ::setenv(c.var, c.value, 1);
    // The lock is poisoned after init_sdk, which would itself fail on a poisoned lock.
    if (c.poison) detail::testing::poison_config_lock();
    report_failure(c.label, {}, 5, "Connection refused");
    flush_sdk();
    if (c.var) ::unsetenv(c.var);
    auto all = server.requests();
    EXPECT_EQ(with_target(all, "/sdk/failures").size(), c.report ? 1u : 0u);
    auto ev = events(all);
    // The ASSERT protects ev[0] below. If it fails, it ends the test and the remaining cases do
    // not run.
    ASSERT_EQ(ev.size(), c.event ? 1u : 0u);
    if (c.event) {
      EXPECT_EQ(ev[0]["data"]["baseData"]["properties"]["error_class"], "connection");
      // With a poisoned lock the tenant cannot be read, so the event goes out with an empty one
      // although init_sdk had stored "acme".
      EXPECT_EQ(ev[0]["data"]["baseData"]["properties"]["tenant"], c.config && !c.poison ? "acme" : "");
    }
  }
}

TEST_F(FailureReportTest, ReasonIsCutToFiveHundredBytes) {
  auto& server = start_server();
  ASSERT_EQ(init_sdk("k", "t", server.url(), true, false), std::nullopt);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\u20ac";  // 600 bytes
  report_failure("lint", {}, 1, text);
  flush_sdk();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  std::string reason = json::parse(requests[0].body)["reason"];
  // The euro sign takes three bytes, so 500 bytes would end inside a character. The cut moves back
  // to the last whole one: 166 characters of 3 bytes make 498.
  EXPECT_EQ(reason.size(), 498u);
  EXPECT_TRUE(detail::is_valid_utf8(reason));
}

TEST_F(FailureReportTest, HeaderInjectionThroughConfigurationIsRefused) {
  auto& server = start_server();
  // init_sdk accepts the value without an error. The refusal comes when the report is sent, so it
  // shows only as a request that is absent at the server.
  ASSERT_EQ(init_sdk("k", "acme\r\nX-Injected: 1", server.url(), true, false), std::nullopt);
  report_failure("lint", {}, 1, "boom");
  flush_sdk();
  // The same through the key, with a bare line feed and no carriage return.
  ASSERT_EQ(init_sdk("k\nX-Injected: 1", "acme", server.url(), true, false), std::nullopt);
  report_failure("lint", {}, 1, "boom");
  flush_sdk();
  // A clean configuration afterwards shows that a refused report does not block the ones after it.
  ASSERT_EQ(init_sdk("k", "acme", server.url(), true, false), std::nullopt);
  report_failure("lint", {}, 1, "boom");
  flush_sdk();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("x-tenant"), "acme");
  EXPECT_EQ(requests[0].header("x-injected"), "");
}

TEST_F(FailureReportTest, InvalidUtf8InArgumentsDoesNotLoseTheReport) {
  auto& server = start_server();
  ASSERT_EQ(init_sdk("k", "t", server.url(), true, false), std::nullopt);
  // Three kinds of damage: a stray byte inside a SQL literal, a two-byte sequence cut off after
  // its first byte, and a stray byte in the reason.
  report_failure("lint", {{"sql", std::string("SELECT '\xff'")}, {"name", std::string("a\xc3")}}, 1, "bad \xff");
  flush_sdk();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The parser throws on invalid UTF-8, so getting past this line already checks the whole body,
  // including the "name" argument that has no check of its own.
  json body = json::parse(requests[0].body);
  EXPECT_EQ(body["args"]["sql"], "SELECT ?");
  EXPECT_TRUE(detail::is_valid_utf8(body["reason"].get<std::string>()));
}

}  // namespace
