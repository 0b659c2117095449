/*
 * Shows the door's built-in help as two pages. With a screen, the first page goes to a full
 * window, a pause waits for Enter or Space, and the second page follows; without one, both go to
 * the process's output in a single write. The pages are lists of lines without line ends, so each
 * path adds its own: CR LF for the window, LF alone for the plain text.
 */
#include "sysop/documentation.h"

#include "door/text.h"
#include "door/version.h"
#include "errors/errors.h"
#include "terminal/input.h"
#include "terminal/window.h"

namespace kelvorin {

// A colour sequence stays in force until the next one, so the last entry turns the red back to
// white before the prompt and the second page, which sets no colour itself.
std::vector<std::string> DocumentationFirstPage() {
  return {
      "\x1b[37;40m",
      std::string("Kelvorin \x1b[31mv") + KELVORIN_VERSION_NUMBER +
          "\x1b[37m - released by the Kelvorin project, December 2026",
      "",
      "     Kelvorin is a QuickBBS/PCBoard door that lets users deposit and withdrawl",
      "time from their accounts. It is a user controlled door thus letting them save",
      "up time for use in the future.",
      "",
      "     This door is especially useful when users want to download very large",
      "files and have to save up several days of time to download them. Kelvorin",
      "uses Exitinfo.Bbs and Dorinfo1.Def (QuickBBS) or PCBoard.sys and .Dat to give",
      "necessary time and changes and make user information available to the program.",
      "This door is an OFFICIAL release. NO guarentees are given. Please forward any",
      "complaints, errors or suggestions, ideas or thoughts to the Kelvorin project;",
      "they are welcome through the project's issue tracker.",
      "",
      "Version 1.00\xE1 - Original Kelvorin beta release",
      "Version 1.10\xE1 - Fixed major time bug in original release v1.00\xE1",
      "Version 1.20\xE1 - Added editor and gambling routines and fixed Exitinfo.Bbs bug",
      "Version 1.35\xE1 - Added lottery capability and ansi logon banner",
      "Version 1.40\xE1 - Added PCBoard Compatibility, Added Colored input fields,",
      "                Better Cursor. Eliminated High Speed problem by adding delays",
      "\x1b[31mVersion 1.41  - Official release of Kelvorin without direct screen writing",
      "\x1b[37m",
  };
}

std::vector<std::string> DocumentationSecondPage() {
  return {
      "Usage (with a type 15 exit only):",
      "          Kelvorin.EXE [Path to QuickBBS/PCBoard Files] <Switches>",
      "",
      "Switches: /G<amount>    -> Gambling House Limit",
      "          /L<amount>    -> Lottery and winner chosen on the <amount>th ticket",
      "          /T<amount>    -> Lottery ticket cost",
      "          /LOCKED<baud> -> Specify locked BPS rate for high speed modems",
      "          /PCB14        -> Use this for PCBoard 14.x; Needs PCBoard.DAT & .SYS",
      "",
      "Example:",
      "     Kelvorin.EXE E:\\QUICKBBS /G100 /L200 /T15",
      "     This would run the bank using data files in E:\\QuickBBS\\ and have a",
      "     gambling house limit of 100 minutes, a lottery which chooses an entrant",
      "     on the 200th ticket purchased, and tickets being 15 minutes a piece.",
      "",
      "To edit users accounts simply run Kelvorin.EXE EDITOR",
      "",
      "Kelvorin is free software of the Kelvorin project, made for the boards of today.",
      "Questions and reports are welcome through the project's issue tracker.",
  };
}

namespace {

void WriteLines(CallView door, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) WriteWindow(door, line + "\r\n");
}

}  // namespace

int ShowDocumentation(CallView door) {
  // No terminal, no keyboard: both pages as plain text, at once.
  if (!door.platform.process->ScreenShown()) {
    std::string text;
    for (const auto& page : {DocumentationFirstPage(), DocumentationSecondPage()})
      for (const std::string& line : page) text += WithoutEscapes(line) + "\n";
    door.platform.process->WriteOutput(text);
    return 0;
  }
  SetWindow(door, 1, 1, 80, 25);
  // The 23 entries and the prompt take 24 of the window's 25 rows; two more entries would scroll
  // the top away before the pause.
  WriteLines(door, DocumentationFirstPage());
  WriteWindow(door, "-- More --");
  // GetKey counts idle time from lastKey, so the limit starts afresh here; a stale value could end
  // the pause at once as inactive.
  door.terminal.watch.lastKey = door.platform.clock->Monotonic();
  for (;;) {
    // An empty string means that the wait ended without a key, and the loop asks again. Other keys
    // are ignored but restart the inactivity limit; ESC leaves by exception, before the second
    // page.
    std::string key = GetKey(door);
    if (key == "\r" || key == " ") break;
  }
  // One erase for each of the prompt's ten characters, so the second page starts at the left edge.
  for (int i = 0; i < 10; ++i) WriteWindow(door, "\b \b");
  WriteLines(door, DocumentationSecondPage());
  ShowCursor(door, 7, 7);
  return 0;
}

}  // namespace kelvorin
