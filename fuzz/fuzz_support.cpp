/*
 * Sets up a lister over an in-memory drive C: holding the fuzzed files, and checks the console
 * transcript it produces.
 */
#include "fuzz_support.h"

FuzzRun::FuzzRun() {
  dos.AddDrive('C', "FUZZ");
  dos.SetCurrent('C');
  dos.SetDiskFree('C', 1 << 20);
  dos.SetDiskSize('C', 1 << 24);
  dos.SetAllocation('C', 8, 512);
  lister = std::make_unique<Lister>(dos, con);
  lister->settings.path = "C:\\*.*";
  lister->settings.pageStops = false;
  lister->listingDir = "C:\\";
}

void FuzzRun::AddFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  dos.AddFile("C:\\", name, std::string(reinterpret_cast<const char*>(data), size));
}

void CheckPlainText(const MemoryConsole& con) {
  const std::string& text = con.Transcript();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only a CR directly followed by LF passes; a lone CR or LF falls through and traps below.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    // Bytes 0 to 31 and 127 count as control characters; bytes 128 to 255 pass.
    if (c < 32 || c == 127) __builtin_trap();
  }
}
