#pragma once
// The three ways control leaves an operation other than by returning.
//
// RunTimeError is a numbered failure (the numbers of ErrorText). Local traps
// catch it; every other one reaches the trap in main.
//
// EndOfCall is thrown by the terminal when the call must end in order (time
// limit, hang-up, local ESC, inactivity); call/ answers it with LogOff.
//
// ProgramEnd unwinds to main from LogOff, the error report and the sysop
// modes. No local trap catches it.

namespace kelvorin {

struct RunTimeError {
  int code;
};

struct EndOfCall {};

struct ProgramEnd {
  int exitCode;
};

[[noreturn]] inline void Raise(int code) { throw RunTimeError{code}; }

}  // namespace kelvorin
