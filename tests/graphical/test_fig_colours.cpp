// The colour schemes of the graphical drawing: the built-in table, the automatic rotation for
// line types a scheme lacks, choosing and adding schemes and naming colours.

#include "graphical/colour_schemes.h"

#include <QSet>
#include <QTest>

using graphical::FigColorManager;

// Checks the colour manager through its public calls, with the lookup tests each on a
// FigColorManager of their own, so a rotation moved or a scheme replaced in one cannot reach
// another. The first test reads the shared graphical::fig_color_manager and changes nothing there.
// A slot ending in _data fills the table for its namesake, which runs once per row. Two pieces of
// state matter: current_scheme decides the codes, and color_index counts those the rotation has
// handed out.
class TestFigColours : public QObject {
    Q_OBJECT
private slots:
    void module_manager_draws_in_the_default_scheme();
    void built_in_schemes_data();
    void built_in_schemes();
    void missing_line_type_takes_the_rotation();
    void unknown_scheme_is_refused();
    void auto_select_data();
    void auto_select();
    void colorful_scheme_is_random_and_replaced();
    void colour_names();
    void replacing_the_current_scheme();
};

void TestFigColours::module_manager_draws_in_the_default_scheme()
{
    QCOMPARE(graphical::fig_color_manager.current_scheme, QStringLiteral("default"));
    QCOMPARE(graphical::fig_color_manager.color_index, 0);
}

void TestFigColours::built_in_schemes_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QList<int>>("codes"); // curve, diagonal (0: none), distill, strip, steps
    // The 0 makes built_in_schemes skip the diagonal: asking for it would take a code from the
    // rotation and spoil the closing check that color_index is 0.
    QTest::newRow("default") << "default" << QList<int>{1, 0, 3, 4, 2};
    QTest::newRow("warm") << "warm" << QList<int>{1, 2, 6, 1, 2};
    QTest::newRow("cool") << "cool" << QList<int>{5, 4, 5, 6, 4};
    QTest::newRow("contrast") << "contrast" << QList<int>{1, 7, 5, 2, 6};
}

void TestFigColours::built_in_schemes()
{
    QFETCH(QString, scheme);
    QFETCH(QList<int>, codes);
    FigColorManager m;
    QCOMPARE(m.get_available_schemes(),
             (QStringList{"default", "warm", "cool", "contrast"}));
    QVERIFY(m.set_scheme(scheme));
    const QStringList types{"equilibrium_curve", "diagonal_line", "distill_line", "strip_line",
                            "step_lines"};
    for (int i = 0; i < types.size(); ++i)
        if (codes[i] != 0)
            QCOMPARE(m.get_color(types[i]), codes[i]);
    QCOMPARE(m.color_index, 0);
}

void TestFigColours::missing_line_type_takes_the_rotation()
{
    FigColorManager m;
    QList<int> got;
    // Seven requests show the wrap: counts 0 to 5 give codes 1 to 6, and count 6 gives 6 % 6 + 1 =
    // 1 again.
    for (int i = 0; i < 7; ++i)
        got << m.get_color("diagonal_line");
    QCOMPARE(got, (QList<int>{1, 2, 3, 4, 5, 6, 1}));
    // A type no scheme holds goes on from where the rotation stopped, under any scheme, and a
    // change of scheme does not reset it.
    QVERIFY(m.set_scheme("warm"));
    // The count stands at 7, so the codes are 7 % 6 + 1 = 2 and then 3. The count itself is not
    // wrapped, hence 9 at the end.
    QCOMPARE(m.get_color("grid"), 2);
    QCOMPARE(m.get_auto_color(), 3);
    QCOMPARE(m.color_index, 9);
}

void TestFigColours::unknown_scheme_is_refused()
{
    FigColorManager m;
    QVERIFY(m.set_scheme("cool"));
    // A refused name returns false and leaves the former scheme in force: 6 is the strip line's
    // code in cool.
    QVERIFY(!m.set_scheme("neon"));
    QCOMPARE(m.current_scheme, QStringLiteral("cool"));
    QCOMPARE(m.get_color("strip_line"), 6);
}

void TestFigColours::auto_select_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("default") << "default" << "default";
    QTest::newRow("presentation") << "presentation" << "contrast";
    QTest::newRow("print") << "print" << "contrast";
    QTest::newRow("screen") << "screen" << "cool";
    QTest::newRow("warm_display") << "warm_display" << "warm";
    QTest::newRow("outside the table") << "projector" << "default";
}

void TestFigColours::auto_select()
{
    QFETCH(QString, condition);
    QFETCH(QString, scheme);
    FigColorManager m;
    QVERIFY(m.set_scheme("warm"));
    QVERIFY(m.auto_select_scheme(condition));
    QCOMPARE(m.current_scheme, scheme);
    QVERIFY(m.set_scheme("warm"));
    QVERIFY(m.auto_select_scheme());
    QCOMPARE(m.current_scheme, QStringLiteral("default"));
}

void TestFigColours::colorful_scheme_is_random_and_replaced()
{
    FigColorManager m;
    // Chosen twice with another scheme between; the list still holds auto_colorful once, so the
    // second choice replaces the first.
    QVERIFY(m.auto_select_scheme("colorful"));
    QVERIFY(m.auto_select_scheme("screen"));
    QVERIFY(m.auto_select_scheme("colorful"));
    QCOMPARE(m.get_available_schemes(),
             (QStringList{"default", "warm", "cool", "contrast", "auto_colorful"}));
    QCOMPARE(m.current_scheme, QStringLiteral("auto_colorful"));
    QSet<int> codes;
    for (const QString& t : {"equilibrium_curve", "diagonal_line", "distill_line", "strip_line",
                             "step_lines"}) {
        const int c = m.get_color(t);
        QVERIFY(c >= 1 && c <= 6);
        codes << c;
    }
    // The codes are random, so only their range and difference can be fixed: a set drops repeats,
    // so five entries mean five different codes.
    QCOMPARE(codes.size(), 5);
    QCOMPARE(m.color_index, 0);
}

void TestFigColours::colour_names()
{
    FigColorManager m;
    const graphical::ColorInfo first = m.get_color_info("diagonal_line");
    QCOMPARE(first.code, 1);
    QCOMPARE(first.name, QStringLiteral("红色"));
    // Asking for the info moves the rotation just as get_color does, so the same type gives 1,
    // then 2.
    const graphical::ColorInfo second = m.get_color_info("diagonal_line");
    QCOMPARE(second.code, 2);
    QCOMPARE(second.name, QStringLiteral("黄色"));

    QVERIFY(m.auto_select_scheme("print"));
    QCOMPARE(m.get_color_info("diagonal_line").name, QStringLiteral("白色/黑色"));
    QCOMPARE(m.get_color_info("strip_line").name, QStringLiteral("黄色"));

    m.add_custom_scheme("mine", {{"strip_line", 9}});
    QVERIFY(m.set_scheme("mine"));
    const graphical::ColorInfo nine = m.get_color_info("strip_line");
    QCOMPARE(nine.code, 9);
    QCOMPARE(nine.name, QStringLiteral("颜色9"));
}

void TestFigColours::replacing_the_current_scheme()
{
    FigColorManager m;
    // The default scheme is current from construction, so the new table counts without a
    // set_scheme. It replaces the old one whole: distill_line loses its 3.
    m.add_custom_scheme("default", {{"strip_line", 5}});
    QCOMPARE(m.get_available_schemes().first(), QStringLiteral("default"));
    QCOMPARE(m.get_available_schemes().size(), 4);
    QCOMPARE(m.get_color("strip_line"), 5);
    QCOMPARE(m.get_color("distill_line"), 1); // no longer in the scheme: the rotation
}

QTEST_APPLESS_MAIN(TestFigColours)
#include "test_fig_colours.moc"
