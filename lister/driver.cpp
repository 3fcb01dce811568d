// The lister's main program: one pass through the phases, start to exit.
#include "lister/driver.h"

#include "lister/archive/archive.h"
#include "lister/drivequery.h"
#include "lister/textout.h"
#include "lister/options.h"
#include "lister/render.h"
#include "lister/scan.h"
#include "lister/sort.h"
#include "lister/summary.h"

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
    "",
    "Options can be preset in the environment variable PELM using the SET command.",
    "Override switches with a preceding hyphen (-). For example /-P",
};

bool IsHelpRequest(const std::string& word) { return word == "/?" || word == "-?"; }

// A folder the search may not read ends the run with the DOS error in
// words. (A path that does not exist lists nothing, as always.)
void CheckSearchResult(Lister& lister) {
  const int result = lister.state.searchResult;
  if (result != doserr::AccessDenied) return;
  const std::string_view path = lister.settings.path.view();
  const std::string_view folder = path.substr(0, path.find_last_of("\\:") + 1);
  lister.con.WriteLine(DosErrorText(result) + ": " + PrintableText(folder));
  Terminate(1);
}

void Render(Lister& lister, std::uint8_t pass) {
  lister.state.pass = pass;
  RenderListing(lister);
}

}  // namespace

void ShowHelp(Lister& lister) {
  Console& con = lister.con;
  con.WriteLine();
  con.Highlight();
  con.WriteLine("Pelmora 10.1  Colour directory lister  Copyright (c) the Pelmora developers");
  con.RestoreNormal();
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

  // A help request anywhere wins over everything, invalid switches included.
  const auto& params = dos.Params();
  for (std::size_t i = 1; i < params.size(); ++i) {
    if (IsHelpRequest(params[i])) {
      ShowHelp(lister);
      con.WriteLine();
      return 0;
    }
  }

  s.videoMode = con.VideoMode();
  state.entryCounter = 0;
  ParseOptions(lister);

  // Only /V changes the mode; it is not set back at exit.
  if (con.VideoMode() != s.videoMode) con.SetVideoMode(static_cast<std::uint8_t>(s.videoMode));

  con.SetDirectWrite(con.VideoMode() <= 3);
  con.SetAttribute(7);

  QueryDriveSpace(lister);
  ScanDirectory(lister);
  CheckSearchResult(lister);
  SortTable(lister);
  if (s.autoColumns) AutoColumns(lister);
  PrintHeader(lister);

  state.pageReserve = 4;
  state.rowWrapMark = con.WrappedRows();  // the header's own lines are not a row
  state.totalBytes = 0;
  state.allocatedBytes = 0;
  state.entryCounter = 0;

  if (s.groupDirs) {
    // Directories, then files, flowing on in one grid.
    Render(lister, 1);
    if (lister.table.entryCount > 0) Render(lister, 2);
  } else {
    Render(lister, 0);
  }

  if (s.archives && lister.table.entryCount > 0) ListArchives(lister);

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
  return 0;
}
