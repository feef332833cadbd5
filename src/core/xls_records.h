#pragma once
// What the .xls reading program (xls_reader/) sends the spreadsheet reader on its standard
// output: records of one kind byte and two 32-bit numbers in the machine's order, then what the
// kind carries. Both ends are built together, so nothing more is agreed.
//   number: row, column, the double
//   text:   row, column, a 32-bit byte count, the UTF-8 bytes
//   error:  stage, FreeXL's code (for the stream stage a StreamFault); then a second error head
//           with the cell's row and column
//   done:   the kind byte alone, after the last cell

namespace core::xls {

enum Record : char { kNumber = 'N', kText = 'T', kError = 'E', kDone = 'D' };
enum Stage : int { kOpen = 1, kSelect = 2, kDimensions = 3, kValue = 4, kStream = 5 };
// What is wrong with the chain of sectors that holds the workbook stream; or the file is no
// compound file at all, so no .xls.
enum StreamFault : int { kSound = 0, kLoop = 1, kOutside = 2, kShort = 3, kNotCompound = 4 };

} // namespace core::xls
