// The lister's state for one run: options, run-time state, the file table,
// descriptions, archive tables, the wildcard matcher and the services it
// reaches the system through. One instance per run, passed to every phase.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lister/colorblock.h"
#include "platform/platform.h"
#include "platform/shortstr.h"

enum class SortOrder : std::uint8_t {
  None,
  NameAscending,
  NameDescending,
  SizeAscending,
  SizeDescending,
  TimeAscending,
  TimeDescending,
};

/// The lister's options (filled by ParseOptions).
struct Settings {
  bool noDiskSize = false;       // /N
  bool groupDirs = false;        // /OG
  bool showAttributes = false;   // /T
  bool showHidden = false;       // /H
  bool pageStops = true;         // /P
  bool pageStopsAsked = false;   // the letter P itself turned page stops on
  bool mono = false;             // /M
  bool lowerCase = true;         // /L, /C
  bool justify = true;           // /J
  bool bare = false;             // /B
  bool summaryOnly = false;      // /U
  bool fullPaths = false;        // /F
  bool longNames = false;        // /E
  bool redirect = false;         // /R
  bool autoColumns = false;      // /Y, /X
  bool autoColumnsWide = false;  // /X
  bool archives = false;         // /Z
  bool descriptions = false;     // /D
  bool archiveComments = false;  // /Z and /D together
  bool zipSequential = false;    // /&
  bool packedRatio = false;      // /%
  bool subdirs = false;          // /S
  std::uint8_t columns = 4;      // 1..9
  std::uint16_t videoMode = 3;   // /Vnn
  SortOrder sortOrder = SortOrder::None;
  DosPath path;  // the listing's path: folder and wildcard
  // Every path word, completed, in the order given (at least one after
  // parsing); `path` starts as the first of them.
  std::vector<DosPath> paths;
  bool attrFilter = false;  // /A
  std::uint8_t attrMask = 0;
  std::uint8_t attrRequired = 0;
};

/// How a listing is laid out, chosen once per listing from the settings
/// (MakeLayout); the renderer, the page stops and the archive pass read it.
struct Layout {
  enum class Kind : std::uint8_t {
    SummaryOnly,  // /U: nothing but the totals
    Bare,         // /B: one name a line
    FullPaths,    // /F, and /B under /S: one full path a line
    Grid,         // one to nine columns of cells
  };
  Kind kind = Kind::Grid;
  int columns = 4;        // Settings.columns
  int fullRow = 4;        // cells a whole row holds: 3 for 4 columns with /T, 6 for 7 with /T
  int perRow = 4;         // cells per row shown: fullRow, or as many as fit a narrower screen
  std::string separator;  // between the cells of a grid row
  /// One entry a line: bare names or full paths.
  bool Lines() const { return kind == Kind::Bare || kind == Kind::FullPaths; }
  /// Fewer cells a row than a whole row holds, for a narrow screen.
  bool Narrowed() const { return perRow < fullRow; }
};

/// Run-time state shared by the driver, renderer, paging, archive pass and
/// summary. Counts and byte totals are wide enough never to wrap.
struct ListingState {
  std::uint8_t pass = 0;  // 0 all entries, 1 directories, 2 the rest
  bool archiveMode = false;
  std::uint32_t entryCounter = 0;
  std::int16_t pageReserve = 4;
  // Page stops count screen lines: the console's wrapped rows at the last
  // stop and at the last row end, and the most lines a row has taken.
  std::uint64_t wrapMark = 0;
  std::uint64_t rowWrapMark = 0;
  std::int64_t tallestRow = 1;
  std::int64_t totalBytes = 0;
  std::int64_t allocatedBytes = 0;
  std::uint32_t clusterSize = 0;
  std::int64_t freeBytes = 0;
  std::int64_t listedTotal = 0;     // entries and members listed in the whole run
  std::int64_t listingEntries = 0;  // those of the current listing
  bool tableFull = false;  // the scan of the current listing stopped at the table's capacity
  int searchResult = 0;    // the DOS code the current scan's first search step ended with
  std::int32_t unknownDetails = 0;  // entries of the run listed by name only (size kUnknownSize)
};

struct FileEntry {
  std::uint8_t attr = 0;
  std::uint16_t hostName = 0;  // 1 + its index in FileTable::hostNames; 0: none kept
  std::uint32_t time = 0;      // DOS packed: date high, time low
  std::int64_t size = 0;
  ShortString<12> name;
};

struct FileTable {
  static constexpr std::int32_t kCapacity = 10000;
  std::vector<FileEntry> entries;  // entries[0 .. entryCount-1]
  std::int32_t entryCount = 0;
  // The entries' host names (for archive members their full stored names),
  // UTF-8, kept only when the listing shows them (/E).
  std::vector<std::string> hostNames;
};

struct MemberInfo {
  std::int64_t packedSize = 0;
  ShortString<9> methodText;
  std::uint32_t crc = 0;  // 0 = none
  double ratio = 0.0;
  ShortString<79> memberDir;
};

struct MemberInfoTable {
  static constexpr std::int32_t kCapacity = 2001;
  std::vector<MemberInfo> records;  // index-parallel to FileTable.entries
  bool overflow = false;  // the archive held more members than the table
};

struct ArchiveList {
  static constexpr std::size_t kCapacity = 1001;
  std::vector<ShortString<12>> names;
  bool overflow = false;  // the listing held more archives than the list
};

struct DescriptionRecord {
  ShortString<12> name;
  ShortString<90> text;
};

struct DescriptionIndex {
  static constexpr std::int32_t kCapacity = 10000;
  bool created = false;
  std::vector<DescriptionRecord> records{DescriptionRecord{}};  // [0] is the empty answer
  std::int32_t count() const { return static_cast<std::int32_t>(records.size()) - 1; }
};

enum class ElementKind : std::uint8_t { End = 0, Star = 1, Set = 2, Single = 3 };

struct PatternElement {
  std::bitset<256> set;
  ElementKind kind = ElementKind::End;
};

struct CompiledPattern {
  PatternElement elements[13];
  int count = 0;
  // "*" and "*.*" match every name of pattern characters (with a dot for
  // "*.*"): such names are checked in one pass instead of element by element.
  enum class Shortcut : std::uint8_t { None, AnyName, AnyNameWithDot };
  Shortcut shortcut = Shortcut::None;
};

struct RenderTables;  // the renderer's lookups from the colour block (render.cpp)

struct Lister {
  Lister(Dos& d, Console& c) : dos(d), con(c), colors(&EmbeddedColorBlock()) {}
  Lister(Platform p) : Lister(p.dos, p.console) {}  // NOLINT

  Dos& dos;
  Console& con;
  Settings settings;
  ListingState state;
  FileTable table;
  ShortString<11> volumeLabel;
  DosFolder listingDir;  // the folder of settings.path (SetListingPath)
  Layout layout;
  DescriptionIndex descriptions;
  MemberInfoTable members;
  ArchiveList archives;
  int currentArchive = -1;  // index into archives.names while it is listed
  CompiledPattern pattern;
  std::vector<CompiledPattern> otherPatterns;  // of further paths listed together
  const ColorBlock* colors;  // the executable's own block unless a test swaps it
  // Worked out from `colors` by the first listing that needs them and kept
  // for the run's other listings (one per archive under /Z).
  std::shared_ptr<const RenderTables> renderTables;
};
