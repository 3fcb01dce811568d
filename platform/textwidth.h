// How a terminal lays out Unicode text: the cells each character takes, and
// which characters must not reach it as they are.
#pragma once

/// Cells a terminal gives the character: 2 for the wide characters of East
/// Asian scripts and most pictographs, 0 for combining marks and other
/// characters that join the one before, 1 for the rest. Terminals differ at
/// the edges; this follows the common tables.
int TerminalCells(char32_t cp);

/// True for characters that act on a terminal instead of showing: the C0
/// and C1 controls, DEL, the line and paragraph separators and the bidi
/// embedding, override and isolate controls.
bool IsTerminalControl(char32_t cp);
