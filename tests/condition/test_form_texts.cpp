// The texts of the condition-diagram form: item lists and the items shown first, captions,
// tool tips, the what's-this help, placeholders, and the translation they pass through.
#include <QApplication>
#include <QTranslator>
#include <QtTest>

#include "support/form_probe.h"

// The form comes through the tab header: AUTOUIC would look for the .ui beside this test.
#include "condition/tab.h"

namespace {

// Holds one complete form on its own. The window owns the widgets as its children, while ui only
// points at them, so those pointers are good just as long as the Form lives. A QApplication has to
// exist before one is built, because widgets cannot be created without it.
struct Form {
    QMainWindow window;
    MAIN_DRAW::Ui_MainWindow ui;
    // setupUi builds the widgets and then sets their texts through retranslateUi, so a translator
    // has to be installed before this constructor runs if it is to be asked for them.
    Form() { ui.setupUi(&window); }
};

using form_probe::form_widgets;
using form_probe::is_form_name;

// Both ends are included when the steps land on them: steps(300, 2000, 50) gives 35 numerals,
// "300" to "2000". A start above the end gives an empty list. The step must be positive, or the
// loop would not advance towards its end.
QStringList steps(int from, int to, int by)
{
    QStringList out;
    for (int v = from; v <= to; v += by)
        out << QString::number(v);
    return out;
}

// Reads the texts in index order, so comparing the result checks order and duplicates as well as
// content.
QStringList items_of(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Builds the complete markup around a tool tip's visible text. The comparison is made on the whole
// string, so a change of font list, size or tag in the form has to be made here too.
QString wrapped(const QString& visible)
{
    return QStringLiteral("<html><head/><body><p><span style=\" font-family:'Source Han Sans SC',"
                          "'sans-serif'; font-size:8pt;\">")
        + visible + QStringLiteral("</span></p></body></html>");
}

// There are 29 sizes, so the last index is 28 ("2000"). That index is used when the boxes are
// moved and retranslated, and the 29 enters the total item count five times.
const QStringList kNominalSizes{"10", "15", "20", "25", "32", "40", "50", "65", "80", "100",
                                "125", "150", "200", "250", "300", "350", "400", "450", "500", "600",
                                "700", "800", "900", "1000", "1200", "1400", "1600", "1800", "2000"};

// Marks every text it is asked for and notes how it was asked.
class MarkingTranslator : public QTranslator {
public:
    // Runs while the form is being built and only records what it sees, leaving the checks to the
    // test. The guillemets it returns show on the widget whether a text came through here: "400"
    // becomes "«400»".
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        // Qt asks this of every installed translator; it is not a text of the form.
        if (qstrcmp(source, "QT_LAYOUT_DIRECTION") == 0)
            return QString();
        // A set is enough here, since what matters is which contexts occur and not how often.
        contexts.insert(QString::fromUtf8(context));
        // The pointer is null when the caller gave no disambiguation.
        if (disambiguation)
            with_disambiguation = true;
        // Qt passes -1 when a text has no plural count, so any other number means a count was
        // given.
        if (n != -1)
            with_count = true;
        // An empty source would come back as "«»" and put visible marks on a widget meant to stay
        // blank, so asking for one is recorded as well.
        if (!*source)
            empty_sources = true;
        return QStringLiteral("«") + QString::fromUtf8(source) + QStringLiteral("»");
    }
    // A translator with no file loaded counts as empty by default, and installTranslator() then
    // returns false. Overriding this lets the installation succeed.
    bool isEmpty() const override { return false; }

    // The records are mutable because translate() is const in the base class and still has to
    // write them.
    mutable QSet<QString> contexts;
    mutable bool with_disambiguation = false;
    mutable bool with_count = false;
    mutable bool empty_sources = false;
};

// An empty string fails this test, so a check with marked() also proves that the widget has a text
// at all.
bool marked(const QString& s)
{
    return s.startsWith(QStringLiteral("«")) && s.endsWith(QStringLiteral("»"));
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each one ending in _data to
// supply rows to its namesake. The slots that only read share form_. Those that change values or
// need a translator build a Form of their own, so the shared one keeps its starting state and the
// order of the tests does not matter.
class FormTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void item_lists_data();
    void item_lists();
    void every_item_is_a_plain_numeral();
    void captions_data();
    void captions();
    void rich_tool_tips_data();
    void rich_tool_tips();
    void other_tool_tips_are_empty();
    void total_height_help();
    void placeholders_data();
    void placeholders();
    void texts_leave_values_alone();
    void retranslating_again_data();
    void retranslating_again();
    void every_text_is_translated();

private:
    // Owned by this class: created before the first test and deleted after the last.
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

// Gives each combo box its full expected list. Together these rows cover the 299 items that
// every_item_is_a_plain_numeral() counts.
void FormTextsTest::item_lists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("column diameter D") << "comboBox_D" << steps(400, 5000, 100);
    QTest::newRow("feed spacing HF") << "comboBox_HF" << steps(400, 2000, 50);
    QTest::newRow("hole diameter DR") << "comboBox_DR"
        << QStringList{"100", "150", "200", "250", "450", "500", "600"};
    QTest::newRow("hole spacing HR") << "comboBox_HR" << steps(300, 2000, 50);
    // The five nozzle boxes offer the same sizes, so one loop makes their rows, with %1 running
    // from 1 to 5.
    for (int n = 1; n <= 5; ++n) {
        const QString name = QStringLiteral("comboBox_tubeN%1_DN").arg(n);
        QTest::newRow(name.toUtf8()) << name << kNominalSizes;
    }
    QTest::newRow("davit temperature") << "comboBox_DZ_useT" << QStringList{">-20℃"};
    QTest::newRow("davit load W") << "comboBox_DZ_W" << QStringList{"500", "1000"};
    // The step changes part way: 800 to 1600 by 100 gives 9 items, 1800 to 5000 by 200 gives 17,
    // and 1700 is not offered.
    QTest::newRow("davit reach S") << "comboBox_DZ_S" << steps(800, 1600, 100) + steps(1800, 5000, 200);
    QTest::newRow("sheet size") << "comboBox_sheetsize" << QStringList{"A1", "A2", "A3"};
}

void FormTextsTest::item_lists()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);

    auto* box = form_->window.findChild<QComboBox*>(name);
    QVERIFY(box);
    QCOMPARE(items_of(box), items);
    // Index and text are both checked, so the first item must be the selected one and also be what
    // the box displays.
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentText(), items.first());
}

void FormTextsTest::every_item_is_a_plain_numeral()
{
    // The tab logic reads the quantities as numbers; only the sheet sizes and the davit's
    // temperature class are other texts.
    const QRegularExpression numeral(QStringLiteral("^[1-9][0-9]*$"));
    // Items are counted before the two exempt boxes are skipped, so the total covers those as
    // well.
    int count = 0;
    for (QComboBox* box : form_->ui.centralwidget->findChildren<QComboBox*>()) {
        count += box->count();
        if (box == form_->ui.comboBox_sheetsize || box == form_->ui.comboBox_DZ_useT)
            continue;
        // The pattern refuses a leading zero, a sign, a blank, a decimal point and an empty item.
        for (const QString& item : items_of(box))
            QVERIFY2(numeral.match(item).hasMatch(), qPrintable(box->objectName() + ": " + item));
    }
    // The sum is 47 for D, 33 for HF, 7 for DR, 35 for HR, 5 × 29 for the nozzles, 1 and 2 for the
    // davit's temperature and load, 26 for its reach and 3 sheets. A box added to the form without
    // a row in item_lists_data() changes this number and is noticed here.
    QCOMPARE(count, 299);
}

// The property is a column of its own so that one test can read window titles, group titles and
// widget texts alike. Texts are compared character by character, which makes full-width and ASCII
// punctuation different.
void FormTextsTest::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");

    QTest::newRow("window title") << "MainWindow" << QByteArray("windowTitle") << "MainWindow";
    QTest::newRow("main dimensions") << "groupBox" << QByteArray("title") << "主要尺寸(长度单位均为mm)";
    QTest::newRow("feed") << "groupBox_2" << QByteArray("title") << "进料板(仅支持1个进料口)";
    QTest::newRow("holes") << "groupBox_3" << QByteArray("title") << "人孔或手孔(不包括塔顶、塔底、裙座)";
    // This frame has no title on purpose of the form's text set, and every_text_is_translated()
    // makes the same exception for it.
    QTest::newRow("hole kind frame untitled") << "groupBox_4" << QByteArray("title") << "";
    QTest::newRow("heads") << "groupBox_5" << QByteArray("title") << "封头";
    QTest::newRow("nozzles") << "groupBox_6" << QByteArray("title") << "主要接管(法兰均为标准平焊、平面密封)";
    QTest::newRow("davit") << "groupBox_7" << QByteArray("title") << "吊柱（目前仅支持常温吊柱）";
    QTest::newRow("height and drawing") << "groupBox_8" << QByteArray("title") << "计算塔高、绘图";
    QTest::newRow("message board") << "groupBox_9" << QByteArray("title") << "消息面板";
    QTest::newRow("diameter D") << "label_D" << QByteArray("text") << "塔直径D：";
    QTest::newRow("plates NP") << "label_NP" << QByteArray("text") << "实际塔板数NP：";
    QTest::newRow("plate spacing HT") << "label_HT" << QByteArray("text") << "塔板间距HT：";
    QTest::newRow("top space HD") << "label_HD" << QByteArray("text") << "塔顶空间高HD：";
    QTest::newRow("bottom space HB") << "label_HB" << QByteArray("text") << "塔底空间高HB：";
    QTest::newRow("feed plate NF") << "label_NF" << QByteArray("text") << "实际进料板NF：";
    QTest::newRow("head depth H1") << "label_H1" << QByteArray("text") << "封头总深度H1：";
    QTest::newRow("hole diameter DR") << "label_DR" << QByteArray("text") << "人孔/手孔直径DR：";
    QTest::newRow("hole count NR") << "label_NR" << QByteArray("text") << "人孔/手孔数NR：";
    QTest::newRow("nominal diameter heading") << "label_2" << QByteArray("text") << "公称直径";
    QTest::newRow("wall heading") << "label_4" << QByteArray("text") << "壁厚";
    QTest::newRow("nozzle N2") << "label_tubeN2" << QByteArray("text") << "塔体进料接管N2：";
    QTest::newRow("nozzle N3") << "label_tubeN3" << QByteArray("text") << "塔顶回流接管N3：";
    QTest::newRow("nozzle N5") << "label_tubeN5" << QByteArray("text") << "塔釜蒸汽接管N5：";
    QTest::newRow("davit load") << "label_DZ_W" << QByteArray("text") << "起吊质量W,kg";
    QTest::newRow("skirt H2") << "label_H2" << QByteArray("text") << "裙座高H2：";
    QTest::newRow("feed spacing HF") << "label_HF" << QByteArray("text") << "进料处板间距HF：";
    QTest::newRow("straight flange h1") << "label_h1" << QByteArray("text") << "封头直边高度h1：";
    QTest::newRow("standard heads") << "checkBox_sta_FT" << QByteArray("text") << "标准椭圆封头";
    QTest::newRow("hole kind") << "label_13" << QByteArray("text") << "人孔/手孔：";
    QTest::newRow("manhole") << "radioButton_RK" << QByteArray("text") << "人孔";
    QTest::newRow("handhole") << "radioButton_SK" << QByteArray("text") << "手孔";
    QTest::newRow("automatic holes") << "checkBox_RKSK_NUMFBU" << QByteArray("text") << "自动计算孔数并分配孔的位置";
    QTest::newRow("help button") << "pushButton_how_set_kfbb" << QByteArray("text") << "？";
    QTest::newRow("hole plates, ASCII colon") << "label_RK_FBU" << QByteArray("text") << "孔分布板:";
    QTest::newRow("hole spacing HR") << "label_HR" << QByteArray("text") << "人孔/手孔处板间距HR：";
    // The two leading blanks belong to the caption, as do the three in the outer diameter heading,
    // so they must not be trimmed here.
    QTest::newRow("nozzle heading, blanks") << "label" << QByteArray("text") << "  接管名称 管口号：";
    QTest::newRow("outer diameter heading") << "label_3" << QByteArray("text") << "   外径";
    QTest::newRow("nozzle N1") << "label_tubeN1" << QByteArray("text") << "塔釜出料接管N1：";
    QTest::newRow("nozzle N4") << "label_tubeN4" << QByteArray("text") << "塔顶蒸汽出口N4：";
    QTest::newRow("no davit") << "checkBox_IF_noDZ" << QByteArray("text") << "无吊柱(塔高>15m时必须设置)";
    QTest::newRow("automatic davit") << "checkBox_IF_autoDZ" << QByteArray("text") << "自动选择合适的吊柱";
    QTest::newRow("davit temperature") << "label_DZ_useT" << QByteArray("text") << "使用温度,℃";
    QTest::newRow("davit reach") << "label_DZ_S" << QByteArray("text") << "悬臂长S,mm";
    QTest::newRow("total height") << "label_H" << QByteArray("text") << "塔总高度H：";
    QTest::newRow("sheet size") << "label_8" << QByteArray("text") << "图幅：";
    QTest::newRow("check") << "pushButton_check" << QByteArray("text") << "检查数据";
    QTest::newRow("draw") << "pushButton_draw" << QByteArray("text") << "绘制cad";
    QTest::newRow("view result") << "pushButton_opendrawpic" << QByteArray("text") << "查看结果";
    QTest::newRow("exit") << "pushButton_exit" << QByteArray("text") << "退出";
}

void FormTextsTest::captions()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QString, text);

    // findChild() searches only below the window, so the window itself has to be picked by name.
    QObject* o = name == QLatin1String("MainWindow") ? &form_->window
                                                     : form_->window.findChild<QObject*>(name);
    QVERIFY(o);
    QCOMPARE(o->property(property.constData()).toString(), text);
}

// The rows hold only what the user reads. The markup is the same for all of them and is added by
// wrapped() in the test.
void FormTextsTest::rich_tool_tips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("visible");

    QTest::newRow("lineEdit_HT") << "lineEdit_HT" << "塔板间距，目前仅支持精馏段与提馏段一致";
    QTest::newRow("spinBox_NP") << "spinBox_NP" << "实际塔板数，不包括冷凝器、再沸器";
    QTest::newRow("lineEdit_HD") << "lineEdit_HD" << "第一块板到上封头下切线的距离";
    QTest::newRow("lineEdit_HB") << "lineEdit_HB" << "最后一块板到下封头上切线距离";
    QTest::newRow("lineEdit_H2") << "lineEdit_H2" << "裙式支座的高度";
    QTest::newRow("spinBox_NF") << "spinBox_NF" << "进料板的位置，目前仅支持一个进料口";
    QTest::newRow("comboBox_HF") << "comboBox_HF" << "进料口的塔板间距，通常大于HT/HR";
    QTest::newRow("spinBox_NR") << "spinBox_NR"
        << "塔板区域(除了塔顶、塔底、裙座必有的三个孔)人孔或手孔的数量。此外进料板必有一个人孔/手孔";
    QTest::newRow("lineEdit_RK_FBU") << "lineEdit_RK_FBU"
        << "塔板区域(除了塔顶、塔底、裙座必有的三个孔)人孔或手孔的分布位置，输入3,10,17即代表第3、10、17块板上有人孔或手孔。此外，进料板上必有人孔";
    QTest::newRow("comboBox_HR") << "comboBox_HR" << "设人孔或手孔处塔板的板间距HR，不能小于HT";
    QTest::newRow("lineEdit_H") << "lineEdit_H" << "塔总高，根据输入自动计算，H=(NP-1-NR)HT+HF+(NR-1)HR+HD+HW+H1+H2";
    QTest::newRow("pushButton_check") << "pushButton_check" << "仅验证数值逻辑";
}

void FormTextsTest::rich_tool_tips()
{
    QFETCH(QString, name);
    QFETCH(QString, visible);

    auto* w = form_->window.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->toolTip(), wrapped(visible));
    // Qt decides by a heuristic whether a tip is rich text, mainly by looking for a tag before the
    // first line break. If it decided against, the user would see the tags themselves.
    QVERIFY(Qt::mightBeRichText(w->toolTip()));
    QVERIFY(!w->toolTip().contains(QLatin1Char('\n')));
}

void FormTextsTest::other_tool_tips_are_empty()
{
    // These are the same twelve names as the rows of rich_tool_tips_data(). A widget that gains or
    // loses a tip has to be changed in both places.
    const QSet<QString> rich{"lineEdit_HT", "spinBox_NP", "lineEdit_HD", "lineEdit_HB", "lineEdit_H2",
                             "spinBox_NF", "comboBox_HF", "spinBox_NR", "lineEdit_RK_FBU", "comboBox_HR",
                             "lineEdit_H", "pushButton_check"};
    int with_tip = 0;
    for (QWidget* w : form_widgets(&form_->window)) {
        if (rich.contains(w->objectName()))
            ++with_tip;
        else
            QVERIFY2(w->toolTip().isEmpty(), w->objectName().toUtf8());
    }
    // Proves that the listed names were really met. If one of them vanished from the form, the
    // loop would pass quietly and the count would stop at 11.
    QCOMPARE(with_tip, rich.size());
}

void FormTextsTest::total_height_help()
{
    // The text mixes a full-width opening bracket with an ASCII closing one and has double blanks
    // inside. All of that is compared as it stands.
    const QString expected = QStringLiteral(
        "<html><head/><body><p><span style=\" color:#000000;\">H=（NP-</span><span style=\" "
        "font-family:'JetBrains Mono','monospace'; color:#000000;\">1 - SR)  HT + HF +  (NR-1) HR + HD + "
        "HW+H1+H2</span></p></body></html>");
    // Checks the literal itself, in UTF-16 units, before it is used. A blank lost while editing it
    // shows up here and is not mistaken for a change in the form.
    QCOMPARE(expected.size(), 207);
    QCOMPARE(form_->ui.lineEdit_H->whatsThis(), expected);
    for (QWidget* w : form_widgets(&form_->window))
        if (w != form_->ui.lineEdit_H)
            QVERIFY2(w->whatsThis().isEmpty(), w->objectName().toUtf8());
}

// Rows with an empty text state that the field has no hint, which is checked just like a hint with
// words.
void FormTextsTest::placeholders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("plate spacing HT") << "lineEdit_HT" << "例如：450";
    QTest::newRow("top space HD") << "lineEdit_HD" << "";
    QTest::newRow("bottom space HB") << "lineEdit_HB" << "";
    QTest::newRow("skirt H2") << "lineEdit_H2" << "例如：3000";
    QTest::newRow("head depth H1") << "lineEdit_H1" << "125";
    QTest::newRow("straight flange h1") << "lineEdit_h1" << "25";
    QTest::newRow("hole plates") << "lineEdit_RK_FBU" << "如：3,10,17(与NR一致)";
    QTest::newRow("total height") << "lineEdit_H" << "";
    QTest::newRow("nozzle N2 outer diameter") << "lineEdit_tubeN2_DO" << "";
    QTest::newRow("nozzle N5 wall") << "lineEdit_tubeN5_Th" << "";
    QTest::newRow("message board") << "plainTextEdit_messageboard" << "运行中的问题将在此显示";
}

void FormTextsTest::placeholders()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    // Looked up as a QObject because the rows mix line edits with the plain text board. Both offer
    // placeholderText as a property.
    QObject* o = form_->window.findChild<QObject*>(name);
    QVERIFY(o);
    QCOMPARE(o->property("placeholderText").toString(), text);
    // A placeholder is a hint, never a value.
    const QByteArray value = qobject_cast<QLineEdit*>(o) ? "text" : "plainText";
    // The content sits under different property names: "text" for a line edit, "plainText" for the
    // message board.
    QVERIFY(o->property(value.constData()).toString().isEmpty());
}

// Checks the starting values on the shared form: setting the texts must not have moved a spin box,
// a check mark or a radio button, nor disabled a widget.
void FormTextsTest::texts_leave_values_alone()
{
    auto& ui = form_->ui;
    QCOMPARE(ui.spinBox_NP->value(), 20);
    QCOMPARE(ui.spinBox_NF->value(), 10);
    QCOMPARE(ui.spinBox_NR->value(), 3);
    QVERIFY(ui.checkBox_sta_FT->isChecked());
    QVERIFY(ui.radioButton_RK->isChecked());
    QVERIFY(ui.checkBox_IF_autoDZ->isChecked());
    QVERIFY(!ui.checkBox_IF_noDZ->isChecked());
    for (QWidget* w : form_widgets(&form_->window))
        QVERIFY2(w->isEnabled(), w->objectName().toUtf8());
}

// Here "after" is 0 where the box falls back to its first item and equals "moved_to" where the
// choice survives. N1 and N5 stand for the five nozzle boxes.
void FormTextsTest::retranslating_again_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("moved_to");
    QTest::addColumn<int>("after");

    // The nine boxes whose first item the texts name again go back to it; the others keep
    // the user's choice.
    QTest::newRow("comboBox_D") << "comboBox_D" << 6 << 0;
    QTest::newRow("comboBox_HF") << "comboBox_HF" << 8 << 0;
    QTest::newRow("comboBox_DR") << "comboBox_DR" << 4 << 0;
    QTest::newRow("comboBox_HR") << "comboBox_HR" << 7 << 0;
    QTest::newRow("comboBox_tubeN1_DN") << "comboBox_tubeN1_DN" << 9 << 0;
    // Index 28 is the last nominal size, so the way back to 0 is tried from the far end of the
    // list.
    QTest::newRow("comboBox_tubeN5_DN") << "comboBox_tubeN5_DN" << 28 << 0;
    QTest::newRow("comboBox_DZ_W") << "comboBox_DZ_W" << 1 << 1;
    QTest::newRow("comboBox_DZ_S") << "comboBox_DZ_S" << 1 << 1;
    QTest::newRow("comboBox_sheetsize") << "comboBox_sheetsize" << 2 << 2;
}

void FormTextsTest::retranslating_again()
{
    QFETCH(QString, name);
    QFETCH(int, moved_to);
    QFETCH(int, after);

    // The test moves a box and types values, so it works on its own form and leaves the shared one
    // alone.
    Form f;
    auto* box = f.window.findChild<QComboBox*>(name);
    QVERIFY(box);
    const QStringList items = items_of(box);
    box->setCurrentIndex(moved_to);
    f.ui.lineEdit_HT->setText(QStringLiteral("450"));
    f.ui.spinBox_NP->setValue(33);

    // No translator is installed at this point, so the same texts are set a second time. The item
    // list must therefore come out unchanged, and the typed length and the plate number must
    // survive.
    f.ui.retranslateUi(&f.window);
    QCOMPARE(box->currentIndex(), after);
    QCOMPARE(items_of(box), items);
    QCOMPARE(f.ui.lineEdit_HT->text(), QStringLiteral("450"));
    QCOMPARE(f.ui.spinBox_NP->value(), 33);
}

// Every text with content goes through Qt's translation, under one context and without
// disambiguation; empty texts stay empty.
void FormTextsTest::every_text_is_translated()
{
    // Order matters: the translator is installed first, then the form is built under it, and then
    // it is removed. A form built earlier would carry unmarked texts.
    MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    Form f;
    // The marks stay on the widgets after this, because a plain QMainWindow does not call
    // retranslateUi on a language change. Qt's own later lookups no longer reach the records.
    QCoreApplication::removeTranslator(&translator);

    // Equality with a set of one also fails when no text was asked for, so an untranslated form
    // cannot pass.
    QCOMPARE(translator.contexts, QSet<QString>({QStringLiteral("MainWindow")}));
    QVERIFY(!translator.with_disambiguation);
    QVERIFY(!translator.with_count);
    QVERIFY(!translator.empty_sources);

    auto& ui = f.ui;
    QVERIFY(marked(f.window.windowTitle()));
    for (QGroupBox* g : ui.centralwidget->findChildren<QGroupBox*>())
        QVERIFY2(g == ui.groupBox_4 ? g->title().isEmpty() : marked(g->title()), g->objectName().toUtf8());
    for (QLabel* l : ui.centralwidget->findChildren<QLabel*>())
        QVERIFY2(marked(l->text()), l->objectName().toUtf8());
    // QAbstractButton takes in push buttons, check boxes and radio buttons in one search.
    for (QAbstractButton* b : ui.centralwidget->findChildren<QAbstractButton*>())
        QVERIFY2(marked(b->text()), b->objectName().toUtf8());
    for (QComboBox* c : ui.centralwidget->findChildren<QComboBox*>()) {
        for (const QString& item : items_of(c))
            QVERIFY2(marked(item), c->objectName().toUtf8());
        // The marked first item is still the one shown.
        QCOMPARE(c->currentIndex(), 0);
    }
    for (QWidget* w : form_widgets(&f.window))
        QVERIFY2(w->toolTip().isEmpty() || marked(w->toolTip()), w->objectName().toUtf8());
    // The marks enclose the whole markup, which shows that the tip is translated as one piece,
    // tags included, and not just its visible words.
    QCOMPARE(ui.lineEdit_HT->toolTip(), QStringLiteral("«") + wrapped("塔板间距，目前仅支持精馏段与提馏段一致")
                                            + QStringLiteral("»"));
    QVERIFY(marked(ui.lineEdit_H->whatsThis()));
    QVERIFY(marked(ui.lineEdit_h1->placeholderText()));
    QVERIFY(marked(ui.plainTextEdit_messageboard->placeholderText()));
    // An empty hint must stay empty. Had it been sent through the translator, it would read "«»".
    QVERIFY(ui.lineEdit_HD->placeholderText().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FormTextsTest)
#include "test_form_texts.moc"
