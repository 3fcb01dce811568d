// Fuzzes the option parser: the input up to the first NUL byte is the PELM
// environment value, the rest are command-line words separated by NUL bytes.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lister/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == '\0') {
      parts.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  FuzzRun run;
  run.dos.MakeDir("C:\\", "SUB");
  run.dos.SetEnv("PELM", parts[0]);
  std::vector<std::string> params{"C:\\PELM"};
  for (std::size_t i = 1; i < parts.size() && params.size() < 40; ++i) params.push_back(parts[i]);
  run.dos.SetParams(params);
  try {
    ParseOptions(*run.lister);
  } catch (const ProgramExit&) {
  }
  const Settings& s = run.lister->settings;
  if (s.columns < 1 || s.columns > 9) __builtin_trap();
  return 0;
}
