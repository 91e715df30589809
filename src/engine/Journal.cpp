/*
 * Writes and reads the journal of an operation as encoded record lines. JournalWriter collects
 * lines in pending_ and sends them to the file with Write, which appends and flushes. Begin writes
 * the four header records at once, Add only queues an undo record until the next Flush, and Commit
 * and Abort each write their record immediately. ReadJournal checks the header, then accepts undo
 * records, one commit and one rollback after it, in that order.
 */
#include "Journal.h"

#include "Exceptions.h"

namespace {

namespace fsn = FileSystemNative;

const wchar_t* const kHeader = L"lumivar-journal";
const wchar_t* const kVersion = L"2";

void RaiseIfFailed(int code) {
  // Any nonzero code becomes an EInOutError that carries the system's text for that code.
  if (code != 0) throw EInOutError(fsn::SystemErrorText(code), code);
}

const wchar_t* OperationName(OperationKind kind) { return kind == OperationKind::Switch ? L"switch" : L"restore"; }

}  // namespace

void JournalWriter::Begin(const String& path, const JournalHeader& header) {
  path_ = path;
  RaiseIfFailed(file_.Create(fsn::ToNative(path)));
  // The four header records are joined into one string so that a single Write appends and flushes
  // them together.
  pending_ = EncodeRecordLine({kHeader, kVersion}) + EncodeRecordLine({L"operation", OperationName(header.operation)}) +
             EncodeRecordLine({L"state-folder", header.stateFolderNew ? L"new" : L"existing"}) +
             EncodeRecordLine({L"aside", header.aside});
  Flush();
}

void JournalWriter::Add(const RecordFields& undo) {
  RecordFields fields{L"undo"};
  fields.insert(fields.end(), undo.begin(), undo.end());
  pending_ += EncodeRecordLine(fields);
}

void JournalWriter::Flush() {
  if (pending_.empty()) return;
  Write(pending_);
  pending_.clear();
}

void JournalWriter::Commit() {
  pending_ += EncodeRecordLine({L"commit"});
  Flush();
}

void JournalWriter::Abort() {
  // Assigns rather than appends, so any undo records queued since the last Flush are dropped and
  // only the rollback record is written.
  pending_ = EncodeRecordLine({L"rollback"});
  Flush();
}

void JournalWriter::Write(const std::string& bytes) {
  RaiseIfFailed(file_.Append(bytes));
  // Flushing after each append means the records are on the disk before Begin, Flush, Commit or
  // Abort returns.
  RaiseIfFailed(file_.Flush());
}

JournalReadResult ReadJournal(const String& path, JournalContents& contents, String& reason) {
  // Reset first, so every early return leaves started and committed false and no undo records.
  contents = JournalContents();
  std::string bytes;
  if (const int code = fsn::ReadWholeFile(fsn::ToNative(path), bytes)) {
    reason = fsn::SystemErrorText(code);
    return JournalReadResult::Unreadable;
  }
  const DecodedRecords decoded = DecodeRecordLines(bytes);
  if (decoded.damaged) return JournalReadResult::Damaged;
  const auto& r = decoded.records;
  // The header is written and made durable in one piece before any change.
  if (r.size() < 4) return JournalReadResult::Read;  // the header never became durable: not started
  if (r[0] != RecordFields{kHeader, kVersion} || r[1].size() != 2 || r[1][0] != L"operation" || r[2].size() != 2 ||
      r[2][0] != L"state-folder" || r[3].size() != 2 || r[3][0] != L"aside")
    return JournalReadResult::Damaged;
  if (r[1][1] != L"switch" && r[1][1] != L"restore") return JournalReadResult::Damaged;
  contents.started = true;
  contents.header.operation = r[1][1] == L"switch" ? OperationKind::Switch : OperationKind::Restore;
  contents.header.stateFolderNew = r[2][1] == L"new";
  contents.header.aside = r[3][1];
  bool commit = false, rollback = false;
  // For example, header, undo, commit, rollback reads as one undo with committed false; an undo
  // after the commit, or any record after the rollback, is damage.
  for (std::size_t i = 4; i < r.size(); ++i) {
    if (rollback) return JournalReadResult::Damaged;  // nothing follows a rollback
    if (r[i].size() == 1 && r[i][0] == L"rollback" && commit) {
      rollback = true;
    } else if (commit) {
      return JournalReadResult::Damaged;  // only a rollback follows the commit
    } else if (r[i].size() == 1 && r[i][0] == L"commit") {
      commit = true;
    } else if (r[i].size() >= 2 && r[i][0] == L"undo") {
      contents.undos.emplace_back(r[i].begin() + 1, r[i].end());
    } else {
      return JournalReadResult::Damaged;
    }
  }
  contents.committed = commit && !rollback;
  return JournalReadResult::Read;
}
