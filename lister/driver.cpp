// The lister's main program: one pass through the phases, start to exit.
#include "lister/driver.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lister/archive/archive.h"
#include "lister/drivequery.h"
#include "lister/textout.h"
#include "lister/options.h"
#include "lister/paging.h"
#include "lister/render.h"
#include "lister/scan.h"
#include "lister/sort.h"
#include "lister/summary.h"
#include "lister/textout.h"
#include "lister/wildcard.h"
#include "platform/dospath.h"

namespace {

// The help screen after its title and credit lines.
constexpr const char* kHelpBody[] = {
    "Usage: PELM [options] [path] [wildcard | extended wildcard]",
    "Options:",
    "     /1../9  -  One to Nine column display   /O[:] - Sort by : ",
    "         /W  -  Wide (5/8 column) display      N - Name",
    "         /P  -  stop for Pagebreaks            S - Size",
    "         /T  -  show aTtributes                T - Date/Time",
    "         /Y  -  auto displaY                   G - Group Sub-dirs",
    "         /P  -  stop for Pagebreaks          /A[:]{rshad} - Attribute select",
    "         /T  -  show aTtributes",
    "         /H  -  show Hidden files            /M - Mono display",
    "         /B  -  Bare format                  /L - use Lowercase",
    "         /F  -  Full path names              /C - use upperCase",
    "         /U  -  sUmmary only                 /J - Justify",
    "         /Z  -  view ZIP files               /R - Redirect to standard out ",
    "         /D  -  show 4DOS Descriptions / ZIP/ARJ comments",
    "         /E  -  show long names              /S - include Sub-dirs",
    "",
    "Options can be preset in the environment variable PELM using the SET command.",
    "Override switches with a preceding hyphen (-). For example /-P",
};

constexpr const char* kTitle = "Pelmora 10.1  Colour directory lister  Copyright (c) the Pelmora developers";

bool IsHelpRequest(const std::string& word) { return word == "/?" || word == "-?" || word == "--help"; }

void ShowTitle(Console& con) {
  con.Highlight();
  con.WriteLine(kTitle);
  con.RestoreNormal();
}

// The words for a folder the search may not read: the DOS error and the
// folder. (A path that does not exist lists nothing, as always.)
std::string AccessDeniedLine(const Lister& lister) {
  return DosErrorText(lister.state.searchResult) + ": " + PrintableText(lister.listingDir.view());
}

void Render(Lister& lister, std::uint8_t pass) {
  lister.state.pass = pass;
  RenderListing(lister);
}

// One listing of a run: a folder and the name patterns whose entries it
// lists, in the order the words gave them.
struct Listing {
  DosPath folder;
  std::vector<std::string> patterns;
};

// The completed path words, one listing per folder in the order the
// folders first come; words of one folder share its listing.
std::vector<Listing> Listings(const std::vector<DosPath>& paths) {
  std::vector<Listing> listings;
  for (const DosPath& path : paths) {
    const std::string_view folder = dospath::DirectoryPart(path.view());
    const std::string_view pattern = dospath::NamePart(path.view());
    auto it = std::find_if(listings.begin(), listings.end(),
                           [&](const Listing& l) { return dospath::EqualNoCase(l.folder.view(), folder); });
    if (it == listings.end()) it = listings.insert(listings.end(), Listing{folder, {}});
    if (std::find(it->patterns.begin(), it->patterns.end(), pattern) == it->patterns.end())
      it->patterns.emplace_back(pattern);
  }
  return listings;
}

// The path a listing shows: its folder and its patterns joined by ';', as
// many as fit, then ";..." for the rest.
DosPath ShownPath(const Listing& listing) {
  constexpr std::size_t kWidth = DosPath::capacity();
  constexpr std::string_view kMore = ";...";
  std::string shown(listing.folder.view());
  for (std::size_t i = 0; i < listing.patterns.size(); ++i) {
    const std::string& pattern = listing.patterns[i];
    if (i == 0) {
      shown += pattern;
      continue;
    }
    const std::size_t room = i + 1 == listing.patterns.size() ? kWidth : kWidth - kMore.size();
    if (shown.size() + 1 + pattern.size() > room) {
      shown += kMore;
      break;
    }
    shown += ';';
    shown += pattern;
  }
  return shown;
}

// A hidden or system sub-folder is entered when /H is on, or when /A is
// on and its hidden and system bits agree with the selection.
bool Entered(const Settings& s, std::uint8_t attributes) {
  constexpr std::uint8_t kSpecial = attr::Hidden | attr::System;
  if ((attributes & kSpecial) == 0 || s.showHidden) return true;
  if (!s.attrFilter) return false;
  return (attributes & s.attrMask & kSpecial) == (s.attrRequired & kSpecial);
}

// The listings of a run, one after another: each folder with its header,
// entries and archives; under /S each sub-folder after it, depth first.
class Run {
 public:
  explicit Run(Lister& lister) : l_(lister), options_(lister.settings) {}

  /// The listing, then (under /S) the folders below it.
  void Tree(const Listing& listing, bool below = false);
  /// A folder after the first could not be read: the run fails at its end.
  bool Denied() const { return denied_; }

 private:
  std::vector<FileEntry> List(const Listing& listing, bool below);
  std::vector<FileEntry> SubFolders();
  void EndListing();
  void StartRows(int headerLines);
  void Notice(std::string_view text);

  Lister& l_;
  const Settings options_;  // as parsed: every listing starts from them
  bool first_ = true;
  bool open_ = false;       // a listing was written and not yet ended
  char drive_ = 0;
  std::int64_t firstFree_ = 0;
  std::uint32_t rowUnit_ = 1;  // EntryUnitsPerRow of the last listing
  bool denied_ = false;        // a later folder of the run could not be read
};

void Run::Tree(const Listing& listing, bool below) {
  const std::vector<FileEntry> folders = List(listing, below);
  std::size_t longest = 0;
  for (const std::string& p : listing.patterns) longest = std::max(longest, p.size());
  for (const FileEntry& folder : folders) {
    std::string name(folder.name.view());
    if (!name.empty() && name.back() == '.') name.pop_back();
    std::string path = listing.folder.str() + name + '\\';
    if (path.size() > kSearchFolderWidth || path.size() + longest > DosPath::capacity()) {
      Notice("  Path too long to list: " + path);
      continue;
    }
    Tree(Listing{path, listing.patterns}, true);
  }
}

// Lists one folder; gives the folders below it to enter under /S, in the
// listing's order. A folder `below` the one named that has nothing to list
// is passed over without a word, so that a wildcard over a tree shows the
// folders that hold what it selects.
std::vector<FileEntry> Run::List(const Listing& listing, bool below) {
  Settings& s = l_.settings;
  ListingState& state = l_.state;
  EndListing();

  // Each listing chooses its own columns (/Y) and looks for its own
  // DESCRIPT.ION (/D), from the options as given.
  s.columns = options_.columns;
  s.descriptions = options_.descriptions;
  SetListingPath(l_, ShownPath(listing).view());
  std::vector<DosPath> paths;
  for (const std::string& p : listing.patterns) paths.emplace_back(listing.folder.str() + p);

  const char drive = dospath::Upper(s.path.empty() ? '@' : s.path[0]);
  const bool newDrive = first_ || drive != drive_;
  if (newDrive) {
    // Clusters of this drive; the free space shown is the first drive's.
    state.clusterSize = 0;
    QueryDriveSpace(l_);
    if (first_)
      firstFree_ = state.freeBytes;
    else
      state.freeBytes = firstFree_;
  }

  state.archiveMode = false;
  ScanDirectory(l_, paths);
  if (state.searchResult == doserr::AccessDenied) {
    // A folder that may not be read: the first listing of a run ends it
    // before anything is shown; a later one (a further path word, a
    // sub-folder under /S) is named and the run goes on to fail at its end.
    if (first_) {
      l_.con.WriteLine(AccessDeniedLine(l_));
      Terminate(1);
    }
    Notice(AccessDeniedLine(l_));
    denied_ = true;
    return {};
  }
  std::vector<FileEntry> folders;
  if (s.subdirs) folders = SubFolders();
  drive_ = drive;
  if (below && l_.table.entryCount == 0) return folders;
  SortTable(l_);
  if (s.autoColumns) AutoColumns(l_);
  l_.layout = MakeLayout(l_);

  if (first_) {
    PrintHeader(l_);
  } else if (!s.summaryOnly && !s.bare) {
    StartRows(newDrive ? 4 : 3);
    PrintHeader(l_, newDrive);
  } else {
    StartRows(0);
  }
  rowUnit_ = static_cast<std::uint32_t>(EntryUnitsPerRow(l_.layout));
  state.rowWrapMark = l_.con.WrappedRows();  // the header's own lines are not a row

  if (s.groupDirs) {
    // Directories, then files, flowing on in one grid.
    Render(l_, 1);
    if (l_.table.entryCount > 0) Render(l_, 2);
  } else {
    Render(l_, 0);
  }
  if (s.archives && l_.table.entryCount > 0) ListArchives(l_);

  first_ = false;
  open_ = true;
  return folders;
}

// Every folder of the listing's folder that /S enters: no links (a folder
// is entered once, and a walk never loops), no "." and "..".
std::vector<FileEntry> Run::SubFolders() {
  const Settings& s = l_.settings;
  std::uint8_t mask = attr::Directory | attr::ReadOnly | attr::Archive;
  if (s.showHidden || s.attrFilter) mask |= attr::Hidden | attr::System;
  DosPath search(l_.listingDir.view());
  search += "*.*";
  std::vector<FileEntry> folders;
  FindData fd;
  for (int result = l_.dos.FindFirst(search.view(), mask, fd); result == 0; result = l_.dos.FindNext(fd)) {
    const std::string_view name = fd.name.view();
    if ((fd.attr & attr::Directory) == 0 || fd.link || name == "." || name == "..") continue;
    if (!Entered(s, fd.attr)) continue;
    FileEntry e;
    e.attr = fd.attr;
    e.time = fd.time;
    e.name = name;
    if (name.find('.') == std::string_view::npos) e.name += '.';  // as the table holds names
    folders.push_back(e);
  }
  SortEntries(folders, s.sortOrder);
  return folders;
}

// Ends the listing written last: its open row, and the warning when its
// table filled up (the last listing's comes with the summary).
void Run::EndListing() {
  if (!open_) return;
  open_ = false;
  Console& con = l_.con;
  ListingState& state = l_.state;
  const Layout& layout = l_.layout;
  con.SetAttribute(7);
  if (layout.kind == Layout::Kind::Grid && state.entryCounter % static_cast<std::uint32_t>(layout.perRow) != 0)
    con.WriteLine();
  std::uint32_t rows = (state.entryCounter + rowUnit_ - 1) / rowUnit_;
  if (state.tableFull && !l_.settings.bare) {
    PrintTableFull(l_);
    con.SetAttribute(7);
    rows += 2;
  }
  state.tableFull = false;
  state.entryCounter = rows * rowUnit_;
}

// Counts the header lines of a later listing as rows for the page stops,
// stopping first when not a row of entries would fit below them, and
// starts the listing's rows at a row's beginning.
void Run::StartRows(int headerLines) {
  ListingState& state = l_.state;
  std::uint32_t rows = (state.entryCounter + rowUnit_ - 1) / rowUnit_ + static_cast<std::uint32_t>(headerLines);
  const std::int64_t rowsLeft = static_cast<std::int64_t>(l_.con.RowsMinus1()) - state.pageReserve;
  if (l_.settings.pageStops && headerLines > 0 && static_cast<std::int64_t>(rows) >= rowsLeft) {
    PressAnyKey(l_);
    rows = static_cast<std::uint32_t>(headerLines);
  }
  state.entryCounter = rows * static_cast<std::uint32_t>(EntryUnitsPerRow(l_.layout));
}

// A line of its own between listings, in the message colour.
void Run::Notice(std::string_view text) {
  EndListing();
  Console& con = l_.con;
  con.SetAttribute(l_.settings.mono ? 15 : 14);
  con.Write(PrintableText(text));
  con.SetAttribute(7);
  con.WriteLine();
  l_.state.entryCounter += rowUnit_;
}

}  // namespace

void ShowHelp(Lister& lister) {
  Console& con = lister.con;
  con.WriteLine();
  ShowTitle(con);
  con.WriteLine("Free to use, copy and share.");
  con.WriteLine();
  for (const char* line : kHelpBody) con.WriteLine(line);
}

void AutoColumns(Lister& lister) {
  Settings& s = lister.settings;
  const std::int32_t n = lister.table.entryCount;
  if (n < 18)
    s.columns = 1;
  else if (n < 35)
    s.columns = 2;
  else if (n < 52)
    s.columns = 3;
  else if (n < 69 || !s.autoColumnsWide)
    s.columns = 4;
  else if (n < 86)
    s.columns = 5;
  else
    s.columns = 6;
}

int RunLister(Platform platform) {
  Lister lister(platform);
  return RunLister(lister);
}

int RunLister(Lister& lister) {
  Dos& dos = lister.dos;
  Console& con = lister.con;
  Settings& s = lister.settings;
  ListingState& state = lister.state;

  // Output to a pipe or a file gets all the text from the start, the help
  // screen included.
  if (con.OutputRedirected()) con.UseStandardOutput();

  // A help request anywhere wins over everything, invalid switches included;
  // then a request for the version.
  const auto& params = dos.Params();
  for (std::size_t i = 1; i < params.size(); ++i) {
    if (IsHelpRequest(params[i])) {
      ShowHelp(lister);
      con.WriteLine();
      return 0;
    }
  }
  for (std::size_t i = 1; i < params.size(); ++i) {
    if (params[i] == "--version") {
      ShowTitle(con);
      return 0;
    }
  }

  s.videoMode = con.VideoMode();
  state.entryCounter = 0;
  ParseOptions(lister);
  // The rows that text took on the screen count only for the page stops.
  if (!s.pageStops) con.StopCountingWrappedRows();

  // Only /V changes the mode; it is not set back at exit.
  if (con.VideoMode() != s.videoMode) con.SetVideoMode(static_cast<std::uint8_t>(s.videoMode));

  con.SetAttribute(7);
  state.pageReserve = 4;
  state.totalBytes = 0;
  state.allocatedBytes = 0;
  state.listedTotal = 0;
  state.unknownDetails = 0;
  state.entryCounter = 0;

  Run run(lister);
  for (const Listing& listing : Listings(s.paths)) run.Tree(listing);

  con.SetAttribute(7);
  con.WriteLine();
  PrintSummary(lister);
  if (state.unknownDetails > 0) {
    // Entries of a folder that may be read but not searched were listed by
    // name only: the run says so and does not pass for complete.
    con.WriteLine(" Details of " + std::to_string(state.unknownDetails) +
                  (state.unknownDetails == 1 ? " entry" : " entries") + " missing: " +
                  DosErrorText(doserr::AccessDenied));
    return 1;
  }
  return run.Denied() ? 1 : 0;
}
