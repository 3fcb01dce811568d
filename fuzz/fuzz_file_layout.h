// Builds the file a tool fuzz target works on from a short input, so that a
// small corpus still reaches the far chunk and block boundaries. The first
// three bytes are a header: bits 0-1 of the first give the count k of whole
// read blocks (0 or 1: none, 2: one, 3: two), the second a signed offset d,
// the third the value of the leading bytes. The file is max(0, k * block + d)
// leading bytes, then the rest of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzFile {
  std::string bytes;
  std::size_t lead = 0;  // bytes before the input's own content
};

inline FuzzFile FuzzFileFromInput(const std::uint8_t* data, std::size_t size, long block) {
  FuzzFile f;
  if (size < 3) {
    f.bytes.assign(reinterpret_cast<const char*>(data), size);
    return f;
  }
  const int k = data[0] & 3;
  const long blocks = k < 2 ? 0 : k - 1;
  const long lead = blocks * block + static_cast<std::int8_t>(data[1]);
  f.lead = lead > 0 ? static_cast<std::size_t>(lead) : 0;
  f.bytes.assign(f.lead, static_cast<char>(data[2]));
  f.bytes.append(reinterpret_cast<const char*>(data + 3), size - 3);
  return f;
}
