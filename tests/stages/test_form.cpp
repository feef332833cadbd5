/*
 * Builds the stage form on a bare QMainWindow and checks what setupUi leaves behind: the widget
 * tree, texts, tooltips, fonts, size limits, the read-only board and the translation context. Each
 * test makes its own window and form, so no widget state passes from one test to the next. The
 * tree and text tests run once per row of their data function and find the widget by its object
 * name, so renaming a widget in the form breaks its rows here. The others mostly reach widgets
 * through the members of the ui object.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTranslator>
#include <QtTest>

// The form header comes with the tab; the form is compiled in the tab's library.
#include "stages/caltn_window.h"

namespace {

// The whole markup is compared, not just the visible text, so blanks and quotes inside it count.
// The markup takes 124 characters and the visible text 9, which gives the 133 checked in
// tooltips().
const QString kCompositionTip = QStringLiteral(
    "<html><head/><body><p><span style=\" font-family:'Source Han Sans SC','sans-serif'; "
    "font-size:8pt;\">摩尔分率，如0.5</span></p></body></html>");
// Same 124 characters of markup around 7 visible ones, hence 131 in tooltips().
const QString kSaveTip = QStringLiteral(
    "<html><head/><body><p><span style=\" font-family:'Source Han Sans SC','sans-serif'; "
    "font-size:8pt;\">请计算后再使用</span></p></body></html>");

// Records the context of every text it is asked for and translates nothing.
class RecordingTranslator : public QTranslator {
public:
    // Called by Qt for each text looked up while the translator is installed. Only "计算" gets an
    // answer of its own, which proves that the form's texts really pass through the translator.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        contexts.insert(QString::fromUtf8(context));
        if (QByteArray(source) == "计算")
            return QStringLiteral("CALC");
        // A null string tells Qt that there is no translation here, so the source text is shown.
        return QString();
    }
    // The base class counts as empty until translation data is loaded. None is loaded here, so the
    // class has to say itself that it can be used.
    bool isEmpty() const override { return false; }
    // Mutable because translate() is const in the base class and still has to record.
    mutable QSet<QString> contexts;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// supplies the rows for the slot whose name it extends.
class FormTest : public QObject {
    Q_OBJECT
private slots:
    void window_name_and_size();
    void tree_data();
    void tree();
    void texts_data();
    void texts();
    void tooltips();
    void shared_font();
    void sizes_and_policies();
    void board();
    void translation_context();
};

// setupUi names the window only when it has no name yet: the first window gets "MainWindow", the
// second keeps "tab".
void FormTest::window_name_and_size()
{
    QMainWindow unnamed;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&unnamed);
    QCOMPARE(unnamed.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(unnamed.size(), QSize(631, 542));
    QCOMPARE(unnamed.windowTitle(), QStringLiteral("MainWindow"));
    QCOMPARE(unnamed.centralWidget(), ui.centralwidget);
    // statusBar() creates a bar when the window has none, so comparing with the form's own pointer
    // shows that the form installed it.
    QCOMPARE(unnamed.statusBar(), ui.statusbar);
    QVERIFY(ui.statusbar->currentMessage().isEmpty());

    QMainWindow named;
    named.setObjectName(QStringLiteral("tab"));
    theo_stage_ui::Ui_MainWindow ui2;
    ui2.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("tab"));
}

void FormTest::tree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent"); // parent widget, or for a layout the widget it is on
    QTest::addColumn<QString>("kind");
    const char* const rows[][3] = {
        {"verticalLayout_8", "centralwidget", "QVBoxLayout"},
        {"groupBox", "centralwidget", "QGroupBox"},
        {"groupBox_4", "centralwidget", "QGroupBox"},
        {"groupBox_5", "centralwidget", "QGroupBox"},
        {"plainTextEdit_display", "centralwidget", "QPlainTextEdit"},
        {"verticalLayout_4", "groupBox", "QVBoxLayout"},
        {"label_7", "groupBox", "QLabel"},
        {"label_5", "groupBox", "QLabel"},
        {"label", "groupBox", "QLabel"},
        {"lineEdit_XF_LK", "groupBox", "QLineEdit"},
        {"label_2", "groupBox", "QLabel"},
        {"lineEdit_XD_LK", "groupBox", "QLineEdit"},
        {"label_3", "groupBox", "QLabel"},
        {"lineEdit_XW_LK", "groupBox", "QLineEdit"},
        {"verticalLayout_5", "groupBox_4", "QVBoxLayout"},
        {"label_10", "groupBox_4", "QLabel"},
        {"label_11", "groupBox_4", "QLabel"},
        {"label_12", "groupBox_4", "QLabel"},
        {"label_13", "groupBox_4", "QLabel"},
        {"lineEdit_distill_k", "groupBox_4", "QLineEdit"},
        {"lineEdit_distill_b", "groupBox_4", "QLineEdit"},
        {"label_14", "groupBox_4", "QLabel"},
        {"lineEdit_stripping_k", "groupBox_4", "QLineEdit"},
        {"lineEdit_stripping_b", "groupBox_4", "QLineEdit"},
        {"label_9", "groupBox_4", "QLabel"},
        {"lineEdit_alpha", "groupBox_4", "QLineEdit"},
        {"verticalLayout_6", "groupBox_5", "QVBoxLayout"},
        {"pushButton_cal", "groupBox_5", "QPushButton"},
        {"pushButton_savedocx", "groupBox_5", "QPushButton"},
        {"pushButton_savecurve", "groupBox_5", "QPushButton"},
        {"pushButton_exit", "groupBox_5", "QPushButton"},
    };
    // The object name serves as the row's tag too, so a failure names the widget and a single one
    // can be run by name.
    for (const auto& r : rows)
        QTest::newRow(r[0]) << r[0] << r[1] << r[2];
}

void FormTest::tree()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, kind);
    QMainWindow w;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    // The search covers all levels below the window, and layouts are found as well because they
    // are QObjects.
    QObject* o = w.findChild<QObject*>(name);
    // A failed check returns from the test, so the lines below don't run with a null pointer.
    QVERIFY(o);
    QVERIFY(o->inherits(kind.toLatin1()));
    // A nested layout has another layout as its QObject parent, while parentWidget() climbs to the
    // widget it lays out. For verticalLayout_4 that is groupBox.
    if (auto* l = qobject_cast<QLayout*>(o))
        QCOMPARE(l->parentWidget()->objectName(), parent);
    else
        QCOMPARE(o->parent()->objectName(), parent);
}

void FormTest::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("groupBox") << "groupBox" << "分离要求";
    // The two trailing blanks belong to the text, as do the three leading ones of label_13 and
    // label_14; the comparison is exact.
    QTest::newRow("label_7") << "label_7" << "摩尔分率  ";
    QTest::newRow("label_5") << "label_5" << "轻组分";
    QTest::newRow("label") << "label" << "进料组成xf ：";
    QTest::newRow("label_2") << "label_2" << "塔顶组成xd ：";
    QTest::newRow("label_3") << "label_3" << "塔底组成xw ：";
    QTest::newRow("groupBox_4") << "groupBox_4" << "操作线与平均相对挥发度";
    QTest::newRow("label_10") << "label_10" << "";
    QTest::newRow("label_11") << "label_11" << "斜率";
    QTest::newRow("label_12") << "label_12" << "截距";
    QTest::newRow("label_13") << "label_13" << "   精馏线：";
    QTest::newRow("label_14") << "label_14" << "   提馏线：";
    QTest::newRow("label_9") << "label_9" << "相对挥发度α：";
    QTest::newRow("groupBox_5") << "groupBox_5" << "计算";
    QTest::newRow("pushButton_cal") << "pushButton_cal" << "计算";
    QTest::newRow("pushButton_savedocx") << "pushButton_savedocx" << "保存docx";
    QTest::newRow("pushButton_savecurve") << "pushButton_savecurve" << "画阶梯图";
    QTest::newRow("pushButton_exit") << "pushButton_exit" << "退出";
}

void FormTest::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QMainWindow w;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    QWidget* widget = w.findChild<QWidget*>(name);
    QVERIFY(widget);
    QString shown;
    // These classes share no accessor for their text. A widget of another type would leave shown
    // empty and fail any row that expects text.
    if (auto* g = qobject_cast<QGroupBox*>(widget))
        shown = g->title();
    else if (auto* l = qobject_cast<QLabel*>(widget))
        shown = l->text();
    else if (auto* b = qobject_cast<QPushButton*>(widget))
        shown = b->text();
    QCOMPARE(shown, text);
}

void FormTest::tooltips()
{
    QMainWindow w;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    QCOMPARE(kCompositionTip.size(), 133);
    QCOMPARE(kSaveTip.size(), 131);
    for (QWidget* e : {ui.lineEdit_XF_LK, ui.lineEdit_XD_LK, ui.lineEdit_XW_LK})
        QCOMPARE(e->toolTip(), kCompositionTip);
    QCOMPARE(ui.pushButton_savedocx->toolTip(), kSaveTip);
    QCOMPARE(ui.pushButton_savecurve->toolTip(), kSaveTip);
    // The casts give the braced list one element type; without them the mix of line edits and
    // buttons would not compile.
    for (QWidget* e : {(QWidget*)ui.lineEdit_alpha, (QWidget*)ui.lineEdit_distill_k,
                       (QWidget*)ui.lineEdit_distill_b, (QWidget*)ui.lineEdit_stripping_k,
                       (QWidget*)ui.lineEdit_stripping_b, (QWidget*)ui.pushButton_cal,
                       (QWidget*)ui.pushButton_exit})
        QVERIFY2(e->toolTip().isEmpty(), qPrintable(e->objectName()));
    // Covers all eight line edits, including any added to the form later.
    for (QLineEdit* e : w.findChildren<QLineEdit*>())
        QVERIFY(e->text().isEmpty() && e->placeholderText().isEmpty());
}

void FormTest::shared_font()
{
    QMainWindow w;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    int count = 0;
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        // Selects the widget kinds expected to carry the font themselves; plain containers are
        // left out.
        const bool carries = widget->inherits("QGroupBox") || widget->inherits("QLabel") ||
                             widget->inherits("QLineEdit") || widget->inherits("QPushButton") ||
                             widget->inherits("QPlainTextEdit");
        // Qt gives internal parts of its widgets names that start with "qt_"; they are not part of
        // the form.
        if (!carries || widget->parent() == nullptr || widget->objectName().startsWith("qt_"))
            continue;
        if (widget->objectName().isEmpty())
            continue; // inner parts of composite widgets
        ++count;
        const QFont f = widget->font();
        QCOMPARE(f.families(), QStringList{QStringLiteral("Source Han Sans SC")});
        QCOMPARE(f.pointSize(), 9);
        QVERIFY(f.bold());
        QVERIFY(f.kerning());
        // font() also returns an inherited font. This attribute is set only when the widget was
        // given one itself.
        QVERIFY(widget->testAttribute(Qt::WA_SetFont));
    }
    // Keeps the loop from passing by checking too few widgets: 3 group boxes, 11 labels, 8 line
    // edits, 4 buttons and the board make 27.
    QCOMPARE(count, 27);
    QVERIFY(!ui.centralwidget->testAttribute(Qt::WA_SetFont));
    QVERIFY(!ui.statusbar->testAttribute(Qt::WA_SetFont));
}

void FormTest::sizes_and_policies()
{
    QMainWindow w;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    // Only the width is capped; 16777215 is what Qt reports for a side without a limit.
    QCOMPARE(ui.lineEdit_alpha->maximumSize(), QSize(80, 16777215));
    QCOMPARE(ui.lineEdit_distill_k->maximumWidth(), 16777215);
    for (QPushButton* b : {ui.pushButton_cal, ui.pushButton_savedocx, ui.pushButton_savecurve,
                           ui.pushButton_exit})
        QCOMPARE(b->maximumSize(), QSize(16777215, 14777215));
    QCOMPARE(ui.pushButton_cal->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(ui.pushButton_cal->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    // A fresh button supplies Qt's default policy, so the test doesn't have to spell it out.
    const QSizePolicy plain = QPushButton().sizePolicy();
    QCOMPARE(ui.pushButton_savedocx->sizePolicy(), plain);
    QCOMPARE(ui.pushButton_exit->sizePolicy(), plain);
    QCOMPARE(ui.label_5->alignment(), Qt::AlignCenter);
    QCOMPARE(ui.label_5->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(ui.label_11->alignment(), Qt::AlignCenter);
    QCOMPARE(ui.label_12->alignment(), Qt::AlignCenter);

    // However wide the page, α stays at 80 pixels.
    w.resize(1400, 600);
    w.show();
    // Widths and heights are settled by the layout once the window is shown, so they are read only
    // after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(ui.lineEdit_alpha->width() <= 80);
    QVERIFY(ui.lineEdit_distill_k->width() > 80);
    QVERIFY(ui.plainTextEdit_display->height() >= 160);
}

void FormTest::board()
{
    QMainWindow w;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    QCOMPARE(ui.plainTextEdit_display->minimumSize(), QSize(0, 160));
    QVERIFY(ui.plainTextEdit_display->isReadOnly());
    QCOMPARE(ui.plainTextEdit_display->placeholderText(), QStringLiteral("计算结果和运行问题在此显示"));
    ui.plainTextEdit_display->setFocus();
    // The keys arrive as real key events, so it is the read-only setting that must drop them.
    // Appending from code, below, still has to work.
    QTest::keyClicks(ui.plainTextEdit_display, "typed");
    QVERIFY(ui.plainTextEdit_display->toPlainText().isEmpty());
    ui.plainTextEdit_display->appendPlainText(QStringLiteral("report"));
    QCOMPARE(ui.plainTextEdit_display->toPlainText(), QStringLiteral("report"));
}

void FormTest::translation_context()
{
    RecordingTranslator tr;
    // Must come before setupUi, which looks the texts up as it builds the form.
    QCoreApplication::installTranslator(&tr);
    QMainWindow w;
    theo_stage_ui::Ui_MainWindow ui;
    ui.setupUi(&w);
    // Lookups made after this are not recorded. The texts already set stay, as a bare QMainWindow
    // does not translate the form again, so "CALC" can still be checked below.
    QCoreApplication::removeTranslator(&tr);
    tr.contexts.remove(QStringLiteral("QGuiApplication")); // asked for the layout direction
    QCOMPARE(tr.contexts, QSet<QString>{QStringLiteral("MainWindow")});
    QCOMPARE(ui.pushButton_cal->text(), QStringLiteral("CALC"));
    QVERIFY(ui.label_10->text().isEmpty());
}

// The moc output has to be included after the class, because the class with Q_OBJECT is defined in
// a source file.
QTEST_MAIN(FormTest)
#include "test_form.moc"
