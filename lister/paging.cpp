// Page stops: after every listed entry the rows written since the last stop
// are compared with the rows the screen has left, keeping a reserve for the
// header above the first page and the summary below the last.
//
// In the grid a row holds several entries; in the bare and full-path lists
// every entry is a line of its own, so there each entry counts as a row and
// the stop comes after a screenful of lines, not after several screens.
// Rows that ran past the right edge of the screen (a long description on a
// narrow screen) take more than one screen line; the lines they took beyond
// one count as rows too, and the stop comes before a row as tall as the
// tallest yet would no longer fit, so the header never scrolls away before
// the first stop. A grid stops only where a row ends.
#include "lister/paging.h"

void PageStep(Lister& lister, std::int32_t i) {
  ListingState& state = lister.state;
  const Layout& layout = lister.layout;
  ++state.entryCounter;
  if (!lister.settings.pageStops) return;

  const bool lines = layout.Lines();
  const auto divisor = static_cast<std::uint32_t>(EntryUnitsPerRow(layout));
  const std::int64_t columns = lines ? 1 : layout.Narrowed() ? layout.perRow : layout.columns;
  const std::int64_t rowsLeft = static_cast<std::int64_t>(lister.con.RowsMinus1()) - state.pageReserve;
  if (state.entryCounter % divisor != 0) return;
  const std::uint64_t wrapped = lister.con.WrappedRows();
  const auto rowLines = static_cast<std::int64_t>(1 + wrapped - state.rowWrapMark);
  state.rowWrapMark = wrapped;
  if (rowLines > state.tallestRow) state.tallestRow = rowLines;
  // The stop comes when the next row, taken to be as tall as the tallest
  // so far, would not fit; with rows of one line each that is the plain
  // count of rows.
  const auto written = static_cast<std::int64_t>(state.entryCounter / divisor + (wrapped - state.wrapMark));
  if (written + state.tallestRow <= rowsLeft + 1) return;

  state.entryCounter = 0;
  {
    StreamScope question(lister.con, Stream::Question);
    // 4 or 7 columns with attributes, where fewer entries share a row.
    if (!lines && layout.fullRow < layout.columns) lister.con.Write("   ");
    PressAnyKey(lister);
  }
  state.wrapMark = lister.con.WrappedRows();
  const std::int64_t stillToCome =
      static_cast<std::int64_t>(lister.table.entryCount) - rowsLeft * columns;
  state.pageReserve = stillToCome > i ? 2 : 5;
}

// The prompt and the key are a question: with the output redirected they
// go to the terminal, never into the output.
void PressAnyKey(Lister& lister) {
  Console& con = lister.con;
  StreamScope question(con, Stream::Question);
  con.Write("   ");
  con.SetForeground(0);
  con.SetBackground(7);
  con.Write("  Press any key to continue ...   ");
  con.SetForeground(7);
  con.SetBackground(0);
  const std::uint8_t key = con.GetKey();
  con.WriteLine();
  if (key == 27) Terminate(0);
}
