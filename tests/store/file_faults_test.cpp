// A scripted call whose Nth file operation fails, for every N until the call
// gets through without meeting the fault. After each run: the program ended
// through the report or the hang-up branch, the account file is whole, the
// bystander's record is untouched, and the drop file is as the board wrote
// it or as the write-back writes it. Then the next node's ledger finishes
// what the run left, and the books balance: the minutes in the bank and
// those given back to the board are what they were.
#include <iostream>

#include "door/text.h"
#include "store/ledger.h"
#include "support/door_fixture.h"
#include "support/faulty_files.h"

namespace kelvorin::testing {
namespace {

struct Totals {
  long runs = 0;
  long faults = 0;
};

const std::string kBystander = RecordBytes("ALAN BYSTANDER", 77, 0, 0, 0);

std::string InitialAccounts() { return RecordBytes("JOHN SMITH", 50) + kBystander + RecordBytes("MARY JONES", 10); }

// One run of the call with the fault planned; returns false once the call
// completed without reaching the fault.
bool RunWithFault(FaultPlan plan, Totals& totals) {
  DoorHarness h;
  h.WriteQuickbbs();
  h.Accounts(InitialAccounts());
  h.World().screenShown = false;
  const std::string board = h.ReadFile(h.BoardFile("EXITINFO.BBS"));
  auto faulty = MakeFaultyFiles(*h.fake->files, plan);
  h.door.platform.files = faulty.get();
  h.Type("\rD5\rYLMARY JONES\r4\rYSX\rT\rQ");
  int exitCode = h.Run();
  ++totals.runs;
  totals.faults += plan.faults;
  const std::string why = "fault at operation " + std::to_string(plan.failAt) + (plan.sticky ? " on" : "");

  EXPECT_TRUE(exitCode == 0 || exitCode == 1) << why;
  if (exitCode == 1) {
    std::string report = h.World().errorOutput;
    bool fits = report.find("error 72 \"") != std::string::npos || report.find("error 61 \"") != std::string::npos ||
                report.find("error 53 \"") != std::string::npos;
    EXPECT_TRUE(fits) << why << report;
  }
  std::string accounts = h.AccountBytes();
  EXPECT_EQ(accounts.size() % kRecordLength, 0u) << why;
  if (accounts.size() >= 2 * kRecordLength) {
    EXPECT_EQ(accounts.substr(43, 43), kBystander) << why;
  }
  auto records = Records(accounts);
  if (!records.empty()) {
    EXPECT_TRUE(records[0].balance == 50 || records[0].balance == 55 || records[0].balance == 51) << why;
  }
  if (records.size() >= 3) {
    EXPECT_TRUE(records[2].balance == 10 || records[2].balance == 14) << why;
  }
  std::string exitinfo = h.ReadFile(h.BoardFile("EXITINFO.BBS"));
  EXPECT_EQ(exitinfo.size(), 453u) << why;
  if (exitinfo != board) {
    // As the write-back writes it: only the two fields differ.
    std::string rest = exitinfo;
    rest.replace(387, 2, board.substr(387, 2));
    rest.replace(435, 2, board.substr(435, 2));
    EXPECT_EQ(rest, board) << why;
  }
  for (const std::string& line : h.LogLines()) {
    EXPECT_TRUE(line.size() == 10 || line.size() >= 55) << why << line;
  }

  // The next start of any node finishes or drops what the run left.
  h.door.platform.files = h.fake->files.get();
  { Ledger next(h.door); }
  EXPECT_FALSE(h.JournalToFinish(h.WorkFile("KELVORIN.JNL"))) << why;
  for (const std::string& entry : h.Names(h.board.path)) {
    // A temporary file that a failure could not remove is replaced at the next use.
    const std::string name = UpperCase(entry);
    EXPECT_TRUE(name == "EXITINFO.BBS" || name == "DORINFO1.DEF" || name == "KELVORIN.$$$" || name == "KELVORIN.RES" ||
                name == "KELVORIN.RE$")
        << why << name;
  }
  int bank = 0;
  for (const AccountRecord& record : Records(h.AccountBytes())) bank += record.balance;
  const int givenToTheBoard = Int16In(h.ReadFile(h.BoardFile("EXITINFO.BBS")), 435) - 45;
  EXPECT_EQ(bank + givenToTheBoard, 137) << why;
  return plan.faults > 0;
}

void Sweep(Fault fault, bool sticky, Totals& totals) {
  for (long n = 1; n < 2000; ++n) {
    FaultPlan plan;
    plan.failAt = n;
    plan.sticky = sticky;
    plan.fault = fault;
    if (!RunWithFault(plan, totals)) return;
  }
  ADD_FAILURE() << "the call never got past its faults";
}

TEST(FileFaultsTest, EveryOperationOfACallFailsOnceAndFromThereOn) {
  Totals totals;
  for (Fault fault : {Fault::InputOutput, Fault::DiskFull, Fault::ShortWrite, Fault::Missing}) {
    Sweep(fault, false, totals);
    Sweep(fault, true, totals);
  }
  RecordProperty("runs", static_cast<int>(totals.runs));
  RecordProperty("faults", static_cast<int>(totals.faults));
  std::cout << "file faults: " << totals.runs << " runs, " << totals.faults << " faults injected and survived\n";
}

}  // namespace
}  // namespace kelvorin::testing
