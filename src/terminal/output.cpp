/*
 * Sends each piece of text to the sysop's window and, while a caller is on the line, to that line
 * too, with the same colour sequence in front. ForeColour and BackColour only record what is
 * wanted; the next send works out the difference from the colours last sent, writes it ahead of
 * the text and marks them as sent. Colours therefore have to be set before the text they are for.
 */
#include "terminal/output.h"

#include "door/colours.h"
#include "platform/cp437.h"
#include "terminal/watch.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

// Only the bright colours have a foreground code; the caller's terminal
// keeps the colour it has for the others.
const char* ForegroundCode(int colour) {
  switch (colour) {
    case kLightBlue: return "34";
    case kLightGreen: return "32";
    case kLightCyan: return "36";
    case kLightRed: return "31";
    case kLightMagenta: return "35";
    case kYellow: return "33";
    case kWhite: return "37";
    default: return "";
  }
}

// The PC's colours 0 to 7 in ANSI order.
const char* BackgroundCode(int colour) {
  static const char* const codes[] = {"40", "44", "42", "46", "41", "45", "43", "47"};
  // The range check comes first because the colour is the index: 1 gives "44", while 8 or -1 would
  // read outside the array.
  return colour >= kBlack && colour <= kLightGrey ? codes[colour] : "";
}

// Terminals of today take a form feed for a line feed at most: the ANSI
// clear after it empties their screen too.
void AppendForTheWire(std::string& wire, std::string_view text, bool ansiClear) {
  if (!ansiClear) {
    wire += text;
    return;
  }
  for (char c : text) {
    wire += c;
    if (c == '\x0c') wire += "\x1b[2J\x1b[H";
  }
}

void Send(Terminal terminal, std::string_view text, bool endsLine) {
  std::string sequence = ColourSequence(terminal, endsLine);
  if (terminal.session.baudRate > 0) {
    std::string wire = sequence;
    AppendForTheWire(wire, text, terminal.session.ansiClear);
    if (endsLine) wire += "\r\n\r";
    terminal.platform.line->Write(terminal.session.utf8 ? Cp437TextInUtf8(wire) : wire);
  }
  // Built from the text and not from the wire, so the window gets a plain CR LF and no added
  // clear; WriteByte empties the window on the form feed itself.
  std::string local = sequence;
  local += text;
  if (endsLine) local += "\r\n";
  WriteWindow(terminal, local);
  terminal.session.colours.sentForeColour = terminal.session.colours.foreColour;
  terminal.session.colours.sentBackColour = terminal.session.colours.backColour;
}

}  // namespace

void ForeColour(Terminal terminal, int colour) {
  terminal.session.colours.foreColour = static_cast<std::int16_t>(colour);
}
void BackColour(Terminal terminal, int colour) {
  terminal.session.colours.backColour = static_cast<std::int16_t>(colour);
}

std::string ColourSequence(const Terminal& terminal, bool endsLine) {
  const Colours& c = terminal.session.colours;
  bool foreChanged = c.foreColour != c.sentForeColour;
  bool backChanged = c.backColour != c.sentBackColour;
  if (!terminal.session.ansiOn || (!foreChanged && !backChanged)) return "";
  bool remote = terminal.session.baudRate > 0;
  std::string sequence = "\x1b[";
  // With a caller on the line, a change to a blue background alone gives ESC [1;44m for SendText
  // but ESC [44m for SendLine.
  if (remote && (foreChanged || !endsLine)) sequence += "1;";
  if (foreChanged) sequence += ForegroundCode(c.foreColour);
  if (foreChanged && backChanged) sequence += ";";
  if (backChanged) sequence += BackgroundCode(c.backColour);
  return sequence + "m";
}

void SendText(Terminal terminal, std::string_view text) { Send(terminal, text, false); }

void SendLine(Terminal terminal, std::string_view text) {
  // The watch may throw, so it runs before anything is written; the new colours then stay unsent.
  WatchCaller(terminal);
  Send(terminal, text, true);
}

}  // namespace kelvorin
