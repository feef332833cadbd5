/*
 * Checks the graphical tab's form as it stands right after construction, before anything is typed
 * or solved. Most tests build a fresh graphical::FigMainWindow and read its widgets through
 * tab.ui, so no state passes between tests. The last two call setupUi on plain QMainWindow objects
 * instead, which shows what the form does without the tab's own code. Texts are table-driven: one
 * slot lists object names with their texts and its partner looks the widgets up.
 */
#include <QtTest>

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTranslator>

#include "graphical/fig_window.h"

namespace {

// The form's tooltips are rich text, so the expected string carries the same markup to the
// character. The two literals join inside the font name, giving 'Source Han Sans SC' with one
// space.
QString tip(const char* text)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-family:'Source Han Sans "
                          "SC','sans-serif'; font-size:8pt;\">") +
           QString::fromUtf8(text) + QStringLiteral("</span></p></body></html>");
}

// Records the context of every text it is asked for and translates one of them.
class RecordingTranslator : public QTranslator {
public:
    // The override has to be const, which is why the set it fills is mutable.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        contexts.insert(QString::fromUtf8(context));
        if (QByteArray(source) == "开始图解")
            return QStringLiteral("SOLVE");
        // A null string means "no translation", so Qt falls back to the source text and the other
        // widgets keep their own wording.
        return QString();
    }
    // The base class reports empty while no translation file is loaded, and installTranslator
    // returns false for such a translator without sending the language change.
    bool isEmpty() const override { return false; }
    mutable QSet<QString> contexts;
};

} // namespace

class FigFormTest : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void tooltips();
    void tree_and_fonts();
    void table_as_built();
    void sizes();
    void object_name_kept();
    void translation_context();
};

// The texts are compared exactly, so the trailing blanks of label_7 and the leading ones of
// label_13 and label_14 count.
void FigFormTest::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("group 2") << "groupBox_2" << "二元汽液平衡数据（轻组分、摩尔分率）";
    QTest::newRow("upload") << "fig_pushButton_upld_vle_by_xlsx" << "通过Excel导入VLE";
    QTest::newRow("or") << "label" << "Or";
    QTest::newRow("built-in") << "fig_pushButton_choose_crt_vle" << "选择内置数据";
    QTest::newRow("group") << "groupBox" << "分离要求";
    QTest::newRow("label 7") << "label_7" << "摩尔分率  ";
    QTest::newRow("label 5") << "label_5" << "轻组分";
    QTest::newRow("label 2") << "label_2" << "塔顶组成xd";
    QTest::newRow("label 3") << "label_3" << "塔底组成xw";
    QTest::newRow("group 4") << "groupBox_4" << "操作线方程";
    // An empty text still tests something: the lookup must find the label before its text is
    // compared.
    QTest::newRow("label 10") << "label_10" << "";
    QTest::newRow("label 11") << "label_11" << "斜率";
    QTest::newRow("label 12") << "label_12" << "截距";
    QTest::newRow("label 13") << "label_13" << "   精馏线：";
    QTest::newRow("label 14") << "label_14" << "   提馏线：";
    QTest::newRow("group 5") << "groupBox_5" << "计算";
    QTest::newRow("solve") << "fig_pushButton_fig_solve" << "开始图解";
    QTest::newRow("pdf") << "fig_checkBox_output_pdf" << "输出PDF";
    QTest::newRow("save") << "fig_pushButton_savefig_data" << "保存数据";
    QTest::newRow("exit") << "fig_pushButton_exit" << "退出";
}

void FigFormTest::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    graphical::FigMainWindow tab;
    QObject* w = tab.findChild<QObject*>(name);
    QVERIFY(w);
    // A group box keeps its caption in title and has no text property; reading that property would
    // give an invalid variant and so an empty string.
    if (auto* g = qobject_cast<QGroupBox*>(w))
        QCOMPARE(g->title(), text);
    else
        QCOMPARE(w->property("text").toString(), text);
}

void FigFormTest::tooltips()
{
    graphical::FigMainWindow tab;
    const auto& ui = *tab.ui;
    QCOMPARE(ui.fig_lineEdit_XD_LK->toolTip(), tip("摩尔分率，如0.5"));
    QCOMPARE(ui.fig_lineEdit_XW_LK->toolTip(), tip("摩尔分率，如0.5"));
    QCOMPARE(ui.fig_pushButton_savefig_data->toolTip(), tip("请计算后再使用"));
    QVERIFY(ui.fig_lineEdit_distill_k->toolTip().isEmpty());
    QVERIFY(ui.fig_lineEdit_distill_k->placeholderText().isEmpty());
    QCOMPARE(ui.fig_plainTextEdit_display->placeholderText(), QStringLiteral("计算结果和运行问题在此显示"));
    QCOMPARE(tab.windowTitle(), QStringLiteral("MainWindow"));
}

void FigFormTest::tree_and_fonts()
{
    graphical::FigMainWindow tab;
    const auto& ui = *tab.ui;
    QCOMPARE(tab.centralWidget(), ui.centralwidget);
    // QMainWindow::statusBar() creates a bar when there is none, so only the comparison with the
    // form's own pointer shows that the form installed it.
    QVERIFY(tab.statusBar() == ui.statusbar);
    // Searched for as a child because QMainWindow::menuBar() would create the very bar whose
    // absence is checked.
    QVERIFY(!tab.findChild<QMenuBar*>());
    for (QWidget* w : std::initializer_list<QWidget*>{ui.groupBox_2, ui.groupBox, ui.groupBox_4,
                                                       ui.groupBox_5, ui.fig_plainTextEdit_display})
        QCOMPARE(w->parentWidget(), ui.centralwidget);
    QCOMPARE(ui.tableWidget->parentWidget(), ui.groupBox_2);
    QCOMPARE(ui.fig_lineEdit_distill_k->parentWidget(), ui.groupBox_4);
    QCOMPARE(ui.fig_pushButton_exit->parentWidget(), ui.groupBox_5);
    // Order of the items of the calculation rows and the page.
    QCOMPARE(ui.horizontalLayout_11->itemAt(0)->widget(), ui.fig_pushButton_fig_solve);
    QCOMPARE(ui.horizontalLayout_11->itemAt(1)->widget(), ui.fig_checkBox_output_pdf);
    QCOMPARE(ui.verticalLayout_9->itemAt(2)->widget(), ui.fig_plainTextEdit_display);
    // spacerItem() is null for an item holding a widget or a layout, so this shows that the row
    // begins with a spacer.
    QVERIFY(ui.horizontalLayout->itemAt(0)->spacerItem());

    QCOMPARE(ui.fig_checkBox_output_pdf->font().pointSize(), 7);
    QVERIFY(ui.fig_checkBox_output_pdf->font().bold());
    QCOMPARE(ui.tableWidget->font().pointSize(), 9);
    QVERIFY(ui.fig_lineEdit_XD_LK->font().bold());
    QCOMPARE(ui.fig_lineEdit_XD_LK->font().families(), QStringList{QStringLiteral("Source Han Sans SC")});
    // `label` carries no font of its own and shows its group's.
    QVERIFY(!ui.label->testAttribute(Qt::WA_SetFont));
    QVERIFY(ui.fig_plainTextEdit_display->isReadOnly());
    QVERIFY(!ui.fig_checkBox_output_pdf->isChecked());
}

void FigFormTest::table_as_built()
{
    graphical::FigMainWindow tab;
    QTableWidget* t = tab.ui->tableWidget;
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(t->columnCount(), 14);
    QCOMPARE(t->verticalHeaderItem(0)->text(), QStringLiteral("x(Liq.)"));
    QCOMPARE(t->verticalHeaderItem(1)->text(), QStringLiteral("y(Vap.)"));
    for (int c = 0; c < 14; ++c) {
        // Both lookups return null where no item was ever set. The fresh table therefore has no
        // cell items at all, rather than items with empty text, and code reading a cell must allow
        // for null.
        QVERIFY(!t->horizontalHeaderItem(c));
        QVERIFY(!t->item(0, c) && !t->item(1, c));
    }
    QVERIFY(!t->dragEnabled());
    QCOMPARE(t->selectionMode(), QAbstractItemView::ExtendedSelection);
}

void FigFormTest::sizes()
{
    graphical::FigMainWindow tab;
    const auto& ui = *tab.ui;
    // At least the form's 100, and more where the font needs it for both rows to stay whole
    // (checked on small screens, where the page would otherwise squeeze the table).
    QVERIFY(ui.tableWidget->minimumHeight() >= 100);
    QVERIFY(ui.tableWidget->minimumHeight() <= ui.tableWidget->maximumHeight());
    QCOMPARE(ui.tableWidget->maximumHeight(), 150);
    QCOMPARE(ui.fig_plainTextEdit_display->minimumHeight(), 140);
    QCOMPARE(ui.fig_pushButton_upld_vle_by_xlsx->minimumSize(), QSize(120, 40));
    // The large maxima in this test (5777215, 12777215, 14777215) all differ from Qt's default of
    // 16777215, so a widget that lost its setting would be noticed.
    QCOMPARE(ui.fig_pushButton_upld_vle_by_xlsx->maximumWidth(), 5777215);
    QCOMPARE(ui.fig_pushButton_choose_crt_vle->minimumSize(), QSize(120, 40));
    QCOMPARE(ui.fig_pushButton_fig_solve->minimumHeight(), 35);
    QCOMPARE(ui.fig_pushButton_fig_solve->maximumHeight(), 14777215);
    // Maximum keeps the button from growing taller than its size hint, while Minimum in the other
    // direction lets it widen with the row; swapping the two would change the layout.
    QCOMPARE(ui.fig_pushButton_fig_solve->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(ui.fig_pushButton_fig_solve->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(ui.fig_lineEdit_distill_k->maximumWidth(), 12777215);
    QCOMPARE(ui.fig_pushButton_exit->maximumHeight(), 14777215);
}

// setupUi gives the window a name only when it has none: the unnamed window becomes "MainWindow"
// and the other keeps "mine". The size is set for a named window too.
void FigFormTest::object_name_kept()
{
    QMainWindow unnamed;
    fig_stage_ui::Ui_MainWindow a;
    a.setupUi(&unnamed);
    QCOMPARE(unnamed.objectName(), QStringLiteral("MainWindow"));
    QMainWindow named;
    named.setObjectName(QStringLiteral("mine"));
    fig_stage_ui::Ui_MainWindow b;
    b.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("mine"));
    QCOMPARE(named.size(), QSize(631, 542));
}

void FigFormTest::translation_context()
{
    RecordingTranslator tr;
    // Installed before setupUi, because the texts are looked up while the form is being built.
    QCoreApplication::installTranslator(&tr);
    QMainWindow w;
    fig_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    // Removed once the form is built, so later lookups cannot add to the set. The plain
    // QMainWindow does not retranslate itself on this change, so the button keeps "SOLVE".
    QCoreApplication::removeTranslator(&tr);
    tr.contexts.remove(QStringLiteral("QGuiApplication")); // asked for the layout direction
    QCOMPARE(tr.contexts, QSet<QString>{QStringLiteral("MainWindow")});
    QCOMPARE(ui.fig_pushButton_fig_solve->text(), QStringLiteral("SOLVE"));
    QVERIFY(ui.label_10->text().isEmpty());
}

QTEST_MAIN(FigFormTest)
#include "test_fig_form.moc"
