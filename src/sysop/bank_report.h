#pragma once
// kelvorin REPORT: the bank at a glance on standard output, for the sysop
// at the prompt, or (REPORT --json) for a script.

#include <string>

#include "bank/bank_figures.h"
#include "transactions/call_view.h"

namespace kelvorin {

enum class ReportForm { Text, Json };

// Prints the report; gives the exit code.
int ShowBankReport(CallView door, ReportForm form);

// The report as the sysop reads it: code page 437, lines of 80 columns at most.
std::string BankReportText(const BankFigures& bank);
// The same figures as one JSON object, in ASCII (names in \u escapes).
std::string BankReportJson(const BankFigures& bank);

}  // namespace kelvorin
