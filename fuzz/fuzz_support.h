// Shared set-up for the fuzz targets: a lister run on in-memory drives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lister/context.h"
#include "platform/memory_console.h"
#include "platform/memory_dos.h"

struct FuzzRun {
  MemoryDos dos;
  MemoryConsole con{80, 25};
  std::unique_ptr<Lister> lister;

  FuzzRun();
  /// Puts a file into C:\ and points the listing at C:\*.*.
  void AddFile(const std::string& name, const std::uint8_t* data, std::size_t size);
};

/// Traps when the console was handed a control character other than the
/// CR LF pair that ends a line: data from files must reach the screen as
/// text only.
void CheckPlainText(const MemoryConsole& con);
