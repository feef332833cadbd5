/*
 * Builds the 40 davit rows once and answers lookups on them. Each row is joined from three
 * sources: the size columns in kBase, the fields kByDiameter holds for the pipe's OD, and
 * constants equal in all sizes. david_size_key makes the text key both when the table is built and
 * when a row is looked up by load and reach, so the two sides agree. A separate list of member
 * pointers gives access to the numeric fields by name.
 */
#include "condition/davit_table.h"

#include <stdexcept>

namespace condition {

namespace {

// The size-dependent columns of the standard; the A fields follow from W, OD and Th.
struct BaseRow {
    double W, S, L, H, OD, Th, Rb, e, l, mass;
};

// A row's place here fixes its number and its place in the finished table: kBase[0] becomes
// "HG/T21639-1". Inserting a row renumbers all rows after it, and the array size, build_table and
// the declared return type all hold the count 40.
constexpr BaseRow kBase[40] = {
    {500, 800, 3150, 900, 168, 10, 740, 250, 110, 236},
    {500, 900, 3400, 1000, 168, 10, 740, 250, 110, 250},
    {500, 1000, 3400, 1000, 168, 10, 740, 250, 110, 254},
    {500, 1100, 3400, 1000, 168, 10, 740, 250, 110, 258},
    {500, 1200, 3400, 1000, 168, 10, 740, 250, 110, 261},
    {500, 1300, 3900, 1100, 168, 10, 740, 250, 110, 285},
    {500, 1400, 3900, 1100, 168, 10, 740, 250, 110, 289},
    {500, 1500, 3900, 1100, 168, 10, 740, 250, 110, 293},
    {500, 1600, 4250, 1250, 168, 10, 740, 250, 110, 310},
    {500, 1800, 4250, 1250, 168, 12, 740, 250, 110, 359},
    {500, 2000, 4250, 1250, 168, 12, 740, 250, 110, 368},
    {500, 2200, 4850, 1350, 219, 10, 935, 300, 120, 480},
    {500, 2400, 4850, 1350, 219, 10, 935, 300, 120, 491},
    {500, 2600, 4850, 1350, 219, 10, 935, 300, 120, 501},
    {500, 2800, 5450, 1450, 219, 10, 935, 300, 120, 544},
    {500, 3000, 5450, 1450, 219, 12, 935, 300, 120, 632},
    {500, 3200, 5450, 1450, 219, 12, 935, 300, 120, 644},
    {500, 3400, 6050, 1550, 219, 12, 935, 300, 120, 693},
    {500, 3600, 6050, 1550, 219, 12, 935, 300, 120, 705},
    {500, 3800, 6050, 1550, 273, 12, 1300, 350, 130, 904},
    {500, 4000, 6550, 1700, 273, 12, 1300, 350, 130, 958},
    {500, 4200, 6550, 1700, 273, 12, 1300, 350, 130, 973},
    {500, 4400, 6550, 1700, 273, 12, 1300, 350, 130, 989},
    {500, 4600, 7150, 1800, 273, 12, 1300, 350, 130, 1050},
    {500, 4800, 7150, 1800, 273, 12, 1300, 350, 130, 1066},
    {500, 5000, 7150, 1800, 273, 12, 1300, 350, 130, 1087},
    {1000, 1000, 3400, 1000, 219, 10, 935, 300, 120, 348},
    {1000, 1100, 3400, 1000, 219, 10, 935, 300, 120, 353},
    {1000, 1200, 3400, 1000, 219, 10, 935, 300, 120, 358},
    {1000, 1300, 3900, 1100, 219, 10, 935, 300, 120, 389},
    {1000, 1400, 3900, 1100, 219, 10, 935, 300, 120, 393},
    {1000, 1500, 3900, 1100, 219, 10, 935, 300, 120, 399},
    {1000, 1600, 4250, 1250, 219, 12, 935, 300, 120, 475},
    {1000, 1800, 4250, 1250, 219, 12, 935, 300, 120, 487},
    {1000, 2000, 4250, 1250, 273, 12, 1300, 350, 130, 612},
    {1000, 2200, 4850, 1350, 273, 12, 1300, 350, 130, 691},
    {1000, 2400, 4850, 1350, 273, 12, 1300, 350, 130, 706},
    {1000, 2600, 4850, 1350, 273, 12, 1300, 350, 130, 722},
    {1000, 2800, 5450, 1450, 273, 14, 1300, 350, 130, 877},
    {1000, 3000, 5450, 1450, 273, 14, 1300, 350, 130, 895},
};

// The thirteen A fields that follow the pipe's outer diameter.
struct ByDiameter {
    double OD, A2, A4, A5, A7, A8, A9, A10, A14, A16, A17, A18, A20, A24;
};

// Each OD used in kBase needs a row here, otherwise building the table throws.
constexpr ByDiameter kByDiameter[3] = {
    {168, 190, 18, 190, 244, 80, 50, 150, 250, 18, 400, 250, 295, 240},
    {219, 210, 20, 241, 294, 90, 60, 165, 300, 20, 500, 300, 346, 300},
    {273, 250, 20, 295, 339, 100, 70, 185, 350, 20, 575, 350, 400, 350},
};

const ByDiameter& by_diameter(double od)
{
    // Exact comparison of doubles works because both sides are the same whole-number literals,
    // such as 219.
    for (const ByDiameter& d : kByDiameter)
        if (d.OD == od)
            return d;
    throw std::logic_error("davit table: no A fields for OD " + std::to_string(od));
}

// `position` counts from 1 and goes only into `No`. For W 1000, S 2000 the OD is 273 and Th 12,
// which gives A2 = 250, A11 = 12 and A25 = 24.
DavitRow make_row(const BaseRow& b, int position)
{
    DavitRow r;
    r.W = b.W, r.S = b.S, r.L = b.L, r.H = b.H, r.OD = b.OD, r.Th = b.Th, r.Rb = b.Rb, r.e = b.e;
    r.l = b.l, r.mass = b.mass;
    r.No = QStringLiteral("HG/T21639-") + QString::number(position);

    // Fixed in every size.
    r.A1 = 20, r.A3 = 25, r.A6 = 15, r.A12 = 25, r.A13 = 20, r.A15 = 25, r.A19 = 25, r.A21 = 16;
    r.A22 = 10, r.A23 = 45, r.A26 = 50, r.A27 = 45, r.A28 = 45, r.A29 = 100, r.A30 = 20;
    r.A31 = 38, r.A32 = 100, r.A33 = 20, r.A34 = 290, r.A35 = 120;

    const ByDiameter& d = by_diameter(b.OD);
    r.A2 = d.A2, r.A4 = d.A4, r.A5 = d.A5, r.A7 = d.A7, r.A8 = d.A8, r.A9 = d.A9, r.A10 = d.A10;
    r.A14 = d.A14, r.A16 = d.A16, r.A17 = d.A17, r.A18 = d.A18, r.A20 = d.A20, r.A24 = d.A24;

    // A11 repeats the wall thickness, and A25 depends on the load alone: 20 for 500 kg, 24 for
    // 1000 kg.
    r.A11 = b.Th;
    r.A25 = b.W == 500 ? 20 : 24;
    return r;
}

std::array<DavitTableEntry, 40> build_table()
{
    std::array<DavitTableEntry, 40> t;
    // W and S are cast to integers so that the stored key has the same decimal form as one built
    // from a caller's integers.
    for (int i = 0; i < 40; ++i)
        t[i] = {david_size_key((long long)kBase[i].W, (long long)kBase[i].S),
                make_row(kBase[i], i + 1)};
    return t;
}

// Member pointers in key order, "No" left out.
using Field = double DavitRow::*;
struct NamedField {
    const char* key;
    Field field;
};
// The order here is the order keys() reports, and "R" leads to the member Rb. A new field must go
// here as well as into DavitRow and make_row, or number() will not find it.
constexpr NamedField kFields[] = {
    {"W", &DavitRow::W},     {"S", &DavitRow::S},     {"L", &DavitRow::L},
    {"H", &DavitRow::H},     {"OD", &DavitRow::OD},   {"Th", &DavitRow::Th},
    {"R", &DavitRow::Rb},    {"e", &DavitRow::e},     {"l", &DavitRow::l},
    {"mass", &DavitRow::mass}, {"A1", &DavitRow::A1}, {"A2", &DavitRow::A2},
    {"A3", &DavitRow::A3},   {"A4", &DavitRow::A4},   {"A5", &DavitRow::A5},
    {"A6", &DavitRow::A6},   {"A7", &DavitRow::A7},   {"A8", &DavitRow::A8},
    {"A9", &DavitRow::A9},   {"A10", &DavitRow::A10}, {"A11", &DavitRow::A11},
    {"A12", &DavitRow::A12}, {"A13", &DavitRow::A13}, {"A14", &DavitRow::A14},
    {"A15", &DavitRow::A15}, {"A16", &DavitRow::A16}, {"A17", &DavitRow::A17},
    {"A18", &DavitRow::A18}, {"A19", &DavitRow::A19}, {"A20", &DavitRow::A20},
    {"A21", &DavitRow::A21}, {"A22", &DavitRow::A22}, {"A23", &DavitRow::A23},
    {"A24", &DavitRow::A24}, {"A25", &DavitRow::A25}, {"A26", &DavitRow::A26},
    {"A27", &DavitRow::A27}, {"A28", &DavitRow::A28}, {"A29", &DavitRow::A29},
    {"A30", &DavitRow::A30}, {"A31", &DavitRow::A31}, {"A32", &DavitRow::A32},
    {"A33", &DavitRow::A33}, {"A34", &DavitRow::A34}, {"A35", &DavitRow::A35},
};

} // namespace

const QStringList& DavitRow::keys()
{
    static const QStringList k = [] {
        QStringList out;
        for (const NamedField& f : kFields) {
            out << QString::fromLatin1(f.key);
            // True only once: after "mass" the list holds 10 entries, "No" makes it 11, and the 35
            // A keys bring it to 46.
            if (out.size() == 10)
                out << QStringLiteral("No");
        }
        return out;
    }();
    return k;
}

double DavitRow::number(QStringView key) const
{
    // The match is case-sensitive, which keeps "L" and "l" apart. "No" has no entry in kFields, so
    // it ends in the throw like an unknown key.
    for (const NamedField& f : kFields)
        if (key == QLatin1String(f.key))
            return this->*f.field;
    throw std::out_of_range("davit size row has no number field '" + key.toString().toStdString() +
                            "'");
}

const std::array<DavitTableEntry, 40>& david_sta_size()
{
    // Built on the first call and shared afterwards; the language makes this initialisation safe
    // when several threads arrive together.
    static const std::array<DavitTableEntry, 40> table = build_table();
    return table;
}

QString david_size_key(long long W, long long S)
{
    return QStringLiteral("常温吊柱W=") + QString::number(W) + QStringLiteral(" S=") +
           QString::number(S);
}

DavitRow david_size_row(const QString& key)
{
    for (const DavitTableEntry& entry : david_sta_size())
        if (entry.key == key)
            return entry.row;
    throw std::out_of_range("no davit size row '" + key.toStdString() + "'");
}

DavitRow david_size_row(long long W, long long S)
{
    // 500 and 800 give the first row, while 500 and 1700 throw, since there is no interpolation
    // between reaches.
    return david_size_row(david_size_key(W, S));
}

} // namespace condition
