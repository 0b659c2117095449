/*
 * Wraps another Files service and decides, before a counted call is passed on, whether that call
 * must fail. Counted calls go through Step, which advances the count in the shared plan and throws
 * the planned error before the wrapped service is reached, so a failed call changes nothing there,
 * except for a write cut short. The plan is held by reference: a test can read its counts after a
 * run, or change failAt between calls.
 */
#include "support/faulty_files.h"

#include "errors/errors.h"

namespace kelvorin {

namespace {

// Locks, Close, WorkIn and the other plain forwards are not counted, so failAt numbers only the
// operations that call Step.
class FaultyFiles final : public Files {
 public:
  FaultyFiles(Files& real, FaultPlan& plan) : real_(real), plan_(plan) {}

  int Open(const std::string& name, FileAccess access) override {
    Step(false);
    return real_.Open(name, access);
  }
  void Close(int handle) override { real_.Close(handle); }  // closing never fails
  std::int64_t Length(int handle) override {
    Step(false);
    return real_.Length(handle);
  }
  std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) override {
    Step(false);
    return real_.ReadAt(handle, offset, bytes);
  }
  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    // Half is rounded down: of 5 bytes, 2 reach the file before the error is thrown. The full
    // write below runs only when no fault was due.
    if (Step(true)) real_.WriteAt(handle, offset, bytes.first(bytes.size() / 2)), Raise(kDiskFull);
    real_.WriteAt(handle, offset, bytes);
  }
  void Resize(int handle, std::int64_t length) override {
    // Under the other faults a resize is not even counted, so the same failAt can land on a
    // different operation when the fault changes.
    if (plan_.fault == Fault::InputOutput) Step(false);
    real_.Resize(handle, length);
  }
  void Lock(int handle, std::int64_t offset, std::int64_t length, bool exclusive) override {
    real_.Lock(handle, offset, length, exclusive);
  }
  bool StillNamed(const std::string& name, int handle) override { return real_.StillNamed(name, handle); }
  bool SoleName(const std::string& name, int handle) override { return real_.SoleName(name, handle); }
  void LockWholeFile(int handle) override { real_.LockWholeFile(handle); }
  void Unlock(int handle, std::int64_t offset, std::int64_t length) override { real_.Unlock(handle, offset, length); }
  std::optional<std::int64_t> Size(const std::string& name) override {
    Step(false);
    return real_.Size(name);
  }
  std::optional<std::int64_t> SizeAsSpelled(const std::string& name) override {
    Step(false);
    return real_.SizeAsSpelled(name);
  }
  void Remove(const std::string& name) override {
    Step(false);
    real_.Remove(name);
  }
  void Replace(const std::string& from, const std::string& to) override {
    Step(false);
    real_.Replace(from, to);
  }
  FileIdentity Identity(int handle) override { return real_.Identity(handle); }
  std::optional<FileIdentity> IdentityOf(const std::string& name) override {
    Step(false);
    return real_.IdentityOf(name);
  }
  void Sync(int handle) override {
    Step(false);
    real_.Sync(handle);
  }
  void SyncDirectoryOf(const std::string& name) override {
    Step(false);
    real_.SyncDirectoryOf(name);
  }
  std::string BootId() override { return real_.BootId(); }
  std::string FullName(const std::string& name) override { return real_.FullName(name); }
  void WorkIn(const std::string& directory) override { real_.WorkIn(directory); }

 private:
  // Counts one operation; throws its fault when it is due, or returns true
  // when a write is to be cut short instead.
  bool Step(bool isWrite) {
    ++plan_.operations;
    // With failAt 3 the third operation is due, and with sticky the fourth and later ones too. At
    // 0 none is due but counting goes on, so a clean run can measure how many operations there
    // are.
    bool due =
        plan_.failAt > 0 && (plan_.operations == plan_.failAt || (plan_.sticky && plan_.operations > plan_.failAt));
    if (!due) return false;
    ++plan_.faults;
    switch (plan_.fault) {
      case Fault::InputOutput: Raise(kDiskMediaError);
      case Fault::DiskFull: Raise(kDiskFull);
      case Fault::Missing: Raise(kFileNotFound);
      case Fault::ShortWrite:
        // Only WriteAt passes true; under ShortWrite any other operation that is due reports a
        // full disk.
        if (isWrite) return true;
        Raise(kDiskFull);
    }
    return false;
  }

  Files& real_;
  FaultPlan& plan_;
};

}  // namespace

std::unique_ptr<Files> MakeFaultyFiles(Files& real, FaultPlan& plan) {
  return std::make_unique<FaultyFiles>(real, plan);
}

}  // namespace kelvorin
