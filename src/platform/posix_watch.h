#pragma once
// The directory watch on Linux's inotify: what any process does in the
// bank's directory, heard as it happens, where the file system reports it all.

#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kelvorin {

// Names are taken as spelled, relative to the working directory given.
class InotifyWatches final : public DirectoryWatch {
 public:
  explicit InotifyWatches(std::string workingDirectory) : base_(std::move(workingDirectory)) {}
  InotifyWatches(const InotifyWatches&) = delete;
  InotifyWatches& operator=(const InotifyWatches&) = delete;
  ~InotifyWatches() override;

  int WatchDirectoryOf(const std::string& name) override;
  void WorkIn(const std::string& directory) override { base_ = directory; }
  bool WatchWrites(int watch, const std::string& name) override;
  DirectoryChanges ChangesSince(int watch) override;
  void StopWatching(int watch) override;

  // An inotify descriptor's watches: its directory's, and those of the files
  // whose writes it hears, by their watch descriptors.
  struct Watched {
    int directory = -1;
    std::map<int, std::string> files;
    bool dead = false;  // the directory went: it says no more
  };

 private:
  std::string PathOf(const std::string& name) const;

  std::string base_;
  std::map<int, Watched> watches_;  // by inotify descriptor
};

std::unique_ptr<DirectoryWatch> MakePosixDirectoryWatch(std::string workingDirectory);

}  // namespace kelvorin
