#pragma once
// The cells of the first sheet that FreeXL leaves out or reads as something else, read from the
// workbook stream's records here: formulas by the result the spreadsheet program stored with
// them, truth values and errors, and rich texts.

#include "core/xls_reader/compound_file.h"

#include <cstdint>

namespace xls_reader {

struct StoredCell {
    std::uint32_t row, col;
    std::uint32_t order; // the record's place: of two records for one cell the later counts
    // core::xls::kNumber, kText, kError (refused: `stage` and `code`), or 0 for a cell that
    // shows as empty.
    char kind;
    int stage, code;
    double number;
    std::uint32_t text_at, text_length; // UTF-8 in StoredCells::texts
};

struct StoredCells {
    Array<StoredCell> cells; // in the sheet's order: by row, column, then record
    Array<char> texts;
    // A fault of the sheet as a whole (a CellFault; none: 0).
    int fault = 0;
};

// The cells below `rows` and left of `cols`, from a compound file that passed its check.
void read_stored_cells(CompoundFile& file, std::uint32_t rows, std::uint32_t cols, StoredCells& out);

} // namespace xls_reader
