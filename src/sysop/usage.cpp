#include "sysop/usage.h"

#include "door/settings.h"
#include "door/version.h"

namespace kelvorin {

namespace {

constexpr const char* kCommandLines =
    "Usage: kelvorin <data path> [switches]   run a call (as the board does)\n"
    "       kelvorin ?                        the door's documentation pages\n"
    "       kelvorin EDIT [BAK]               the sysop's account editor (BAK: the day before's copy)\n"
    "       kelvorin --local [name] [switches] a call on this terminal, without a board\n"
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

constexpr const char* kFilesAndMore =
    "\n"
    "Files, in the working directory: Kelvorin.DAT (the accounts), Kelvorin.LOG\n"
    "(today's transactions), KELVORIN.JNL (the commit under way), kelvorin.conf\n"
    "(settings); beside the drop files: KELVORIN.RES (the call's result).\n"
    "\n"
    "Exit codes: 0 a call or a mode ended in order (a hang-up too), 1 the door\n"
    "ended with its error report, 2 the command line was wrong.\n"
    "\n"
    "More: man kelvorin, and README.md of the Kelvorin project.\n";

}  // namespace

std::string UsageText() {
  std::string text = kCommandLines;
  text += std::string("Settings: environment variables, or \"name = value\" lines in ") + kSettingsFileName +
          "\nin the working directory (\"#\" starts a comment line); the environment wins.\n";
  for (const SettingRow& row : SettingRows()) text += std::string("  ") + row.name + "\n      " + row.meaning + "\n";
  return text + kFilesAndMore;
}

std::string VersionText() { return std::string("kelvorin ") + kVersionNumber + "\n" + kCreditLine + "\n"; }

}  // namespace kelvorin
