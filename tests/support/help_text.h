// The lister's help screen from its usage line on, as users see it.
#pragma once

namespace testsupport {

// One string per row of the help screen, in row order, from the usage line to the hint about the
// hyphen; the rows are kept exactly, trailing blanks included, so a test comparing the screen row
// by row can use them as they stand, and the empty string is the blank row between the option list
// and the note about the environment variable.
inline constexpr const char* kHelpBody[] = {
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

}  // namespace testsupport
