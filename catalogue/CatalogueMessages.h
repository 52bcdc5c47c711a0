// The user's words for what went wrong with a catalogue or a size list, in the current
// language, naming the file and line.
#pragma once

#include "catalogue/CatalogueText.h"
#include "catalogue/SizeList.h"

#include <string>
#include <vector>

namespace tessel {

// The problem's text, then the file and, when known, its line.
std::string CatalogueErrorText(const TCatalogueError& Error);

// Shows the user CatalogueErrorText through the program's reporter.
void ReportCatalogueError(const TCatalogueError& Error);

// The lines of the size lists that were left out, one file and line to a row.
std::string BadSizeRowsText(const std::vector<TBadSizeRow>& Rows);

// Why a size cannot be created; empty for TSizeProblem::None.
std::string SizeProblemText(TSizeProblem Problem);

} // namespace tessel
