// The lister's main program: help check, options, video mode, console
// set-up, drive query, scan, sort, automatic columns, header, listing,
// archives, summary.
#pragma once

#include "lister/context.h"

/// Runs the lister once on the platform and returns its exit code.
int RunLister(Platform platform);
/// Runs the phases on an already built context (tests may preset it).
int RunLister(Lister& lister);

/// Writes the 22-line help screen to the console.
void ShowHelp(Lister& lister);
/// Sets Settings.columns from FileTable.entryCount.
void AutoColumns(Lister& lister);
