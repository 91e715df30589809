// The stored window description: a small DFM-like text (UTF-8) that names a
// tree of objects with their properties. It is parsed at run time by the form
// builder (Forms.h). Example:
//
//   object MainForm: TMainForm
//     ClientWidth = 352
//     Font.Name = '微软雅黑'
//     BorderIcons = [biSystemMenu]
//     OnCreate = FormCreate
//     object StatusBar1: TStatusBar
//       Panels = <
//         item
//           Width = 310
//         end>
//     end
//     object Memo1: TMemo
//       Lines.Strings = (
//         '')
//     end
//   end
//
// Values: integers (optionally negative), strings in single quotes ('' is a
// quote; #NNN adds the character with that decimal code; '+' joins pieces),
// identifiers (True, clBtnFace, handler names), sets in [ ], string lists in
// ( ) and collections of items in < item ... end >. Comments start with //.
#pragma once

#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "Strings.h"

// A malformed description; Message() names the line.
class EFormDescriptionError : public Exception {
 public:
  EFormDescriptionError(const String& what, int line);
  int Line() const noexcept { return line_; }

 private:
  int line_;
};

struct TPropertyDesc;

struct TCollectionItemDesc {
  std::vector<TPropertyDesc> Properties;
};

struct TPropertyValue {
  enum class Kind { Integer, QuotedString, Identifier, Set, StringList, Collection };
  Kind kind = Kind::Integer;
  long long Integer = 0;
  String Text;                             // QuotedString or Identifier
  std::vector<String> Items;               // Set members or StringList lines
  std::vector<TCollectionItemDesc> Collection;
};

struct TPropertyDesc {
  String Name;  // may be dotted: Font.Height
  TPropertyValue Value;
  int Line = 0;
};

struct TObjectDesc {
  String Name;
  String ClassName;
  int Line = 0;
  std::vector<TPropertyDesc> Properties;
  std::vector<TObjectDesc> Children;
};

// Parses one top-level object. Throws EFormDescriptionError on any syntax
// error, on text after the object and on a property named twice.
TObjectDesc ParseFormDescription(std::string_view utf8Text);
