#pragma once
// A Files service that fails on purpose: the Nth operation (counted from 1)
// and, when `sticky`, every one after it. Operations before N pass to the
// real service untouched.

#include <memory>

#include "platform/platform.h"

namespace kelvorin {

enum class Fault {
  InputOutput,  // EIO: error 72
  DiskFull,     // ENOSPC: error 61
  ShortWrite,   // half of a write reaches the disk, then ENOSPC
  Missing,      // the file is not there: error 53
};

struct FaultPlan {
  long failAt = 0;  // 0: never
  bool sticky = false;
  Fault fault = Fault::InputOutput;
  long operations = 0;  // counted so far
  long faults = 0;      // injected so far
};

std::unique_ptr<Files> MakeFaultyFiles(Files& real, FaultPlan& plan);

}  // namespace kelvorin
