// Options from the PELM environment variable and the command line.
#pragma once

#include "lister/context.h"

/// Fills lister.settings; on an invalid switch writes the help screen and
/// "  Invalid option: " and ends the program with exit code 1.
void ParseOptions(Lister& lister);
