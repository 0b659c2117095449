// The journal's decoder on any bytes: the header, the commits of its epoch
// (or of the first commit's), a journal of the versions before, and the
// question every ledger asks. Whatever it reads stands within the bytes,
// each commit behind the last.
#include <cstdint>
#include <span>

#include "store/journal.h"
#include "store/ledger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvorin;
  const std::span<const std::uint8_t> bytes(data, size);
  const Commits found = CommitsIn(bytes, DecodeHeader(bytes), kFirstCommitAt);
  std::int64_t last = kFirstCommitAt - 1;
  for (const StoredCommit& commit : found.commits) {
    if (commit.at <= last || commit.at + static_cast<std::int64_t>(commit.length) > static_cast<std::int64_t>(size))
      __builtin_trap();
    last = commit.at;
  }
  if (IsSingleCommitJournal(bytes)) DecodeSingle(bytes);
  CommitsToFinish(bytes);
  return 0;
}
