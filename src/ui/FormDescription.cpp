// Parser of the stored window description (grammar in FormDescription.h).
#include "FormDescription.h"

#include <cctype>
#include <set>

namespace {

String LineMessage(const String& what, int line) {
  return L"Form description line " + DecimalText(line) + L": " + what;
}

// End is also a Token's default kind, so a Token returned before anything is read means the text
// is used up.
enum class Tok { End, Ident, Integer, String, Symbol };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier / symbol / raw string bytes (UTF-8)
  String wide;       // decoded string value
  long long value = 0;
  int line = 1;
};

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
// Dots are allowed inside names so that dotted property paths lex as one identifier; Next rejects
// a trailing dot or two dots in a row.
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; }

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  // Returns one token per call; once the text is used up it keeps returning End tokens, so the
  // parser can look at cur_ without bounds checks.
  Token Next() {
    SkipBlanks();
    Token t;
    // Taken after blanks are skipped, so it is the line the token starts on.
    t.line = line_;
    if (pos_ >= s_.size()) return t;
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (IsIdentStart(c)) {
      size_t start = pos_;
      while (pos_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      t.kind = Tok::Ident;
      t.text = std::string(s_.substr(start, pos_ - start));
      // For example "Font." and "Font..Name" are rejected here, while "Font.Name" passes.
      if (t.text.back() == '.' || t.text.find("..") != std::string::npos)
        throw EFormDescriptionError(L"malformed name '" + Utf8ToWide(t.text) + L"'", line_);
      return t;
    }
    // A minus counts only when a digit follows directly, so "- 5" fails as an unexpected
    // character.
    if (std::isdigit(c) || (c == '-' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
      bool negative = c == '-';
      if (negative) ++pos_;
      long long v = 0;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
        v = v * 10 + (s_[pos_] - '0');
        // Checked after each digit, so v never exceeds 2147483647 and cannot overflow;
        // "-2147483648" is rejected as well.
        if (v > 0x7FFFFFFFLL) throw EFormDescriptionError(L"number out of range", line_);
        ++pos_;
      }
      // A number running straight into name characters, such as "12px" or "1.5", is an error
      // rather than two tokens.
      if (pos_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[pos_])))
        throw EFormDescriptionError(L"malformed number", line_);
      t.kind = Tok::Integer;
      t.value = negative ? -v : v;
      return t;
    }
    if (c == '\'' || c == '#') {
      t.kind = Tok::String;
      t.wide = ReadStringPieces();
      return t;
    }
    // '+' is not a symbol; it is consumed only while joining string pieces, and elsewhere it is an
    // unexpected character.
    if (std::string_view("=:[](),<>").find(static_cast<char>(c)) != std::string_view::npos) {
      ++pos_;
      t.kind = Tok::Symbol;
      t.text = std::string(1, static_cast<char>(c));
      return t;
    }
    throw EFormDescriptionError(L"unexpected character '" + Utf8ToWide(std::string(1, static_cast<char>(c))) + L"'", line_);
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      // Only LF advances the line count; CR is skipped as a blank, so CR LF counts once.
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '/') {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (pos_ == 0 && s_.substr(0, 3) == "\xEF\xBB\xBF") {
        // The UTF-8 byte-order mark is skipped only at the very start of the text.
        pos_ = 3;
      } else {
        break;
      }
    }
  }

  // 'quoted' and #123 pieces, adjacent or joined with '+'.
  String ReadStringPieces() {
    String out;
    for (;;) {
      if (pos_ < s_.size() && s_[pos_] == '\'') {
        ++pos_;
        std::string bytes;
        for (;;) {
          // A quoted piece may not span lines; a line break before the closing quote is an error.
          if (pos_ >= s_.size() || s_[pos_] == '\n' || s_[pos_] == '\r')
            throw EFormDescriptionError(L"unterminated string", line_);
          if (s_[pos_] == '\'') {
            // A doubled quote stands for one quote, so 'it''s' gives it's.
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              bytes += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          bytes += s_[pos_++];
        }
        // Each quoted piece is decoded from UTF-8 on its own.
        out += Utf8ToWide(bytes);
      } else if (pos_ < s_.size() && s_[pos_] == '#') {
        ++pos_;
        long v = 0;
        size_t digits = 0;
        // At most six digits are read, and the code must fit one UTF-16 unit, so #65 adds 'A'
        // while #70000 fails.
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])) && digits < 6) {
          v = v * 10 + (s_[pos_++] - '0');
          ++digits;
        }
        if (digits == 0 || v > 0xFFFF) throw EFormDescriptionError(L"malformed character code", line_);
        out += static_cast<wchar_t>(v);
      } else {
        break;
      }
      // Optional '+' continuation (possibly across lines).
      size_t save = pos_;
      // Position and line are saved so that, when no further piece follows, the blanks and line
      // breaks skipped during the lookahead are left for the next call to Next.
      int saveLine = line_;
      SkipBlanks();
      if (pos_ < s_.size() && s_[pos_] == '+') {
        ++pos_;
        SkipBlanks();
        if (pos_ >= s_.size() || (s_[pos_] != '\'' && s_[pos_] != '#'))
          throw EFormDescriptionError(L"string expected after '+'", line_);
        continue;
      }
      // Pieces without '+' join only on the same line, so 'a'#13#10'b' is one string, while a
      // piece starting on the next line is not joined.
      if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#') && line_ == saveLine) continue;
      pos_ = save;
      line_ = saveLine;
      break;
    }
    return out;
  }

  std::string_view s_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Compares the lower-cased identifier with a lower-case word, so "Object" and "END" both match.
bool IsKeyword(const Token& t, const char* word) {
  if (t.kind != Tok::Ident) return false;
  std::string a = t.text;
  for (auto& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return a == word;
}

bool IsSymbol(const Token& t, char c) { return t.kind == Tok::Symbol && t.text.size() == 1 && t.text[0] == c; }

class Parser {
 public:
  // Primes cur_ with the first token; each parse method reads cur_ and calls Advance after
  // consuming it.
  explicit Parser(std::string_view text) : lex_(text) { Advance(); }

  TObjectDesc ParseTop() {
    TObjectDesc obj = ParseObject();
    // Only one top-level object is allowed.
    if (cur_.kind != Tok::End) Fail(L"text after the end of the object");
    return obj;
  }

 private:
  void Advance() { cur_ = lex_.Next(); }
  [[noreturn]] void Fail(const String& what) const { throw EFormDescriptionError(what, cur_.line); }
  String Describe(const Token& t) const {
    switch (t.kind) {
      case Tok::End: return L"end of text";
      case Tok::String: return L"a string";
      case Tok::Integer: return L"a number";
      default: return L"'" + Utf8ToWide(t.text) + L"'";
    }
  }
  void ExpectSymbol(char c) {
    if (!IsSymbol(cur_, c)) Fail(L"'" + String(1, static_cast<wchar_t>(c)) + L"' expected, found " + Describe(cur_));
    Advance();
  }
  String ExpectIdent(const wchar_t* what, bool allowDots) {
    if (cur_.kind != Tok::Ident) Fail(String(what) + L" expected, found " + Describe(cur_));
    // Object names, class names and set members must be plain; only property names and identifier
    // values may be dotted.
    if (!allowDots && cur_.text.find('.') != std::string::npos) Fail(String(what) + L" must not contain '.'");
    String s = Utf8ToWide(cur_.text);
    Advance();
    return s;
  }

  TObjectDesc ParseObject() {
    // Recursive: nested objects may appear anywhere among the properties, and the children keep
    // their text order.
    if (!IsKeyword(cur_, "object")) Fail(L"'object' expected, found " + Describe(cur_));
    TObjectDesc obj;
    obj.Line = cur_.line;
    Advance();
    obj.Name = ExpectIdent(L"object name", false);
    ExpectSymbol(':');
    obj.ClassName = ExpectIdent(L"class name", false);
    std::set<String> seen;
    for (;;) {
      if (cur_.kind == Tok::End) Fail(L"'end' of object '" + obj.Name + L"' missing");
      if (IsKeyword(cur_, "end")) {
        Advance();
        break;
      }
      if (IsKeyword(cur_, "object")) {
        obj.Children.push_back(ParseObject());
        continue;
      }
      TPropertyDesc p = ParseProperty();
      // Names are compared exactly as written, so names differing only in case are not treated as
      // duplicates.
      if (!seen.insert(p.Name).second) throw EFormDescriptionError(L"property '" + p.Name + L"' given twice", p.Line);
      obj.Properties.push_back(std::move(p));
    }
    // Child names are checked only among the siblings of one object, after all of them are parsed;
    // the error cites the line of the later duplicate.
    std::set<String> names;
    for (const auto& c : obj.Children)
      if (!names.insert(c.Name).second) throw EFormDescriptionError(L"object name '" + c.Name + L"' used twice", c.Line);
    return obj;
  }

  TPropertyDesc ParseProperty() {
    TPropertyDesc p;
    p.Line = cur_.line;
    p.Name = ExpectIdent(L"property name", true);
    ExpectSymbol('=');
    p.Value = ParseValue();
    return p;
  }

  TPropertyValue ParseValue() {
    TPropertyValue v;
    if (cur_.kind == Tok::Integer) {
      v.kind = TPropertyValue::Kind::Integer;
      v.Integer = cur_.value;
      Advance();
    } else if (cur_.kind == Tok::String) {
      v.kind = TPropertyValue::Kind::QuotedString;
      v.Text = cur_.wide;
      Advance();
    } else if (cur_.kind == Tok::Ident) {
      // Keywords are refused as values, so an unfinished property such as "Caption = end" is
      // reported instead of swallowing the object's end.
      if (IsKeyword(cur_, "object") || IsKeyword(cur_, "end")) Fail(L"value expected, found " + Describe(cur_));
      v.kind = TPropertyValue::Kind::Identifier;
      v.Text = ExpectIdent(L"value", true);
    } else if (IsSymbol(cur_, '[')) {
      v.kind = TPropertyValue::Kind::Set;
      Advance();
      if (!IsSymbol(cur_, ']')) {
        for (;;) {
          // "[]" gives an empty set; "[a,]" fails because a member is expected after each comma.
          v.Items.push_back(ExpectIdent(L"set member", false));
          if (IsSymbol(cur_, ',')) {
            Advance();
            continue;
          }
          break;
        }
      }
      ExpectSymbol(']');
    } else if (IsSymbol(cur_, '(')) {
      v.kind = TPropertyValue::Kind::StringList;
      Advance();
      // Only string tokens are taken; any other token before ')' fails in ExpectSymbol.
      while (cur_.kind == Tok::String) {
        v.Items.push_back(cur_.wide);
        Advance();
      }
      ExpectSymbol(')');
    } else if (IsSymbol(cur_, '<')) {
      v.kind = TPropertyValue::Kind::Collection;
      Advance();
      // Each item runs from "item" to "end" with its own duplicate check; "<>" gives an empty
      // collection.
      while (IsKeyword(cur_, "item")) {
        Advance();
        TCollectionItemDesc item;
        std::set<String> seen;
        while (!IsKeyword(cur_, "end")) {
          if (cur_.kind == Tok::End) Fail(L"'end' of collection item missing");
          TPropertyDesc p = ParseProperty();
          if (!seen.insert(p.Name).second) throw EFormDescriptionError(L"property '" + p.Name + L"' given twice", p.Line);
          item.Properties.push_back(std::move(p));
        }
        Advance();
        v.Collection.push_back(std::move(item));
      }
      ExpectSymbol('>');
    } else {
      Fail(L"value expected, found " + Describe(cur_));
    }
    return v;
  }

  Lexer lex_;
  Token cur_;
};

}  // namespace

// The line is kept as a field as well as being put into the message.
EFormDescriptionError::EFormDescriptionError(const String& what, int line)
    : Exception(LineMessage(what, line)), line_(line) {}

// Expects UTF-8 text and throws EFormDescriptionError at the first error, so no partial
// description is returned.
TObjectDesc ParseFormDescription(std::string_view utf8Text) { return Parser(utf8Text).ParseTop(); }
