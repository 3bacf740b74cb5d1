// What the system lets the process have, read from folders that stand for
// the system's: control groups of both versions, with and without limits,
// and files that make no sense.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <pthread.h>
#endif

#include "quirkrank/platform/system_memory.h"

namespace {

namespace fs = std::filesystem;
using quirkrank::platform::AvailableMemory;
using quirkrank::platform::ControlGroupMemoryRoom;

// The width is 64 bits so that a product such as 2048 * kMiB, which is 2^31, does not overflow a
// 32-bit int. The cases give their files' figures in bytes and the expected rooms in this unit.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A folder that stands for the system's root, removed at the end.
class FakeRoot {
 public:
  // The random number keeps test processes that share the temporary folder out of each other's
  // files. The folder is made at once, so it exists even before a test writes anything into it.
  FakeRoot()
      : path_(fs::path(testing::TempDir()) /
              ("system-memory-test-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
  }
  ~FakeRoot() { fs::remove_all(path_); }
  // A copy would name the same folder, and whichever object died first would remove it from under
  // the other.
  FakeRoot(const FakeRoot&) = delete;
  FakeRoot& operator=(const FakeRoot&) = delete;

  // The name must be relative, without a leading slash: joining an absolute path would replace
  // `path_` and write outside the fake root. Writing a name again replaces its text.
  void Write(const std::string& name, const std::string& text) const {
    const fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the code under test reads it. Binary mode keeps each newline a single byte.
    std::ofstream(file, std::ios::binary) << text;
  }
  [[nodiscard]] std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

// One system: the files under its root, and the room its process has.
struct GroupCase {
  // This also becomes part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  // Nothing means that no limit was found, while 0 means that the use has reached or passed one;
  // the comparison tells the two apart.
  std::optional<std::uint64_t> room;
};

// GoogleTest finds this by argument-dependent lookup and then shows a failing case by its name
// instead of by its raw bytes.
void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

const std::string kMountsVersion2 =
    "24 30 0:22 / /proc rw,nosuid - proc proc rw\n"
    "31 30 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec - cgroup2 cgroup2 rw,nsdelegate\n";
// The cpu hierarchy comes first and has the type cgroup too, so only the "memory" super option can
// lead to the right mount.
const std::string kMountsVersion1 =
    "24 30 0:22 / /proc rw,nosuid - proc proc rw\n"
    "35 31 0:30 / /sys/fs/cgroup/cpu,cpuacct rw shared:10 - cgroup cgroup rw,cpu,cpuacct\n"
    "36 31 0:31 / /sys/fs/cgroup/memory rw shared:11 - cgroup cgroup rw,memory\n";
// The mount point followed by the group /work.slice/app, without the leading slash because Write
// joins it to the root.
const std::string kApp2 = "sys/fs/cgroup/work.slice/app/";
const std::string kApp1 = "sys/fs/cgroup/memory/batch/app/";

class ControlGroupTest : public testing::TestWithParam<GroupCase> {};

// Every case gets a root of its own, so a file left out of a case is truly absent and not left
// over from another.
TEST_P(ControlGroupTest, RoomLeftUnderTheLimits) {
  const FakeRoot root;
  for (const auto& [name, text] : GetParam().files) root.Write(name, text);
  EXPECT_EQ(ControlGroupMemoryRoom(root.path()), GetParam().room);
}

// In the first case 300 MiB are used, of which 100 MiB are inactive file pages, so 200 MiB count
// against the limit of 1024 MiB and 824 MiB remain. With a lower limit above, the group's own
// "max" is no number and is passed over, and its parent gives 512 - 200 = 312 MiB. In the
// container case the mount already shows /batch/app, so nothing is left of the group's name and
// the files lie at the mount point itself: 256 - 64 = 192 MiB.
INSTANTIATE_TEST_SUITE_P(
    Systems, ControlGroupTest,
    testing::Values(
        GroupCase{"version2_limit_less_use_less_inactive_files",
                  {{"proc/self/cgroup", "0::/work.slice/app\n"},
                   {"proc/self/mountinfo", kMountsVersion2},
                   {kApp2 + "memory.max", "1073741824\n"},
                   {kApp2 + "memory.current", "314572800\n"},
                   {kApp2 + "memory.stat", "anon 1000\nfile 2000\ninactive_file 104857600\n"}},
                  1024 * kMiB - 200 * kMiB},
        GroupCase{"version2_max_is_no_limit",
                  {{"proc/self/cgroup", "0::/work.slice/app\n"},
                   {"proc/self/mountinfo", kMountsVersion2},
                   {kApp2 + "memory.max", "max\n"},
                   {kApp2 + "memory.current", "314572800\n"}},
                  std::nullopt},
        GroupCase{"version2_a_lower_limit_above",
                  {{"proc/self/cgroup", "0::/work.slice/app\n"},
                   {"proc/self/mountinfo", kMountsVersion2},
                   {kApp2 + "memory.max", "max\n"},
                   {kApp2 + "memory.current", "104857600\n"},
                   {"sys/fs/cgroup/work.slice/memory.max", "536870912\n"},
                   {"sys/fs/cgroup/work.slice/memory.current", "209715200\n"}},
                  312 * kMiB},
        GroupCase{"version2_use_beyond_the_limit",
                  {{"proc/self/cgroup", "0::/work.slice/app\n"},
                   {"proc/self/mountinfo", kMountsVersion2},
                   {kApp2 + "memory.max", "104857600\n"},
                   {kApp2 + "memory.current", "209715200\n"}},
                  0},
        GroupCase{"version1_limit_less_use",
                  {{"proc/self/cgroup", "5:cpu,cpuacct:/batch/app\n4:memory:/batch/app\n"},
                   {"proc/self/mountinfo", kMountsVersion1},
                   {kApp1 + "memory.limit_in_bytes", "2147483648\n"},
                   {kApp1 + "memory.usage_in_bytes", "524288000\n"},
                   {kApp1 + "memory.stat", "cache 0\ntotal_inactive_file 104857600\n"}},
                  2048 * kMiB - 400 * kMiB},
        GroupCase{"version1_inside_a_container_that_mounts_its_own_group",
                  {{"proc/self/cgroup", "4:memory:/batch/app\n"},
                   {"proc/self/mountinfo",
                    "36 31 0:31 /batch/app /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
                   {"sys/fs/cgroup/memory/memory.limit_in_bytes", "268435456\n"},
                   {"sys/fs/cgroup/memory/memory.usage_in_bytes", "67108864\n"}},
                  192 * kMiB},
        GroupCase{"version1_unlimited_is_more_than_any_memory",
                  {{"proc/self/cgroup", "4:memory:/\n"},
                   {"proc/self/mountinfo", kMountsVersion1},
                   {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
                   {"sys/fs/cgroup/memory/memory.usage_in_bytes", "1048576\n"}},
                  9223372036854771712U - kMiB},
        GroupCase{"no_control_groups", {{"proc/meminfo", "MemTotal: 1 kB\n"}}, std::nullopt},
        GroupCase{"no_limit_files",
                  {{"proc/self/cgroup", "0::/work.slice/app\n"},
                   {"proc/self/mountinfo", kMountsVersion2}},
                  std::nullopt},
        GroupCase{"malformed_figures",
                  {{"proc/self/cgroup", "0::/work.slice/app\n"},
                   {"proc/self/mountinfo", kMountsVersion2},
                   {kApp2 + "memory.max", "12x\n"},
                   {kApp2 + "memory.current", "100\n"}},
                  std::nullopt},
        GroupCase{"malformed_lists",
                  {{"proc/self/cgroup", "garbage\n0:\n::relative\n"},
                   {"proc/self/mountinfo", "1 2 3\n- cgroup2\n"},
                   {"sys/fs/cgroup/memory.max", "1000\n"},
                   {"sys/fs/cgroup/memory.current", "100\n"}},
                  std::nullopt}),
    [](const testing::TestParamInfo<GroupCase>& test) { return test.param.name; });

TEST(AvailableMemoryTest, ReadsTheKernelsFigure) {
  const FakeRoot root;
  EXPECT_EQ(AvailableMemory(root.path()), 0U) << "no file";
  root.Write("proc/meminfo", "MemTotal:       24677572 kB\nMemFree:        22000000 kB\n");
  EXPECT_EQ(AvailableMemory(root.path()), 0U) << "no such line";
  // The figure is padded with blanks and followed by a unit, both of which must be stripped before
  // it parses; kB counts 1024 bytes here.
  root.Write("proc/meminfo",
             "MemTotal:       24677572 kB\nMemFree:        22000000 kB\n"
             "MemAvailable:   23917012 kB\nBuffers:          123 kB\n");
  EXPECT_EQ(AvailableMemory(root.path()), std::uint64_t{23917012} * 1024);
}

#if defined(__linux__) && defined(__GLIBC__)
// The new defaults hold for the whole process and are not put back, so threads that later tests in
// the same run start get them too.
TEST(ReservationsTest, ThreadsStartedLaterGetSmallStacks) {
  constexpr std::size_t kStack = std::size_t{256} << 10;
  quirkrank::platform::KeepReservationsSmall(kStack);
  std::size_t stack = 0;
  // The join comes before `stack` is read, so a plain variable will do. A failed ASSERT leaves
  // only the lambda; `stack` then stays 0 and the lower bound below fails as well.
  std::thread([&] {
    pthread_attr_t attributes;
    // This asks for the attributes of the running thread, not for the defaults, so it shows what
    // the thread really got.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }).join();
  // A range allows for some rounding by the library, while a stack of a common default size such
  // as 8 MiB would far exceed the upper bound of 512 KiB.
  EXPECT_GE(stack, kStack);
  EXPECT_LT(stack, 2 * kStack);
}
#endif

}  // namespace
