// The davit size table: rows built from the standard's rules must equal the rows it prints in
// full, and the key and look-up must follow the tab's two davit boxes exactly.

#include "condition/davit_table.h"

#include <QTest>

#include <map>
#include <set>

using condition::DavitRow;

// Three rows are compared number by number; the remaining slots cover the whole table through its
// order, its keys and the relations between its columns. The table is reached in two ways, by
// position through david_sta_size() and by pair or key text through david_size_row(), and the
// tests tie both to the same rows.
class TestDavitTable : public QObject {
    Q_OBJECT
private slots:
    void rows_in_full_data();
    void rows_in_full();
    void keys_follow_load_and_reach();
    void lookup_data();
    void lookup();
    void lookup_fails_for_a_pair_no_list_offers();
    void field_names();
    void drawing_relations_hold_in_every_row();
};

// The positions are the two ends of the table and row 27, the first one with W 1000. A list must
// hold 45 numbers in the order of DavitRow::keys(), as the test pairs them by index alone.
void TestDavitTable::rows_in_full_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<double>>("numbers"); // in key order, "No" left out

    // W S L H OD Th R e l mass, then A1 .. A35.
    QTest::newRow("row 1") << 1
        << QList<double>{500, 800, 3150, 900, 168, 10, 740, 250, 110, 236,
                         20, 190, 25, 18, 190, 15, 244, 80, 50, 150, 10, 25, 20, 250, 25, 18,
                         400, 250, 25, 295, 16, 10, 45, 240, 20, 50, 45, 45, 100, 20, 38, 100,
                         20, 290, 120};
    QTest::newRow("row 27") << 27
        << QList<double>{1000, 1000, 3400, 1000, 219, 10, 935, 300, 120, 348,
                         20, 210, 25, 20, 241, 15, 294, 90, 60, 165, 10, 25, 20, 300, 25, 20,
                         500, 300, 25, 346, 16, 10, 45, 300, 24, 50, 45, 45, 100, 20, 38, 100,
                         20, 290, 120};
    QTest::newRow("row 40") << 40
        << QList<double>{1000, 3000, 5450, 1450, 273, 14, 1300, 350, 130, 895,
                         20, 250, 25, 20, 295, 15, 339, 100, 70, 185, 14, 25, 20, 350, 25, 20,
                         575, 350, 25, 400, 16, 10, 45, 350, 24, 50, 45, 45, 100, 20, 38, 100,
                         20, 290, 120};
}

void TestDavitTable::rows_in_full()
{
    QFETCH(int, position);
    QFETCH(QList<double>, numbers);
    // Positions count from 1, as in the row's No, while the list counts from 0.
    const condition::DavitTableEntry& entry = condition::david_sta_size().at(position - 1);
    const DavitRow& row = entry.row;

    // The copy lets "No" be dropped without touching the shared list. It has to go because
    // number() throws for it.
    QStringList keys = DavitRow::keys();
    keys.removeAll(QStringLiteral("No"));
    // Equal sizes are checked first so that numbers[i] stays in range. The plain == on doubles
    // below is fine, as these whole numbers are held exactly.
    QCOMPARE(keys.size(), numbers.size());
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY2(row.number(keys[i]) == numbers[i],
                 qPrintable(keys[i] + " = " + QString::number(row.number(keys[i]))));
    QCOMPARE(row.No, QStringLiteral("HG/T21639-%1").arg(position));
}

// Literal keys pin the exact text, including its single space; the loop then checks each entry's
// key against david_size_key(), so the stored and the computed form cannot drift apart.
void TestDavitTable::keys_follow_load_and_reach()
{
    const auto& table = condition::david_sta_size();
    QCOMPARE(table[0].key, QStringLiteral("常温吊柱W=500 S=800"));
    QCOMPARE(table[1].key, QStringLiteral("常温吊柱W=500 S=900"));
    QCOMPARE(condition::david_size_key(500, 900), QStringLiteral("常温吊柱W=500 S=900"));

    // 26 rows of W 500, then 14 of W 1000, each by increasing reach; the automatic choice
    // depends on that order.
    const QList<double> reaches500{800,  900,  1000, 1100, 1200, 1300, 1400, 1500, 1600,
                                   1800, 2000, 2200, 2400, 2600, 2800, 3000, 3200, 3400,
                                   3600, 3800, 4000, 4200, 4400, 4600, 4800, 5000};
    const QList<double> reaches1000{1000, 1100, 1200, 1300, 1400, 1500, 1600,
                                    1800, 2000, 2200, 2400, 2600, 2800, 3000};
    // Index 25 is the last row with W 500 (S 5000) and index 26 the first with W 1000, read from
    // reaches1000[0] = 1000.
    for (int i = 0; i < 40; ++i) {
        const DavitRow& r = table[i].row;
        const bool light = i < 26;
        QCOMPARE(r.W, light ? 500.0 : 1000.0);
        QCOMPARE(r.S, light ? reaches500[i] : reaches1000[i - 26]);
        // The cast passes whole numbers, as the key text shows "500" and not a decimal form.
        QCOMPARE(table[i].key, condition::david_size_key((long long)r.W, (long long)r.S));
    }
}

// The rows cover both ends of the table and places where neighbours or equal pipes could be mixed
// up. 500/2200 and 1000/1000 agree in OD and Th, so only No and A25 (20 against 24) tell them
// apart.
void TestDavitTable::lookup_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("S");
    QTest::addColumn<QString>("No");
    QTest::addColumn<double>("OD");
    QTest::addColumn<double>("Th");
    QTest::addColumn<double>("A25");

    QTest::newRow("first row") << 500 << 800 << "HG/T21639-1" << 168.0 << 10.0 << 20.0;
    // Same pipe as row 9, thicker wall.
    QTest::newRow("500/1800") << 500 << 1800 << "HG/T21639-10" << 168.0 << 12.0 << 20.0;
    // Same pipe sizes as row 12 (500/2200), heavier U-bolt.
    QTest::newRow("1000/1000") << 1000 << 1000 << "HG/T21639-27" << 219.0 << 10.0 << 24.0;
    QTest::newRow("500/2200") << 500 << 2200 << "HG/T21639-12" << 219.0 << 10.0 << 20.0;
    QTest::newRow("last row") << 1000 << 3000 << "HG/T21639-40" << 273.0 << 14.0 << 24.0;
}

// A11 repeats Th in each of these rows, so the two must be changed together in the table.
void TestDavitTable::lookup()
{
    QFETCH(int, W);
    QFETCH(int, S);
    QFETCH(QString, No);
    QFETCH(double, OD);
    QFETCH(double, Th);
    QFETCH(double, A25);
    const DavitRow r = condition::david_size_row(W, S);
    QCOMPARE(r.No, No);
    QCOMPARE(r.W, double(W));
    QCOMPARE(r.S, double(S));
    QCOMPARE(r.OD, OD);
    QCOMPARE(r.Th, Th);
    QCOMPARE(r.A11, Th);
    QCOMPARE(r.A25, A25);
    // The look-up by key text must return a row equal in full to the look-up by pair.
    QCOMPARE(condition::david_size_row(condition::david_size_key(W, S)), r);
}

// There is no rounding and no fallback. 800 is a reach for W 500 only, 850 lies between two listed
// reaches, and the last key has two spaces where the real one has one.
void TestDavitTable::lookup_fails_for_a_pair_no_list_offers()
{
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, condition::david_size_row(1000, 800));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, condition::david_size_row(500, 850));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             condition::david_size_row(QStringLiteral("常温吊柱W=500  S=800")));
}

// The 46 names are ten numeric fields, "No" at index 10, then A1 at index 11 up to A35 at index
// 45. Rows written as plain number lists depend on this order.
void TestDavitTable::field_names()
{
    const QStringList& keys = DavitRow::keys();
    QCOMPARE(keys.size(), 46);
    QCOMPARE(keys.mid(0, 11), (QStringList{"W", "S", "L", "H", "OD", "Th", "R", "e", "l", "mass",
                                           "No"}));
    QCOMPARE(keys[11], QStringLiteral("A1"));
    QCOMPARE(keys[45], QStringLiteral("A35"));

    const DavitRow r = condition::david_size_row(500, 800);
    QCOMPARE(r.number(u"R"), 740.0); // the bend radius is stored under "R"
    QCOMPARE(r.number(u"A35"), 120.0);
    // "No" is a listed key but holds text, so it has no number. "Rb" is the member's name and not
    // its key, and "A36" is one past the last field.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, r.number(u"No"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, r.number(u"Rb"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, r.number(u"A36"));
}

// Cross-checks of the printed columns: the davit drawing relies on each of these.
void TestDavitTable::drawing_relations_hold_in_every_row()
{
    // Both maps remember the values of the first row that has a given S or OD. For example, S 1000
    // occurs with W 500 and with W 1000, and both rows must give the same L and H.
    std::map<double, std::pair<double, double>> by_reach;          // S -> (L, H)
    std::map<double, std::tuple<double, double, double>> by_pipe;  // OD -> (Rb, e, l)
    for (const auto& entry : condition::david_sta_size()) {
        const DavitRow& r = entry.row;
        // The failure message is passed as a plain char pointer, so the bytes need a named owner
        // that lives through the whole loop body.
        const QByteArray where = entry.key.toUtf8();
        // try_emplace leaves an existing entry alone and returns it, so the next line compares a
        // later row with the first one and a new key with itself.
        auto [s, new_s] = by_reach.try_emplace(r.S, r.L, r.H);
        QVERIFY2(s->second == std::make_pair(r.L, r.H), where);
        auto [o, new_o] = by_pipe.try_emplace(r.OD, r.Rb, r.e, r.l);
        QVERIFY2(o->second == std::make_tuple(r.Rb, r.e, r.l), where);

        QVERIFY2(r.A18 == r.e, where);          // bottom plate ends on the post axis
        QVERIFY2(r.A17 > r.A18, where);
        // Row 1 gives 168 + 22 = 190 here and 168 + 127 = 295 in the next check.
        QVERIFY2(r.A5 == r.OD + 22, where);
        QVERIFY2(r.A20 == r.OD + 127, where);
        // The inner arc of the bend has radius Rb - OD / 2, which must stay above zero; row 1
        // gives 740 - 84 = 656.
        QVERIFY2(r.Rb > r.OD / 2, where);
        // Row 1 leaves 3150 - 900 - 15 = 2235 against a bend of 740.
        QVERIFY2(((r.L - r.H) - r.A6) > r.Rb, where); // the straight post has a length
        // Row 1 sits exactly on the limit: 800 - 45 - 10 - 740 = 5. A larger bend or bolt in that
        // row would put the U-bolt onto the curve.
        QVERIFY2(r.S - r.A23 - r.A25 / 2 - r.Rb >= 5, where); // U-bolt on the straight arm
        // With A15 and A19 both 25, the printed A14 values 250, 300 and 350 of rows 1, 27 and 40
        // give 200, 250 and 300.
        const double h_xiadianban = (r.A14 - r.A15) - r.A19;
        QVERIFY2(h_xiadianban == (r.OD == 168 ? 200 : r.OD == 219 ? 250 : 300), where);
    }
    // The check above treats any OD other than 168 and 219 as the third size, so this count makes
    // sure there is only one such size.
    QCOMPARE(by_pipe.size(), std::size_t(3));
}

QTEST_GUILESS_MAIN(TestDavitTable)
#include "test_davit_table.moc"
