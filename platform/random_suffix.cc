/*
 * Draws six characters uniformly from the 62 letters and digits, with one generator per thread
 * seeded once from random_device.
 */
#include "platform/random_suffix.h"

#include <cstddef>
#include <random>
#include <string_view>

namespace tarnbeck::platform {

std::string RandomSuffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // thread_local gives each thread its own generator, so calls from several threads need no lock.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kAlphabet[pick(generator)];
  return suffix;
}

}  // namespace tarnbeck::platform
