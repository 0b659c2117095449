/*
 * Builds the help and version texts as strings and leaves the writing to the caller. The help is a
 * fixed opening, a list made from the rows of SettingRows, and a fixed ending, so a setting added
 * to that table appears here without a change. Each row's meaning passes through Wrapped, while
 * the fixed parts are broken into lines by hand.
 */
#include "sysop/usage.h"

#include "door/settings.h"
#include "door/version.h"

namespace kelvorin {

namespace {

// Adjacent literals join into one string, so each line needs its own \n. The empty last line sets
// the settings paragraph apart.
constexpr const char* kCommandLines =
    "Usage: kelvorin <data path> [switches]   a call, as the board runs it\n"
    "       kelvorin ?                        the door's documentation pages\n"
    "       kelvorin EDIT                     the sysop's account editor\n"
    "       kelvorin EDIT BAK                 the day before's copy, shown only\n"
    "       kelvorin REPORT [--json] [/T<n>]  the bank at a glance, on standard output\n"
    "       kelvorin BULLETIN [dir] [/T<n>]   the callers' bulletin, KELVBANK.ANS/.ASC\n"
    "       kelvorin CHECK                    run on two machines at once: whether the\n"
    "                                shared bank's directory keeps the books\n"
    "       kelvorin --local [name] [switches]\n"
    "                                a call on this terminal, without a board\n"
    "       kelvorin --help | -h              this text\n"
    "       kelvorin --version | -V           the version\n"
    "\n"
    "Kelvorin is a time bank door: a caller deposits on-line minutes, withdraws\n"
    "them on another day, lends them, buys lottery tickets or stakes them on a die.\n"
    "Run it in its own working directory, where it keeps its files. The data path\n"
    "is the board's node directory (where its drop files are) or the drop file\n"
    "itself; names are found whatever their letter case.\n"
    "\n"
    "Switches (in either case; a \"/\" ends a switch's number):\n"
    "  /G<n>          casino house limit in minutes; no casino when 0 (the default)\n"
    "  /L<n>          the lottery is drawn when n tickets are sold; none when 0\n"
    "  /T<n>          minutes one lottery ticket costs (default 10)\n"
    "  /LOCKED<baud>  open a serial line at this speed instead of the connect speed\n"
    "  /PCB14         read PCBoard 14.x drop files\n"
    "\n";

// Starts with a line end because the settings list before it already ends its last line; this one
// makes the blank line between them.
constexpr const char* kFilesAndMore =
    "\n"
    "Files, in the working directory (or KELVORIN_BANK_DIR): Kelvorin.DAT (the\n"
    "accounts), Kelvorin.BAK\n"
    "(the day before's accounts), Kelvorin.LOG (today's transactions),\n"
    "Kelvorin-YYYY-MM.LOG (the history), KELVORIN.JNL (the commits since the\n"
    "last checkpoint), kelvorin.conf (settings); beside the drop files:\n"
    "KELVORIN.RES (the call's result).\n"
    "\n"
    "Exit codes: 0 a call or a mode ended in order (a hang-up too), 1 the door\n"
    "ended with its error report, 2 the command line was wrong.\n"
    "\n"
    "More: man kelvorin, and README.md of the Kelvorin project.\n";

// `text` in lines of at most 78 characters, each after `indent` blanks.
std::string Wrapped(const std::string& text, std::size_t indent) {
  std::string out;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    // For the last word, end becomes the text's size, so at ends up one past it and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // The 1 is the blank before the word. With indent 6 and 65 characters in line, a word of 6
    // makes 78 and still fits; one of 7 makes 79 and starts a new line. A word too long for any
    // line is not split: it stands alone and runs past 78, and the test for an empty line keeps a
    // blank line from coming out before it.
    if (!line.empty() && indent + line.size() + 1 + word.size() > 78) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  // The loop writes a line only when the next word overflows it, so the last one is still pending
  // here. Empty text gives an empty string.
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

}  // namespace

std::string UsageText() {
  std::string text = kCommandLines;
  text += std::string("Settings: environment variables, or \"name = value\" lines in ") + kSettingsFileName +
          "\nin the working directory (\"#\" starts a comment line); the environment wins.\n";
  for (const SettingRow& row : SettingRows()) text += std::string("  ") + row.name + "\n" + Wrapped(row.meaning, 6);
  return text + kFilesAndMore;
}

std::string VersionText() { return std::string("kelvorin ") + kVersionNumber + "\n" + kCreditLine + "\n"; }

}  // namespace kelvorin
