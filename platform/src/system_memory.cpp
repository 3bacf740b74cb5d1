#include "quirkrank/platform/system_memory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

namespace quirkrank::platform {
namespace {

// The whole text of a file, or nothing when it cannot be read.
std::optional<std::string> FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

std::vector<std::string_view> Fields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t end = line.find(separator);
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return fields;
    line.remove_prefix(end + 1);
  }
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines = Fields(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A whole decimal number, blanks around it allowed; nothing for anything else.
std::optional<std::uint64_t> Number(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<std::uint64_t> NumberIn(const std::string& path) {
  const std::optional<std::string> text = FileText(path);
  if (!text) return std::nullopt;
  return Number(*text);
}

// The value of `key` in a file of "key value" lines, such as memory.stat.
std::optional<std::uint64_t> StatValue(const std::string& path, std::string_view key) {
  const std::optional<std::string> text = FileText(path);
  if (!text) return std::nullopt;
  for (const std::string_view line : Lines(*text)) {
    const std::vector<std::string_view> fields = Fields(line, ' ');
    if (fields.size() == 2 && fields[0] == key) return Number(fields[1]);
  }
  return std::nullopt;
}

// The files of one version of control groups' memory controller.
struct MemoryFiles {
  const char* limit;
  const char* usage;
  const char* inactiveFile;  // the key in memory.stat
};
constexpr MemoryFiles kVersion2{"memory.max", "memory.current", "inactive_file"};
constexpr MemoryFiles kVersion1{"memory.limit_in_bytes", "memory.usage_in_bytes",
                                "total_inactive_file"};

// Where a hierarchy of control groups is mounted: the group it shows at its
// mount point, and that point.
struct Mount {
  std::string groupAtMount;
  std::string point;
};

// The mounts of /proc/self/mountinfo: "ID PARENT MAJOR:MINOR ROOT POINT
// OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS". The version 2 hierarchy
// has the type cgroup2; version 1's memory hierarchy the type cgroup and
// "memory" among its super options.
void FindMounts(std::string_view mountinfo, std::optional<Mount>& version2,
                std::optional<Mount>& version1Memory) {
  for (const std::string_view line : Lines(mountinfo)) {
    const std::vector<std::string_view> fields = Fields(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
    const Mount mount{std::string(fields[3]), std::string(fields[4])};
    if (dash[1] == "cgroup2" && !version2) version2 = mount;
    if (dash[1] == "cgroup" && !version1Memory) {
      const std::vector<std::string_view> options = Fields(dash[3], ',');
      if (std::find(options.begin(), options.end(), "memory") != options.end())
        version1Memory = mount;
    }
  }
}

// The least room of the group `group` (as /proc/self/cgroup names it) and
// the groups above it up to the mount point, under `root`.
std::optional<std::uint64_t> LeastRoom(const std::string& root, const Mount& mount,
                                       std::string_view group, const MemoryFiles& files) {
  // The mount shows the hierarchy from its group on: a group below it is
  // found at the mount point followed by the rest of its name.
  std::string_view below = group;
  if (mount.groupAtMount != "/") {
    if (!below.starts_with(mount.groupAtMount)) return std::nullopt;
    below.remove_prefix(mount.groupAtMount.size());
  }
  std::string folder = root + mount.point;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::size_t mountPoint = folder.size();
  for (const std::string_view part : Fields(below, '/'))
    if (!part.empty() && part != ".") folder.append("/").append(part);
  std::optional<std::uint64_t> least;
  for (;;) {
    const std::optional<std::uint64_t> limit = NumberIn(folder + "/" + files.limit);
    const std::optional<std::uint64_t> usage = NumberIn(folder + "/" + files.usage);
    if (limit && usage) {
      const std::uint64_t dropped =
          StatValue(folder + "/memory.stat", files.inactiveFile).value_or(0);
      const std::uint64_t held = *usage - std::min(*usage, dropped);
      const std::uint64_t room = *limit - std::min(*limit, held);
      least = std::min(least.value_or(room), room);
    }
    if (folder.size() <= mountPoint) return least;
    folder.resize(std::max(folder.rfind('/'), mountPoint));
  }
}

}  // namespace

std::uint64_t AvailableMemory(const std::string& root) noexcept {
  try {
    // A line "MemAvailable:   123 kB", the figure padded with blanks.
    const std::optional<std::string> text = FileText(root + "/proc/meminfo");
    if (!text) return 0;
    for (const std::string_view line : Lines(*text)) {
      if (!line.starts_with("MemAvailable:")) continue;
      std::string_view rest = line.substr(13);
      if (rest.ends_with("kB")) rest.remove_suffix(2);
      if (const std::optional<std::uint64_t> value = Number(rest)) return *value * 1024;
    }
  } catch (...) {
    // Out of memory while reading: nothing learnt.
  }
  return 0;
}

std::optional<std::uint64_t> ControlGroupMemoryRoom(const std::string& root) noexcept {
  try {
    const std::optional<std::string> groups = FileText(root + "/proc/self/cgroup");
    const std::optional<std::string> mountinfo = FileText(root + "/proc/self/mountinfo");
    if (!groups || !mountinfo) return std::nullopt;
    std::optional<Mount> version2;
    std::optional<Mount> version1Memory;
    FindMounts(*mountinfo, version2, version1Memory);
    // Lines "ID:CONTROLLERS:GROUP": version 2 has the ID 0 and no
    // controllers; version 1's memory controller names "memory" among its.
    std::optional<std::uint64_t> least;
    for (const std::string_view line : Lines(*groups)) {
      const std::size_t first = line.find(':');
      const std::size_t second = line.find(':', first + 1);
      if (first == std::string_view::npos || second == std::string_view::npos) continue;
      const std::string_view id = line.substr(0, first);
      const std::string_view controllers = line.substr(first + 1, second - first - 1);
      const std::string_view group = line.substr(second + 1);
      if (group.empty() || group.front() != '/') continue;
      std::optional<std::uint64_t> room;
      if (id == "0" && controllers.empty() && version2) {
        room = LeastRoom(root, *version2, group, kVersion2);
      } else if (version1Memory) {
        const std::vector<std::string_view> names = Fields(controllers, ',');
        if (std::find(names.begin(), names.end(), "memory") != names.end())
          room = LeastRoom(root, *version1Memory, group, kVersion1);
      }
      if (room) least = std::min(least.value_or(*room), *room);
    }
    return least;
  } catch (...) {
    // Out of memory while reading: nothing learnt.
    return std::nullopt;
  }
}

std::optional<std::uint64_t> AddressSpaceLimit() noexcept {
  std::optional<std::uint64_t> least;
#if defined(__linux__)
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      least = std::min<std::uint64_t>(least.value_or(limit.rlim_cur), limit.rlim_cur);
  }
#endif
  return least;
}

std::uint64_t AddressSpaceInUse() noexcept {
#if defined(__linux__)
  // Its first figure is the size of the address space, in pages.
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(file, "%llu", &pages) == 1;
  std::fclose(file);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (read && pageSize > 0) return pages * static_cast<std::uint64_t>(pageSize);
#endif
  return 0;
}

void KeepReservationsSmall([[maybe_unused]] std::size_t threadStackBytes) noexcept {
#if defined(__linux__) && defined(__GLIBC__)
  // Each arena beyond the first sets aside 64 MiB of address space, and
  // malloc makes one for every thread that finds the others busy, up to
  // eight a processor.
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  pthread_attr_setstacksize(&attributes, threadStackBytes);
  pthread_setattr_default_np(&attributes);
  pthread_attr_destroy(&attributes);
#endif
}

}  // namespace quirkrank::platform
