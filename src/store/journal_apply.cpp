#include "store/journal_apply.h"

#include <algorithm>

#include "door/delivery.h"
#include "door/little_endian.h"
#include "door/report.h"
#include "store/daily_log.h"
#include "store/history.h"
#include "store/kept_files.h"

namespace kelvorin {

namespace {

// Fields that follow each other in the journal, then the records set right
// behind them: one pass over the file's bytes, block by block, with each
// record that a block holds put in after the fields, as the steps go.
struct FieldsThenRecords {
  std::vector<SetFieldOfAll> fields;
  std::vector<SetRecord> records;
};

// The fields in locals, which the bytes written cannot stand for, so that
// they stay in registers: one field or two (what a transaction sets) in one
// pass over the records, more in a pass each.
void SetFieldsOfEachRecord(std::span<std::uint8_t> block, const std::vector<SetFieldOfAll>& fields) {
  std::uint8_t* const bytes = block.data();
  const std::size_t end = block.size() / kRecordLength * kRecordLength;
  const auto offsetOf = [](const SetFieldOfAll& field) { return static_cast<std::size_t>(field.offset); };
  if (fields.size() == 1) {
    const std::size_t offset = offsetOf(fields.front());
    const std::int16_t value = fields.front().value;
    for (std::size_t record = 0; record < end; record += kRecordLength) PutInt16(bytes + record + offset, value);
    return;
  }
  if (fields.size() == 2) {
    const std::size_t first = offsetOf(fields.front());
    const std::size_t second = offsetOf(fields.back());
    const std::int16_t firstValue = fields.front().value;
    const std::int16_t secondValue = fields.back().value;
    for (std::size_t record = 0; record < end; record += kRecordLength) {
      PutInt16(bytes + record + first, firstValue);
      PutInt16(bytes + record + second, secondValue);
    }
    return;
  }
  for (const SetFieldOfAll& field : fields) {
    const std::size_t offset = offsetOf(field);
    const std::int16_t value = field.value;
    for (std::size_t record = 0; record < end; record += kRecordLength) PutInt16(bytes + record + offset, value);
  }
}

void SetFieldsInEveryRecord(AccountFile& accounts, const FieldsThenRecords& steps) {
  ChangeEveryBlock(accounts, [&](std::span<std::uint8_t> block, std::int64_t firstRecord) {
    SetFieldsOfEachRecord(block, steps.fields);
    for (const SetRecord& set : steps.records) {
      const std::int64_t at = (set.n - firstRecord) * std::int64_t{kRecordLength};
      if (at >= 0 && at + kRecordLength <= static_cast<std::int64_t>(block.size()))
        std::copy(set.bytes.begin(), set.bytes.end(), block.begin() + at);
    }
  });
}

// Whether the whole of `line` stands at `at` in the file.
bool LineStandsAt(OpenFile& file, std::int64_t at, std::span<const std::uint8_t> line) {
  if (file.Length() < at + static_cast<std::int64_t>(line.size())) return false;
  std::vector<std::uint8_t> there(line.size());
  there.resize(file.files->ReadAt(file.handle, at, there));
  return std::equal(there.begin(), there.end(), line.begin(), line.end());
}

// A commit's line of the log or the history goes on exactly once, at the
// place the commit found: whether an earlier run of the commit put it there
// already, put half of it there, or did not get to it. Commits applied again
// after a power cut put their lines back in their order, each cutting off
// what stands behind its place. A file shorter than that place has lost
// lines that no commit holds (the sysop cut the file, or a version before
// this one left its history unsynced): the line goes on after the whole
// lines left.
void PutLineOnce(OpenFile& file, std::int64_t lengthBefore, const std::string& text) {
  const auto line = BytesOf(text);
  if (LineStandsAt(file, lengthBefore, line)) return;
  const std::int64_t at = file.Length() < lengthBefore ? WholeLinesLength(file) : lengthBefore;
  Files& files = *file.files;
  WriteOrCutBack(files, file.handle, at, [&] {
    if (file.Length() > at) files.Resize(file.handle, at);
    files.WriteAt(file.handle, at, line);
  });
}

// A record that does not stand in the file yet goes on whole or not at all.
void PutRecord(AccountFile& accounts, const SetRecord& set, std::int32_t recordsBefore) {
  if (set.n <= recordsBefore) return WriteRecordBytes(accounts, set.n, set.bytes);
  try {
    WriteOrCutBack(*accounts.file.files, accounts.file.handle, FileLength(accounts),
                   [&] { WriteRecordBytes(accounts, set.n, set.bytes); });
  } catch (const RunTimeError&) {
    ForgetImage(accounts);
    throw;
  }
}

}  // namespace

void ApplyToTheBank(BankFiles store, AccountFile& accounts, const Journal& journal, OpenFile* log, OpenFile* history) {
  const std::int32_t recordsBefore = RecordCount(accounts);
  FieldsThenRecords pass;
  auto makePass = [&] {
    if (pass.fields.empty()) return;
    SetFieldsInEveryRecord(accounts, pass);
    for (const SetRecord& set : pass.records)
      if (set.n > recordsBefore) PutRecord(accounts, set, recordsBefore);  // behind the blocks
    pass = {};
  };
  for (const auto& step : journal.steps) {
    if (const auto* field = std::get_if<SetFieldOfAll>(&step)) {
      if (!pass.records.empty()) makePass();
      pass.fields.push_back(*field);
    } else if (!pass.fields.empty()) {
      pass.records.push_back(std::get<SetRecord>(step));
    } else {
      PutRecord(accounts, std::get<SetRecord>(step), recordsBefore);
    }
  }
  makePass();
  if (journal.history) {
    std::optional<OpenFile> opened;
    if (!history)
      history =
          &opened.emplace(*store.platform.files, BankFile(store, journal.history->path, FileAccess::ReadWriteNoLink));
    PutLineOnce(*history, journal.history->lengthBefore, journal.history->line);
  }
  if (!journal.log) return;
  std::optional<HeldLog> held;
  if (!log) log = &held.emplace(store).file;
  PutLineOnce(*log, journal.log->lengthBefore, journal.log->line);
}

void WriteReport(BankFiles store, const FileUpdate& report) {
  // A report that cannot be written stops nothing, or the commit could
  // never be finished; it only tells, and the journal holds it until it is
  // written, so it is not synced.
  FollowDelivery(store.boardFileIdentity, report,
                 ReplaceFileIfItCan(*store.platform.files, report, Durability::Unsynced,
                                    SetAsideReport(*store.platform.process, store.settings)));
}

void ApplySteps(BankFiles store, AccountFile& accounts, const Journal& journal, OpenFile* log, OpenFile* history) {
  if (journal.wholeFile) WriteReport(store, *journal.wholeFile);
  ApplyToTheBank(store, accounts, journal, log, history);
}

bool ChangesStand(BankFiles store, AccountFile& accounts, const Journal& journal) try {
  if (journal.log) {
    HeldLog log(store);
    return LineStandsAt(log.file, journal.log->lengthBefore, BytesOf(journal.log->line));
  }
  if (journal.history) {
    OpenFile history(*store.platform.files, BankFile(store, journal.history->path, FileAccess::ReadWriteNoLink));
    return LineStandsAt(history, journal.history->lengthBefore, BytesOf(journal.history->line));
  }
  if (journal.wholeFile || journal.steps.empty()) return false;
  for (auto step = journal.steps.rbegin(); step != journal.steps.rend(); ++step) {
    const auto* set = std::get_if<SetRecord>(&*step);
    if (set == nullptr) return false;
    if (set->n > RecordCount(accounts) || EncodeRecord(ReadRecord(accounts, set->n)) != set->bytes) return false;
  }
  return true;
} catch (const RunTimeError&) {
  return false;  // a file that cannot be read is written again
}

}  // namespace kelvorin
