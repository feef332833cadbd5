// The texts of the tray-layout form: item lists and the items shown first, captions with their
// trailing blanks, the check tool tip, the help links, the placeholder, and the translation
// they pass through.
#include <QApplication>
#include <QTranslator>
#include <QtTest>

#include "support/form_probe.h"

// The form comes through the tab header: AUTOUIC would look for the .ui beside this test.
#include "tray/tb_window.h"

namespace {

// A window together with the pointers setupUi fills in. The widgets belong to window, and ui
// merely points at them, so ui is usable only while its Form lives. Tests that change state or
// need a translator during construction build their own Form and leave the shared one alone.
struct Form {
    QMainWindow window;
    MAIN_DRAW_TB::Ui_MainWindow ui;
    Form() { ui.setupUi(&window); }
};

using form_probe::form_widgets;
using form_probe::is_form_name;

// Reads the texts by index, so the result keeps the order of the box and is empty for a box
// without items. Comparing two such lists therefore checks count, wording and order at once.
QStringList items_of(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// Compared character for character with both help labels, so any change to the markup in the form,
// even in a style attribute, has to be repeated here.
const QString kHelpLink = QStringLiteral(
    "<html><head/><body><p><span style=\" color:#003e92;\">如何设置？</span></p></body></html>");
const QString kCheckTip = QStringLiteral(
    "<html><head/><body><p><span style=\" font-family:'Source Han Sans SC','sans-serif'; "
    "font-size:8pt;\">仅验证数值逻辑</span></p></body></html>");

// Marks every text it is asked for and notes how it was asked.
class MarkingTranslator : public QTranslator {
public:
    // Called by Qt while setupUi runs with this translator installed. The function is const in
    // QTranslator, which is why the notes it takes go into mutable members. Returning a null
    // string, as for the layout direction, tells Qt that this translator has no answer, and Qt
    // then falls back to the source text.
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        // Qt asks this of every installed translator; it is not a text of the form.
        if (qstrcmp(source, "QT_LAYOUT_DIRECTION") == 0)
            return QString();
        contexts.insert(QString::fromUtf8(context));
        if (disambiguation)
            with_disambiguation = true;
        // -1 is the value Qt passes when the caller gave no count, so any other number means a
        // plural form was requested.
        if (n != -1)
            with_count = true;
        // An empty source is noted because a form should set an empty text directly. Translated
        // here it would become «», which is no longer empty on screen.
        if (!*source)
            empty_sources = true;
        ++asked;
        // The source is decoded as UTF-8, which the Chinese captions need. The marks are
        // characters the form's own texts do not use, so a marked text can only have come through
        // here.
        return QStringLiteral("«") + QString::fromUtf8(source) + QStringLiteral("»");
    }
    // A QTranslator that has loaded no file reports itself as empty, and installTranslator returns
    // false for an empty one. This override lets the QVERIFY on the installation pass.
    bool isEmpty() const override { return false; }

    mutable QSet<QString> contexts;
    mutable bool with_disambiguation = false;
    mutable bool with_count = false;
    mutable bool empty_sources = false;
    mutable int asked = 0;
};

// Both ends are tested, so a text that had blanks or a unit appended after translation fails just
// as an untranslated one does. An empty string fails as well.
bool marked(const QString& s)
{
    return s.startsWith(QStringLiteral("«")) && s.endsWith(QStringLiteral("»"));
}

} // namespace

// Qt Test runs the slots in the order declared here and calls each _data slot before the test of
// the same name. The tests share one Form and only read it, so their order does not matter as long
// as that stays true.
class FormTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void item_lists_data();
    void item_lists();
    void diameters_are_plain_numerals();
    void captions_data();
    void captions();
    void trailing_blanks_line_fields_up_data();
    void trailing_blanks_line_fields_up();
    void characters();
    void check_tool_tip();
    void other_tool_tips_are_empty();
    void help_links();
    void placeholder();
    void texts_leave_values_alone();
    void retranslating_again_data();
    void retranslating_again();
    void every_text_is_translated();

private:
    // Created in initTestCase and deleted in cleanupTestCase, both while the QApplication made by
    // QTEST_MAIN exists, since widgets cannot live without one.
    Form* form_ = nullptr;
};

void FormTextsTest::initTestCase()
{
    form_ = new Form;
}

void FormTextsTest::cleanupTestCase()
{
    delete form_;
}

// The tab logic and the drawing compare the current texts with exactly these items.
void FormTextsTest::item_lists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");

    QStringList diameters;
    // 300 to 4000 in steps of 100 gives (4000 - 300) / 100 + 1 = 38 entries, the count that
    // diameters_are_plain_numerals checks on its own.
    for (int d = 300; d <= 4000; d += 100)
        diameters << QString::number(d);
    // The literals reach QString as UTF-8, so this source file has to stay in that encoding for
    // the comparisons to hold.
    QTest::newRow("tray type") << "tb_comboBox_taban_cat" << QStringList{"筛板", "浮阀F1"};
    QTest::newRow("passes") << "tb_comboBox_yiliushu" << QStringList{"单"};
    QTest::newRow("receiving pan") << "tb_comboBox_shouyepan_cat" << QStringList{"凹形"};
    QTest::newRow("diameter") << "tb_comboBox_D" << diameters;
    QTest::newRow("pieces") << "tb_comboBox_taban_fenkuai" << QStringList{"整块式", "3", "4", "5"};
    QTest::newRow("hole layout") << "tb_comboBox_hole_layout" << QStringList{"正三角顺排", "正三角叉排", "等腰三角叉排"};
    QTest::newRow("centre pattern") << "tb_comboBox_yxckp_ab" << QStringList{"A", "B"};
    QTest::newRow("sheet size") << "tb_comboBox_sheetsize" << QStringList{"A1", "A2", "A3", "A4"};
    // The object name serves as row name and as data, so a failure message names the box directly.
    // Each of these boxes holds a single unit.
    for (const char* unit : {"comboBox_2", "comboBox_3", "comboBox_4", "comboBox_5", "comboBox_6", "comboBox_7",
                             "comboBox_8", "comboBox_10", "comboBox_11"})
        QTest::newRow(unit) << unit << QStringList{"mm"};
    QTest::newRow("comboBox_12") << "comboBox_12" << QStringList{"m²"};
}

void FormTextsTest::item_lists()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);

    auto* box = form_->window.findChild<QComboBox*>(name);
    // findChild gives null when no combo box of that name exists. QVERIFY then leaves the test
    // before the pointer is used.
    QVERIFY(box);
    QCOMPARE(items_of(box), items);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentText(), items.first());
}

void FormTextsTest::diameters_are_plain_numerals()
{
    // The tab reads the diameter as a whole number of millimetres.
    const QComboBox* box = form_->ui.tb_comboBox_D;
    QCOMPARE(box->count(), 38);
    for (int i = 0; i < box->count(); ++i) {
        bool ok = false;
        // toInt returns 0 for a text it cannot read, which already differs from each expected
        // number. The last index, 37, must give 300 + 3700 = 4000.
        QCOMPARE(box->itemText(i).toInt(&ok), 300 + 100 * i);
        QVERIFY(ok);
        // toInt also accepts surrounding blanks and leading zeros, so the text itself is compared
        // too: " 300" or "0300" would pass the conversion and fail here.
        QCOMPARE(box->itemText(i), QString::number(300 + 100 * i));
    }
}

void FormTextsTest::captions_data()
{
    QTest::addColumn<QString>("name");
    // The property name is a column, so one test covers window titles, group titles and the texts
    // of labels and buttons alike.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");

    QTest::newRow("window title") << "MainWindow" << QByteArray("windowTitle") << "MainWindow";
    QTest::newRow("type group") << "tb_groupBox_13" << QByteArray("title") << "类型";
    QTest::newRow("diameter group") << "tb_groupBox_6" << QByteArray("title") << "塔径,mm";
    QTest::newRow("division group") << "tb_groupBox_12" << QByteArray("title") << "塔板分布及孔排列";
    QTest::newRow("edge group") << "tb_groupBox_11" << QByteArray("title") << "无效区";
    QTest::newRow("calming group") << "tb_groupBox_14" << QByteArray("title") << "安定区宽度";
    QTest::newRow("weir group") << "tb_groupBox_15" << QByteArray("title") << "溢流区(几何关系约束)";
    QTest::newRow("other group") << "tb_groupBox_10" << QByteArray("title") << "其他";
    QTest::newRow("action group") << "tb_groupBox_8" << QByteArray("title") << "绘图";
    QTest::newRow("board group") << "tb_groupBox_9" << QByteArray("title") << "消息面板";
    QTest::newRow("tray") << "tb_label_tubeN1_8" << QByteArray("text") << "塔板：";
    QTest::newRow("passes") << "tb_label_tubeN1_4" << QByteArray("text") << "溢流数：";
    QTest::newRow("receiving pan") << "tb_label_tubeN1_6" << QByteArray("text") << "受液盘：";
    QTest::newRow("diameter") << "tb_label_tubeN1" << QByteArray("text") << "直径D：";
    QTest::newRow("pieces") << "tb_label_tubeN1_3" << QByteArray("text") << "塔板分块数：";
    QTest::newRow("automatic pieces") << "tb_checkBox_IF_auto_tbfk" << QByteArray("text") << "自动";
    QTest::newRow("hole layout") << "tb_label_tubeN1_7" << QByteArray("text") << "孔排列方式：";
    // This caption has no trailing blanks, unlike its neighbours in the same group. It stands in
    // this table because the comparison here is exact and would show a blank added by mistake.
    QTest::newRow("Ws' no blank") << "tb_label_tubeN1_17" << QByteArray("text") << "进口堰后Ws'(右)：";
    QTest::newRow("same widths") << "checkBox_IF_auto_ws_same" << QByteArray("text") << "前后宽度一致";
    QTest::newRow("given") << "tb_label_13" << QByteArray("text") << "指定：";
    QTest::newRow("weir length") << "tb_radioButton_base_lw" << QByteArray("text") << "堰长";
    QTest::newRow("weir width") << "tb_radioButton_base_wd" << QByteArray("text") << "堰宽";
    QTest::newRow("centre pattern") << "tb_label_9" << QByteArray("text") << "圆心处孔排列方式：";
    QTest::newRow("sheet size") << "tb_label_8" << QByteArray("text") << "绘图图幅：";
    QTest::newRow("check") << "tb_pushButton_check" << QByteArray("text") << "检查数据";
    QTest::newRow("draw") << "tb_pushButton_draw" << QByteArray("text") << "绘制cad";
    QTest::newRow("view result") << "tb_pushButton_opendrawpic" << QByteArray("text") << "查看结果";
    QTest::newRow("exit") << "tb_pushButton_exit" << QByteArray("text") << "退出";
}

void FormTextsTest::captions()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, text);

    // findChild searches descendants and does not consider the object it is called on, so the
    // window has to be picked by hand.
    QObject* o = name == QLatin1String("MainWindow") ? &form_->window
                                                     : form_->window.findChild<QObject*>(name);
    QVERIFY(o);
    // An unknown property yields an invalid QVariant and thus an empty string. Since no expected
    // text in the table is empty, a misspelt property name fails instead of passing unnoticed.
    QCOMPARE(o->property(property.constData()).toString(), text);
}

// The blanks at the end of a caption are part of its text: they make the captions of one group
// about equally wide, so that the fields after them line up.
void FormTextsTest::trailing_blanks_line_fields_up_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("trailing");

    // The words are 5 characters long, so with 26 blanks the whole caption has 31, the length that
    // characters() expects for this label.
    QTest::newRow("d0") << "tb_label_tubeN1_11" << "孔径d0：" << 26;
    QTest::newRow("t") << "tb_label_tubeN1_13" << "孔中心距t：" << 21;
    QTest::newRow("t'") << "tb_label_tubeN1_14" << "单个三角形底边长t'：" << 2;
    QTest::newRow("h'") << "tb_label_tubeN1_15" << "单个三角形高h'：" << 10;
    QTest::newRow("Wc") << "tb_label_tubeN1_2" << "无效区宽度Wc：" << 4;
    QTest::newRow("Ws") << "tb_label_tubeN1_16" << "溢流堰前Ws(左)：" << 1;
    QTest::newRow("lw") << "tb_label_tubeN1_19" << "堰长lw：" << 16;
    QTest::newRow("Wd") << "tb_label_tubeN1_18" << "降液宽度Wd：" << 5;
    QTest::newRow("lw/D") << "tb_label_tubeN1_20" << "实际lw/D：" << 11;
    QTest::newRow("holes drawn") << "tb_label_tubeN1_12" << "实际绘制孔数：" << 18;
    QTest::newRow("open area") << "tb_label_tubeN1_21" << "实际开孔面积：" << 4;
}

void FormTextsTest::trailing_blanks_line_fields_up()
{
    QFETCH(QString, name);
    QFETCH(QString, words);
    QFETCH(int, trailing);

    auto* l = form_->window.findChild<QLabel*>(name);
    QVERIFY(l);
    // blanks() makes ordinary ASCII spaces, so full-width or no-break spaces in the form would
    // fail even if they looked the same on screen.
    QCOMPARE(l->text(), words + blanks(trailing));
    QCOMPARE(l->text().size(), words.size() + trailing);
}

void FormTextsTest::characters()
{
    auto& ui = form_->ui;
    QCOMPARE(ui.tb_label_tubeN1_11->text().size(), 31);
    QCOMPARE(ui.tb_label_tubeN1_12->text().size(), 25);
    // Captions end their words in the full-width colon; no caption has an ASCII colon.
    for (QLabel* l : ui.centralwidget->findChildren<QLabel*>()) {
        // The help labels hold HTML, whose style attribute contains an ASCII colon and which ends
        // in a closing tag, so neither rule below can apply to them.
        if (l == ui.label_yiliuqu || l == ui.label_else)
            continue;
        const QString t = l->text();
        QVERIFY2(!t.contains(QLatin1Char(':')), l->objectName().toUtf8());
        // Trailing blanks are trimmed first, because in most aligned captions the colon is
        // followed by spaces. 0xFF1A is the full-width colon.
        QVERIFY2(t.trimmed().endsWith(QChar(0xFF1A)), l->objectName().toUtf8());
    }
    // ASCII where the symbols are: comma, parentheses, apostrophes; the square-metre sign.
    QVERIFY(ui.tb_groupBox_6->title().contains(QLatin1Char(',')));
    QVERIFY(ui.tb_groupBox_15->title().contains(QLatin1Char('(')));
    QVERIFY(ui.tb_label_tubeN1_17->text().contains(QLatin1String("Ws'(")));
    QVERIFY(ui.tb_label_tubeN1_14->text().contains(QLatin1String("t'")));
    // Built from code points instead of a literal, so this check of the square-metre sign does not
    // depend on how the source file is encoded.
    QCOMPARE(ui.comboBox_12->itemText(0), QString(QChar('m')) + QChar(0x00B2));
    QVERIFY(ui.tb_comboBox_taban_cat->itemText(1).endsWith(QLatin1String("F1")));
}

void FormTextsTest::check_tool_tip()
{
    auto* b = form_->ui.tb_pushButton_check;
    QCOMPARE(b->toolTip(), kCheckTip);
    // Qt uses this same test to decide whether a tool tip is rendered as rich text. If it said no,
    // the user would see the tags.
    QVERIFY(Qt::mightBeRichText(b->toolTip()));
    QVERIFY(!b->toolTip().contains(QLatin1Char('\n')));
}

void FormTextsTest::other_tool_tips_are_empty()
{
    for (QWidget* w : form_widgets(&form_->window)) {
        if (w == form_->ui.tb_pushButton_check)
            continue;
        QVERIFY2(w->toolTip().isEmpty(), w->objectName().toUtf8());
        QVERIFY2(w->whatsThis().isEmpty(), w->objectName().toUtf8());
        QVERIFY2(w->statusTip().isEmpty(), w->objectName().toUtf8());
    }
}

// Both help labels show the same rich text, with no hyperlink in it: the tab turns a press
// on them into opening the help window.
void FormTextsTest::help_links()
{
    for (QLabel* l : {form_->ui.label_yiliuqu, form_->ui.label_else}) {
        QCOMPARE(l->text(), kHelpLink);
        // Without an anchor QLabel has no link to activate and emits no linkActivated, so code
        // reacting to the label must rely on the mouse press.
        QVERIFY(!l->text().contains(QLatin1String("<a")));
        QVERIFY(l->toolTip().isEmpty());
    }
}

void FormTextsTest::placeholder()
{
    auto* board = form_->ui.tb_plainTextEdit_messageboard;
    QCOMPARE(board->placeholderText(), QStringLiteral("运行中的问题将在此显示"));
    // The placeholder is visible only while the editor is empty, so any initial content would hide
    // it.
    QVERIFY(board->toPlainText().isEmpty());
    for (QLineEdit* e : form_->ui.centralwidget->findChildren<QLineEdit*>()) {
        QVERIFY2(e->placeholderText().isEmpty(), e->objectName().toUtf8());
        QVERIFY2(e->text().isEmpty(), e->objectName().toUtf8());
    }
}

void FormTextsTest::texts_leave_values_alone()
{
    auto& ui = form_->ui;
    QVERIFY(!ui.tb_checkBox_IF_auto_tbfk->isChecked());
    // These start values matter to retranslating_again as well, which moves the radio choice away
    // from this state to see whether new texts bring it back.
    QVERIFY(ui.checkBox_IF_auto_ws_same->isChecked());
    QVERIFY(ui.tb_radioButton_base_lw->isChecked());
    for (QWidget* w : form_widgets(&form_->window))
        QVERIFY2(w->isEnabled(), w->objectName().toUtf8());
}

void FormTextsTest::retranslating_again_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("moved_to");
    QTest::addColumn<int>("after");

    // The six boxes whose first item the texts name as the current one go back to it; the
    // centre pattern and the sheet size keep the user's choice.
    QTest::newRow("tray type") << "tb_comboBox_taban_cat" << 1 << 0;
    QTest::newRow("diameter") << "tb_comboBox_D" << 7 << 0;
    QTest::newRow("pieces") << "tb_comboBox_taban_fenkuai" << 3 << 0;
    QTest::newRow("hole layout") << "tb_comboBox_hole_layout" << 2 << 0;
    QTest::newRow("centre pattern") << "tb_comboBox_yxckp_ab" << 1 << 1;
    QTest::newRow("sheet size") << "tb_comboBox_sheetsize" << 2 << 2;
}

void FormTextsTest::retranslating_again()
{
    QFETCH(QString, name);
    QFETCH(int, moved_to);
    QFETCH(int, after);

    // A Form of its own, since the test changes selections, texts and enabled states that other
    // tests expect untouched in form_.
    Form f;
    auto* box = f.window.findChild<QComboBox*>(name);
    QVERIFY(box);
    const QStringList items = items_of(box);
    box->setCurrentIndex(moved_to);
    // The next three lines put the form into a state that differs from its start: a typed value,
    // the other radio button and a disabled field. If retranslateUi reset any of them, the checks
    // after the call would show it.
    f.ui.tb_lineEdit_hole_d0->setText(QStringLiteral("39"));
    f.ui.tb_radioButton_base_wd->setChecked(true);
    f.ui.tb_lineEdit_Wd->setEnabled(false);

    f.ui.retranslateUi(&f.window);
    QCOMPARE(box->currentIndex(), after);
    // The items must be replaced in place. If the call added them again, the list would be twice
    // as long.
    QCOMPARE(items_of(box), items);
    QCOMPARE(f.ui.tb_lineEdit_hole_d0->text(), QStringLiteral("39"));
    QVERIFY(f.ui.tb_radioButton_base_wd->isChecked());
    QVERIFY(!f.ui.tb_lineEdit_Wd->isEnabled());
}

// Every text with content goes through Qt's translation, under one context and without
// disambiguation; empty texts stay empty.
void FormTextsTest::every_text_is_translated()
{
    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Must be built while the translator is installed, since the texts are fetched inside setupUi.
    // The window is a plain QMainWindow that does not retranslate itself, so its marked texts
    // survive the removal on the next line, and the shared form_ stays unmarked.
    Form f;
    QCoreApplication::removeTranslator(&translator);

    // An exact set: a caption filed under another context would add a second entry, and a form
    // that asked for no text would leave the set empty.
    QCOMPARE(translator.contexts, QSet<QString>({QStringLiteral("MainWindow")}));
    QVERIFY(!translator.with_disambiguation);
    QVERIFY(!translator.with_count);
    QVERIFY(!translator.empty_sources);

    auto& ui = f.ui;
    QCOMPARE(f.window.windowTitle(), QStringLiteral("«MainWindow»"));
    for (QGroupBox* g : ui.centralwidget->findChildren<QGroupBox*>())
        QVERIFY2(marked(g->title()), g->objectName().toUtf8());
    for (QLabel* l : ui.centralwidget->findChildren<QLabel*>())
        QVERIFY2(marked(l->text()), l->objectName().toUtf8());
    // QAbstractButton is the common base of push buttons, radio buttons and check boxes, so one
    // loop reaches all three kinds.
    for (QAbstractButton* b : ui.centralwidget->findChildren<QAbstractButton*>())
        QVERIFY2(marked(b->text()), b->objectName().toUtf8());
    int items = 0;
    for (QComboBox* c : ui.centralwidget->findChildren<QComboBox*>()) {
        for (const QString& item : items_of(c))
            QVERIFY2(marked(item), c->objectName().toUtf8());
        items += c->count();
        // The marked first item is still the one shown.
        QCOMPARE(c->currentIndex(), 0);
    }
    // The sum of the lists in item_lists_data: 2 + 1 + 1 + 38 + 4 + 3 + 2 + 4 = 55 choices, plus
    // 10 boxes with one unit each. Adding an item means changing both places.
    QCOMPARE(items, 65);
    QCOMPARE(ui.tb_comboBox_D->currentText(), QStringLiteral("«300»"));
    // The marks enclose the complete markup, which shows that the rich text is handed to
    // translators as one piece, tags included.
    QCOMPARE(ui.label_else->text(), QStringLiteral("«") + kHelpLink + QStringLiteral("»"));
    QCOMPARE(ui.tb_pushButton_check->toolTip(), QStringLiteral("«") + kCheckTip + QStringLiteral("»"));
    for (QWidget* w : form_widgets(&f.window))
        if (w != ui.tb_pushButton_check)
            QVERIFY2(w->toolTip().isEmpty(), w->objectName().toUtf8());
    QVERIFY(marked(ui.tb_plainTextEdit_messageboard->placeholderText()));
}

// Supplies a QApplication, which the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(FormTextsTest)
#include "test_form_texts.moc"
