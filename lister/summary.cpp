// The volume header above the listing, the running totals, and the summary
// below it.
#include "lister/summary.h"

#include <cstdint>
#include <limits>
#include <string>

#include "lister/render.h"
#include "lister/textout.h"
#include "platform/dospath.h"

namespace {

constexpr std::int64_t kMaxTotal = std::numeric_limits<std::int64_t>::max();

// Totals stop at the largest value instead of wrapping.
std::int64_t AddCapped(std::int64_t total, std::int64_t amount) {
  if (amount <= 0) return total;
  // (A sum of a positive amount passes the largest total exactly when it
  // overflows.)
  std::int64_t sum;
  return __builtin_add_overflow(total, amount, &sum) ? kMaxTotal : sum;
}

char DriveLetter(const Settings& settings) { return settings.path.empty() ? '?' : dospath::Upper(settings.path[0]); }

// "n.nM" when the count of K is above 1024, else "nnnnk", both in 4.
// Writes the figure in `figureColour` and the unit with `tail` in 7.
void WriteKFigure(Console& con, std::int64_t k, std::uint8_t figureColour, std::string_view tail) {
  con.SetForeground(figureColour);
  if (k > 1024) {
    con.Write(RightAligned(FixedText(static_cast<double>(k) / 1024.0, 1), 4));
    con.SetForeground(7);
    con.Write(std::string("M") + std::string(tail));
  } else {
    con.Write(RightAligned(std::to_string(k), 4));
    con.SetForeground(7);
    con.Write(std::string("k") + std::string(tail));
  }
}

}  // namespace

void AccountEntry(Lister& lister, const FileEntry& entry) {
  const std::int64_t size = entry.size;
  // An empty entry adds nothing, and neither does one seen by name only
  // (its size, kUnknownSize, is below 0).
  if (size <= 0) return;
  ListingState& state = lister.state;
  state.totalBytes = AddCapped(state.totalBytes, size);
  if (state.archiveMode) return;
  const std::uint64_t cluster = state.clusterSize;
  // Without a cluster size (the drive query was ignored) the sizes are
  // taken as they are: the nearest figure the lister can give.
  std::int64_t allocated = size;
  if (cluster > 0) {
    // Up to the next whole cluster, unless that passes the largest total.
    // Clusters are a power of two in size as a rule: then no division
    // (and no overflow: the size is below 2^63, the cluster below 2^32).
    const auto bytes = static_cast<std::uint64_t>(size);
    const std::uint64_t whole = (cluster & (cluster - 1)) == 0 ? (bytes + cluster - 1) & ~(cluster - 1)
                                                               : (bytes + cluster - 1) / cluster * cluster;
    allocated = whole > static_cast<std::uint64_t>(kMaxTotal) ? kMaxTotal : static_cast<std::int64_t>(whole);
  }
  state.allocatedBytes = AddCapped(state.allocatedBytes, allocated);
}

void AccountMembers(Lister& lister, std::span<const FileEntry> members) {
  // An empty member adds nothing, and neither does one of unknown size.
  std::int64_t total = lister.state.totalBytes;
  for (const FileEntry& member : members) total = AddCapped(total, member.size);
  lister.state.totalBytes = total;
}

namespace {

void WriteVolumeLine(Lister& lister, char drive) {
  Console& con = lister.con;
  const Settings& settings = lister.settings;
  con.Write(" Volume (");
  con.SetForeground(15);
  con.Write(std::string(1, drive) + ":");
  con.SetForeground(7);
  con.Write("): ");
  con.SetForeground(15);
  con.Write(lister.volumeLabel.empty() ? std::string("<none>") : PrintableText(lister.volumeLabel.view()));
  if (!settings.noDiskSize) {
    con.SetForeground(7);
    con.Write("     Size: ");
    const std::int64_t size = lister.dos.DiskSize(drive - 64);
    con.SetForeground(15);
    if (size < 0)
      con.Write("<unkown>");
    else
      con.Write(FixedText(static_cast<double>(size) / 1048576.0, 2) + " MB");
  }
  con.WriteLine();
}

}  // namespace

void PrintHeader(Lister& lister, bool volumeLine) {
  Console& con = lister.con;
  const Settings& settings = lister.settings;
  if (settings.redirect && !con.UsingStandardOutput()) con.UseStandardOutput();
  if (settings.bare) return;

  const char drive = DriveLetter(settings);
  con.SetForeground(7);
  con.WriteLine();
  if (volumeLine) WriteVolumeLine(lister, drive);
  con.SetForeground(7);
  con.Write(" Directory of ");
  con.SetForeground(15);
  con.Write(PrintableText(settings.path.view()));
  con.WriteLine();
  if (!settings.summaryOnly) con.WriteLine();
}

void PrintTableFull(Lister& lister) {
  Console& con = lister.con;
  con.SetForeground(15);
  con.WriteLine("                 Too many files to display !! (max=10000)");
  con.WriteLine();
}

void PrintSummary(Lister& lister) {
  Console& con = lister.con;
  const Settings& settings = lister.settings;
  const ListingState& state = lister.state;
  if (settings.bare) return;

  const std::uint8_t c = settings.mono ? 15 : 14;
  const std::int64_t n = state.listedTotal;
  // On a screen too narrow for the layout a row holds fewer entries, and
  // the last row is open when the count is not a multiple of those.
  const Layout& layout = lister.layout;
  const std::int64_t columns = layout.Narrowed() ? layout.perRow : layout.columns;
  con.SetForeground(c);
  // The last listing's last row, when it was not full, is closed.
  if (settings.summaryOnly || state.listingEntries % columns != 0) con.WriteLine();
  // The warning is about the last folder's own entries (earlier listings
  // had theirs at their end): members of archives listed after it may
  // take the count past the table's size without anything left out.
  if (state.tableFull) {
    PrintTableFull(lister);
    con.SetForeground(c);
  }

  // First line: bytes listed, their K or M figure, the count, and from
  // column 45 the bytes allocated in whole clusters.
  con.Write(" " + RightAligned(ThousandsText(state.totalBytes), 10));
  con.SetForeground(7);
  con.Write(" bytes (");
  const std::int64_t total = state.totalBytes < 0 ? 0 : state.totalBytes;
  WriteKFigure(con, (total >> 10) + ((total & 1023) != 0 ? 1 : 0), c, ") in ");
  con.SetForeground(15);
  con.Write(std::to_string(n));
  con.SetForeground(7);
  con.Write(n == 1 ? " file," : " files,");
  con.MoveCursor(45, con.CursorY());
  con.SetForeground(15);
  con.Write(ThousandsText(state.allocatedBytes));
  con.SetForeground(7);
  con.Write(" bytes allocated.");
  con.WriteLine();

  // Second line: the free space, cut down to whole K.
  if (state.freeBytes >= 0) {
    con.SetForeground(c);
    con.Write(" " + RightAligned(ThousandsText(state.freeBytes), 10));
    con.SetForeground(7);
    con.Write(" bytes (");
    WriteKFigure(con, state.freeBytes >> 10, c, ") free ");
  } else {
    con.SetForeground(7);
    con.Write("Unknown bytes free");
  }
  con.SetForeground(7);
  con.WriteLine();
}
