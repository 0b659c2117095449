#pragma once
// Signed 16-bit numbers as every file of the door and the board stores them:
// two bytes, the low one first; and a board's 32-bit float.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace kelvorin {

// On a little-endian machine the two bytes are the number as it stands in
// memory: one load or store, where the compiler would make two of bytes.
inline std::int16_t GetInt16(const std::uint8_t* at) {
  std::uint16_t u = 0;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&u, at, sizeof u);
  else
    u = static_cast<std::uint16_t>(at[0] | (at[1] << 8));
  return static_cast<std::int16_t>(u);
}

inline void PutInt16(std::uint8_t* at, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &u, sizeof u);
  } else {
    at[0] = static_cast<std::uint8_t>(u & 0xFF);
    at[1] = static_cast<std::uint8_t>(u >> 8);
  }
}

// A 32-bit IEEE float, the low byte first (WWIV's user record).
inline float GetFloat32(const std::uint8_t* at) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | at[i];
  return std::bit_cast<float>(u);
}

inline void PutFloat32(std::uint8_t* at, float value) {
  const auto u = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The same over the bytes of a text (for fixtures and byte strings).
inline std::int16_t GetInt16(const char* at) { return GetInt16(reinterpret_cast<const std::uint8_t*>(at)); }
inline void PutInt16(char* at, std::int16_t value) { PutInt16(reinterpret_cast<std::uint8_t*>(at), value); }

}  // namespace kelvorin
