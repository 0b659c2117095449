// journal_check: whether a journal holds a commit that the next ledger would
// finish, read by the door's own decoder, so that the stress test keeps no
// second copy of the format. Exit code 0: none; 1: some; 2: unreadable.

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "store/ledger.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: journal_check KELVORIN.JNL\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "journal_check: cannot read " << argv[1] << "\n";
    return 2;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return kelvorin::CommitsToFinish(bytes) ? 1 : 0;
}
