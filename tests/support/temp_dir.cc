#include "tests/support/temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace tarnbeck::testing {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

TempDir::TempDir() {
  // The system's temporary folder ($TMPDIR or /tmp; %TMP% on Windows) and a new name in it:
  // create_directory fails when another test took the same name first, and another is tried.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("tarnbeck-test-" + std::to_string(random() % 1'000'000'000));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a folder in " + base.string());
}

TempDir::~TempDir() {
#ifdef _WIN32
  // The long form, so that paths beyond the short limit that a test made are removed too.
  const std::filesystem::path root = "\\\\?\\" + path_;
#else
  const std::filesystem::path root = path_;
#endif
  std::error_code ignored;
  // Folders a test made read-only must become writable again to be removed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root, ignored);
}

std::string TempDir::Path(const std::string& name) const { return path_ + kSeparator + name; }

}  // namespace tarnbeck::testing
