#include <sys/random.h>

#include <array>
#include <optional>
#include <random>
#include <utility>

#include "platform/posix.h"

namespace kelvorin {

namespace {

// Eight bytes from the kernel's pool. std::random_device would do, but it
// asks the processor what it can before it reads: a trap to the host on a
// virtual machine, some 50 us of the door's start.
std::array<std::uint32_t, 2> SystemEntropy() {
  std::array<std::uint32_t, 2> words{};
  if (getrandom(words.data(), sizeof words, 0) != static_cast<ssize_t>(sizeof words)) {
    std::random_device device;
    words = {device(), device()};
  }
  return words;
}

class PosixRandom final : public Random {
 public:
  PosixRandom() : PosixRandom(SystemEntropy()) {}

  double Next() override {
    if (seed_) engine_.seed(*std::exchange(seed_, std::nullopt));
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
  }
  // The door reseeds from the seconds since midnight, which a caller can
  // read off the log: a value from the system, drawn once, goes into every
  // seed, so no caller can foresee a roll or a draw. It reseeds at every
  // look for a key, and seeding the engine takes a few hundred steps: the
  // seed waits for the next number drawn, which comes as it would.
  void Reseed(std::int32_t seed) override { seed_ = static_cast<std::uint32_t>(seed) ^ secret_; }

 private:
  explicit PosixRandom(std::array<std::uint32_t, 2> entropy) : secret_(entropy[0]), engine_(entropy[1]) {}

  std::uint32_t secret_;
  std::mt19937 engine_;
  std::optional<std::uint32_t> seed_;  // to seed the engine with before the next number
};

}  // namespace

std::unique_ptr<Random> MakePosixRandom() { return std::make_unique<PosixRandom>(); }

}  // namespace kelvorin
