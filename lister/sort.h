// The /O sort of the file table (members move with their MemberInfo).
#pragma once

#include "lister/context.h"

void SortTable(Lister& lister);
