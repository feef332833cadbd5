// The tray tab's data check as the check button runs it: which rules fire for which inputs, how
// the problems are numbered, the pass report and the data-check flag.

#include "support_tab_fixture.h"

using namespace tbtest;

namespace {

const QString kHeader = QStringLiteral("<T>\nℹ️数据检查完成,结果如下：\n");

// Sets the nine text fields directly: the layout handler has emptied the unused ones before.
struct Inputs {
    QString layout = QStringLiteral("正三角顺排");
    QString d0 = "5", t = "15", t2, h2, Wc = "50", Ws = "70", Ws2 = "70", lw = "700", Wd = "142.929";
};

void set(Tab& tab, const Inputs& in)
{
    pick(tab.ui->tb_comboBox_hole_layout, in.layout);
    tab.ui->tb_lineEdit_hole_d0->setText(in.d0);
    tab.ui->tb_lineEdit_hole_dstnce->setText(in.t);
    tab.ui->tb_lineEdit_dysjx_di->setText(in.t2);
    tab.ui->tb_lineEdit_dysjx_h->setText(in.h2);
    tab.ui->tb_lineEdit_Wc->setText(in.Wc);
    tab.ui->tb_lineEdit_yly_frt_Ws->setText(in.Ws);
    tab.ui->tb_lineEdit_jky_behd_Ws->setText(in.Ws2);
    // Wd is derived from lw while the weir length is given; set it after lw.
    tab.ui->tb_lineEdit_lw->setText(in.lw);
    tab.ui->tb_lineEdit_Wd->setText(in.Wd);
}

QString lines(const QStringList& messages)
{
    QString text;
    for (int i = 0; i < messages.size(); ++i)
        text += QStringLiteral("    ❌%1.%2\n").arg(i + 1).arg(messages[i]);
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Inputs)

class TabCheckTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { tray::reset_tb_state(); }

    void rules_fire_in_order_data();
    void rules_fire_in_order();
    void passing_report_sets_the_flag();
    void typed_inputs_follow_the_form();
    void derived_weir_names_the_typed_field_data();
    void derived_weir_names_the_typed_field();
    void followed_field_speaks_once_data();
    void followed_field_speaks_once();
    void refused_check_clears_the_last_counts();
};

void TabCheckTest::rules_fire_in_order_data()
{
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QStringList>("problems");
    const QString small = QStringLiteral("过小，注：软件中长度单位均为mm");
    const QString finite = QStringLiteral("必须是有限的数值(不能是inf或nan)");

    // Ws' follows Ws and Wd follows lw: the fields the user did not type add no message of their own.
    Inputs empty;
    empty.d0 = empty.t = empty.Wc = empty.Ws = empty.Ws2 = empty.lw = empty.Wd = "";
    QTest::newRow("all empty") << empty
                               << QStringList{"孔径d0中含有非数字(或空)", "孔心距t中含有非数字(或空)",
                                              "无效区宽度Wc中含有非数字(或空)",
                                              "溢流堰前安定区宽度Ws中含有非数字(或空)", "堰长lw中含有非数字(或空)"};
    Inputs iso_empty = empty;
    iso_empty.layout = "等腰三角叉排";
    QTest::newRow("isosceles empty")
        << iso_empty
        << QStringList{"孔径d0中含有非数字(或空)", "等腰三角形底边长t'中含有非数字(或空)",
                       "等腰三角形高h'中含有非数字(或空)", "无效区宽度Wc中含有非数字(或空)",
                       "溢流堰前安定区宽度Ws中含有非数字(或空)", "堰长lw中含有非数字(或空)"};
    Inputs tiny;
    tiny.d0 = tiny.t = tiny.t2 = "0.1";
    tiny.h2 = tiny.Wc = tiny.Ws = tiny.lw = tiny.Wd = "0";
    tiny.Ws2 = "";
    QTest::newRow("everything too small, two-digit numbers")
        << tiny
        << QStringList{"进口堰后安定区宽度Ws'中含有非数字(或空)", "孔中心距t不能小于等于孔直径d0",
                       "等腰三角形底边长t'不能小于等于孔直径d0", "无效区宽度Wc" + small, "安定区宽度Ws" + small,
                       "堰长lw" + small, "等腰三角形高h'" + small,
                       "等腰三角形底边长t'" + small, "孔中心距t" + small, "孔径d0" + small};
    Inputs bound;
    bound.Wc = "1";
    bound.t = "5";
    QTest::newRow("values at the bounds fire")
        << bound << QStringList{"孔中心距t不能小于等于孔直径d0", "无效区宽度Wc" + small};
    Inputs above;
    above.Wc = "1.01";
    above.t = " +1.25e1 ";
    above.Ws2 = "-3";
    QTest::newRow("just above the bounds, any number form") << above << QStringList{};
    Inputs no_root;
    no_root.Wd = "无实数解";
    // Wd follows the typed lw: the problem is the weir length's.
    QTest::newRow("weir without real root") << no_root << QStringList{"堰长lw不能大于塔径D，否则求不出降液宽度Wd"};
    Inputs iso_unused_t;
    iso_unused_t.layout = "等腰三角叉排";
    iso_unused_t.t = "abc";
    iso_unused_t.t2 = "20";
    iso_unused_t.h2 = "12";
    QTest::newRow("isosceles ignores the pitch t") << iso_unused_t << QStringList{};

    // Inputs the drawing cannot use, after the rules above.
    Inputs inf_d0;
    inf_d0.d0 = "inf";
    QTest::newRow("infinite hole diameter")
        << inf_d0 << QStringList{"孔中心距t不能小于等于孔直径d0", "孔径d0" + finite};
    Inputs nan_pitch;
    nan_pitch.t = "nan";
    QTest::newRow("pitch not a number value") << nan_pitch << QStringList{"孔中心距t" + finite};
    Inputs wide_edge;
    wide_edge.Wc = "500";
    QTest::newRow("edge zone reaches the centre") << wide_edge << QStringList{"无效区宽度Wc必须小于塔半径D/2"};
    Inputs crossed;
    crossed.Ws = crossed.Ws2 = "360";
    QTest::newRow("calming lines cross")
        << crossed << QStringList{"两侧降液宽度与安定区宽度之和(2Wd+Ws+Ws')不能大于塔径D"};
    Inputs no_width;
    no_width.Wd = "100";
    no_width.Ws = no_width.Ws2 = "400";
    QTest::newRow("calming lines meet: a tray without holes") << no_width << QStringList{};
    Inputs edge_calming;
    edge_calming.Wc = "200";
    edge_calming.Ws = edge_calming.Ws2 = "5";
    QTest::newRow("calming lines inside the edge zone")
        << edge_calming << QStringList{"降液宽度Wd与安定区宽度Ws之和不能小于无效区宽度Wc"};
    Inputs own_inlet_zone = edge_calming;
    own_inlet_zone.Ws = "150";
    // Ws' has a value of its own here (as when the box is off): its rule speaks for itself.
    QTest::newRow("inlet calming line alone inside the edge zone")
        << own_inlet_zone << QStringList{"降液宽度Wd与安定区宽度Ws'之和不能小于无效区宽度Wc"};
    Inputs flat;
    flat.layout = "等腰三角叉排";
    flat.t = "";
    flat.t2 = "20";
    flat.h2 = "2";
    Inputs close;
    close.layout = "等腰三角叉排";
    close.t = "";
    close.t2 = "6";
    close.h2 = "3.5";
    QTest::newRow("isosceles neighbours overlap") << close << QStringList{"等腰三角形腰长不能小于等于孔直径d0"};
    QTest::newRow("isosceles row pitch below the hole")
        << flat << QStringList{"等腰三角形高h'的2倍(同排孔中心距)不能小于等于孔直径d0"};
}

void TabCheckTest::rules_fire_in_order()
{
    QFETCH(Inputs, inputs);
    QFETCH(QStringList, problems);
    Tab tab;
    set(tab, inputs);
    tab.ui->tb_plainTextEdit_messageboard->setPlainText("earlier report");
    click(tab.ui->tb_pushButton_check);
    const QString body = problems.isEmpty() ? QStringLiteral("       ✅数据合理\n") : lines(problems);
    QCOMPARE(unstamped(tab.board()), kHeader + body);
    QCOMPARE(tray::tb_state().tb_is_data_right, problems.isEmpty());
    QVERIFY(controls_enabled(tab));
    QVERIFY(tray::tb_state().taban_path.isEmpty());
}

void TabCheckTest::passing_report_sets_the_flag()
{
    Tab tab;
    set(tab, Inputs{});
    click(tab.ui->tb_pushButton_check);
    QVERIFY(tray::tb_state().tb_is_data_right);
    Inputs one;
    one.lw = "1";
    one.Wd = "0.0";
    set(tab, one);
    click(tab.ui->tb_pushButton_check);
    QVERIFY(!tray::tb_state().tb_is_data_right);
    QCOMPARE(unstamped(tab.board()), kHeader + lines({"堰长lw过小，注：软件中长度单位均为mm"}));
}

void TabCheckTest::typed_inputs_follow_the_form()
{
    // Typed as the engineer does: Ws' follows Ws and Wd follows lw; an empty Ws is one problem.
    Tab tab;
    fill_valid(tab);
    tab.ui->tb_lineEdit_yly_frt_Ws->clear();
    click(tab.ui->tb_pushButton_check);
    QVERIFY(tab.ui->tb_lineEdit_jky_behd_Ws->text().isEmpty());
    QCOMPARE(unstamped(tab.board()), kHeader + lines({"溢流堰前安定区宽度Ws中含有非数字(或空)"}));
    type(tab.ui->tb_lineEdit_yly_frt_Ws, "70");
    type(tab.ui->tb_lineEdit_lw, "1100"); // longer than D
    click(tab.ui->tb_pushButton_check);
    QCOMPARE(unstamped(tab.board()), kHeader + lines({"堰长lw不能大于塔径D，否则求不出降液宽度Wd"}));
}

// The weir field that follows the typed one holds "无实数解": the problem names the typed field.
void TabCheckTest::derived_weir_names_the_typed_field_data()
{
    QTest::addColumn<bool>("by_lw");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("lw beyond D") << true << "1001" << QStringList{"堰长lw不能大于塔径D，否则求不出降液宽度Wd"};
    QTest::newRow("lw 1e400") << true << "1e400"
                              << QStringList{"堰长lw不能大于塔径D，否则求不出降液宽度Wd",
                                             "堰长lw必须是有限的数值(不能是inf或nan)"};
    QTest::newRow("Wd beyond D") << false << "1200"
                                 << QStringList{"降液宽度Wd必须在0到塔径D之间，否则求不出堰长lw",
                                                "两侧降液宽度与安定区宽度之和(2Wd+Ws+Ws')不能大于塔径D"};
    QTest::newRow("Wd negative") << false << "-5"
                                 << QStringList{"降液宽度Wd必须在0到塔径D之间，否则求不出堰长lw",
                                                "降液宽度Wd过小，注：软件中长度单位均为mm"};
}

void TabCheckTest::derived_weir_names_the_typed_field()
{
    QFETCH(bool, by_lw);
    QFETCH(QString, typed);
    QFETCH(QStringList, problems);
    Tab tab;
    fill_valid(tab);
    if (!by_lw)
        click(tab.ui->tb_radioButton_base_wd);
    type(by_lw ? tab.ui->tb_lineEdit_lw : tab.ui->tb_lineEdit_Wd, typed);
    QCOMPARE((by_lw ? tab.ui->tb_lineEdit_Wd : tab.ui->tb_lineEdit_lw)->text(), "无实数解");
    click(tab.ui->tb_pushButton_check);
    QCOMPARE(unstamped(tab.board()), kHeader + lines(problems));
}

// A fault of a typed field that the field following it copies (Wd from lw or lw from Wd, Ws' from
// Ws) is reported once, about the typed field.
void TabCheckTest::followed_field_speaks_once_data()
{
    // Applied in order to the valid inputs: "name=text" types into a field, a bare name clicks.
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("problems");
    const QString small = QStringLiteral("过小，注：软件中长度单位均为mm");
    const QString finite = QStringLiteral("必须是有限的数值(不能是inf或nan)");
    const QString by_wd = QStringLiteral("tb_radioButton_base_wd");
    QTest::newRow("lw empty") << QStringList{"tb_lineEdit_lw="} << QStringList{"堰长lw中含有非数字(或空)"};
    QTest::newRow("lw nan") << QStringList{"tb_lineEdit_lw=nan"} << QStringList{"堰长lw" + finite};
    QTest::newRow("lw 1") << QStringList{"tb_lineEdit_lw=1"} << QStringList{"堰长lw" + small};
    QTest::newRow("Wd empty") << QStringList{by_wd, "tb_lineEdit_Wd="} << QStringList{"降液管宽度Wd中含有非数字(或空)"};
    QTest::newRow("Wd nan") << QStringList{by_wd, "tb_lineEdit_Wd=nan"} << QStringList{"降液宽度Wd" + finite};
    QTest::newRow("Wd almost 0") << QStringList{by_wd, "tb_lineEdit_Wd=1e-7"} << QStringList{"降液宽度Wd" + small};
    QTest::newRow("Ws inf") << QStringList{"tb_lineEdit_yly_frt_Ws=inf"}
                            << QStringList{"溢流堰前安定区宽度Ws" + finite};
    QTest::newRow("Ws inside the edge zone")
        << QStringList{"tb_lineEdit_Wc=200", "tb_lineEdit_yly_frt_Ws=5"}
        << QStringList{"降液宽度Wd与安定区宽度Ws之和不能小于无效区宽度Wc"};
    // The following field's own faults still speak when the typed one has none.
    QTest::newRow("short lw: Wd too small alone") << QStringList{"tb_lineEdit_lw=60"}
                                                  << QStringList{"降液宽度Wd" + small};
}

void TabCheckTest::followed_field_speaks_once()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, problems);
    Tab tab;
    fill_valid(tab);
    for (const QString& edit : edits) {
        const QString name = edit.section('=', 0, 0);
        if (auto* field = tab.ui->centralwidget->findChild<QLineEdit*>(name))
            type(field, edit.section('=', 1));
        else
            click(tab.ui->centralwidget->findChild<QAbstractButton*>(name));
    }
    click(tab.ui->tb_pushButton_check);
    QCOMPARE(unstamped(tab.board()), kHeader + lines(problems));
}

// A refused check empties the counts of the last drawing; a passing one keeps them.
void TabCheckTest::refused_check_clears_the_last_counts()
{
    Tab tab;
    fill_valid(tab);
    tab.ui->tb_lineEdit_real_holes->setText("1000");
    const QString area = tab.ui->tb_lineEdit_real_kong_area->text();
    QVERIFY(!area.isEmpty());
    click(tab.ui->tb_pushButton_check);
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), "1000");
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), area);
    type(tab.ui->tb_lineEdit_Wc, "1");
    click(tab.ui->tb_pushButton_check);
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), "");
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), "");
}

QTEST_MAIN(TabCheckTest)
#include "test_tab_check.moc"
