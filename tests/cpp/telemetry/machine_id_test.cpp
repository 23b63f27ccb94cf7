// The machine identifier file under HOME.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "fixture.hpp"

namespace {

using namespace quorlane::telemetry::detail;
using quorlane::telemetry::test::TelemetryTest;
namespace fs = std::filesystem;

// The helpers touch the file system directly, not through the code under test, so an expectation
// about the stored file does not depend on the function being checked.
class MachineIdTest : public TelemetryTest {
 protected:
  fs::path dir() const { return fs::path(home_) / ".quorlane"; }
  fs::path file() const { return dir() / "machine-id"; }
  // Opening the stream truncates, so each call replaces whatever an earlier call or case left
  // there. The directory has to come first because ofstream does not create parents.
  void write_file(const std::string& content) {
    fs::create_directories(dir());
    std::ofstream(file(), std::ios::binary) << content;
  }
  // A missing file reads as an empty string, not as an error.
  std::string read_back() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool is_uuid_v4(const std::string& s) {
    // Accepts lower-case hex only. The fixed 4 is the version digit, and the first digit of the
    // fourth group must be 8, 9, a or b, which is the variant.
    static const std::regex re("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(s, re);
  }
  // Nothing but the identifier file may remain in the directory (no temp files).
  std::vector<std::string> dir_entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir())) out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(MachineIdTest, CreatesPrivateFileOnFirstUseAndReusesIt) {
  std::string id = compute_machine_id(home_);
  EXPECT_TRUE(is_uuid_v4(id)) << id;
  EXPECT_EQ(read_back(), id);
  // 32 hex digits and 4 hyphens make 36 bytes, so the file holds no trailing newline.
  EXPECT_EQ(fs::file_size(file()), 36u);
  struct stat st{};
  ASSERT_EQ(::stat(dir().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir_entries(), std::vector<std::string>{"machine-id"});
  // A later process reads the same value.
  EXPECT_EQ(compute_machine_id(home_), id);
}

TEST_F(MachineIdTest, ExistingContentIsTrimmedOrReplaced) {
  struct Case {
    std::string content;
    std::string expected;  // empty: a fresh UUID replaces the file
  } cases[] = {
      {"  abc\n", "abc"},
      {"not-a-uuid-but-kept", "not-a-uuid-but-kept"},
      {"\u2003id\u00a0", "id"},
      {"   ", ""},
      {"", ""},
      {"\xff\xfe bad utf8", ""},
  };
  // All cases share one home directory, so each starts by overwriting the file that the previous
  // one kept or had replaced.
  for (const auto& c : cases) {
    write_file(c.content);
    std::string id = compute_machine_id(home_);
    if (c.expected.empty()) {
      EXPECT_TRUE(is_uuid_v4(id)) << id;
      EXPECT_EQ(read_back(), id);
    } else {
      EXPECT_EQ(id, c.expected);
      EXPECT_EQ(read_back(), c.content);  // a usable file is left as it is
    }
  }
}

TEST_F(MachineIdTest, NonRegularFileIsReplacedNotWaitedOn) {
  fs::create_directories(dir());
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here. A
  // plain open and read would hang the test.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  std::string id = compute_machine_id(home_);
  EXPECT_TRUE(is_uuid_v4(id));
  EXPECT_TRUE(fs::is_regular_file(file()));
  EXPECT_EQ(read_back(), id);
}

TEST_F(MachineIdTest, CreatesMissingParentsOfTheDirectory) {
  // Two levels, "not" and "yet", are missing above the identifier's own directory.
  std::string nested = home_ + "/not/yet";
  std::string id = compute_machine_id(nested);
  EXPECT_TRUE(is_uuid_v4(id));
  EXPECT_TRUE(fs::exists(nested + "/.quorlane/machine-id"));
}

TEST_F(MachineIdTest, WithoutUsableHomeEachCallGetsAFreshIdAndNoFile) {
  std::string a = compute_machine_id(std::nullopt), b = compute_machine_id(std::nullopt);
  EXPECT_TRUE(is_uuid_v4(a));
  EXPECT_NE(a, b);
  // An empty home counts as no home. Joined to a path it would name the working directory, which
  // the relative path in the next check looks at.
  EXPECT_NE(compute_machine_id(std::string()), compute_machine_id(std::string()));
  EXPECT_FALSE(fs::exists(".quorlane/machine-id"));

  // HOME below a regular file cannot hold a directory, whoever runs the test.
  std::string blocked = home_ + "/plain-file";
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // calls below.
  std::ofstream(blocked) << "x";
  std::string c = compute_machine_id(blocked), d = compute_machine_id(blocked);
  EXPECT_TRUE(is_uuid_v4(c));
  EXPECT_NE(c, d);
}

TEST_F(MachineIdTest, ReadOnlyHomeGivesFreshIdWithoutError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  // Read and execute let the owner list and enter the directory but not create anything in it.
  fs::permissions(home_, fs::perms::owner_read | fs::perms::owner_exec);
  std::string a = compute_machine_id(home_), b = compute_machine_id(home_);
  EXPECT_TRUE(is_uuid_v4(a));
  EXPECT_NE(a, b);
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(MachineIdTest, ProcessWideValueIsComputedOnce) {
  // An earlier test in the same process may already have fixed this value, so the test only
  // compares later calls with it.
  std::string first = machine_id(home_);
  // Computing again would now give "changed-later", and a random id for the call without a home.
  // Equality therefore shows that neither the file nor the argument is consulted again.
  write_file("changed-later");
  EXPECT_EQ(machine_id(home_), first);
  EXPECT_EQ(machine_id(std::nullopt), first);
}

TEST(Uuid, VersionAndVariantBits) {
  for (int i = 0; i < 64; ++i) {
    // The value is optional, so it is checked before it is dereferenced, and the size before
    // characters 14 and 19 are read.
    auto id = generate_uuid_v4();
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), 36u);
    EXPECT_EQ((*id)[14], '4');
    EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos) << *id;
  }
}

}  // namespace
