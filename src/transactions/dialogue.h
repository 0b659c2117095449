#pragma once
// The transactions room: the dialogue of each operation that the menu offers,
// each in its file, asking bank/ for the rules; here the steps they share.
//
// The dialogue steps every transaction shares: its heading, the amount
// question, the refusal, the confirmation and the closing "Done!".

#include <cstdint>
#include <string>
#include <string_view>

#include "bank/rules.h"
#include "transactions/call_view.h"

namespace kelvorin {

// The caller's screen cleared, then the title in light green.
void TransactionHeading(CallView door, std::string_view title);

constexpr const char* kDigits = "0123456789";

// Asks the question with its limit and reads an amount. Returns the leading
// digits typed, or "" when the operation should end (nothing or zero typed).
// colourFirst: the question's yellow is set before the empty line above it.
std::string AmountPrompt(CallView door, std::string_view question, std::int64_t limit, std::string_view allowed,
                         bool colourFirst = false);

// "Are you sure (y/N)? "; true for Y. "No" is echoed here, "Yes" by the caller.
bool ConfirmPrompt(CallView door);

// A refused amount: the red message, then the question again in yellow.
void Refuse(CallView door, std::string_view message);

// The red "Done!", the one-second wait and the line that ends a transaction.
void FinishTransaction(CallView door);

}  // namespace kelvorin
