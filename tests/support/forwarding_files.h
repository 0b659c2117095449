/*
 * Hands the calls it overrides, arguments and results unchanged, to a Files object held by
 * reference, so a derived class writes only the operations it alters. The second class does this
 * for the two sync calls, counting each one and then passing it on. Errors thrown by the wrapped
 * object reach the caller as they are.
 */
#pragma once
// A Files service that passes every call to another; a test overrides the
// one operation it wants to go wrong.

#include "platform/platform.h"

namespace kelvorin::testing {

class ForwardingFiles : public Files {
 public:
  // The wrapped service is not owned and must outlive this object.
  explicit ForwardingFiles(Files& real) : real_(real) {}
  // The handle is the wrapped service's own number, so the calls below pass it back untranslated,
  // and a test may use it on that service directly.
  int Open(const std::string& name, FileAccess access) override { return real_.Open(name, access); }
  void Close(int handle) override { real_.Close(handle); }
  std::int64_t Length(int handle) override { return real_.Length(handle); }
  std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) override {
    return real_.ReadAt(handle, offset, bytes);
  }
  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    real_.WriteAt(handle, offset, bytes);
  }
  void Resize(int handle, std::int64_t length) override { real_.Resize(handle, length); }
  void Lock(int handle, std::int64_t offset, std::int64_t length, bool exclusive) override {
    real_.Lock(handle, offset, length, exclusive);
  }
  void LockWholeFile(int handle) override { real_.LockWholeFile(handle); }
  void Unlock(int handle, std::int64_t offset, std::int64_t length) override { real_.Unlock(handle, offset, length); }
  std::optional<std::int64_t> Size(const std::string& name) override { return real_.Size(name); }
  std::optional<std::int64_t> SizeAsSpelled(const std::string& name) override { return real_.SizeAsSpelled(name); }
  void Remove(const std::string& name) override { real_.Remove(name); }
  void Replace(const std::string& from, const std::string& to) override { real_.Replace(from, to); }
  FileIdentity Identity(int handle) override { return real_.Identity(handle); }
  std::optional<FileIdentity> IdentityOf(const std::string& name) override { return real_.IdentityOf(name); }
  bool StillNamed(const std::string& name, int handle) override { return real_.StillNamed(name, handle); }
  bool SoleName(const std::string& name, int handle) override { return real_.SoleName(name, handle); }
  void Sync(int handle) override { real_.Sync(handle); }
  void SyncDirectoryOf(const std::string& name) override { real_.SyncDirectoryOf(name); }
  std::string WhyMissing(const std::string& name) override { return real_.WhyMissing(name); }
  std::string BootId() override { return real_.BootId(); }
  std::string FullName(const std::string& name) override { return real_.FullName(name); }
  void WorkIn(const std::string& directory) override { real_.WorkIn(directory); }

 protected:
  // Protected so that an override can still reach the wrapped service before its own work, after
  // it, or not at all.
  Files& real_;
};

// Counts the syncs of files and directories that pass through it.
class SyncCountingFiles : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  // Files and directories share this one count: a file sync and then a directory sync give 2. It
  // rises before the call is forwarded, so a sync that throws is counted too.
  long syncs = 0;
  void Sync(int handle) override {
    ++syncs;
    real_.Sync(handle);
  }
  void SyncDirectoryOf(const std::string& name) override {
    ++syncs;
    real_.SyncDirectoryOf(name);
  }
};

}  // namespace kelvorin::testing
