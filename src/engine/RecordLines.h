// The plain-text record format of the tool's own files in the IDE root (the
// journal of an operation and the list of what a switch installed): UTF-8,
// one record per line, its fields separated by tabs, and at the end of each
// line a tab, "#" and eight hexadecimal digits of a check sum over the line
// before it (it tells a torn write from an intact line; anybody who writes
// the file can write right sums too, so readers check what the records say):
//
//   undo<TAB>add-file<TAB>bin\a.chs<TAB>#1f3a9c02
//
// A field escapes "%" as "%25" and every character below U+0020 (tab, CR, LF
// among them) as "%" and two hexadecimal digits, so a field never breaks its
// line. A line that is cut short (no line break, a wrong check sum) is how a
// write interrupted by a power loss looks; readers see where it is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Strings.h"

using RecordFields = std::vector<String>;

// One line, line break included.
std::string EncodeRecordLine(const RecordFields& fields);

struct DecodedRecords {
  std::vector<RecordFields> records;  // the complete, intact lines in order
  // True when the last line is cut short (no line break, or a wrong check
  // sum on the last line only): a write that did not finish.
  bool tornTail = false;
  // True when a line other than the last is damaged: the file cannot be trusted.
  bool damaged = false;
};
DecodedRecords DecodeRecordLines(const std::string& bytes);

// The same decoding, handing each intact record to visit as it is read
// instead of keeping them all: for a reader that turns records into its own
// entries, so that a long file is not held twice over. The result's records
// stay empty. visit returns false to stop (the result then says nothing of
// the lines after it).
DecodedRecords VisitRecordLines(const std::string& bytes, const std::function<bool(RecordFields&)>& visit);
