// The widget tree of the condition-diagram form: names and kinds, nesting, placement, fonts,
// start states and keyboard order.
#include <QApplication>
#include <QBoxLayout>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

#include "support/form_probe.h"

// The form comes through the tab header: AUTOUIC would look for the .ui beside this test.
#include "condition/tab.h"

namespace {

// The ui members are plain pointers to objects that the window owns, so they are valid just as
// long as this struct lives. A test that types, clicks or shows the window makes its own Form and
// leaves the shared one untouched.
struct Form {
    QMainWindow window;
    MAIN_DRAW::Ui_MainWindow ui;
    Form() { ui.setupUi(&window); }
};

using form_probe::form_widgets;
using form_probe::is_form_name;

using form_probe::item_name;

using form_probe::in_page;

} // namespace

// The tests that only read share form_; spin_boxes, group_placement and the others that change
// state build a local Form. start_states depends on this: a click on the shared form in one test
// would show up as a wrong start state in another.
class FormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void frame();
    void named_window_keeps_its_name();
    void objects_by_kind_data();
    void objects_by_kind();
    void members_are_the_named_objects();
    void layout_items_data();
    void layout_items();
    void group_placement();
    void form_font();
    void spin_boxes_data();
    void spin_boxes();
    void start_states_data();
    void start_states();
    void fields_take_any_text();
    void display_fields_ignore_typing();
    void hole_kind_is_exclusive();
    void button_maximum_sizes_data();
    void button_maximum_sizes();
    void focus_order();

private:
    Form* form_ = nullptr;
};

void FormTest::initTestCase()
{
    // Widgets need a running QApplication. QTEST_MAIN has created it by the time this runs, and
    // cleanupTestCase deletes the form while it still exists.
    form_ = new Form;
}

void FormTest::cleanupTestCase()
{
    delete form_;
}

void FormTest::frame()
{
    auto& w = form_->window;
    auto& ui = form_->ui;
    // The window had no name before setupUi, so it takes the one from the form;
    // named_window_keeps_its_name covers the opposite case.
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w.size(), QSize(776, 720));
    QCOMPARE(w.centralWidget(), ui.centralwidget);
    // statusBar() creates a bar when the window has none, but such a bar would differ from
    // ui.statusbar and fail here.
    QCOMPARE(w.statusBar(), ui.statusbar);
    QCOMPARE(ui.centralwidget->layout(), ui.verticalLayout_20);
    // Searches the children instead of calling menuBar(), because that call would itself create an
    // empty menu bar.
    QVERIFY(w.findChildren<QMenuBar*>().isEmpty());
    QVERIFY(w.findChildren<QToolBar*>().isEmpty());
    QVERIFY(ui.statusbar->currentMessage().isEmpty());
}

// setupUi must not overwrite a name given beforehand, so code that finds or styles the window by
// that name keeps working. The rest of the form is still built, which the central widget shows.
void FormTest::named_window_keeps_its_name()
{
    QMainWindow w;
    w.setObjectName(QStringLiteral("main_draw_window"));
    MAIN_DRAW::Ui_MainWindow ui;
    ui.setupUi(&w);
    QCOMPARE(w.objectName(), QStringLiteral("main_draw_window"));
    QCOMPARE(w.centralWidget(), ui.centralwidget);
}

// Every object of the form by its exact class; no object is missing and none is extra.
void FormTest::objects_by_kind_data()
{
    // A plain literal streams into a row as QString. Columns of another type, such as this one,
    // need the value wrapped explicitly, hence QByteArray(...) in the rows.
    QTest::addColumn<QByteArray>("cls");
    QTest::addColumn<QStringList>("names");

    // Joins prefix, middle and suffix for each middle part: "lineEdit_tube", "N3" and "_Th" give
    // lineEdit_tubeN3_Th.
    auto rows = [](const char* prefix, std::initializer_list<const char*> middles, const char* suffix) {
        QStringList out;
        for (const char* m : middles)
            out << QString::fromLatin1(prefix) + m + suffix;
        return out;
    };
    const auto nozzles = {"N1", "N2", "N3", "N4", "N5"};

    // The rows of this table add up to the 137 objects that members_are_the_named_objects expects:
    // 86 widgets, 50 layouts and one button group. A widget added to the form changes this table,
    // that total and the 86 in form_font.
    QTest::newRow("group boxes") << QByteArray("QGroupBox")
        << QStringList{"groupBox", "groupBox_2", "groupBox_3", "groupBox_4", "groupBox_5", "groupBox_6",
                       "groupBox_7", "groupBox_8", "groupBox_9"};
    QTest::newRow("labels") << QByteArray("QLabel")
        << QStringList{"label_D", "label_HT", "label_NP", "label_HD", "label_HB", "label_H2",
                       "label_NF", "label_HF", "label_H1", "label_h1", "label_13", "label_DR",
                       "label_NR", "label_RK_FBU", "label_HR", "label", "label_2", "label_3",
                       "label_4", "label_DZ_useT", "label_DZ_W", "label_DZ_S", "label_H", "label_8"}
               + rows("label_tube", nozzles, "");
    // lineEdit_H1 and lineEdit_h1 are two different fields; names differ by case here, so lookups
    // and sorting must respect it.
    QTest::newRow("line edits") << QByteArray("QLineEdit")
        << QStringList{"lineEdit_HT", "lineEdit_HD", "lineEdit_HB", "lineEdit_H2", "lineEdit_H1",
                       "lineEdit_h1", "lineEdit_RK_FBU", "lineEdit_H"}
               + rows("lineEdit_tube", nozzles, "_DO") + rows("lineEdit_tube", nozzles, "_Th");
    QTest::newRow("combo boxes") << QByteArray("QComboBox")
        << QStringList{"comboBox_D", "comboBox_HF", "comboBox_DR", "comboBox_HR", "comboBox_DZ_useT",
                       "comboBox_DZ_W", "comboBox_DZ_S", "comboBox_sheetsize"}
               + rows("comboBox_tube", nozzles, "_DN");
    QTest::newRow("spin boxes") << QByteArray("QSpinBox")
        << QStringList{"spinBox_NP", "spinBox_NF", "spinBox_NR"};
    QTest::newRow("check boxes") << QByteArray("QCheckBox")
        << QStringList{"checkBox_sta_FT", "checkBox_RKSK_NUMFBU", "checkBox_IF_noDZ", "checkBox_IF_autoDZ"};
    QTest::newRow("radio buttons") << QByteArray("QRadioButton")
        << QStringList{"radioButton_RK", "radioButton_SK"};
    QTest::newRow("push buttons") << QByteArray("QPushButton")
        << QStringList{"pushButton_how_set_kfbb", "pushButton_check", "pushButton_draw",
                       "pushButton_opendrawpic", "pushButton_exit"};
    QTest::newRow("plain-text edit") << QByteArray("QPlainTextEdit")
        << QStringList{"plainTextEdit_messageboard"};
    QTest::newRow("button group") << QByteArray("QButtonGroup") << QStringList{"buttonGroup_2"};
    QTest::newRow("plain widget") << QByteArray("QWidget") << QStringList{"centralwidget"};
    QTest::newRow("status bar") << QByteArray("QStatusBar") << QStringList{"statusbar"};

    QStringList vertical{"verticalLayout"};
    // The numbering has gaps: there is no verticalLayout_18, and no horizontalLayout_26 below.
    // That makes 19 vertical and 31 horizontal layouts.
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20})
        vertical << QStringLiteral("verticalLayout_%1").arg(n);
    QStringList horizontal{"horizontalLayout"};
    for (int n = 2; n <= 32; ++n)
        if (n != 26)
            horizontal << QStringLiteral("horizontalLayout_%1").arg(n);
    QTest::newRow("vertical layouts") << QByteArray("QVBoxLayout") << vertical;
    QTest::newRow("horizontal layouts") << QByteArray("QHBoxLayout") << horizontal;
}

void FormTest::objects_by_kind()
{
    QFETCH(QByteArray, cls);
    QFETCH(QStringList, names);

    const QStringList found = form_probe::names_of_class(&form_->window, cls);
    // Only the expected names are sorted here, so names_of_class has to return its list in the
    // same order as QStringList::sort().
    names.sort();
    QCOMPARE(found, names);
}

void FormTest::members_are_the_named_objects()
{
    // 137 objects in all, each found once under its name; a sample of members checked by name.
    // The main window's own layout is Qt's, not the form's.
    const QStringList all = form_probe::form_object_names(&form_->window);
    QCOMPARE(all.size(), 137);
    // A set drops duplicates, so equal sizes prove that no name occurs twice. findChild by name,
    // used throughout these tests, returns one match and would hide a second.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 137);

    auto& ui = form_->ui;
    // The two lists are parallel: position i of sample must be the member whose name stands at
    // position i of names.
    const QList<QObject*> sample{ui.centralwidget, ui.lineEdit_H, ui.comboBox_sheetsize,
                                 ui.plainTextEdit_messageboard, ui.buttonGroup_2, ui.verticalLayout_19,
                                 ui.horizontalLayout_22, ui.lineEdit_tubeN3_Th, ui.statusbar};
    const QStringList names{"centralwidget", "lineEdit_H", "comboBox_sheetsize",
                            "plainTextEdit_messageboard", "buttonGroup_2", "verticalLayout_19",
                            "horizontalLayout_22", "lineEdit_tubeN3_Th", "statusbar"};
    for (int i = 0; i < sample.size(); ++i)
        QCOMPARE(form_->window.findChild<QObject*>(names[i]), sample[i]);
}

// Each row gives the items of one layout from first to last. The outer nesting is centralwidget,
// verticalLayout_20, verticalLayout_19, and then two rows of groups and the message board. Most
// group boxes follow one pattern: the layout installed on the box holds a single inner layout, and
// that one holds the contents.
void FormTest::layout_items_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("items");

    // holder: the widget the layout is installed on, or empty for a nested layout.
    QTest::newRow("page") << "centralwidget" << "verticalLayout_20" << QStringList{"verticalLayout_19"};
    QTest::newRow("rows") << "" << "verticalLayout_19"
        << QStringList{"horizontalLayout_32", "horizontalLayout_22", "groupBox_9"};
    QTest::newRow("upper row") << "" << "horizontalLayout_32"
        << QStringList{"groupBox", "verticalLayout_15", "groupBox_3"};
    QTest::newRow("feed and head column") << "" << "verticalLayout_15"
        << QStringList{"groupBox_2", "groupBox_5"};
    QTest::newRow("lower row") << "" << "horizontalLayout_22"
        << QStringList{"groupBox_6", "groupBox_7", "groupBox_8"};
    QTest::newRow("main dimensions") << "groupBox" << "verticalLayout_2" << QStringList{"verticalLayout"};
    QTest::newRow("main dimension rows") << "" << "verticalLayout"
        << QStringList{"horizontalLayout", "horizontalLayout_2", "horizontalLayout_3",
                       "horizontalLayout_4", "horizontalLayout_5", "horizontalLayout_6"};
    QTest::newRow("diameter row") << "" << "horizontalLayout" << QStringList{"label_D", "comboBox_D"};
    QTest::newRow("skirt row") << "" << "horizontalLayout_6" << QStringList{"label_H2", "lineEdit_H2"};
    QTest::newRow("feed") << "groupBox_2" << "verticalLayout_4" << QStringList{"verticalLayout_3"};
    QTest::newRow("feed rows") << "" << "verticalLayout_3"
        << QStringList{"horizontalLayout_7", "horizontalLayout_8"};
    QTest::newRow("heads") << "groupBox_5" << "verticalLayout_8" << QStringList{"verticalLayout_7"};
    QTest::newRow("head rows") << "" << "verticalLayout_7"
        << QStringList{"checkBox_sta_FT", "horizontalLayout_15", "horizontalLayout_16"};
    // This group departs from the pattern: its installed layout holds a nested group box, a row, a
    // check box and a further layout directly.
    QTest::newRow("holes") << "groupBox_3" << "verticalLayout_6"
        << QStringList{"groupBox_4", "horizontalLayout_12", "checkBox_RKSK_NUMFBU", "verticalLayout_5"};
    QTest::newRow("hole kind frame") << "groupBox_4" << "horizontalLayout_14" << QStringList{"horizontalLayout_13"};
    QTest::newRow("hole kind") << "" << "horizontalLayout_13"
        << QStringList{"label_13", "radioButton_RK", "radioButton_SK"};
    // The numbers in the names do not give the position: 11 comes first and 9 last.
    QTest::newRow("hole rows") << "" << "verticalLayout_5"
        << QStringList{"horizontalLayout_11", "horizontalLayout_10", "horizontalLayout_9"};
    QTest::newRow("hole count row") << "" << "horizontalLayout_11"
        << QStringList{"label_NR", "spinBox_NR", "pushButton_how_set_kfbb"};
    QTest::newRow("nozzles") << "groupBox_6" << "verticalLayout_10"
        << QStringList{"horizontalLayout_23", "verticalLayout_9"};
    QTest::newRow("nozzle headings") << "" << "horizontalLayout_23"
        << QStringList{"label", "label_2", "label_3", "label_4"};
    QTest::newRow("nozzle rows") << "" << "verticalLayout_9"
        << QStringList{"horizontalLayout_17", "horizontalLayout_18", "horizontalLayout_19",
                       "horizontalLayout_20", "horizontalLayout_21"};
    QTest::newRow("nozzle N1") << "" << "horizontalLayout_17"
        << QStringList{"label_tubeN1", "comboBox_tubeN1_DN", "lineEdit_tubeN1_DO", "lineEdit_tubeN1_Th"};
    QTest::newRow("nozzle N5") << "" << "horizontalLayout_21"
        << QStringList{"label_tubeN5", "comboBox_tubeN5_DN", "lineEdit_tubeN5_DO", "lineEdit_tubeN5_Th"};
    QTest::newRow("davit") << "groupBox_7" << "verticalLayout_16" << QStringList{"verticalLayout_12"};
    QTest::newRow("davit outer") << "" << "verticalLayout_12"
        << QStringList{"checkBox_IF_noDZ", "verticalLayout_11"};
    // Here too the order is not numeric: row 28 stands above 24 and 25.
    QTest::newRow("davit inner") << "" << "verticalLayout_11"
        << QStringList{"checkBox_IF_autoDZ", "horizontalLayout_28", "horizontalLayout_24", "horizontalLayout_25"};
    QTest::newRow("davit reach row") << "" << "horizontalLayout_25" << QStringList{"label_DZ_S", "comboBox_DZ_S"};
    QTest::newRow("actions") << "groupBox_8" << "verticalLayout_14" << QStringList{"verticalLayout_13"};
    QTest::newRow("action rows") << "" << "verticalLayout_13"
        << QStringList{"horizontalLayout_29", "horizontalLayout_27", "horizontalLayout_30", "horizontalLayout_31"};
    QTest::newRow("height row") << "" << "horizontalLayout_29" << QStringList{"label_H", "lineEdit_H"};
    QTest::newRow("check and draw") << "" << "horizontalLayout_30"
        << QStringList{"pushButton_check", "pushButton_draw"};
    QTest::newRow("view and exit") << "" << "horizontalLayout_31"
        << QStringList{"pushButton_opendrawpic", "pushButton_exit"};
    QTest::newRow("message board") << "groupBox_9" << "verticalLayout_17"
        << QStringList{"plainTextEdit_messageboard"};
}

void FormTest::layout_items()
{
    QFETCH(QString, holder);
    QFETCH(QString, layout);
    QFETCH(QStringList, items);

    // A nested layout is a child object of the layout around it, so the recursive search from the
    // window reaches inner layouts as well.
    auto* l = form_->window.findChild<QLayout*>(layout);
    QVERIFY(l);
    if (!holder.isEmpty()) {
        auto* w = form_->window.findChild<QWidget*>(holder);
        QVERIFY(w);
        QCOMPARE(w->layout(), l);
    } else {
        // For a nested layout parentWidget() is the widget that the outermost layout belongs to.
        // That widget's own layout must be another one, otherwise the table should have named a
        // holder.
        QVERIFY(!l->parentWidget() || l->parentWidget()->layout() != l);
    }
    QStringList found;
    for (int i = 0; i < l->count(); ++i) {
        // QLayout has no stretch; the cast gives access to it and also fails the test if a layout
        // is not a box layout.
        auto* box = qobject_cast<QBoxLayout*>(l);
        QVERIFY(box);
        // With stretch 0 throughout, the space is shared by size hints and policies, and no item
        // is favoured.
        QCOMPARE(box->stretch(i), 0);
        found << item_name(l->itemAt(i));
    }
    // Comparing the whole list catches a missing item, an extra one and a changed order alike.
    QCOMPARE(found, items);
}

// What the user sees: two rows of groups above a message board that spans the page.
void FormTest::group_placement()
{
    Form f;
    // Layouts give widgets their final geometry when the window is shown, so the rectangles may be
    // read only after the wait below.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto& ui = f.ui;
    QWidget* page = ui.centralwidget;
    // The rectangles are taken relative to the central widget. A widget's own geometry is relative
    // to its parent, so values from inside different group boxes could not be compared.
    const QRect main = in_page(ui.groupBox, page), feed = in_page(ui.groupBox_2, page),
                heads = in_page(ui.groupBox_5, page), holes = in_page(ui.groupBox_3, page),
                nozzles = in_page(ui.groupBox_6, page), davit = in_page(ui.groupBox_7, page),
                actions = in_page(ui.groupBox_8, page), board = in_page(ui.groupBox_9, page);

    // QRect::right() is left + width - 1: a box at 0 that is 10 wide ends at 9, and a neighbour
    // starting at 10 passes. The strict comparison therefore allows touching but no shared pixel
    // column; bottom() works the same way.
    QVERIFY(main.right() < feed.left());
    QCOMPARE(feed.left(), heads.left());
    QVERIFY(feed.bottom() < heads.top());
    QVERIFY(qMax(feed.right(), heads.right()) < holes.left());
    QVERIFY(nozzles.right() < davit.left());
    QVERIFY(davit.right() < actions.left());
    // The feed group is left out because it was shown to end above the heads group, which is in
    // the list.
    for (const QRect& upper : {main, heads, holes})
        for (const QRect& lower : {nozzles, davit, actions}) {
            QVERIFY(upper.bottom() < lower.top());
            QVERIFY(lower.bottom() < board.top());
        }
    QVERIFY(board.left() <= main.left());
    QVERIFY(board.right() >= qMax(holes.right(), actions.right()));

    // Labels stand left of their fields.
    QVERIFY(in_page(ui.label_D, page).right() < in_page(ui.comboBox_D, page).left());
    QVERIFY(in_page(ui.label_tubeN3, page).right() < in_page(ui.comboBox_tubeN3_DN, page).left());
    // Follows from the maximum width of 30 that button_maximum_sizes checks, here after the layout
    // has run.
    QVERIFY(ui.pushButton_how_set_kfbb->width() <= 30);
}

// WA_SetFont tells a font set on the widget itself from one inherited from its parent, so the test
// sees where a font comes from and not only how it looks.
void FormTest::form_font()
{
    auto& ui = form_->ui;
    const QStringList families{QStringLiteral("Source Han Sans SC")};
    const QList<QWidget*> widgets = form_widgets(&form_->window);
    // The 137 objects less 50 layouts and the button group. Without this count a widget missed by
    // form_widgets would go unchecked.
    QCOMPARE(widgets.size(), 86);
    for (QWidget* w : widgets) {
        const QByteArray name = w->objectName().toUtf8();
        // These three have no font of their own. The help button inherits from groupBox_3, which
        // is compared after the loop.
        if (w == ui.centralwidget || w == ui.statusbar || w == ui.pushButton_how_set_kfbb) {
            QVERIFY2(!w->testAttribute(Qt::WA_SetFont), name);
            continue;
        }
        QVERIFY2(w->testAttribute(Qt::WA_SetFont), name);
        const QFont f = w->font();
        // families() returns what was requested, not the font found on the system, so this holds
        // on a machine without that font too.
        QVERIFY2(f.families() == families, name);
        QVERIFY2(f.pointSize() == 9, name);
        QVERIFY2(f.bold(), name);
        QVERIFY2(f.kerning(), name);
    }
    // The help button shows the font of its group box.
    QCOMPARE(ui.pushButton_how_set_kfbb->font(), ui.groupBox_3->font());

    // The window's own font sets kerning only: the rest is the application font.
    QVERIFY(form_->window.testAttribute(Qt::WA_SetFont));
    // A font set for one property takes the others from the application font, which is why family,
    // size and weight are compared with QApplication::font() and not with fixed values.
    QVERIFY(form_->window.font().kerning());
    QCOMPARE(form_->window.font().family(), QApplication::font().family());
    QCOMPARE(form_->window.font().pointSizeF(), QApplication::font().pointSizeF());
    QCOMPARE(form_->window.font().bold(), QApplication::font().bold());
}

void FormTest::spin_boxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::newRow("plates NP") << "spinBox_NP" << 20;
    QTest::newRow("feed plate NF") << "spinBox_NF" << 10;
    QTest::newRow("holes NR") << "spinBox_NR" << 3;
}

// Both ends must hold without wrapping round: stepping up from 200 stays at 200, and stepping down
// from 0 stays at 0.
void FormTest::spin_boxes()
{
    QFETCH(QString, name);
    QFETCH(int, value);

    Form f;
    auto* box = f.window.findChild<QSpinBox*>(name);
    QVERIFY(box);
    QCOMPARE(box->value(), value);
    QCOMPARE(box->minimum(), 0);
    QCOMPARE(box->maximum(), 200);
    QCOMPARE(box->singleStep(), 1);

    box->setValue(200);
    box->stepUp();
    QCOMPARE(box->value(), 200);
    box->setValue(0);
    box->stepDown();
    QCOMPARE(box->value(), 0);

    // A typed number above 200 is not taken.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("250"));
    // Makes value() reflect the typed text. Only the limit is checked, not which of the digits the
    // box kept.
    box->interpretText();
    QVERIFY(box->value() <= 200);
}

// States are read through Qt properties by name, so one table serves check boxes, fields, labels
// and group boxes alike. The values are those right after setupUi, before any tab logic has run.
void FormTest::start_states_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("standard heads checkable") << "checkBox_sta_FT" << QByteArray("checkable") << QVariant(true);
    QTest::newRow("standard heads ticked") << "checkBox_sta_FT" << QByteArray("checked") << QVariant(true);
    QTest::newRow("automatic holes unticked") << "checkBox_RKSK_NUMFBU" << QByteArray("checked") << QVariant(false);
    QTest::newRow("no davit unticked") << "checkBox_IF_noDZ" << QByteArray("checked") << QVariant(false);
    QTest::newRow("automatic davit ticked") << "checkBox_IF_autoDZ" << QByteArray("checked") << QVariant(true);
    QTest::newRow("manhole chosen") << "radioButton_RK" << QByteArray("checked") << QVariant(true);
    QTest::newRow("handhole not chosen") << "radioButton_SK" << QByteArray("checked") << QVariant(false);
    // H1 and h1 differ in their frame: H1 is drawn without one but can still be edited.
    QTest::newRow("H1 without frame") << "lineEdit_H1" << QByteArray("frame") << QVariant(false);
    QTest::newRow("H1 editable") << "lineEdit_H1" << QByteArray("readOnly") << QVariant(false);
    QTest::newRow("h1 with frame") << "lineEdit_h1" << QByteArray("frame") << QVariant(true);
    // Read-only is not disabled: fields_take_any_text also expects this field to be enabled.
    QTest::newRow("total height read-only") << "lineEdit_H" << QByteArray("readOnly") << QVariant(true);
    QTest::newRow("hole kind frame flat") << "groupBox_4" << QByteArray("flat") << QVariant(true);
    QTest::newRow("hole kind frame takes no drops") << "groupBox_4" << QByteArray("acceptDrops") << QVariant(false);
    QTest::newRow("davit group plain") << "groupBox_7" << QByteArray("checkable") << QVariant(false);
    QTest::newRow("board read-only") << "plainTextEdit_messageboard" << QByteArray("readOnly") << QVariant(true);
    QTest::newRow("board wraps at width") << "plainTextEdit_messageboard" << QByteArray("lineWrapMode")
        << QVariant(int(QPlainTextEdit::WidgetWidth));
    QTest::newRow("heading centred") << "label_3" << QByteArray("alignment") << QVariant(int(Qt::AlignCenter));
    // AlignLeading and AlignLeft are the same bit in Qt, so the value equals the one expected for
    // the nozzle caption below.
    QTest::newRow("caption left and centred") << "label_HB" << QByteArray("alignment")
        << QVariant(int(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter));
    QTest::newRow("nozzle caption default") << "label_tubeN2" << QByteArray("alignment")
        << QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
}

void FormTest::start_states()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    QObject* o = form_->window.findChild<QObject*>(name);
    QVERIFY(o);
    QVariant actual = o->property(property.constData());
    // A misspelt property name gives an invalid variant, which is reported here and not as a plain
    // mismatch.
    QVERIFY(actual.isValid());
    // Alignment and wrap mode arrive as flag and enum types, and a variant holding these does not
    // equal one holding an int. The table gives them as int, so the actual value is converted to
    // match; bool rows skip this.
    if (expected.typeId() == QMetaType::Int)
        actual = QVariant(actual.toInt());
    QCOMPARE(actual, expected);
}

// No validator, mask or limit: whether a field holds a number is for the tab logic to judge;
// no list is editable, so a list offers only its own items.
void FormTest::fields_take_any_text()
{
    Form f;
    for (QLineEdit* e : f.ui.centralwidget->findChildren<QLineEdit*>()) {
        // findChildren also returns the line edit inside each QSpinBox. That one belongs to Qt and
        // has a validator, so it must be skipped.
        if (!is_form_name(e->objectName()))
            continue;
        const QByteArray name = e->objectName().toUtf8();
        QVERIFY2(!e->validator(), name);
        QVERIFY2(e->inputMask().isEmpty(), name);
        // 32767 is the default limit of QLineEdit, so here it means that no limit was set.
        QVERIFY2(e->maxLength() == 32767, name);
        QVERIFY2(e->text().isEmpty(), name);
        QVERIFY2(e->isEnabled(), name);
    }
    // The plate list is taken as typed, including letters; text that makes no sense has to be
    // caught when it is read.
    QTest::keyClicks(f.ui.lineEdit_RK_FBU, QStringLiteral("3,10,abc"));
    QCOMPARE(f.ui.lineEdit_RK_FBU->text(), QStringLiteral("3,10,abc"));
    for (QComboBox* c : f.ui.centralwidget->findChildren<QComboBox*>())
        QVERIFY2(!c->isEditable(), c->objectName().toUtf8());
}

// Read-only stops the user but not the program: typing leaves both displays empty, while setText
// and appendPlainText still write to them.
void FormTest::display_fields_ignore_typing()
{
    Form f;
    auto& ui = f.ui;
    QTest::keyClicks(ui.lineEdit_H, QStringLiteral("123"));
    QVERIFY(ui.lineEdit_H->text().isEmpty());
    ui.lineEdit_H->setText(QStringLiteral("15075.0"));
    QCOMPARE(ui.lineEdit_H->text(), QStringLiteral("15075.0"));

    QVERIFY(ui.plainTextEdit_messageboard->toPlainText().isEmpty());
    QTest::keyClicks(ui.plainTextEdit_messageboard, QStringLiteral("typed"));
    QVERIFY(ui.plainTextEdit_messageboard->toPlainText().isEmpty());
    ui.plainTextEdit_messageboard->setPlainText(QStringLiteral("first"));
    ui.plainTextEdit_messageboard->appendPlainText(QStringLiteral("second"));
    // Appending starts a new paragraph, which toPlainText() returns as a line break; the earlier
    // text stays.
    QCOMPARE(ui.plainTextEdit_messageboard->toPlainText(), QStringLiteral("first\nsecond"));
}

void FormTest::hole_kind_is_exclusive()
{
    Form f;
    auto& ui = f.ui;
    // The group object hangs on the window, not on the group box around the two radio buttons.
    QCOMPARE(ui.buttonGroup_2->parent(), &f.window);
    QCOMPARE(ui.buttonGroup_2->buttons(),
             (QList<QAbstractButton*>{ui.radioButton_RK, ui.radioButton_SK}));
    QVERIFY(ui.buttonGroup_2->exclusive());

    ui.radioButton_SK->click();
    QVERIFY(ui.radioButton_SK->isChecked());
    QVERIFY(!ui.radioButton_RK->isChecked());
    // A second click on the chosen button must not clear it: an exclusive group keeps one choice,
    // so neither-chosen cannot be reached by clicking.
    ui.radioButton_SK->click();
    QVERIFY(ui.radioButton_SK->isChecked());
    ui.radioButton_RK->click();
    QVERIFY(ui.radioButton_RK->isChecked());
    QVERIFY(!ui.radioButton_SK->isChecked());

    // The two davit boxes are not tied together.
    ui.checkBox_IF_noDZ->click();
    QVERIFY(ui.checkBox_IF_noDZ->isChecked());
    QVERIFY(ui.checkBox_IF_autoDZ->isChecked());
}

void FormTest::button_maximum_sizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // QWIDGETSIZE_MAX is Qt's value for no limit, so the help button is bounded in width only.
    QTest::newRow("help") << "pushButton_how_set_kfbb" << QSize(30, QWIDGETSIZE_MAX);
    // These four are the other way round: width unlimited, height given its own bound below
    // QWIDGETSIZE_MAX.
    for (const char* b : {"pushButton_check", "pushButton_draw", "pushButton_opendrawpic", "pushButton_exit"})
        QTest::newRow(b) << b << QSize(QWIDGETSIZE_MAX, 2777215);
}

void FormTest::button_maximum_sizes()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    auto* b = form_->window.findChild<QPushButton*>(name);
    QVERIFY(b);
    QCOMPARE(b->maximumSize(), size);
    // No minimum is set either, so the layout and the size hints decide how small a button gets.
    QCOMPARE(b->minimumSize(), QSize(0, 0));
}

// The form sets no tab order: the focus follows the order in which the widgets are made.
void FormTest::focus_order()
{
    auto& ui = form_->ui;
    QStringList order;
    // The focus chain is a ring, so the walk can start at any widget and ends on coming back to
    // it. Starting at comboBox_D makes it the first entry, as in the expected list.
    QWidget* w = ui.comboBox_D;
    do {
        // The ring also holds labels, group boxes, the window and inner parts of Qt widgets. What
        // remains are the form's own widgets inside the page that accept focus by Tab.
        if (is_form_name(w->objectName()) && (w->focusPolicy() & Qt::TabFocus)
            && ui.centralwidget->isAncestorOf(w))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != ui.comboBox_D);

    // The order follows creation, not position or numbering. Moving a widget in the form can
    // change it even if the window looks the same, and then this list has to change too.
    QStringList expected{"comboBox_D", "lineEdit_HT", "spinBox_NP", "lineEdit_HD", "lineEdit_HB",
                         "lineEdit_H2", "spinBox_NF", "comboBox_HF", "checkBox_sta_FT", "lineEdit_H1",
                         "lineEdit_h1", "radioButton_RK", "radioButton_SK", "comboBox_DR",
                         "checkBox_RKSK_NUMFBU", "spinBox_NR", "pushButton_how_set_kfbb",
                         "lineEdit_RK_FBU", "comboBox_HR"};
    // Each nozzle contributes size, outer diameter and wall before the next one starts, so Tab
    // goes along a row and not down a column.
    for (int n = 1; n <= 5; ++n)
        expected << QStringLiteral("comboBox_tubeN%1_DN").arg(n) << QStringLiteral("lineEdit_tubeN%1_DO").arg(n)
                 << QStringLiteral("lineEdit_tubeN%1_Th").arg(n);
    expected << "checkBox_IF_noDZ" << "checkBox_IF_autoDZ" << "comboBox_DZ_useT" << "comboBox_DZ_W"
             << "comboBox_DZ_S" << "lineEdit_H" << "comboBox_sheetsize" << "pushButton_check"
             << "pushButton_draw" << "pushButton_opendrawpic" << "pushButton_exit"
             << "plainTextEdit_messageboard";
    QCOMPARE(order, expected);
}

// Unlike the drawing-rule tests, these need a full QApplication, because widgets cannot be created
// without one.
QTEST_MAIN(FormTest)
#include "test_form.moc"
