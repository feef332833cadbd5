#pragma once
// The first sheet of a spreadsheet (.xlsx through QuaZip, .xls through FreeXL) as a matrix of
// cells by position from the sheet's first row and column; no row is taken as a header.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <climits>
#include <map>
#include <stdexcept>

namespace core {

class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A cell: empty, a number (double) or a text (QString); dates and times come as their texts.
struct Cell {
    QVariant value;
    bool is_empty() const { return !value.isValid(); }
    bool is_number() const { return value.typeId() == QMetaType::Double; }
    // A text unchanged; a number in ordinary decimal notation ("0.25", "3.0", "0.000005").
    QString text() const;
};

// The part of a sheet that a reading keeps: rows below `rows`, columns below `columns`. Cells
// outside it are never interpreted, so they cannot fail the reading.
struct SheetWindow {
    int rows = INT_MAX;
    int columns = INT_MAX;
};

// What a reading may take, whatever the file says of itself: a file past a limit is refused
// with the limit named. The sizes a zip directory declares are never trusted; what is inflated
// is counted.
struct SheetLimits {
    int entries = 10000;                   // the entries of an .xlsx archive (a workbook of a
                                           // hundred sheets has a few hundred)
    qint64 part_bytes = qint64(256) << 20; // what one part of an .xlsx may inflate to
    qint64 run_chars = qint64(256) << 10;  // one text, tag or CDATA section of a part (a cell
                                           // holds at most 32767 characters, escaped six times)
    int depth = 64;                        // elements inside each other (a sheet needs seven)
    int elements = 5000000;                // the elements of one part, read or passed over (a
                                           // sheet of 100 000 cells has about 250 000): each
                                           // takes time, kept or not
    int cells = 100000;                    // the cells kept
    qint64 text_chars = qint64(8) << 20;   // the texts of all cells kept, together
    qint64 xls_bytes = qint64(512) << 20;  // the memory the .xls reader may take
    int xls_seconds = 30;                  // how long the .xls reader may take
};

// Only the cells that hold something are stored, so memory follows the data, not the sheet's
// declared size (a lone value in XFD1048576 is one cell).
struct Sheet {
    std::map<int, std::map<int, Cell>> cells; // row -> column -> cell
    // One past the last row and column that hold something.
    int rows() const { return cells.empty() ? 0 : cells.rbegin()->first + 1; }
    int columns = 0;
    // An empty cell for any position that holds nothing.
    const Cell& at(int row, int column) const;
};

// "C" for the column 2, as the spreadsheet program names its columns.
QString column_letters(int column);

// Reads the cells of the first sheet inside `window`; throws SpreadsheetError with a reason in
// Chinese when the file cannot be read or passes a limit. A formula is read as the number or
// text stored with it (an empty text as an empty cell); one stored without its result, or with
// an error or a truth value for it, refuses the file with its cell named. Truth values and
// errors that are no formulas come as their texts ("True", "#N/A"). The format is chosen by the content (a
// zip archive is .xlsx), not by the name. An .xlsx is read as a stream: memory stays within the
// limits. An .xls is read by FreeXL in a program of its own (xls_reader/) under limits of memory
// and time, since FreeXL sets aside memory for every cell the file declares.
Sheet read_first_sheet(const QString& path, SheetWindow window = {}, SheetLimits limits = {});

// Where the .xls reading program is looked for: beside the program in ../lib/tesmorak/ only, as
// installed and as built (bin/ and lib/tesmorak/ of the build tree).
QStringList xls_reader_candidates();
// Replaces the candidates (tests); an empty list restores the built-in ones.
void set_xls_reader_candidates(const QStringList& programs);

} // namespace core
