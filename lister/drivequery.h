// Free space and cluster size of the listed drive, with the
// Abort, Retry, Ignore prompt; DOS error texts.
#pragma once

#include <string>

#include "lister/context.h"

void QueryDriveSpace(Lister& lister);
/// Text for the last DOS extended error.
std::string DosErrorText(const Dos& dos);
/// Text for a DOS extended error code.
std::string DosErrorText(int code);
