// Page stops: after every listed entry the rows written since the last stop
// are compared with the rows the screen has left, keeping a reserve for the
// header above the first page and the summary below the last.
//
// In the grid a row holds several entries; in the bare and full-path lists
// every entry is a line of its own, so there each entry counts as a row and
// the stop comes after a screenful of lines, not after several screens.
#include "lister/paging.h"

void PageStep(Lister& lister, std::int32_t i) {
  ListingState& state = lister.state;
  const Layout& layout = lister.layout;
  ++state.entryCounter;
  if (!lister.settings.pageStops) return;

  const bool lines = layout.Lines();
  const auto divisor = static_cast<std::uint32_t>(EntryUnitsPerRow(layout));
  const std::int64_t columns = lines ? 1 : layout.columns;
  const std::int64_t rowsLeft = static_cast<std::int64_t>(lister.con.RowsMinus1()) - state.pageReserve;
  if (static_cast<std::int64_t>(state.entryCounter / divisor) <= rowsLeft) return;

  state.entryCounter = 0;
  // 4 or 7 columns with attributes, where fewer entries share a row.
  if (!lines && layout.perRow < layout.columns) lister.con.Write("   ");
  PressAnyKey(lister);
  const std::int64_t stillToCome =
      static_cast<std::int64_t>(lister.table.entryCount) - rowsLeft * columns;
  state.pageReserve = stillToCome > i ? 2 : 5;
}

void PressAnyKey(Lister& lister) {
  Console& con = lister.con;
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
