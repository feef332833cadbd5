#pragma once
// The first sheet of a spreadsheet (.xlsx through QuaZip, .xls through FreeXL) as a matrix of
// cells by position from the sheet's first row and column; no row is taken as a header.
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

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
    // A text unchanged; a number in its shortest decimal form ("0.25", "3.0").
    QString text() const;
};

struct Sheet {
    std::vector<std::vector<Cell>> cells; // rows, each of `columns` cells
    int rows() const { return int(cells.size()); }
    int columns = 0;
    // An empty cell for any position outside the rectangle.
    const Cell& at(int row, int column) const;
};

// Reads the first sheet; throws SpreadsheetError with a reason when the file cannot be read.
// The format is chosen by the content (a zip archive is .xlsx), not by the name.
Sheet read_first_sheet(const QString& path);

} // namespace core
