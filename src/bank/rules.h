#pragma once
// The bank room: the rules of every move of minutes (deposit, withdrawal,
// lending, the lottery, the casino, the client list's pass), apart from the
// dialogue that asks for them. Each move checks what it is asked against the
// call's figures and the account file, commits through the ledger and gives
// its outcome or the reason it refuses; it shows nothing to anyone.
//
// Here the pieces every move shares.

#include <cstdint>
#include <string>

namespace kelvorin {

// No balance is raised above this, nor the minutes on hand by a withdrawal.
constexpr int MinuteCeiling = 30000;

// Why a move does not happen.
enum class Refusal : std::uint8_t {
  None,            // it happened, or may
  TooLittle,       // the side it comes from holds less than the amount
  OverCeiling,     // the side it goes to would pass MinuteCeiling
  OverHouseLimit,  // a stake above the casino's house limit
  NoSuchClient,    // nobody of that name banks here
  ToOneself,       // the borrower is the caller
};

// A move's result, or why there is none.
template <typename Value>
struct Outcome {
  Refusal refusal = Refusal::None;
  Value value{};
  bool Done() const { return refusal == Refusal::None; }
};

// The exact comparison of a typed amount (any number of digits) with a bound.
bool AmountAbove(const std::string& digits, std::int64_t bound);
// The amount as a number, once the checks have kept it within bounds.
std::int16_t AmountValue(const std::string& digits);

// The refusal of moving `digits` minutes out of `source` into `target`.
[[nodiscard]] Refusal CheckTransfer(const std::string& digits, std::int64_t source, std::int64_t target);

}  // namespace kelvorin
