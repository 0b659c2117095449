#pragma once
// Linux's inotify behind the Files service's watch: what any process does
// in a directory, heard as it happens, where the file system reports it all.

#include <map>
#include <string>

#include "platform/platform.h"

namespace kelvorin {

class InotifyWatches {
 public:
  InotifyWatches() = default;
  InotifyWatches(const InotifyWatches&) = delete;
  InotifyWatches& operator=(const InotifyWatches&) = delete;
  ~InotifyWatches();

  // A watch on `directory` (a resolved path); -1 where the system cannot
  // report everything done there (a network file system).
  int Watch(const std::string& directory);
  // Also each write to the file at `path`, reported under `name`.
  bool WatchWrites(int watch, const std::string& path, const std::string& name);
  DirectoryChanges ChangesSince(int watch);
  void Stop(int watch);

  // An inotify descriptor's watches: its directory's, and those of the files
  // whose writes it hears, by their watch descriptors.
  struct Watched {
    int directory = -1;
    std::map<int, std::string> files;
    bool dead = false;  // the directory went: it says no more
  };

 private:
  std::map<int, Watched> watches_;  // by inotify descriptor
};

}  // namespace kelvorin
