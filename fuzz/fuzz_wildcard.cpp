// Fuzzes the extended-wildcard compiler and matcher: the input is a pattern
// and a name separated by the first NUL byte.
#include <string_view>

#include "lister/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  auto nul = all.find('\0');
  std::string_view pattern = all.substr(0, nul);
  std::string_view name = nul == std::string_view::npos ? std::string_view{} : all.substr(nul + 1);
  if (pattern.size() > 12) pattern = pattern.substr(0, 12);
  CompiledPattern compiled;
  CompilePattern(compiled, pattern);
  if (compiled.count < 0 || compiled.count > 12) __builtin_trap();
  (void)MatchName(compiled, name);
  return 0;
}
