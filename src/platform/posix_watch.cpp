#include "platform/posix_watch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "platform/posix_file_systems.h"

namespace kelvorin {

namespace {

// A directory's names, and a file's close after writing (what another
// program that writes a file in place does). Writes as they happen are
// watched only on the files asked for: the kernel's report of each write
// costs about what the write does.
constexpr std::uint32_t kWatchedDirectory =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kWatchedFile = IN_MODIFY | IN_DONT_FOLLOW;

void Take(InotifyWatches::Watched& w, const inotify_event& event, DirectoryChanges& changes) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) changes.complete = false;
  if (event.wd == w.directory) {
    if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
      w.dead = true;
      changes.complete = false;
    }
    if (event.len == 0) return;
    auto& names = (event.mask & IN_CLOSE_WRITE) != 0 ? changes.written : changes.named;
    names.emplace_back(event.name);
    return;
  }
  auto file = w.files.find(event.wd);
  if (file == w.files.end()) return;
  if ((event.mask & IN_MODIFY) != 0) changes.written.push_back(file->second);
  if ((event.mask & IN_IGNORED) != 0) w.files.erase(file);  // the file is gone
}

}  // namespace

InotifyWatches::~InotifyWatches() {
  for (const auto& [watch, watched] : watches_) ::close(watch);
}

std::string InotifyWatches::PathOf(const std::string& name) const {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path.starts_with('/') ? path : base_ + "/" + path;
}

int InotifyWatches::WatchDirectoryOf(const std::string& name) {
  const std::string directory = std::filesystem::path(PathOf(name)).parent_path().string();
  struct statfs system {};
  if (statfs(directory.c_str(), &system) != 0 || !ReportsEveryChange(system)) return -1;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return -1;
  const int directoryWatch = inotify_add_watch(watch, directory.c_str(), kWatchedDirectory);
  if (directoryWatch < 0) {
    ::close(watch);
    return -1;
  }
  watches_[watch] = Watched{directoryWatch, {}, false};
  return watch;
}

bool InotifyWatches::WatchWrites(int watch, const std::string& name) {
  auto it = watches_.find(watch);
  if (it == watches_.end()) return false;
  const int file = inotify_add_watch(watch, PathOf(name).c_str(), kWatchedFile);
  if (file < 0) return false;
  it->second.files[file] = name;
  return true;
}

// Every event the kernel holds for the watch, in one read unless there
// are more than its buffer takes.
DirectoryChanges InotifyWatches::ChangesSince(int watch) {
  DirectoryChanges changes;
  auto it = watches_.find(watch);
  if (it == watches_.end()) return changes;
  Watched& w = it->second;
  changes.complete = !w.dead;
  constexpr std::size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
  alignas(inotify_event) char buffer[16 * kLargestEvent];
  for (;;) {
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno != EAGAIN) changes.complete = false;
      return changes;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      Take(w, *event, changes);
    }
    if (static_cast<std::size_t>(n) <= sizeof buffer - kLargestEvent) break;  // nothing waited behind them
  }
  return changes;
}

void InotifyWatches::StopWatching(int watch) {
  watches_.erase(watch);
  ::close(watch);
}

std::unique_ptr<DirectoryWatch> MakePosixDirectoryWatch(std::string workingDirectory) {
  return std::make_unique<InotifyWatches>(std::move(workingDirectory));
}

}  // namespace kelvorin
