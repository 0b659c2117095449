/*
 * Turns a run-time error number into the text the error report shows, and has an answer for every
 * int. ErrorText looks first in the table of Descriptions, then asks NotDefined, and last splits
 * what is left by range. A text added to the table therefore wins over the later steps.
 */
#include "errors/error_text.h"

#include <map>

namespace kelvorin {

namespace {

// The table is built on the first call and kept for the rest of the run, so the reference returned
// stays good; its texts are literals and need no freeing.
const std::map<int, const char*>& Descriptions() {
  static const std::map<int, const char*> table = {
      {3, "Programmer Error - RETURN without GOSUB"},
      {4, "Programmer Error - Out of DATA"},
      {5, "Programmer Error - Illegal Function Call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Programmer Error - Subscript out of range"},
      {11, "Division by Zero"},
      {14, "Programmer Error - Out of string Space"},
      {16, "Programmer Error - String Formula too complex"},
      {19, "Programmer Error - No RESUME"},
      {20, "Programmer Error - RESUME without Error"},
      {24, "Com port error - Device Timeout"},
      {25, "Com port error - Device Fault"},
      {27, "Out of Paper"},
      {39, "Programmer Error - CASE ELSE expected"},
      {40, "Programmer Error - Variable required"},
      {50, "Field Overflow"},
      {51, "Programmer Error"},
      {52, "Bad file name of number"},
      {53, "File Not Found"},
      {54, "Programmer Error - Bad file mode"},
      {55, "Programmer Error - File Already open"},
      {56, "FIELD statement active"},
      {57, "Com port error - Device I/O Error"},
      {58, "File Already Exists"},
      {59, "Bad Record Length"},
      {61, "Disk Full"},
      {62, "Programmer Error - Input Past end of file"},
      {63, "Programmer Error - Bad Record Length"},
      {64, "Bad file name"},
      {67, "Too many files, change files= in CONFIG.SYS"},
      {68, "Com port error - Device Unavailable"},
      {69, "Communication-Buffer overflow"},
      {70, "Network - Permission Denied"},
      {71, "Disk not ready"},
      {72, "Disk-media Error"},
      {73, "Programmer Error - Advanced Feature Unavailable"},
      {74, "Rename across Disks"},
      {75, "Path/File Access error"},
      {76, "Path not found"},
      {78, "Kelvorin.DAT file Corrupt.  Restore it from Kelvorin.BAK"},
      {79, "The drop files name two different callers"},
      {80, "A drop file holds a number or a time that is none"},
  };
  return table;
}

// These are the gaps between the table's numbers from 1 to 60. The two sets share no number, so
// which one ErrorText asks first does not change a result.
bool NotDefined(int code) {
  return code == 1 || code == 2 || code == 8 || code == 10 || code == 12 || code == 13 || code == 15 || code == 17 ||
         code == 18 || code == 26 || code == 60 || (code >= 21 && code <= 23) || (code >= 28 && code <= 38) ||
         (code >= 41 && code <= 49);
}

}  // namespace

std::string ErrorText(int code) {
  if (auto it = Descriptions().find(code); it != Descriptions().end()) return it->second;
  if (NotDefined(code)) return "Error Code not defined";
  if (code == 77 || code >= 81) return "Advanced Error Code not defined";
  // Only 0, the negative numbers, 65 and 66 come this far.
  return "Error Code not recognized";
}

}  // namespace kelvorin
