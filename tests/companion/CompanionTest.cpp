// The console companion: its command line, its JSON, and its commands run
// against fixture IDE trees and a pack in each state an IDE can be in.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Companion.h"
#include "CompanionArguments.h"
#include "EngineCalls.h"
#include "EngineFixture.h"
#include "FileSystem.h"
#include "FaultInjection.h"
#include "FileSystemNative.h"
#include "JsonWriter.h"
#include "LocalizationEngine.h"
#include "LockHolder.h"
#include "MessageTable.h"
#include "ProcessControl.h"
#include "TempDir.h"

namespace {

// ---------------------------------------------------------------- command line

TEST(CompanionArguments, WordsAndOptionsInTheWindowsManner) {
  // Each row gives the arguments, whether parsing succeeds and, for a success, the command and the
  // two flags expected; on failing rows the command and flags are placeholders and are never
  // compared.
  struct Case {
    std::vector<String> args;
    bool ok;
    CompanionCommand command;
    bool json, closeIde;
  };
  // Command words and options both ignore case, an option may start with "/", "-" or "--", and an
  // option may come before the command word ("--json Status"). No arguments at all, or "?"
  // anywhere (even after "status"), gives Help. The bad rows cover preview without switch or
  // restore, two commands, an unknown word or option, an option the command does not take (/json
  // on switch, /closeide on status) and a bare "/".
  const Case cases[] = {
      {{}, true, CompanionCommand::Help, false, false},
      {{L"/?"}, true, CompanionCommand::Help, false, false},
      {{L"status", L"-?"}, true, CompanionCommand::Help, false, false},
      {{L"STATUS"}, true, CompanionCommand::Status, false, false},
      {{L"status", L"/JSON"}, true, CompanionCommand::Status, true, false},
      {{L"--json", L"Status"}, true, CompanionCommand::Status, true, false},
      {{L"preview", L"switch"}, true, CompanionCommand::PreviewSwitch, false, false},
      {{L"Preview", L"RESTORE", L"--Json"}, true, CompanionCommand::PreviewRestore, true, false},
      {{L"switch", L"/closeide"}, true, CompanionCommand::Switch, false, true},
      {{L"restore", L"--CloseIDE"}, true, CompanionCommand::Restore, false, true},
      {{L"verify", L"/json"}, true, CompanionCommand::Verify, true, false},
      // Bad usage.
      {{L"preview"}, false, {}, false, false},
      {{L"preview", L"verify"}, false, {}, false, false},
      {{L"switch", L"restore"}, false, {}, false, false},
      {{L"frobnicate"}, false, {}, false, false},
      {{L"status", L"/fast"}, false, {}, false, false},
      {{L"switch", L"/json"}, false, {}, false, false},
      {{L"status", L"/closeide"}, false, {}, false, false},
      {{L"/"}, false, {}, false, false},
  };
  for (const Case& c : cases) {
    // The arguments, each followed by a blank, label any failure with its row; {"status", "/JSON"}
    // shows as "status /JSON ".
    String joined;
    for (const String& a : c.args) joined += a + L" ";
    SCOPED_TRACE(WideToUtf8(joined));
    String error;
    const auto parsed = ParseCompanionArguments(c.args, error);
    // ASSERT stops at the first row whose outcome differs, so the later parsed-> reads never touch
    // an empty optional.
    ASSERT_EQ(parsed.has_value(), c.ok) << WideToUtf8(error);
    // A refusal must come with some error text; its wording is not checked here.
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(parsed->command, c.command);
    EXPECT_EQ(parsed->json, c.json);
    EXPECT_EQ(parsed->closeIde, c.closeIde);
  }
}

// ---------------------------------------------------------------- JSON

// A strict reader of one JSON document (RFC 8259), enough to tell that the
// companion's standard output is exactly one document and to read its
// top-level members: strings decoded, numbers and literals as written,
// objects and arrays as "{...}" and "[...]".
class JsonDocument {
 public:
  // Only a text whose first non-blank character is '{' is read at all, so "" and "[1]" stay
  // invalid. After the object only blanks may follow, which is why "{}{}" and "{} x" fail the
  // final position check.
  explicit JsonDocument(const std::string& text) : s_(text) {
    SkipBlank();
    if (Peek() != '{') return;
    ok_ = Object(true);
    SkipBlank();
    ok_ = ok_ && pos_ == s_.size();
  }
  bool Valid() const { return ok_; }
  // Has and Member see only members of the top-level object; nested objects are never recorded.
  bool Has(const std::string& name) const { return members_.count(name) != 0; }
  // A missing member yields "<absent>", so a comparison with an expected value fails visibly
  // instead of matching an empty string.
  std::string Member(const std::string& name) const {
    const auto it = members_.find(name);
    return it == members_.end() ? "<absent>" : it->second;
  }

 private:
  // Past the end Peek yields '\0', which no caller accepts as a match, so every read stays inside
  // s_.
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  void SkipBlank() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  // The word must appear in full at pos_; "tru" fails because compare sees fewer characters than
  // the word has.
  bool Literal(const char* word, std::string& out) {
    const std::size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) != 0) return false;
    pos_ += n;
    out = word;
    return true;
  }
  bool String(std::string& out) {
    if (Peek() != '"') return false;
    ++pos_;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      // c is unsigned, so bytes of UTF-8 sequences (0x80 and up) pass this check and are copied
      // unchanged.
      if (c < 0x20) return false;
      if (c != '\\') {
        out += s_[pos_++];
        continue;
      }
      ++pos_;
      // After a backslash at the very end Peek yields '\0'; pos_ may then pass the size, but Peek
      // still answers '\0' and the escape is refused.
      const char e = Peek();
      ++pos_;
      if (e == 'u') {
        // This bound keeps the four-digit check and the substr inside s_.
        if (pos_ + 4 > s_.size()) return false;
        for (int i = 0; i < 4; ++i)
          if (!std::isxdigit(static_cast<unsigned char>(s_[pos_ + static_cast<std::size_t>(i)]))) return false;
        out += "\\u" + s_.substr(pos_, 4);
        pos_ += 4;
      } else if (std::strchr("\"\\/bfnrt", e) != nullptr && e != '\0') {
        const char* plain = "\"\\/\b\f\n\r\t";
        // The two tables line up by position: 'n' is at index 5 of "\"\\/bfnrt" and index 5 of
        // plain is '\n'.
        out += plain[std::strchr("\"\\/bfnrt", e) - "\"\\/bfnrt"];
      } else {
        return false;
      }
    }
    if (Peek() != '"') return false;
    ++pos_;
    return true;
  }
  // An integer part of one 0 or of digits not starting with 0, then an optional fraction with at
  // least one digit; there is no exponent. In "01" only the 0 is read, and Object then meets '1'
  // where it needs ',' or '}'; "1e5" fails the same way at 'e'. The number is returned as written,
  // such as "-2.5".
  bool Number(std::string& out) {
    const std::size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
    if (Peek() == '0') ++pos_;
    else while (std::isdigit(static_cast<unsigned char>(Peek()))) ++pos_;
    if (Peek() == '.') {
      ++pos_;
      if (!std::isdigit(static_cast<unsigned char>(Peek()))) return false;
      while (std::isdigit(static_cast<unsigned char>(Peek()))) ++pos_;
    }
    out = s_.substr(start, pos_ - start);
    return true;
  }
  // Nested objects and arrays are checked in full but reported only as "{...}" or "[...]".
  // Anything that does not start an object, array, string or literal is tried as a number, so a
  // stray character fails there.
  bool Value(std::string& out) {
    SkipBlank();
    switch (Peek()) {
      case '{': out = "{...}"; return Object(false);
      case '[': out = "[...]"; return Array();
      case '"': return String(out);
      case 't': return Literal("true", out);
      case 'f': return Literal("false", out);
      case 'n': return Literal("null", out);
      default: return Number(out);
    }
  }
  // Called with pos_ on '['. A trailing comma, as in "[1,]", fails because Value then meets ']'
  // and Number refuses it.
  bool Array() {
    ++pos_;
    SkipBlank();
    if (Peek() == ']') return ++pos_, true;
    for (;;) {
      std::string ignored;
      if (!Value(ignored)) return false;
      SkipBlank();
      if (Peek() == ']') return ++pos_, true;
      if (Peek() != ',') return false;
      ++pos_;
    }
  }
  // Called with pos_ on '{'; top is true only for the outermost object, so only its members are
  // recorded. A trailing comma fails because the next member name must start with a quote.
  bool Object(bool top) {
    ++pos_;
    SkipBlank();
    if (Peek() == '}') return ++pos_, true;
    for (;;) {
      SkipBlank();
      std::string name, value;
      if (!String(name)) return false;
      SkipBlank();
      if (Peek() != ':') return false;
      ++pos_;
      if (!Value(value)) return false;
      // A name repeated at the top level invalidates the whole document, so output that prints one
      // member twice is caught.
      if (top && !members_.emplace(name, value).second) return false;  // a member given twice
      SkipBlank();
      if (Peek() == '}') return ++pos_, true;
      if (Peek() != ',') return false;
      ++pos_;
    }
  }

  // The text read, the read position, and whether the whole text was exactly one object.
  std::string s_;
  std::size_t pos_ = 0;
  bool ok_ = false;
  std::map<std::string, std::string> members_;
};

TEST(CompanionJson, ReaderAcceptsOneDocumentOnly) {
  EXPECT_TRUE(JsonDocument("{\"a\":[1,-2.5,{\"b\":null}],\"c\":\"x\\u4e2d\\\"\",\"d\":true}\n").Valid());
  EXPECT_EQ(JsonDocument("{\"c\":\"x\\\"y\"}").Member("c"), "x\"y");
  // Each bad text fails in a different place: empty, unclosed, two documents, trailing comma,
  // leading zero, repeated member, top-level array, raw tab in a string, broken literal, and
  // trailing text.
  for (const char* bad : {"", "{", "{}{}", "{\"a\":1,}", "{\"a\":01}", "{\"a\":1,\"a\":2}", "[1]", "{\"a\":\"\t\"}",
                          "{\"a\":tru}", "{} x"})
    EXPECT_FALSE(JsonDocument(bad).Valid()) << bad;
}

TEST(CompanionJson, StringsAreEscapedAndMembersSeparated) {
  EXPECT_EQ(JsonQuote(L"C:\\IDE\\\"x\"\r\n\t\x01中"), L"\"C:\\\\IDE\\\\\\\"x\\\"\\r\\n\\t\\u0001中\"");
  JsonWriter json;
  // Named members go inside objects and Element adds unnamed array entries; commas fall only
  // between siblings, and the unsigned value prints as plain digits.
  json.BeginObject().Value(L"a", true).BeginArray(L"b").Element(L"x").Element(L"y").EndArray();
  json.BeginObject(L"c").Null(L"d").Value(L"e", std::uint64_t{42}).EndObject().EndObject();
  EXPECT_EQ(json.Text(), L"{\"a\":true,\"b\":[\"x\",\"y\"],\"c\":{\"d\":null,\"e\":42}}");
}

// ---------------------------------------------------------------- commands against fixtures

String FixtureProgram(const wchar_t* name) { return Utf8ToWide(LUMIVAR_FIXTURES) + L"/" + name; }

struct CliResult {
  // -1 stays when the CLI executable could not be started, so such a run fails any exit-code
  // check.
  int exitCode = -1;
  std::string out;  // standard output as bytes (UTF-8)
  std::string err;
};

// The states an IDE can be found in.
enum class IdeState { English, Chinese, Missing, OtherBuild, IncompletePack };

// Labels for SCOPED_TRACE; "?" appears only for a value outside the enum.
const char* Name(IdeState s) {
  switch (s) {
    case IdeState::English: return "English";
    case IdeState::Chinese: return "Chinese";
    case IdeState::Missing: return "Missing";
    case IdeState::OtherBuild: return "OtherBuild";
    case IdeState::IncompletePack: return "IncompletePack";
  }
  return "?";
}

class CompanionCommands : public ::testing::Test {
 protected:
  // The registry is cleared before and after each test so one test's registered IDE is never found
  // by the next.
  void SetUp() override { ClearIdeRegistry(); }
  void TearDown() override { ClearIdeRegistry(); }

  // Lays out the IDE (registered, bds.exe of the right build) and the pack.
  void Arrange(IdeState state) {
    // Every state gets the IDE tree and a pack of the same two resource files. Missing keeps the
    // files but registers nothing, so the companion cannot find the IDE. Chinese is arranged as
    // the EN_bak folder a switch leaves behind, and IncompletePack removes one pack file that the
    // commands are expected to name.
    Layout().MakeIde();
    Layout().MakePack({L"coreide210.chs", L"dcc.chs"});
    // Only OtherBuild copies a bds.exe of a different build; the build of this program decides
    // whether the version matches the pack.
    CopyBds(state == IdeState::OtherBuild ? L"one.exe" : L"ide21.exe");
    if (state != IdeState::Missing) {
      SetValue(kIdeKey, L"ProductVersion", L"21.0");
      SetValue(kIdeKey, L"RootDir", Layout().ide);
    }
    if (state == IdeState::Chinese) MakeDirs(Layout().ide + L"bin\\EN_bak");
    if (state == IdeState::IncompletePack) FileSystem::RemoveFile(Layout().tool + L"Welcomepage\\css\\yapp.css");
  }

  // On Windows a real copy of the CLI executable runs. Elsewhere RunCompanion runs in this process
  // with a capture sink and an environment whose answers come from the fixture's fields, so admin
  // and running steer the run and ended records it.
  CliResult Run(const std::vector<String>& args) {
#ifdef _WIN32
    return RunExe(args);
#else
    struct Capture : ICompanionOutput {
      std::string out, err;
      void Out(const String& t) override { out += WideToUtf8(t); }
      void Err(const String& t) override { err += WideToUtf8(t); }
    } capture;
    CompanionEnvironment env;
    env.toolDir = Layout().tool;
    // A non-empty logPathOverride replaces LogPath() for this run only; the tests clear it again
    // afterwards.
    env.logPath = logPathOverride.empty() ? LogPath() : logPathOverride;
    env.isAdministrator = [this] { return admin; };
    env.isIdeRunning = [this](const String&) { return running; };
    // Each root asked to be ended is recorded, and running turns false so a later check in the
    // same run finds the IDE gone.
    env.endIdeProcesses = [this](const String& root) {
      ended.push_back(root);
      running = false;
    };
    // With realProcesses the running check and the ending use the machine's processes, while the
    // administrator answer still comes from admin.
    if (realProcesses) {
      const CompanionEnvironment real = RealCompanionEnvironment();
      env.isIdeRunning = real.isIdeRunning;
      env.endIdeProcesses = real.endIdeProcesses;
    }
    CliResult r;
    r.exitCode = RunCompanion(args, env, capture);
    r.out = capture.out;
    r.err = capture.err;
    return r;
#endif
  }

  // What the native runs are told of the machine, and whom they ended; or,
  // with realProcesses, the machine's real processes.
  bool admin = true;
  // What the native isIdeRunning answers, whatever root it is asked about.
  bool running = false;
  bool realProcesses = false;
  // Every root the native endIdeProcesses was asked to end, in order.
  std::vector<String> ended;
  String LogPath() { return Layout().temp.Path() + L"/log/Lumivar.log"; }
  // Natively: the log the next run writes instead of LogPath().
  String logPathOverride;

  // A fresh IDE and pack for each case of a table.
  void Renew() {
    // The registry is cleared before the layout is replaced, so the new layout starts out
    // unregistered.
    ClearIdeRegistry();
    fresh_ = std::make_unique<EngineLayout>();
  }

  // The layout every helper works on; Renew swaps in a new one for each row of a table.
  std::unique_ptr<EngineLayout> fresh_ = std::make_unique<EngineLayout>();
  EngineLayout& Layout() { return *fresh_; }
  // Arrange registers the IDE's version and root here, and tests add subkeys below it (Toolbars,
  // ToolForm).
  const String kIdeKey = L"\\Software\\Embarcadero\\BDS\\15.0";

 private:
  // The fixture program's bytes become bin\bds.exe; the build the companion reads from it decides
  // OtherBuild.
  void CopyBds(const wchar_t* fixture) {
    MakeDirs(Layout().ide + L"bin");
    WriteTextFile(Layout().ide + L"bin\\bds.exe", ReadTextFile(FixtureProgram(fixture)));
  }

#ifdef _WIN32
  // Runs a copy of the real LumivarCli.exe placed in the pack's folder (the
  // pack lies beside the tool), with its output redirected to pipes.
  CliResult RunExe(const std::vector<String>& args) {
    // The executable is copied only when absent, so later runs in the same layout reuse it.
    const String exe = Layout().tool + L"LumivarCli.exe";
    if (GetFileAttributesW(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
      EXPECT_TRUE(CopyFileW(Utf8ToWide(LUMIVAR_CLI).c_str(), exe.c_str(), FALSE));
    }
    String command = L"\"" + exe + L"\"";
    // Arguments are appended without quotes, so each must be free of blanks.
    for (const String& a : args) command += L" " + a;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // The read ends are kept from the child, which inherits only the write ends handed over in si.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    si.hStdInput = nullptr;
    PROCESS_INFORMATION pi{};
    CliResult r;
    // bInheritHandles is TRUE so the child receives the pipe write ends given as its standard
    // handles.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << "cannot start LumivarCli.exe: " << GetLastError();
      return r;
    }
    // Closing the parent's copies of the write ends lets ReadFile report end of file once the
    // child exits; without this Drain would block.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    // Standard output is read until the child closes it, then standard error.
    r.out = Drain(outRead);
    r.err = Drain(errRead);
    // The wait is bounded at 60 seconds before the exit code is read.
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    r.exitCode = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return r;
  }
  // Reads until ReadFile fails, which happens when the writing end is closed, or returns no bytes.
  static std::string Drain(HANDLE pipe) {
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    return bytes;
  }
#endif
};

// The outputs are captured as UTF-8 bytes, so the piece is converted before searching.
bool Has(const std::string& text, const String& piece) { return text.find(WideToUtf8(piece)) != std::string::npos; }

TEST_F(CompanionCommands, StatusInEachState) {
  struct Case {
    IdeState state;
    int exitCode;
    std::vector<String> lines;    // pieces the text output holds
    std::vector<String> json;     // pieces the JSON output holds
  };
  // The expected lines come from the same message table the companion uses, so changed wording
  // does not break the test.
  const String english = FormatMessageText(TextId::CliLanguage, {LoadMessageText(TextId::CliEnglish)});
  const String chinese = FormatMessageText(TextId::CliLanguage, {LoadMessageText(TextId::CliChinese)});
  const String complete = LoadMessageText(TextId::CliPackComplete);
  // Only a missing IDE exits with 4; a mismatched build and an incomplete pack still report with
  // 0, and JSON gives null for the language when nothing is found.
  const Case cases[] = {
      {IdeState::English, 0, {english, complete, L"21.0.17707.5020（与汉化包相符）"},
       {L"\"found\":true", L"\"language\":\"english\"", L"\"versionMatches\":true", L"\"complete\":true"}},
      {IdeState::Chinese, 0, {chinese}, {L"\"language\":\"chinese\""}},
      {IdeState::Missing, 4, {L"IDE：未找到"}, {L"\"found\":false", L"\"language\":null"}},
      {IdeState::OtherBuild, 0, {L"1.0.0.0（汉化包需要 21.0.17707.5020）"}, {L"\"versionMatches\":false"}},
      {IdeState::IncompletePack, 0, {LoadMessageText(TextId::CliPackIncomplete), L"yapp.css"},
       {L"\"complete\":false", L"yapp.css"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.state));
    // Each state gets a fresh layout and registry so earlier rows leave nothing behind.
    Renew();
    Arrange(c.state);
    const CliResult text = Run({L"status"});
    EXPECT_EQ(text.exitCode, c.exitCode) << text.out << text.err;
    for (const String& piece : c.lines) EXPECT_TRUE(Has(text.out, piece)) << WideToUtf8(piece) << "\n" << text.out;
    const CliResult json = Run({L"status", L"/json"});
    EXPECT_EQ(json.exitCode, c.exitCode);
    // Checked before front(), which on an empty string would be undefined.
    ASSERT_FALSE(json.out.empty());
    EXPECT_EQ(json.out.front(), '{');
    for (const String& piece : c.json) EXPECT_TRUE(Has(json.out, piece)) << WideToUtf8(piece) << "\n" << json.out;
  }
}

// With /json, every command that accepts it prints exactly one JSON document
// on standard output in every state, refusals included: "ok" (true exactly
// when the exit code is 0), "exitCode" equal to the process's exit code, and
// "reason" whenever it is not ok.
TEST_F(CompanionCommands, JsonIsOneDocumentInEveryState) {
  // The four commands that take /json and leave the IDE unchanged.
  const std::vector<std::vector<String>> commands = {
      {L"status", L"/json"}, {L"preview", L"switch", L"/json"}, {L"preview", L"restore", L"/json"}, {L"verify", L"/json"}};
  for (const IdeState state : {IdeState::English, IdeState::Chinese, IdeState::Missing, IdeState::OtherBuild,
                               IdeState::IncompletePack}) {
    Renew();
    Arrange(state);
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(Name(state)) + " " + WideToUtf8(command[0]) + " " + WideToUtf8(command[1]));
      const CliResult r = Run(command);
      const JsonDocument doc(r.out);
      ASSERT_TRUE(doc.Valid()) << r.out;
      // exitCode is compared as the number's text, so exit 4 must appear as "4".
      EXPECT_EQ(doc.Member("exitCode"), std::to_string(r.exitCode));
      EXPECT_EQ(doc.Member("ok"), r.exitCode == 0 ? "true" : "false");
      // A reason must be present exactly when the exit code is not 0.
      EXPECT_EQ(doc.Has("reason"), r.exitCode != 0) << r.out;
      if (state == IdeState::Missing) {
        // A missing IDE makes every one of the four commands exit with 4.
        EXPECT_EQ(r.exitCode, 4);
      }
    }
  }
}

TEST_F(CompanionCommands, UsageAndBadUsage) {
  Arrange(IdeState::English);
  // Help exits with 0 and lists the exit codes, including 7.
  const CliResult help = Run({L"/?"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(Has(help.out, L"用法 / Usage"));
  EXPECT_TRUE(Has(help.out, L"7  校验发现缺失或被更改的文件"));
  // An unknown command exits with 2, prints nothing on standard output and names the word on
  // standard error.
  const CliResult bad = Run({L"frobnicate"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_TRUE(Has(bad.err, L"未知命令：frobnicate"));
}

TEST_F(CompanionCommands, OperationsInEachState) {
  struct Case {
    IdeState state;
    bool toChinese;
    int exitCode;
    String message;  // a piece of what the command says (standard output or error)
  };
  const String done = L"已完成，谢谢合作！";
  // Switching from English or restoring from Chinese succeeds with 0; the reverse answers 3 with
  // the already-that-language message. A missing IDE or another build refuses with 4, and an
  // incomplete pack refuses the switch with 4 naming the missing file, while its restore still
  // answers 3.
  const Case cases[] = {
      {IdeState::English, true, 0, L"切换中文版" + done},
      {IdeState::English, false, 3, LoadMessageText(TextId::AlreadyEnglish)},
      {IdeState::Chinese, true, 3, LoadMessageText(TextId::AlreadyChinese)},
      {IdeState::Chinese, false, 0, L"还原英文版" + done},
      {IdeState::Missing, true, 4, LoadMessageText(TextId::CliRefusedIdeMissing)},
      {IdeState::Missing, false, 4, LoadMessageText(TextId::CliRefusedIdeMissing)},
      {IdeState::OtherBuild, true, 4, LoadMessageText(TextId::CliRefusedIdeMissing)},
      {IdeState::IncompletePack, true, 4, L"yapp.css"},
      {IdeState::IncompletePack, false, 3, LoadMessageText(TextId::AlreadyEnglish)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.state)) + (c.toChinese ? " switch" : " restore"));
    Renew();
    Arrange(c.state);
    // The tree before the run shows that every refusal leaves the IDE's files untouched.
    const auto before = TreeListing(Layout().ide);
    const CliResult r = Run({c.toChinese ? L"switch" : L"restore"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(Has(r.out + r.err, c.message)) << WideToUtf8(c.message) << "\n" << r.out << r.err;
    if (c.exitCode != 0) {
      EXPECT_EQ(TreeListing(Layout().ide), before);
      continue;
    }
    // Progress as lines, ending at 100, and the IDE in the other language.
    EXPECT_TRUE(Has(r.out, L"进度：100%"));
    // EN_bak exists after a switch and is gone after a restore.
    EXPECT_EQ(FileSystem::DirectoryExists(Layout().ide + L"bin\\EN_bak"), c.toChinese);
#ifndef _WIN32
    // Only the native runs write to LogPath(); the log must hold the start line, a completion line
    // and the IDE root.
    const std::string log = ReadTextFile(LogPath());
    EXPECT_TRUE(Has(log, L"开始：" + String(c.toChinese ? L"切换中文版" : L"还原英文版"))) << log;
    EXPECT_TRUE(Has(log, L"完成：")) << log;
    EXPECT_TRUE(Has(log, Layout().ide)) << log;
#endif
  }
}

// The log's folder or the log file made a link beforehand, to a folder or a
// file outside: the operation still runs, says where no log was written, and
// leaves the link's target alone. Under Wine the real LumivarCli.exe runs
// with %ProgramData% pointing at the prepared place.
TEST_F(CompanionCommands, ALinkedLogFolderOrFileIsNotFollowedAndTheOperationSaysWhereNoLogWasWritten) {
  // Each kind of link gets its own fresh layout.
  for (const bool folderLink : {true, false}) {
    SCOPED_TRACE(folderLink ? "folder link" : "file link");
    Renew();
    Arrange(IdeState::English);
    const String data = Layout().temp.Path() + L"\\data";
    const String outside = Layout().temp.Path() + L"\\outside";
    const String folder = data + L"\\Lumivar";
    const String log = folder + L"\\Lumivar.log";
    WriteTextFile(outside + L"\\precious.txt", "precious");
    MakeDirs(data);
    // Either the log folder itself links to outside, or a real log folder holds a log file linking
    // to precious.txt.
    if (folderLink) {
      ASSERT_TRUE(MakeFolderLink(folder, outside));
    } else {
      MakeDirs(folder);
      ASSERT_TRUE(MakeFileLink(log, outside + L"\\precious.txt"));
    }
#ifdef _WIN32
    // The variable is changed only around the run; when it had no value before (oldLength 0) it is
    // removed again.
    const String shownLog = log;
    wchar_t old[MAX_PATH] = {};
    const DWORD oldLength = GetEnvironmentVariableW(L"ProgramData", old, MAX_PATH);
    ASSERT_TRUE(SetEnvironmentVariableW(L"ProgramData", data.c_str()));
    const CliResult r = Run({L"switch"});
    SetEnvironmentVariableW(L"ProgramData", oldLength ? old : nullptr);
#else
    // Natively the message shows the log path after conversion to the native form and back, so the
    // expectation is built the same way.
    const String shownLog = FileSystemNative::FromNative(FileSystemNative::ToNative(log));
    logPathOverride = shownLog;
    const CliResult r = Run({L"switch"});
    logPathOverride.clear();
#endif
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, L"切换中文版已完成，谢谢合作！")) << r.out;
    EXPECT_TRUE(Has(r.out, L"未写入日志：" + shownLog)) << r.out;
    EXPECT_TRUE(FileSystem::DirectoryExists(Layout().ide + L"bin\\EN_bak"));
    // Outside still holds only precious.txt with its original text, so nothing was written through
    // either link.
    EXPECT_EQ(TreeListing(outside), std::vector<String>{L"precious.txt"});
    EXPECT_EQ(ReadTextFile(outside + L"\\precious.txt"), "precious");
    // The link itself is removed so later cleanup does not follow it into outside.
    RemoveLinkForCleanup(folderLink ? folder : log);
  }
}

// Every "path", "from" and "keptAt" string of a preview's JSON (or, with a
// prefix, only the paths of changes of one kind).
std::set<String> PreviewedPaths(const std::string& json, const char* onlyKind = nullptr) {
  std::set<String> paths;
  // With a kind, a hit needs "kind" immediately followed by "path" with no blanks, as the writer
  // prints them.
  const std::string kindField = onlyKind ? std::string("\"kind\":\"") + onlyKind + "\",\"path\":\"" : "";
  const std::vector<const char*> fields =
      onlyKind ? std::vector<const char*>{kindField.c_str()}
               : std::vector<const char*>{"\"path\":\"", "\"from\":\"", "\"keptAt\":\""};
  for (const char* field : fields) {
    // Searching resumes one character past each hit, so every occurrence is collected; repeats
    // collapse in the set.
    for (std::size_t at = json.find(field); at != std::string::npos; at = json.find(field, at + 1)) {
      std::string value;
      for (std::size_t i = at + std::strlen(field); i < json.size() && json[i] != '"'; ++i) {
        // The character after a backslash is taken as it stands: an escaped backslash in the JSON
        // text yields one backslash in the path, as in C:\IDE\x.
        if (json[i] == '\\') ++i;
        value += json[i];
      }
      paths.insert(Utf8ToWide(value));
    }
  }
  return paths;
}

// The IDE's files with their content, by full path.
std::map<String, std::string> FilesOf(const String& root) {
  // Entries ending in a backslash are folders and are left out; keys are full paths.
  std::map<String, std::string> files;
  for (const String& entry : TreeListing(root))
    if (!entry.empty() && entry.back() != L'\\') files[root + entry] = ReadTextFile(root + entry);
  return files;
}

TEST_F(CompanionCommands, PreviewNamesExactlyWhatTheOperationChanges) {
  Arrange(IdeState::English);
  // An IDE file the switch replaces, so the preview has a kept copy to name.
  WriteTextFile(Layout().ide + L"bin\\dcc.chs", "an older resource file");
  // A locale value and a Toolbars value are set so the preview has registry changes to name.
  SetLocaleValue(L"bds", L"EN");
  SetValue(kIdeKey + L"\\Toolbars", L"Standard", L"1");
  for (const bool toChinese : {true, false}) {
    SCOPED_TRACE(toChinese ? "switch" : "restore");
    const String op = toChinese ? L"switch" : L"restore";
    const CliResult preview = Run({L"preview", op, L"/json"});
    ASSERT_EQ(preview.exitCode, 0) << preview.out << preview.err;
    EXPECT_TRUE(Has(preview.out, L"\"canRun\":true")) << preview.out;
    const std::set<String> previewed = PreviewedPaths(preview.out);
    // The tool-form value it deletes is previewed as a value, in both forms.
    const String collapsed = kIdeKey + L"\\ToolForm\\Collapsed Categories";
    // The deleted value is listed only as a deleted value and not as a reset key.
    EXPECT_EQ(PreviewedPaths(preview.out, "registryValueDeleted"), std::set<String>{collapsed}) << preview.out;
    EXPECT_FALSE(PreviewedPaths(preview.out, "registryKeyReset").count(collapsed)) << preview.out;
    const CliResult lines = Run({L"preview", op});
    // The text form of the preview names the same value through the same message.
    EXPECT_TRUE(Has(lines.out, FormatMessageText(TextId::CliChangeRegistryValueDeleted, {collapsed}))) << lines.out;
    // The loop runs the switch and then the restore on one layout, so the second preview starts
    // from the switched IDE.
    const auto before = FilesOf(Layout().ide);
    const CliResult run = Run({op});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const auto after = FilesOf(Layout().ide);
    // Every file that appeared, went or changed was previewed.
    std::set<String> touched;
    for (const auto& [path, content] : after) {
      const auto was = before.find(path);
      // A file counts as touched when it is new or its content changed; the next loop adds files
      // that went.
      if (was == before.end() || was->second != content) touched.insert(path);
    }
    for (const auto& [path, content] : before)
      if (!after.count(path)) touched.insert(path);
    // A folder deleted with everything in it covers the files below it.
    const std::set<String> deletedFolders = PreviewedPaths(preview.out, "folderDeleted");
    const auto covered = [&](const String& path) {
      if (previewed.count(path)) return true;
      for (const String& folder : deletedFolders)
        if (path.compare(0, folder.size() + 1, folder + L"\\") == 0) return true;
      return false;
    };
    for (const String& path : touched) EXPECT_TRUE(covered(path)) << "not previewed: " << WideToUtf8(path);
    // And a file the preview adds or replaces is there afterwards.
    EXPECT_FALSE(touched.empty());
    // The registry: the locale value as previewed, the layout key reset.
    EXPECT_TRUE(previewed.count(L"\\Software\\Embarcadero\\Locales\\bds")) << preview.out;
    // CHS after the switch, EN after the restore.
    EXPECT_EQ(LocaleValue(L"bds"), toChinese ? L"CHS" : L"EN");
    EXPECT_TRUE(Has(preview.out, L"\"kind\":\"registryKeyReset\"")) << preview.out;
    // The layout key is gone after either run.
    EXPECT_FALSE(KeyExists(kIdeKey + L"\\Toolbars"));
  }
}

TEST_F(CompanionCommands, VerifyComparesInstalledFilesWithThePack) {
  Arrange(IdeState::English);
  CliResult r = Run({L"verify"});
  // Before any switch, verify answers 4.
  EXPECT_EQ(r.exitCode, 4);
  ASSERT_EQ(Run({L"switch"}).exitCode, 0);
  r = Run({L"verify"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, L"全部与语言包相符")) << r.out;
  // An IDE update overwrote one file and removed another.
  WriteTextFile(Layout().ide + L"bin\\dcc.chs", "overwritten by an update");
  FileSystem::RemoveFile(Layout().ide + L"Welcomepage\\chs\\index.html");
  r = Run({L"verify"});
  EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
  // A changed file and a missing file are each listed as a label, two blanks and the full path,
  // with exit 7.
  EXPECT_TRUE(Has(r.out, L"已更改  " + Layout().ide + L"bin\\dcc.chs")) << r.out;
  EXPECT_TRUE(Has(r.out, L"缺失  " + Layout().ide + L"Welcomepage\\chs\\index.html")) << r.out;
  r = Run({L"verify", L"/json"});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_TRUE(Has(r.out, L"\"ok\":false")) << r.out;
}

// Another process's operation holds the IDE (here the helper holding its
// lock) while the journal of an operation is there: neither command takes
// that journal back or starts; both say so and exit with 8, changing nothing.
// Once the holder is gone, the journal is taken back and the switch runs.
TEST_F(CompanionCommands, AnotherOperationRunningOnTheIdeIsLeftAlone) {
  Arrange(IdeState::English);
  const auto english = FilesOf(Layout().ide);
  // The second copy of the switch throws a simulated kill, leaving an interrupted operation and
  // its journal in the IDE; Reset keeps the fault out of later runs.
  FaultInjection::KillAtNth(FaultKind::Copy, 2);
  // A host that ignores progress and message pumping for the in-process switch.
  struct : IEngineHost {
    void SetProgressPosition(int) override {}
    void ProcessMessages() override {}
  } host;
  EXPECT_THROW(SwitchToChinese(Layout().Context(), host), FaultInjection::SimulatedKill);
  FaultInjection::Reset();
  // The helper process takes the IDE's lock and is waited for until it signals that it holds it.
  LockHolder holder(Layout().ide);
  ASSERT_TRUE(holder.Holding());
  const auto underWay = FilesOf(Layout().ide);
  // The interrupted switch must have changed files, or the unchanged-tree checks below would prove
  // nothing.
  ASSERT_NE(underWay, english);
  for (const wchar_t* command : {L"restore", L"switch"}) {
    SCOPED_TRACE(WideToUtf8(command));
    const CliResult r = Run({command});
    EXPECT_EQ(r.exitCode, 8) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, FormatMessageText(TextId::OperationBusy, {Layout().ide}))) << r.err;
    EXPECT_EQ(FilesOf(Layout().ide), underWay);
  }
  // The helper ends without releasing its lock; the following switch must then succeed, say it is
  // recovering, remove the journal and leave the IDE switched.
  ASSERT_TRUE(holder.Kill());
  const CliResult r = Run({L"switch"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, LoadMessageText(TextId::CliRecovering))) << r.out;
  EXPECT_FALSE(FileSystem::FileExists(Layout().ide + L"Lumivar.state\\journal.txt"));
  EXPECT_TRUE(FileSystem::DirectoryExists(Layout().ide + L"bin\\EN_bak"));
}

// Real processes named like the IDE's: copies of the sleeper in another
// installation's folder (another IDE version's bds.exe, delphi32.exe and
// compiler) are not this IDE's, whatever the companion is asked; a copy inside
// this IDE's root is, and /closeide ends it and only it.
TEST_F(CompanionCommands, OnlyThisIdesProcessesCount) {
  Arrange(IdeState::English);
  // The running check and the ending now consult real processes instead of the fixture's fields.
  realProcesses = true;
  // Paths as the system gives them to programs (natively "/" throughout).
  const String other = Layout().temp.Sub(L"Other\\bin\\");
  MakeDirs(other);
  std::vector<std::unique_ptr<ChildProcess>> theirs;
  // Three sleeper copies under the other installation's folder, named like an IDE's programs.
  for (const wchar_t* name : {L"bds.exe", L"delphi32.exe", L"DCC32.exe"}) {
    CopyExecutable(Utf8ToWide(LUMIVAR_SLEEPER), other + name);
    theirs.push_back(std::make_unique<ChildProcess>(other + name));
  }
  // Started processes are listed a moment later.
  const auto awaitRunning = [](const wchar_t* name, const String& folder) {
    // Polls up to 100 times at 50 ms intervals, then gives the final answer.
    for (int i = 0; i < 100 && !TCommonFunctions::IsProcessRunningIn(name, folder); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return TCommonFunctions::IsProcessRunningIn(name, folder);
  };
  ASSERT_TRUE(awaitRunning(L"DCC32.exe", other) && awaitRunning(L"bds.exe", other));
  // Each of the other installation's processes must still run after a 200 ms wait.
  const auto theirsRun = [&] {
    for (auto& child : theirs) EXPECT_FALSE(child->WaitForExit(200).has_value()) << "another installation's process ended";
  };
  // The two forms of the running line, with the two answers filled in from the message table.
  const String notRunning = FormatMessageText(TextId::CliIdeRunning, {L"否"});
  const String isRunning = FormatMessageText(TextId::CliIdeRunning, {L"是"});

  // The other installation's processes do not count: status says not running, and the switch and a
  // restore with /closeide succeed without ending them.
  CliResult r = Run({L"status"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, notRunning)) << r.out;
  r = Run({L"switch"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  r = Run({L"restore", L"/closeide"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  theirsRun();

  // This IDE's delphi32.exe: running, refused without /closeide, ended with it.
  const String ourDelphi = Layout().temp.Sub(L"ide\\bin\\delphi32.exe");
  // A sleeper copy under this IDE's bin folder does count.
  CopyExecutable(Utf8ToWide(LUMIVAR_SLEEPER), ourDelphi);
  ChildProcess ours(ourDelphi);
  ASSERT_TRUE(awaitRunning(L"delphi32.exe", Layout().ide));
  r = Run({L"status"});
  EXPECT_TRUE(Has(r.out, isRunning)) << r.out;
  r = Run({L"switch"});
  // Without /closeide the switch refuses with 4; with it the switch succeeds and the process ends
  // by a kill.
  EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, LoadMessageText(TextId::CliIdeRunningRefusal))) << r.err;
  r = Run({L"switch", L"/closeide"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto status = ours.WaitForExit(10000);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(EndedByKill(*status));
  theirsRun();
}

#ifndef _WIN32
// Rights and a running IDE are asked of the machine; natively the test answers.
TEST_F(CompanionCommands, RefusesWithoutRightsAndWhileTheIdeRuns) {
  Arrange(IdeState::English);
  const auto before = TreeListing(Layout().ide);
  // Without administrator rights the switch refuses with 4.
  admin = false;
  CliResult r = Run({L"switch"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(Has(r.err, LoadMessageText(TextId::CliNeedsAdmin)));
  admin = true;
  // A running IDE makes the switch refuse with 4 without ending anything or touching the tree.
  running = true;
  r = Run({L"switch"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(Has(r.err, LoadMessageText(TextId::CliIdeRunningRefusal)));
  EXPECT_TRUE(ended.empty());
  EXPECT_EQ(TreeListing(Layout().ide), before);
  // With /closeide the root is ended once, running turns false and the switch succeeds.
  r = Run({L"switch", L"/closeide"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ended, std::vector<String>{Layout().ide});
}
#endif

}  // namespace

TEST(CompanionArguments, RestoreOptionsOnlyForTheRestore) {
  String error;
  // Both restore options are accepted on the restore, whatever their case.
  auto parsed = ParseCompanionArguments({L"restore", L"/legacy", L"--Accept-Missing"}, error);
  ASSERT_TRUE(parsed.has_value()) << WideToUtf8(error);
  EXPECT_TRUE(parsed->legacy);
  EXPECT_TRUE(parsed->acceptMissing);
  // /accept-missing is also accepted on preview restore; /legacy is not set there.
  parsed = ParseCompanionArguments({L"preview", L"restore", L"/accept-missing"}, error);
  ASSERT_TRUE(parsed.has_value()) << WideToUtf8(error);
  EXPECT_FALSE(parsed->legacy);
  EXPECT_TRUE(parsed->acceptMissing);
  // Elsewhere both options are refused, including /legacy on preview switch.
  for (const std::vector<String>& bad : {std::vector<String>{L"switch", L"/legacy"},
                                         std::vector<String>{L"verify", L"/accept-missing"},
                                         std::vector<String>{L"preview", L"switch", L"/legacy"}})
    EXPECT_FALSE(ParseCompanionArguments(bad, error).has_value()) << WideToUtf8(bad[0]);
}

// An installed file edited after the switch: verify and the preview name it
// beforehand, the restore keeps it in Lumivar.kept and says where.
TEST_F(CompanionCommands, EditedInstalledFileIsListedBeforehandAndKept) {
  Arrange(IdeState::English);
  ASSERT_EQ(Run({L"switch"}).exitCode, 0);
  const String edited = Layout().ide + L"Welcomepage\\chs\\index.html";
  WriteTextFile(edited, "edited by the user");
  CliResult r = Run({L"verify"});
  EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, L"已更改  " + edited)) << r.out;
  // Verify also names where a later restore will keep edited files.
  EXPECT_TRUE(Has(r.out, FormatMessageText(TextId::CliVerifyKeptOnRestore, {Layout().ide + L"Lumivar.kept"}))) << r.out;
  r = Run({L"preview", L"restore", L"/json"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The restore preview lists exactly the edited file as kept.
  EXPECT_EQ(PreviewedPaths(r.out, "fileKept"), std::set<String>{edited}) << r.out;
  r = Run({L"restore"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The restore makes exactly one entry under Lumivar.kept; its name is read from the listing, and
  // the edited file lies below it at its path relative to the IDE root.
  const auto kept = FileSystem::ListTree(Layout().ide + L"Lumivar.kept", false, false);
  ASSERT_EQ(kept.size(), 1u);
  const String folder = Layout().ide + L"Lumivar.kept\\" + kept[0].relative;
  EXPECT_TRUE(Has(r.out, FormatMessageText(TextId::ChangesKept, {folder}))) << r.out;
  EXPECT_EQ(ReadTextFile(folder + L"\\Welcomepage\\chs\\index.html"), "edited by the user");
  EXPECT_FALSE(FileSystem::DirectoryExists(Layout().ide + L"bin\\EN_bak"));
}

// What the switch left for the restore is missing: the restore refuses with
// exit 4 and changes nothing, and runs only with the option that agrees.
TEST_F(CompanionCommands, MissingListOrKeptOriginalsRefuseUnlessTheUserAgrees) {
  struct Case {
    const char* what;
    const wchar_t* removed;  // below the IDE root
    bool folder;
    const wchar_t* option;
    const wchar_t* named;    // below the IDE root, in the refusal and (for originals) the completion
  };
  const Case cases[] = {
      {"the list", L"Lumivar.state\\installed.txt", false, L"/legacy", L"Lumivar.state\\installed.txt"},
      {"the style-sheet backup", L"Welcomepage\\css\\EN_bak", true, L"/accept-missing",
       L"Welcomepage\\css\\EN_bak\\bdshome.css"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This test reuses one layout, so registry and IDE tree are cleared by hand before each row.
    ClearIdeRegistry();
    FileSystem::DeleteDirectoryTree(Layout().ide);
    Arrange(IdeState::English);
    // A file of the user's own in bin must survive the restore in both rows.
    WriteTextFile(Layout().ide + L"bin\\mine.chs", "the user's own");
    ASSERT_EQ(Run({L"switch"}).exitCode, 0);
    if (c.folder)
      FileSystem::DeleteDirectoryTree(Layout().ide + c.removed);
    else
      FileSystem::DeleteOneFile(Layout().ide + c.removed);
    const auto before = FilesOf(Layout().ide);
    CliResult r = Run({L"restore"});
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    // The refusal names the missing item by full path on standard error and leaves every file as
    // it was.
    EXPECT_TRUE(Has(r.err, Layout().ide + c.named)) << r.err;
    EXPECT_EQ(FilesOf(Layout().ide), before);
    // With the option that accepts the loss the restore runs to completion with 0.
    r = Run({L"restore", c.option});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(FileSystem::DirectoryExists(Layout().ide + L"bin\\EN_bak"));
    EXPECT_EQ(ReadTextFile(Layout().ide + L"bin\\mine.chs"), "the user's own");
    // For the missing backup, the completion message also names the original that could not be
    // restored.
    if (c.folder) {
      EXPECT_TRUE(Has(r.out, Layout().ide + c.named)) << r.out;
    }
  }
}
