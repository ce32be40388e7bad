// The INI reader and writer on arbitrary bytes: reading never fails, and a value written into any
// text reads back exactly without adding a section or a key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/ini_document.h"

namespace {

using tarnbeck::fuzz::Check;
using tarnbeck::settings::IniDocument;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first part of the input is a file, the rest a value to store in it.
  const std::size_t split = bytes.find('\xff');
  const std::string_view file = bytes.substr(0, split);
  const std::string_view value =
      split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

  IniDocument doc = IniDocument::Parse(file);
  (void)doc.Get("Files", "Source");
  (void)doc.GetInt("Options", "Verify", 1);
  const bool had_evil = doc.Get("Evil", "y").has_value();

  doc.Set("Files", "Source", value);
  doc.Set("Options", "Verify", "1");
  const std::string written = doc.Serialize();
  const IniDocument again = IniDocument::Parse(written);
  Check(again.Get("Files", "Source") == std::string(value), "a stored value does not read back");
  Check(again.GetInt("Options", "Verify", 0) == 1, "a stored flag does not read back");
  Check(had_evil || !again.Get("Evil", "y").has_value(), "a value added a section");
  // Writing what was read changes nothing more.
  Check(IniDocument::Parse(again.Serialize()).Serialize() == again.Serialize(),
        "reading and writing again changes the text");
  return 0;
}
