#pragma once
#include <string>

#include "store/account_file.h"
#include "transactions/call_view.h"

namespace kelvorin {

// The bank's letterhead, its totals and one line per client, paged.
void ShowClientList(CallView door);

// One client's line: name, tickets and balance in their columns.
std::string ClientLine(const AccountRecord& record);

// A letterhead line, centred on 80 columns.
std::string Centred(const std::string& text);

}  // namespace kelvorin
