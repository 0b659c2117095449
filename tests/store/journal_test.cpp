// The journal's format, through its one decoder: a journal cut at every
// byte reads as the commits wholly before the cut, and a byte changed
// anywhere in a commit makes it, and every commit behind it, read as never
// written.
#include "store/journal.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// Holds the parts of a commit that APurchase leaves out (board file, log line, history), while
// APurchase brings the whole file and the other kind of step. Between them the two journals take
// the encoder and decoder through each of these.
Journal ADeposit() {
  Journal journal;
  // The values go by position. The two FileIdentity values have the same type, so swapping those
  // members in BoardPart would still compile; their different numbers make the decoding test
  // notice it.
  journal.board = BoardPart{false,
                            "/board/EXITINFO.BBS",
                            "/board/KELVORIN.$$$",
                            FileIdentity{8, 77, 123456},
                            10,
                            {},
                            FileIdentity{8, 70, 100},
                            {'n', 'e', 'w', '\r', '\n'},
                            true};
  journal.steps.push_back(SetRecord{1, std::array<std::uint8_t, kRecordLength>{}});
  journal.log = LogPart{12, "14:00:01 JOHN SMITH DEPOSIT 10\r\n"};
  journal.history = HistoryPart{"Kelvorin-2026-12.LOG", 0, "2026-12-23\t14:00:01\tnode 1\tJOHN SMITH\tDEPOSIT\t10\n"};
  return journal;
}

Journal APurchase() {
  Journal journal;
  // The order of the steps matters: the decoding test reads steps[0] back as the SetFieldOfAll and
  // expects its 3.
  journal.steps.push_back(SetFieldOfAll{kTicketsSoldOffset, 3});
  journal.steps.push_back(SetRecord{2, std::array<std::uint8_t, kRecordLength>{}});
  // The part has to exist before the arrows below can fill it.
  journal.wholeFile = FileUpdate{};
  journal.wholeFile->path = "/board/KELVORIN.RES";
  journal.wholeFile->temporaryName = "KELVORIN.RE$";
  journal.wholeFile->bytes = {'m', 'o', 'v', 'e', 'd', '=', '0', '\n'};
  return journal;
}

// A header and two commits, the first marked delivered and applied.
struct Built {
  // The whole journal as one buffer, in which an index is also the file offset that the entries of
  // commits speak of.
  std::vector<std::uint8_t> bytes;
  std::vector<Placed> commits;
};
Built TwoCommits() {
  constexpr std::uint64_t kEpoch = 41;
  Built built;
  built.bytes = EncodeHeader(Header{kEpoch, RunOf("boot")});
  // Zeros fill the gap behind the header, so that the first commit lands at the offset
  // EncodeCommit is told.
  built.bytes.resize(static_cast<std::size_t>(kFirstCommitAt), 0);
  std::int64_t at = kFirstCommitAt;
  for (const Journal& journal : {ADeposit(), APurchase()}) {
    Placed commit = EncodeCommit(journal, kEpoch, at);
    built.bytes.insert(built.bytes.end(), commit.bytes.begin(), commit.bytes.end());
    // Room for the delivered and applied marks. Left as zeros they count as not set, which is how
    // the purchase stays to the end.
    built.bytes.resize(built.bytes.size() + 2 * kMarkLength, 0);
    // The next commit's offset takes in the room for the marks, so it has to agree with the
    // buffer's length after the resize above.
    at = commit.End();
    built.commits.push_back(std::move(commit));
  }
  const Placed& first = built.commits.front();
  for (const auto& [letter, markAt] : {std::pair{kDelivered, first.DeliveredAt()}, {kApplied, first.AppliedAt()}}) {
    // A mark is made from its commit's checksum as well as its letter, and is copied over the
    // reserved zeros without changing the buffer's length.
    const std::vector<std::uint8_t> mark = MarkBytes(letter, first.sum);
    std::copy(mark.begin(), mark.end(), built.bytes.begin() + markAt);
  }
  return built;
}

// Boils a decoded journal down to its checksums in file order, so that the cut and changed-byte
// tests can compare one list with the Placed sums. The header is decoded from the same bytes, so
// damage to it takes part in the result.
std::vector<std::uint64_t> SumsIn(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint64_t> sums;
  for (const StoredCommit& commit : CommitsIn(bytes, DecodeHeader(bytes), kFirstCommitAt).commits)
    sums.push_back(commit.sum);
  return sums;
}

TEST(JournalTest, WhatWasEncodedIsDecoded) {
  const Built built = TwoCommits();
  const Commits found = CommitsIn(built.bytes, DecodeHeader(built.bytes), kFirstCommitAt);
  ASSERT_TRUE(found.header);
  EXPECT_EQ(found.header->epoch, 41u);
  EXPECT_EQ(found.header->run, RunOf("boot"));
  // An assertion that stops the test, because the checks below index both commits.
  ASSERT_EQ(found.commits.size(), 2u);
  // The end lies behind the last commit's room for marks, though neither of its marks was set.
  EXPECT_EQ(found.end, built.commits.back().End());
  const StoredCommit& deposit = found.commits[0];
  EXPECT_TRUE(deposit.delivered && deposit.applied && !deposit.voided && !deposit.deliveredInThisRun);
  ASSERT_TRUE(deposit.journal.board);
  EXPECT_EQ(deposit.journal.board->temporary, "/board/KELVORIN.$$$");
  EXPECT_EQ(deposit.journal.board->identity, (FileIdentity{8, 77, 123456}));
  EXPECT_EQ(deposit.journal.board->towardsBank, 10);
  EXPECT_EQ(deposit.journal.board->replaced, (FileIdentity{8, 70, 100}));
  EXPECT_TRUE(deposit.journal.board->bytesKept);
  EXPECT_EQ(deposit.journal.board->bytes, ADeposit().board->bytes);
  EXPECT_EQ(deposit.journal.history->line, ADeposit().history->line);
  const StoredCommit& purchase = found.commits[1];
  EXPECT_FALSE(purchase.delivered || purchase.applied || purchase.voided);
  ASSERT_EQ(purchase.journal.steps.size(), 2u);
  EXPECT_EQ(std::get<SetFieldOfAll>(purchase.journal.steps[0]).value, 3);
  EXPECT_EQ(purchase.journal.wholeFile->bytes, APurchase().wholeFile->bytes);
}

// Written in place, the board's file carries its fields' bytes before and
// after: recovery's evidence. Cut anywhere, the commit reads as never written.
TEST(JournalTest, AnInPlaceDeliveryKeepsItsFieldsBytes) {
  Journal journal;
  // Here the temporary name, the replaced identity and the whole new bytes stay empty, and the
  // fields carry the change instead. Read low byte first, the field at 386 goes from 45 to 55, the
  // ten that the move of -10 takes from the bank.
  journal.board = BoardPart{true, "/max/lastus.bbs",
                            "",   FileIdentity{8, 78, 99},
                            -10,  {FieldBytes{386, {0x2d, 0x00}, {0x37, 0x00}}, FieldBytes{434, {1}, {2}}},
                            {},   {},
                            false};
  journal.steps.push_back(SetRecord{1, std::array<std::uint8_t, kRecordLength>{}});
  std::vector<std::uint8_t> bytes = EncodeHeader(Header{7, RunOf("boot")});
  bytes.resize(static_cast<std::size_t>(kFirstCommitAt), 0);
  // The epoch is the header's 7, and the offset is where the padded buffer ends, so the bytes can
  // simply be appended.
  const Placed commit = EncodeCommit(journal, 7, kFirstCommitAt);
  bytes.insert(bytes.end(), commit.bytes.begin(), commit.bytes.end());
  bytes.resize(bytes.size() + 2 * kMarkLength, 0);
  const Commits found = CommitsIn(bytes, DecodeHeader(bytes), kFirstCommitAt);
  ASSERT_EQ(found.commits.size(), 1u);
  ASSERT_TRUE(found.commits[0].journal.board);
  EXPECT_TRUE(found.commits[0].journal.board->inPlace);
  EXPECT_EQ(found.commits[0].journal.board->fields, journal.board->fields);
  // The bound is exclusive: at DeliveredAt() the commit has all its bytes and would stand without
  // its marks. The first cut leaves none of the commit, the last lacks a single byte.
  for (std::size_t cut = kFirstCommitAt; cut < static_cast<std::size_t>(commit.DeliveredAt()); ++cut) {
    const std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_TRUE(SumsIn(shorter).empty()) << "cut at " << cut;
  }
}

TEST(JournalTest, ACutAtEveryByteLeavesTheCommitsWhollyBeforeIt) {
  const Built built = TwoCommits();
  // Runs from the empty buffer up to and including the full length, where both commits must be
  // found.
  for (std::size_t cut = 0; cut <= built.bytes.size(); ++cut) {
    // A copy of its own size: a read past the cut is one past the buffer.
    const std::vector<std::uint8_t> bytes(built.bytes.begin(), built.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<std::uint64_t> whole;
    // A commit stands once its checksum does, with or without its marks;
    // the header's loss is no commit's, while the first commit stands.
    for (const Placed& commit : built.commits)
      if (static_cast<std::size_t>(commit.DeliveredAt()) <= cut) whole.push_back(commit.sum);
    // The lists must match in order and length. A cut one byte before the second commit's
    // DeliveredAt() gives the first sum alone; one byte later, both.
    EXPECT_EQ(SumsIn(bytes), whole) << "cut at " << cut;
  }
}

TEST(JournalTest, AByteChangedInACommitUndoesItAndEveryCommitBehind) {
  const Built built = TwoCommits();
  for (std::size_t at = 0; at < built.bytes.size(); ++at) {
    std::vector<std::uint8_t> bytes = built.bytes;
    // Exclusive or with a value that is not zero changes whatever byte is there, the zeros of
    // padding and unset marks included.
    bytes[at] ^= 0x5A;
    std::vector<std::uint64_t> expected;
    for (const Placed& commit : built.commits) {
      const bool inCommit =
          at >= static_cast<std::size_t>(commit.at) && at < static_cast<std::size_t>(commit.DeliveredAt());
      // Leaving the loop, not just skipping this commit, drops those behind it too. A byte in the
      // first commit leaves no sums, one in the second leaves the first, and one in the header,
      // the padding or the marks leaves both.
      if (inCommit) break;
      expected.push_back(commit.sum);
    }
    // A header changed is no header: the first commit's epoch stands for it.
    EXPECT_EQ(SumsIn(bytes), expected) << "byte " << at;
    // Looks at the first commit's marks alone, since the second has none that a changed byte could
    // spoil.
    const bool inMarks = at >= static_cast<std::size_t>(built.commits[0].DeliveredAt()) &&
                         at < static_cast<std::size_t>(built.commits[0].End());
    if (inMarks) {
      const Commits found = CommitsIn(bytes, DecodeHeader(bytes), kFirstCommitAt);
      // One byte lies in one of the two marks, so the other may still be read; what must not
      // happen is that both are.
      EXPECT_FALSE(found.commits[0].delivered && found.commits[0].applied) << "byte " << at;
    }
  }
}

}  // namespace
}  // namespace kelvorin::testing
