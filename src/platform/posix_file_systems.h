#pragma once
// The kinds of file system the bank's files may be on, as statfs names
// them: this machine's own, whose every change the kernel reports, and the
// ones that other machines write too, whose caches here no lock empties.

#include <sys/types.h>
#include <sys/vfs.h>

#include <map>
#include <string>

namespace kelvorin {

// File systems whose every change, whoever makes it, the kernel reports to
// a watch: those of this machine's own disks and memory.
bool ReportsEveryChange(const struct statfs& system);

// Whether other machines may write the open file `fd` too: it is on a
// network file system, or on one served by a program (FUSE: GlusterFS,
// sshfs...).
bool OnASharedFileSystem(int fd);

// Which of the file systems a run's files are on other machines write too,
// asked of each once: by its device for a file that was there, by its
// directory for one made just now (a new file is on its directory's). A
// run's files stay on the file systems they are on.
class FileSystemsSeen {
 public:
  bool SharedForDevice(int fd, dev_t device);
  bool SharedForDirectory(int fd, const std::string& directory);

 private:
  std::map<dev_t, bool> devices_;
  std::map<std::string, bool> directories_;
};

// This machine's cached length and pages of a file on a shared file
// system, forgotten: the next status and read come from the file system.
void ForgetWhatThisMachineCached(int fd);

}  // namespace kelvorin
