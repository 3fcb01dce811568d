// The description index: (name, text) records from a 4DOS DESCRIPT.ION
// file or from the member comments of an archive, sorted by name and
// searched by name without regard to letter case.
#include "lister/descriptions.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/dospath.h"

namespace {

constexpr std::int32_t kMaxFileRecords = 9999;

// The code page's own small letters count too: the renderer looks names
// up in the lower case it shows (café for CAFÉ).
char Upper(char c) { return Cp437Upper(c); }

// Byte order of the two names, both taken upper-cased, a prefix first.
int CompareUpper(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(Upper(a[i]));
    auto y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// One line of DESCRIPT.ION: the name up to and including the first blank
// (cut to 12, blanks removed, upper case), and the text after that blank.
DescriptionRecord ParseLine(std::string_view line) {
  DescriptionRecord record;
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) {
    record.text = line;
    return record;
  }
  const ShortString<12> rawName = line.substr(0, blank + 1);
  record.name = UpperText(StripBlanks(rawName.view()));
  record.text = line.substr(blank + 1);
  return record;
}

}  // namespace

void BuildDescriptionIndex(Lister& lister) {
  Settings& settings = lister.settings;
  ClearDescriptions(lister.descriptions);  // nothing of an earlier folder or archive
  if (settings.archiveComments) lister.descriptions.created = true;
  if (!settings.descriptions || settings.columns != 1) return;

  const std::string path = std::string(dospath::DirectoryPart(settings.path.view())) + "DESCRIPT.ION";
  FindData found;
  if (lister.dos.FindFirst(path, 0x3F, found) == 0) {
    lister.descriptions.created = true;
    LoadDescriptions(lister, path);
  } else {
    settings.descriptions = false;
  }
}

void LoadDescriptions(Lister& lister, std::string_view path) {
  DescriptionIndex& index = lister.descriptions;
  ClearDescriptions(index);
  const DosPath filePath = path;
  TextFile file(lister.dos, filePath.view());
  if (!file.IsOpen()) return;
  while (!file.AtEnd() && index.count() < kMaxFileRecords) {
    const ShortString<255> line = file.ReadLine();
    index.records.push_back(ParseLine(line.view()));
  }
  SortDescriptions(index);
}

void SortDescriptions(DescriptionIndex& index) {
  auto& r = index.records;
  const std::int32_t count = index.count();
  for (std::int32_t gap = count / 2; gap > 0; gap /= 2) {
    for (std::int32_t i = gap + 1; i <= count; ++i) {
      for (std::int32_t j = i - gap; j > 0; j -= gap) {
        auto& low = r[static_cast<std::size_t>(j)];
        auto& high = r[static_cast<std::size_t>(j + gap)];
        if (low.name.compare(high.name) <= 0) break;
        std::swap(low, high);
      }
    }
  }
}

std::int32_t FindDescription(const DescriptionIndex& index, std::string_view name) {
  std::int32_t low = 1;
  std::int32_t high = index.count();
  while (low <= high) {
    const std::int32_t middle = low + (high - low) / 2;
    const int order = CompareUpper(index.records[static_cast<std::size_t>(middle)].name.view(), name);
    if (order == 0) return middle;
    if (order < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return 0;
}

void AddDescription(DescriptionIndex& index, std::string_view name, std::string_view text) {
  if (index.count() >= DescriptionIndex::kCapacity) return;
  DescriptionRecord record;
  record.name = name;
  record.text = text;
  index.records.push_back(record);
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string StripBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}
