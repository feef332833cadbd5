#pragma once
// The 40 normal-temperature davit sizes (HG/T 21639) the condition diagram can show, keyed by
// lifting mass W and reach S.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace condition {

// One davit size: 46 fields. Every field but `No` is a whole number of kg or mm held as a double.
// The bend radius is stored under the key "R" and named `Rb`, since `R` is the shell radius.
struct DavitRow {
    double W = 0, S = 0, L = 0, H = 0, OD = 0, Th = 0, Rb = 0, e = 0, l = 0, mass = 0;
    QString No;
    double A1 = 0, A2 = 0, A3 = 0, A4 = 0, A5 = 0, A6 = 0, A7 = 0, A8 = 0, A9 = 0, A10 = 0;
    double A11 = 0, A12 = 0, A13 = 0, A14 = 0, A15 = 0, A16 = 0, A17 = 0, A18 = 0, A19 = 0;
    double A20 = 0, A21 = 0, A22 = 0, A23 = 0, A24 = 0, A25 = 0, A26 = 0, A27 = 0, A28 = 0;
    double A29 = 0, A30 = 0, A31 = 0, A32 = 0, A33 = 0, A34 = 0, A35 = 0;

    // The 46 keys in field order: "W", "S", "L", "H", "OD", "Th", "R", "e", "l", "mass", "No",
    // "A1" .. "A35".
    static const QStringList& keys();
    // The numeric field of a key ("R" is `Rb`); throws std::out_of_range for "No" or an unknown key.
    double number(QStringView key) const;

    friend bool operator==(const DavitRow&, const DavitRow&) = default;
};

struct DavitTableEntry {
    QString key; // "常温吊柱W=500 S=800"
    DavitRow row;
};

// The table in its fixed order: the 26 rows of W 500, then the 14 rows of W 1000, each by
// increasing S. The automatic davit choice relies on this order (the last match wins).
const std::array<DavitTableEntry, 40>& david_sta_size();

// "常温吊柱W=" + W + " S=" + S, both as plain decimal integers.
QString david_size_key(long long W, long long S);

// A copy of the row stored under `key`; throws std::out_of_range naming the key when there is none.
DavitRow david_size_row(const QString& key);
// The row of load W (kg) and reach S (mm), as the tab's two davit boxes give them.
DavitRow david_size_row(long long W, long long S);

} // namespace condition
