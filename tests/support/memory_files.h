#pragma once
// The files of the fake platform, in memory: a tree of directories and
// files that the door reaches by the same names as on Linux (either
// separator, each component as spelled or else whatever its case), and
// that remembers what was synced. A power cut keeps of each file the bytes
// of its last sync, and of each directory the names of its last sync.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvorin {

class MemoryFiles final : public Files {
 public:
  // `workingDirectory` (absolute) serves the names that are not.
  explicit MemoryFiles(std::string workingDirectory);
  ~MemoryFiles() override;

  // What the tests do beside the door, by absolute paths as spelled.
  void MakeDirectories(const std::string& path);
  void Put(const std::string& path, const std::string& bytes);  // its directories made as needed
  std::optional<std::string> Get(const std::string& path) const;
  bool Has(const std::string& path) const;
  void Erase(const std::string& path);
  std::vector<std::string> Names(const std::string& directory) const;  // in byte order
  // The state a power cut leaves: every file as last synced, every
  // directory's names as last synced. Open handles are gone.
  void PowerCut();
  int syncs = 0;           // Sync calls
  int directorySyncs = 0;  // SyncDirectoryOf calls
  int wholeFileLocks = 0;  // LockWholeFile calls

  int Open(const std::string& name, FileAccess access) override;
  void Close(int handle) override;
  std::int64_t Length(int handle) override;
  std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) override;
  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override;
  void Resize(int handle, std::int64_t length) override;
  void LockWholeFile(int handle) override;
  void Lock(int handle, std::int64_t offset, std::int64_t length, bool exclusive) override;
  void Unlock(int handle, std::int64_t offset, std::int64_t length) override;
  std::optional<std::int64_t> Size(const std::string& name) override;
  std::optional<std::int64_t> SizeAsSpelled(const std::string& name) override;
  void Remove(const std::string& name) override;
  void Replace(const std::string& from, const std::string& to) override;
  bool ReplaceIfStill(const std::string& from, const std::string& to, const FileIdentity& expected) override;
  FileIdentity Identity(int handle) override;
  std::optional<FileIdentity> IdentityOf(const std::string& name) override;
  bool StillNamed(const std::string& name, int handle) override;
  bool SoleName(const std::string& name, int handle) override;
  void Sync(int handle) override;
  void SyncDirectoryOf(const std::string& name) override;
  std::string BootId() override { return bootId_; }
  std::string WhyMissing(const std::string& name) override;
  std::string FullName(const std::string& name) override;
  void WorkIn(const std::string& directory) override;

  struct Node;

 private:
  struct Place;
  struct Handle;
  Place Locate(const std::string& name, bool matchLast);
  std::shared_ptr<Node> FileAt(const std::string& name);
  std::shared_ptr<Node> ExactNode(const std::string& path) const;
  Handle& HandleOf(int handle);
  void Touch(Node& file);

  std::string base_;
  std::shared_ptr<Node> root_;
  std::map<int, std::unique_ptr<Handle>> handles_;
  int nextHandle_ = 3;
  std::uint64_t nextInode_ = 2;
  std::int64_t clock_ = 1'000'000'000;  // each write stamps the file anew
  std::string bootId_ = "memory-1";
};

}  // namespace kelvorin
