#pragma once
// What the .xls reading program (xls_reader/) sends the spreadsheet reader on its standard
// output: records of one kind byte and two 32-bit numbers in the machine's order, then what the
// kind carries. Both ends are built together, so nothing more is agreed.
//   number: row, column, the double
//   text:   row, column, a 32-bit byte count, the UTF-8 bytes
//   error:  stage, FreeXL's code (for the stream stage a StreamFault, for the cell stage a
//           CellFault); then a second error head with the cell's row and column (-1 for none)
//   done:   the kind byte alone, after the last cell

namespace core::xls {

enum Record : char { kNumber = 'N', kText = 'T', kError = 'E', kDone = 'D' };
enum Stage : int { kOpen = 1, kSelect = 2, kDimensions = 3, kValue = 4, kStream = 5, kCell = 6 };
// What is wrong with the chain of sectors that holds the workbook stream; or the file is no
// compound file at all, so no .xls.
enum StreamFault : int { kSound = 0, kLoop = 1, kOutside = 2, kShort = 3, kNotCompound = 4 };
// What the program's own reading of the records that FreeXL leaves out (formulas, truth values,
// errors, rich texts) finds: the low byte; a truth value or an error's code in the next.
enum CellFault : int {
    kNoResult = 1,           // a formula whose result was never stored
    kTruthResult = 2,        // a formula whose stored result is a truth value
    kErrorResult = 3,        // a formula whose stored result is an error
    kTextStoredAsNumber = 4, // a formula that gives a text, with a number stored for its result
    kTextMissing = 5,        // a formula's text result missing or cut short
    kBrokenCell = 6,         // a cell's record cut short, or holding what no cell holds
    kBrokenRecords = 7,      // the sheet's records cut short, or not where the workbook says
    kEncrypted = 8,          // the workbook is encrypted
};

// An error value's text, as the spreadsheet programs show it; null for a code that is none.
inline const char* error_text(int code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return nullptr;
    }
}

} // namespace core::xls
