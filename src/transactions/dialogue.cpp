/*
 * Sends the prompts and closing lines that a transaction is built from, and reads the caller's
 * answers. Nothing is kept between the steps except the colour last set, which later text
 * inherits. An amount is not checked against its limit here; the calling operation does that and
 * may ask again.
 */
#include "transactions/dialogue.h"

#include "door/colours.h"
#include "door/numbers.h"
#include "terminal/field.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace kelvorin {

namespace {

// Without a non-digit the search gives npos and the whole text is kept; "12ab" gives "12" and "ab"
// gives "".
std::string LeadingDigits(const std::string& text) { return text.substr(0, text.find_first_not_of(kDigits)); }

}  // namespace

void TransactionHeading(CallView door, std::string_view title) {
  SendLine(door, "\x0c");
  ForeColour(door, kLightGreen);
  SendLine(door, title);
}

std::string AmountPrompt(CallView door, std::string_view question, std::int64_t limit, std::string_view allowed,
                         bool colourFirst) {
  if (colourFirst) ForeColour(door, kYellow);
  SendLine(door, "");
  ForeColour(door, kYellow);
  // The question brings the opening bracket, as in "[Limit ", and this closes it.
  SendLine(door, std::string(question) + ShowNumber(limit) + "]?");
  std::string amount = LeadingDigits(InputField(door, "=> ", 70, allowed));
  if (CompareDigits(amount, 0) == 0) return "";
  return amount;
}

bool ConfirmPrompt(CallView door) {
  SendLine(door, "");
  ForeColour(door, kLightGreen);
  SendText(door, "Are you sure (y/N)? ");
  for (;;) {
    std::string key = GetKey(door);
    if (key.empty()) continue;
    ForeColour(door, kYellow);
    // Enter takes the default, No; a key other than these and Y is ignored and the wait goes on.
    if (key == "N" || key == "n" || key == "\r") {
      SendLine(door, "No");
      return false;
    }
    if (key == "Y" || key == "y") return true;
  }
}

void Refuse(CallView door, std::string_view message) {
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendLine(door, message);
  ForeColour(door, kYellow);
}

void FinishTransaction(CallView door) {
  SendLine(door, "");
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendText(door, "Done!");
  WaitSeconds(door, 1);
  SendLine(door, "");
}

}  // namespace kelvorin
