// The journal of an operation under way: a plain-text UTF-8 file in the
// tool's own folder of the IDE root (record format: RecordLines.h). It is
// written ahead of the changes: the undo of a step is on the disk before the
// step runs. A journal that is still there at start means an operation that
// did not finish.
//
//   lumivar-journal  2
//   operation        switch | restore
//   state-folder     new | existing      whether the operation made the tool's folder
//   aside            Lumivar.state\aside  where replaced and deleted files wait for the end
//   undo  <kind>  <fields...>            one per change, in the order they are made
//   ...
//   commit                               every change made: only the clean-up remains
//   rollback                             (after commit) the commit failed: take it all back
//
// Every path in it is relative to the IDE root. The undo kinds and their
// fields are those of Transaction.cpp, where each stands beside the step it
// takes back and the places its record may lead to: a journal whose records
// lead anywhere else is not trusted (Confinement.h).
#pragma once

#include <vector>

#include "FileSystemNative.h"
#include "OperationPlan.h"
#include "RecordLines.h"
#include "Strings.h"

struct JournalHeader {
  OperationKind operation = OperationKind::Switch;
  bool stateFolderNew = false;
  String aside;
};

class JournalWriter {
 public:
  // Creates the journal at path and makes its header durable. Raises
  // EInOutError with the system's reason.
  void Begin(const String& path, const JournalHeader& header);
  // Adds an undo record (fields after "undo"); it is written by Flush.
  void Add(const RecordFields& undo);
  // Writes the records added since the last Flush and makes them durable.
  void Flush();
  // Writes "commit" and makes it durable: from here on the operation counts
  // as done.
  void Commit();
  // Writes "rollback" after a commit that failed (its record may be on the
  // disk all the same) and makes it durable.
  void Abort();
  void Close() { file_.Close(); }
  const String& Path() const { return path_; }

 private:
  void Write(const std::string& bytes);

  String path_;
  FileSystemNative::AppendOnlyFile file_;
  std::string pending_;
};

struct JournalContents {
  // False when the header never became complete: the operation had changed
  // nothing yet.
  bool started = false;
  JournalHeader header;
  std::vector<RecordFields> undos;  // fields after "undo", in the order written
  bool committed = false;           // "commit" and no "rollback" after it
};

enum class JournalReadResult { Read, Unreadable, Damaged };
// Reads a journal. A last record cut short is a write that did not finish
// (its step never ran) and is left out; any other flaw is damage. reason
// receives the system's text when the file cannot be read.
JournalReadResult ReadJournal(const String& path, JournalContents& contents, String& reason);
