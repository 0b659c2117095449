#include <random>

#include "platform/posix.h"

namespace kelvorin {

namespace {

class PosixRandom final : public Random {
 public:
  double Next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  // The door reseeds from the seconds since midnight, which a caller can
  // read off the log: a value from the system, drawn once, goes into every
  // seed, so no caller can foresee a roll or a draw.
  void Reseed(std::int32_t seed) override { engine_.seed(static_cast<std::uint32_t>(seed) ^ secret_); }

 private:
  std::uint32_t secret_ = std::random_device{}();
  std::mt19937 engine_{std::random_device{}()};
};

}  // namespace

std::unique_ptr<Random> MakePosixRandom() { return std::make_unique<PosixRandom>(); }

}  // namespace kelvorin
