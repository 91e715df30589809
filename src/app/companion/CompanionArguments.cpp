/*
 * Turns the command line into a CompanionArguments in two passes. The first pass sorts each
 * argument into an option, which sets a flag, or a word, which is kept in lower case. The second
 * pass matches the words against the commands and then checks each set flag against the commands
 * that accept it. Any failure returns nullopt, with the formatted reason in error.
 */
#include "CompanionArguments.h"

#include "MessageTable.h"

namespace {

// "/name", "--name" or "-name" gives "name" in lower case; anything else "".
String OptionName(const String& arg) {
  // Example: "--JSON" gives "json". "--" on its own is too short for this branch, so the next line
  // turns it into "-", which later fails as an unknown option.
  if (arg.size() >= 3 && arg.compare(0, 2, L"--") == 0) return AsciiLowerCase(arg.substr(2));
  // A lone "/" or "-" is shorter than two characters, so it comes back empty and is treated as a
  // command word.
  if (arg.size() >= 2 && (arg[0] == L'/' || arg[0] == L'-')) return AsciiLowerCase(arg.substr(1));
  return String();
}

bool TakesJson(CompanionCommand c) {
  return c == CompanionCommand::Status || c == CompanionCommand::PreviewSwitch ||
         c == CompanionCommand::PreviewRestore || c == CompanionCommand::Verify;
}

bool TakesCloseIde(CompanionCommand c) { return c == CompanionCommand::Switch || c == CompanionCommand::Restore; }

bool TakesRestoreOptions(CompanionCommand c) {
  return c == CompanionCommand::Restore || c == CompanionCommand::PreviewRestore;
}

}  // namespace

std::optional<CompanionArguments> ParseCompanionArguments(const std::vector<String>& args, String& error) {
  CompanionArguments parsed;
  std::vector<String> words;
  // Help is decided after the loop, so "/?" anywhere wins over the words and over the placement
  // checks. An unknown option still fails first, because the loop returns on it at once.
  bool help = args.empty();
  for (const String& arg : args) {
    const String option = OptionName(arg);
    if (option.empty()) {
      // Words are lowered so that "STATUS" and "Preview Switch" match the literals below.
      words.push_back(AsciiLowerCase(arg));
    } else if (option == L"?" || option == L"help" || option == L"h") {
      help = true;
    } else if (option == L"json") {
      parsed.json = true;
    } else if (option == L"closeide") {
      parsed.closeIde = true;
    } else if (option == L"legacy") {
      parsed.legacy = true;
    } else if (option == L"accept-missing") {
      parsed.acceptMissing = true;
    } else {
      // Parsing stops at the first unknown option, and the message quotes it as typed, case
      // included.
      error = FormatMessageText(TextId::CliUnknownOption, {arg});
      return std::nullopt;
    }
  }
  if (help) {
    parsed.command = CompanionCommand::Help;
    return parsed;
  }

  if (words.size() == 1 && words[0] == L"status") {
    parsed.command = CompanionCommand::Status;
  } else if (words.size() == 1 && words[0] == L"switch") {
    parsed.command = CompanionCommand::Switch;
  } else if (words.size() == 1 && words[0] == L"restore") {
    parsed.command = CompanionCommand::Restore;
  } else if (words.size() == 1 && words[0] == L"verify") {
    parsed.command = CompanionCommand::Verify;
  } else if (words.size() == 2 && words[0] == L"preview" && (words[1] == L"switch" || words[1] == L"restore")) {
    parsed.command = words[1] == L"switch" ? CompanionCommand::PreviewSwitch : CompanionCommand::PreviewRestore;
  } else {
    String given;
    // Joins the words with single spaces for the message, e.g. "preview build" stays "preview
    // build". The text is empty when only options were given.
    for (const String& w : words) given += (given.empty() ? L"" : L" ") + w;
    error = FormatMessageText(TextId::CliUnknownCommand, {given});
    return std::nullopt;
  }
  if (parsed.json && !TakesJson(parsed.command)) {
    error = FormatMessageText(TextId::CliOptionNotHere, {L"/json"});
    return std::nullopt;
  }
  if (parsed.closeIde && !TakesCloseIde(parsed.command)) {
    error = FormatMessageText(TextId::CliOptionNotHere, {L"/closeide"});
    return std::nullopt;
  }
  // With both flags set on a wrong command, only "/legacy" is named.
  if ((parsed.legacy || parsed.acceptMissing) && !TakesRestoreOptions(parsed.command)) {
    error = FormatMessageText(TextId::CliOptionNotHere, {parsed.legacy ? L"/legacy" : L"/accept-missing"});
    return std::nullopt;
  }
  return parsed;
}
