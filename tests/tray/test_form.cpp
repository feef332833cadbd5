// The widget tree of the tray-layout form: names and kinds, nesting, placement, fonts, start
// states and keyboard order.
#include <QApplication>
#include <QBoxLayout>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

#include "support/form_probe.h"

// The form comes through the tab header: AUTOUIC would look for the .ui beside this test.
#include "tray/tb_window.h"

namespace {

// Builds the tray form as setupUi() leaves it and checks its widget tree with no tab logic
// attached. A Form pairs a window with the ui members, which point to widgets that the window
// owns. The tests that just read share one Form, made in initTestCase(); those that show, resize,
// type or click build their own, so the start states stay intact for the rest. The data functions
// name widgets by object name, and the tests look them up in the window, so a renamed widget makes
// its row fail.
struct Form {
    QMainWindow window;
    MAIN_DRAW_TB::Ui_MainWindow ui;
    Form() { ui.setupUi(&window); }
};

using form_probe::form_widgets;
using form_probe::is_form_name;

using form_probe::item_name;

using form_probe::in_page;

// The unit boxes that follow the number fields. The tests treat them alike: one item each, and no
// font of their own. The numbering has a gap, with no comboBox_9.
const QStringList kUnitBoxes{"comboBox_2", "comboBox_3", "comboBox_4", "comboBox_5", "comboBox_6",
                             "comboBox_7", "comboBox_8", "comboBox_10", "comboBox_11", "comboBox_12"};

} // namespace

// QtTest runs a slot once per row of the slot with the same name plus _data, and calls
// initTestCase() and cleanupTestCase() by their names. Renaming one of a pair leaves QFETCH
// without data, and the test aborts.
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
    void widgets_sit_in_their_groups();
    void layout_items_data();
    void layout_items();
    void caption_rows_data();
    void caption_rows();
    void group_placement();
    void right_ends_hold_when_wider_data();
    void right_ends_hold_when_wider();
    void fonts();
    void combo_item_counts_data();
    void combo_item_counts();
    void start_states_data();
    void start_states();
    void everything_starts_enabled_and_empty();
    void fields_take_any_text();
    void output_fields_ignore_typing();
    void given_value_is_exclusive();
    void spacers_data();
    void spacers();
    void help_labels_data();
    void help_labels();
    void button_maximum_sizes();
    void focus_order();

private:
    Form* form_ = nullptr;
};

void FormTest::initTestCase()
{
    // Created here and not as a static object, because widgets may be built only after QTEST_MAIN
    // has made the QApplication.
    form_ = new Form;
}

void FormTest::cleanupTestCase()
{
    // Deletes the window, and with it the widgets the ui members point to, while the QApplication
    // still exists.
    delete form_;
}

void FormTest::frame()
{
    auto& w = form_->window;
    auto& ui = form_->ui;
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    // The size comes from setupUi() itself: the shared window is not shown.
    QCOMPARE(w.size(), QSize(730, 684));
    QCOMPARE(w.centralWidget(), ui.centralwidget);
    QCOMPARE(w.statusBar(), ui.statusbar);
    QVERIFY(!ui.centralwidget->isAncestorOf(ui.statusbar));
    QCOMPARE(ui.centralwidget->layout(), ui.verticalLayout_5);
    // Searched with findChildren(), because QMainWindow::menuBar() would create an empty menu bar
    // when there is none.
    QVERIFY(w.findChildren<QMenuBar*>().isEmpty());
    QVERIFY(w.findChildren<QToolBar*>().isEmpty());
    QVERIFY(ui.statusbar->currentMessage().isEmpty());
}

// setupUi() names the window MainWindow just when it has no name yet, as frame() sees. A name
// given beforehand has to survive, since the window can be looked up by it.
void FormTest::named_window_keeps_its_name()
{
    QMainWindow w;
    w.setObjectName(QStringLiteral("tb_window"));
    MAIN_DRAW_TB::Ui_MainWindow ui;
    ui.setupUi(&w);
    QCOMPARE(w.objectName(), QStringLiteral("tb_window"));
    QCOMPARE(w.centralWidget(), ui.centralwidget);
}

// Every object of the form by its exact class; no object is missing and none is extra.
void FormTest::objects_by_kind_data()
{
    // The class names are wrapped in QByteArray because QtTest stores a plain string literal as a
    // QString, which would not fit this column.
    QTest::addColumn<QByteArray>("cls");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("group boxes") << QByteArray("QGroupBox")
        << QStringList{"tb_groupBox_13", "tb_groupBox_6", "tb_groupBox_12", "tb_groupBox_11",
                       "tb_groupBox_14", "tb_groupBox_15", "tb_groupBox_10", "tb_groupBox_8",
                       "tb_groupBox_9"};
    QStringList labels{"tb_label_tubeN1", "tb_label_13", "tb_label_9", "tb_label_8", "label_yiliuqu",
                       "label_else"};
    // The numbers become suffixes, as in tb_label_tubeN1_2. They have gaps, with no 5, 9 or 10,
    // and have to match the form's names exactly.
    for (int n : {2, 3, 4, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        labels << QStringLiteral("tb_label_tubeN1_%1").arg(n);
    QTest::newRow("labels") << QByteArray("QLabel") << labels;
    QTest::newRow("line edits") << QByteArray("QLineEdit")
        << QStringList{"tb_lineEdit_hole_d0", "tb_lineEdit_hole_dstnce", "tb_lineEdit_dysjx_di",
                       "tb_lineEdit_dysjx_h", "tb_lineEdit_Wc", "tb_lineEdit_yly_frt_Ws",
                       "tb_lineEdit_jky_behd_Ws", "tb_lineEdit_lw", "tb_lineEdit_Wd", "tb_lineEdit_lw_BI_D",
                       "tb_lineEdit_real_holes", "tb_lineEdit_real_kong_area"};
    QTest::newRow("combo boxes") << QByteArray("QComboBox")
        << QStringList{"tb_comboBox_taban_cat", "tb_comboBox_yiliushu", "tb_comboBox_shouyepan_cat",
                       "tb_comboBox_D", "tb_comboBox_taban_fenkuai", "tb_comboBox_hole_layout",
                       "tb_comboBox_yxckp_ab", "tb_comboBox_sheetsize"}
               + kUnitBoxes;
    QTest::newRow("check boxes") << QByteArray("QCheckBox")
        << QStringList{"tb_checkBox_IF_auto_tbfk", "checkBox_IF_auto_ws_same"};
    QTest::newRow("radio buttons") << QByteArray("QRadioButton")
        << QStringList{"tb_radioButton_base_lw", "tb_radioButton_base_wd"};
    QTest::newRow("push buttons") << QByteArray("QPushButton")
        << QStringList{"tb_pushButton_check", "tb_pushButton_draw", "tb_pushButton_opendrawpic",
                       "tb_pushButton_exit"};
    QTest::newRow("plain-text edit") << QByteArray("QPlainTextEdit")
        << QStringList{"tb_plainTextEdit_messageboard"};
    QTest::newRow("plain widget") << QByteArray("QWidget") << QStringList{"centralwidget"};
    QTest::newRow("status bar") << QByteArray("QStatusBar") << QStringList{"statusbar"};
    // An empty list demands that there is none: the radio buttons have to exclude each other
    // without a QButtonGroup, which given_value_is_exclusive() tests.
    QTest::newRow("button group") << QByteArray("QButtonGroup") << QStringList{};

    // The layouts are QObjects with names, so they are listed like the widgets. Spacers are not
    // QObjects and have tests of their own.
    QStringList vertical{"verticalLayout"};
    for (int n : {2, 3, 4, 5, 9, 10, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30})
        vertical << QStringLiteral("verticalLayout_%1").arg(n);
    QStringList horizontal{"horizontalLayout"};
    for (int n : {2, 3, 4, 5, 7, 13, 17, 18, 19, 20, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                  36, 37, 38, 39, 40})
        horizontal << QStringLiteral("horizontalLayout_%1").arg(n);
    QTest::newRow("vertical layouts") << QByteArray("QVBoxLayout") << vertical;
    QTest::newRow("horizontal layouts") << QByteArray("QHBoxLayout") << horizontal;
}

void FormTest::objects_by_kind()
{
    QFETCH(QByteArray, cls);
    QFETCH(QStringList, names);

    const QStringList found = form_probe::names_of_class(&form_->window, cls);
    // Sorted so that the rows above can list names in any order. The found list is compared as it
    // comes, so names_of_class() has to return it sorted.
    names.sort();
    QCOMPARE(found, names);
}

void FormTest::members_are_the_named_objects()
{
    // 126 objects in all, each found once under its name. The main window's own layout is Qt's.
    const QStringList all = form_probe::form_object_names(&form_->window);
    // The kinds listed above add up to this: 73 widgets, 24 vertical layouts and 29 horizontal
    // ones. Adding an object to the form means changing this number and the row of its kind.
    QCOMPARE(all.size(), 126);
    // No name occurs twice, so findChild() by name is unambiguous in all the other tests.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 126);

    // The members the tab logic reaches by name.
    auto& ui = form_->ui;
    // The tab logic works through the members while these tests work through the names, so both
    // have to lead to the same object.
    const QList<QPair<QObject*, const char*>> members{
        {ui.tb_comboBox_taban_cat, "tb_comboBox_taban_cat"}, {ui.tb_comboBox_D, "tb_comboBox_D"},
        {ui.tb_comboBox_taban_fenkuai, "tb_comboBox_taban_fenkuai"},
        {ui.tb_checkBox_IF_auto_tbfk, "tb_checkBox_IF_auto_tbfk"},
        {ui.tb_comboBox_hole_layout, "tb_comboBox_hole_layout"}, {ui.tb_lineEdit_hole_d0, "tb_lineEdit_hole_d0"},
        {ui.tb_lineEdit_hole_dstnce, "tb_lineEdit_hole_dstnce"}, {ui.tb_lineEdit_dysjx_di, "tb_lineEdit_dysjx_di"},
        {ui.tb_lineEdit_dysjx_h, "tb_lineEdit_dysjx_h"}, {ui.tb_lineEdit_Wc, "tb_lineEdit_Wc"},
        {ui.tb_lineEdit_yly_frt_Ws, "tb_lineEdit_yly_frt_Ws"}, {ui.tb_lineEdit_jky_behd_Ws, "tb_lineEdit_jky_behd_Ws"},
        {ui.checkBox_IF_auto_ws_same, "checkBox_IF_auto_ws_same"},
        {ui.tb_radioButton_base_lw, "tb_radioButton_base_lw"}, {ui.tb_radioButton_base_wd, "tb_radioButton_base_wd"},
        {ui.tb_lineEdit_lw, "tb_lineEdit_lw"}, {ui.tb_lineEdit_Wd, "tb_lineEdit_Wd"},
        {ui.tb_lineEdit_lw_BI_D, "tb_lineEdit_lw_BI_D"}, {ui.label_yiliuqu, "label_yiliuqu"},
        {ui.tb_comboBox_yxckp_ab, "tb_comboBox_yxckp_ab"}, {ui.tb_comboBox_sheetsize, "tb_comboBox_sheetsize"},
        {ui.tb_lineEdit_real_holes, "tb_lineEdit_real_holes"},
        {ui.tb_lineEdit_real_kong_area, "tb_lineEdit_real_kong_area"}, {ui.label_else, "label_else"},
        {ui.tb_pushButton_check, "tb_pushButton_check"}, {ui.tb_pushButton_draw, "tb_pushButton_draw"},
        {ui.tb_pushButton_opendrawpic, "tb_pushButton_opendrawpic"}, {ui.tb_pushButton_exit, "tb_pushButton_exit"},
        {ui.tb_plainTextEdit_messageboard, "tb_plainTextEdit_messageboard"},
        {ui.verticalLayout_25, "verticalLayout_25"}, {ui.horizontalLayout, "horizontalLayout"}};
    for (const auto& [member, name] : members) {
        // Checked first, because findChild() returns null for an unknown name, and a null member
        // would then compare equal.
        QVERIFY2(member, name);
        QCOMPARE(form_->window.findChild<QObject*>(QString::fromLatin1(name)), member);
    }
}

// Group boxes are children of the page; every other widget is a child of its group box.
void FormTest::widgets_sit_in_their_groups()
{
    auto& ui = form_->ui;
    const QList<QGroupBox*> groups = ui.centralwidget->findChildren<QGroupBox*>();
    QCOMPARE(groups.size(), 9);
    int inside = 0;
    for (QGroupBox* g : groups) {
        // findChildren() searches all levels, so the comparison with the page also rules out a
        // group inside another group.
        QCOMPARE(g->parentWidget(), ui.centralwidget);
        // form_widgets() has to leave out the helper widgets that Qt makes inside combo boxes and
        // the message board, or the count of 62 would not hold.
        for (QWidget* w : form_widgets(g)) {
            QVERIFY2(w->parentWidget() == g, w->objectName().toUtf8());
            ++inside;
        }
    }
    // 73 widgets: the page, the status bar, nine groups and 62 widgets inside them.
    QCOMPARE(inside, 62);
    QCOMPARE(form_widgets(&form_->window).size(), 73);
    // Three samples tie particular widgets to particular groups, which the loop above does not do.
    QCOMPARE(ui.tb_comboBox_D->parentWidget(), ui.tb_groupBox_6);
    QCOMPARE(ui.label_else->parentWidget(), ui.tb_groupBox_10);
    QCOMPARE(ui.checkBox_IF_auto_ws_same->parentWidget(), ui.tb_groupBox_14);
}

void FormTest::layout_items_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("layout");
    // Items in the order they are laid out, top to bottom or left to right. A spacer has no object
    // name and is written <spacer>. Rows made of a caption and its field are not listed here;
    // caption_rows() finds them by their caption.
    QTest::addColumn<QStringList>("items");

    // holder: the widget the layout is installed on, or empty for a nested layout.
    QTest::newRow("page") << "centralwidget" << "verticalLayout_5" << QStringList{"verticalLayout_4"};
    QTest::newRow("bands and board") << "" << "verticalLayout_4"
        << QStringList{"verticalLayout_3", "horizontalLayout_3"};
    QTest::newRow("two bands") << "" << "verticalLayout_3"
        << QStringList{"horizontalLayout_2", "horizontalLayout_5"};
    QTest::newRow("top band") << "" << "horizontalLayout_2"
        << QStringList{"verticalLayout", "tb_groupBox_12", "verticalLayout_2"};
    QTest::newRow("top band left") << "" << "verticalLayout" << QStringList{"tb_groupBox_13", "tb_groupBox_6"};
    QTest::newRow("top band right") << "" << "verticalLayout_2" << QStringList{"tb_groupBox_11", "tb_groupBox_14"};
    QTest::newRow("middle band") << "" << "horizontalLayout_5"
        << QStringList{"tb_groupBox_15", "tb_groupBox_10", "tb_groupBox_8"};
    QTest::newRow("bottom band") << "" << "horizontalLayout_3" << QStringList{"tb_groupBox_9"};
    QTest::newRow("type") << "tb_groupBox_13" << "verticalLayout_22"
        << QStringList{"verticalLayout_24", "verticalLayout_23", "horizontalLayout_22"};
    QTest::newRow("diameter") << "tb_groupBox_6" << "verticalLayout_10" << QStringList{"verticalLayout_9"};
    QTest::newRow("diameter row") << "" << "verticalLayout_9" << QStringList{"horizontalLayout_17"};
    QTest::newRow("division") << "tb_groupBox_12" << "verticalLayout_20"
        << QStringList{"verticalLayout_21", "horizontalLayout_23", "verticalLayout_26", "horizontalLayout_36",
                       "horizontalLayout_37", "horizontalLayout_40"};
    QTest::newRow("edge zone") << "tb_groupBox_11" << "verticalLayout_15" << QStringList{"verticalLayout_19"};
    QTest::newRow("calming zone") << "tb_groupBox_14" << "verticalLayout_16"
        << QStringList{"verticalLayout_28", "horizontalLayout_25", "horizontalLayout"};
    QTest::newRow("same widths row") << "" << "horizontalLayout"
        << QStringList{"<spacer>", "checkBox_IF_auto_ws_same"};
    QTest::newRow("weir") << "tb_groupBox_15" << "verticalLayout_29"
        << QStringList{"horizontalLayout_13", "horizontalLayout_38", "verticalLayout_30", "horizontalLayout_39",
                       "horizontalLayout_4"};
    QTest::newRow("given value row") << "" << "horizontalLayout_13"
        << QStringList{"tb_label_13", "tb_radioButton_base_lw", "tb_radioButton_base_wd"};
    QTest::newRow("weir help row") << "" << "horizontalLayout_4" << QStringList{"<spacer>", "label_yiliuqu"};
    QTest::newRow("other") << "tb_groupBox_10" << "verticalLayout_18" << QStringList{"verticalLayout_25"};
    QTest::newRow("other rows") << "" << "verticalLayout_25"
        << QStringList{"horizontalLayout_32", "horizontalLayout_27", "horizontalLayout_33", "horizontalLayout_35",
                       "horizontalLayout_7"};
    QTest::newRow("other help row") << "" << "horizontalLayout_7" << QStringList{"<spacer>", "label_else"};
    QTest::newRow("actions") << "tb_groupBox_8" << "verticalLayout_14" << QStringList{"verticalLayout_13"};
    QTest::newRow("action rows") << "" << "verticalLayout_13"
        << QStringList{"horizontalLayout_30", "horizontalLayout_31"};
    QTest::newRow("check and draw") << "" << "horizontalLayout_30"
        << QStringList{"tb_pushButton_check", "tb_pushButton_draw"};
    QTest::newRow("view and exit") << "" << "horizontalLayout_31"
        << QStringList{"tb_pushButton_opendrawpic", "tb_pushButton_exit"};
    QTest::newRow("message board") << "tb_groupBox_9" << "verticalLayout_17"
        << QStringList{"tb_plainTextEdit_messageboard"};
}

void FormTest::layout_items()
{
    QFETCH(QString, holder);
    QFETCH(QString, layout);
    QFETCH(QStringList, items);

    auto* l = form_->window.findChild<QLayout*>(layout);
    QVERIFY(l);
    if (!holder.isEmpty()) {
        auto* w = form_->window.findChild<QWidget*>(holder);
        QVERIFY(w);
        // An installed layout is the one its widget returns from layout().
        QCOMPARE(w->layout(), l);
    } else {
        // For a nested layout, parentWidget() gives the widget that holds the outermost layout.
        // That widget's layout() is the outermost one, so it must differ from this one.
        QVERIFY(!l->parentWidget() || l->parentWidget()->layout() != l);
    }
    auto* box = qobject_cast<QBoxLayout*>(l);
    QVERIFY(box);
    QStringList found;
    for (int i = 0; i < l->count(); ++i) {
        // Stretch 0 and no alignment are the defaults of a box layout: the form leaves the sharing
        // of space to size policies and spacers.
        QCOMPARE(box->stretch(i), 0);
        QCOMPARE(l->itemAt(i)->alignment(), Qt::Alignment());
        found << item_name(l->itemAt(i));
    }
    QCOMPARE(found, items);
}

// Each caption is followed in its own row by its field and, where there is one, its unit box;
// a row that the form wraps in a column of its own is the only item of that column.
void FormTest::caption_rows_data()
{
    QTest::addColumn<QStringList>("row");
    // The layout that directly holds the row. wrapped says that it holds nothing else, as
    // verticalLayout_24 does for the tray type; verticalLayout_22 holds further items and is
    // therefore not wrapped.
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("wrapped");

    QTest::newRow("tray type") << QStringList{"tb_label_tubeN1_8", "tb_comboBox_taban_cat"} << "verticalLayout_24" << true;
    QTest::newRow("passes") << QStringList{"tb_label_tubeN1_4", "tb_comboBox_yiliushu"} << "verticalLayout_23" << true;
    QTest::newRow("receiving pan") << QStringList{"tb_label_tubeN1_6", "tb_comboBox_shouyepan_cat"}
                                   << "verticalLayout_22" << false;
    QTest::newRow("diameter") << QStringList{"tb_label_tubeN1", "tb_comboBox_D"} << "verticalLayout_9" << true;
    QTest::newRow("pieces") << QStringList{"tb_label_tubeN1_3", "tb_comboBox_taban_fenkuai", "tb_checkBox_IF_auto_tbfk"}
                            << "verticalLayout_21" << true;
    QTest::newRow("hole layout") << QStringList{"tb_label_tubeN1_7", "tb_comboBox_hole_layout"}
                                 << "verticalLayout_20" << false;
    QTest::newRow("d0") << QStringList{"tb_label_tubeN1_11", "tb_lineEdit_hole_d0", "comboBox_5"}
                        << "verticalLayout_26" << true;
    QTest::newRow("t") << QStringList{"tb_label_tubeN1_13", "tb_lineEdit_hole_dstnce", "comboBox_6"}
                       << "verticalLayout_20" << false;
    QTest::newRow("t'") << QStringList{"tb_label_tubeN1_14", "tb_lineEdit_dysjx_di", "comboBox_7"}
                        << "verticalLayout_20" << false;
    QTest::newRow("h'") << QStringList{"tb_label_tubeN1_15", "tb_lineEdit_dysjx_h", "comboBox_8"}
                        << "verticalLayout_20" << false;
    QTest::newRow("Wc") << QStringList{"tb_label_tubeN1_2", "tb_lineEdit_Wc", "comboBox_4"} << "verticalLayout_19" << true;
    QTest::newRow("Ws") << QStringList{"tb_label_tubeN1_16", "tb_lineEdit_yly_frt_Ws", "comboBox_3"}
                        << "verticalLayout_28" << true;
    QTest::newRow("Ws'") << QStringList{"tb_label_tubeN1_17", "tb_lineEdit_jky_behd_Ws", "comboBox_2"}
                         << "verticalLayout_16" << false;
    QTest::newRow("lw") << QStringList{"tb_label_tubeN1_19", "tb_lineEdit_lw", "comboBox_10"}
                        << "verticalLayout_29" << false;
    QTest::newRow("Wd") << QStringList{"tb_label_tubeN1_18", "tb_lineEdit_Wd", "comboBox_11"}
                        << "verticalLayout_30" << true;
    // The ratio has no unit box, and a spacer stands in its place. spacers() checks its width of
    // 125.
    QTest::newRow("lw/D") << QStringList{"tb_label_tubeN1_20", "tb_lineEdit_lw_BI_D", "<spacer>"}
                          << "verticalLayout_29" << false;
    QTest::newRow("centre pattern") << QStringList{"tb_label_9", "tb_comboBox_yxckp_ab"} << "verticalLayout_25" << false;
    QTest::newRow("sheet size") << QStringList{"tb_label_8", "tb_comboBox_sheetsize"} << "verticalLayout_25" << false;
    QTest::newRow("holes drawn") << QStringList{"tb_label_tubeN1_12", "tb_lineEdit_real_holes"}
                                 << "verticalLayout_25" << false;
    QTest::newRow("open area") << QStringList{"tb_label_tubeN1_21", "tb_lineEdit_real_kong_area", "comboBox_12"}
                               << "verticalLayout_25" << false;
}

// Starts from the caption and works outwards: first the horizontal layout that begins with it,
// then the layout that holds this row. The row's own layout name is therefore not needed in the
// data.
void FormTest::caption_rows()
{
    QFETCH(QStringList, row);
    QFETCH(QString, column);
    QFETCH(bool, wrapped);

    auto* caption = form_->window.findChild<QWidget*>(row.first());
    QVERIFY(caption);
    // Nested layouts do not become parents of widgets, so the caption's parent is the group box
    // itself.
    QGroupBox* group = qobject_cast<QGroupBox*>(caption->parentWidget());
    QVERIFY(group);
    QBoxLayout* line = nullptr;
    // indexOf() gives -1 for a layout without the caption, so the test for 0 also demands that the
    // caption stands first. A widget sits in one layout at a time, so there is at most one match.
    for (QHBoxLayout* l : group->findChildren<QHBoxLayout*>())
        if (l->indexOf(caption) == 0)
            line = l;
    QVERIFY(line);
    QStringList found;
    for (int i = 0; i < line->count(); ++i)
        found << item_name(line->itemAt(i));
    QCOMPARE(found, row);

    QLayout* holder = nullptr;
    for (QLayout* l : group->findChildren<QLayout*>())
        if (l->indexOf(line) >= 0)
            holder = l;
    QVERIFY(holder);
    QCOMPARE(holder->objectName(), column);
    if (wrapped) {
        QCOMPARE(holder->count(), 1);
        // The wrapping column itself must sit directly in the group's layout, with no further
        // level between.
        QVERIFY(group->layout()->indexOf(holder) >= 0);
    }
}

// What the user sees: a top band of three columns, a middle band of three groups and the
// message board across the page below them.
void FormTest::group_placement()
{
    // A form of its own, because it has to be shown: positions are settled only when the layouts
    // have run for a visible window.
    Form f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto& ui = f.ui;
    QWidget* page = ui.centralwidget;
    // Each geometry is relative to the widget's own parent. in_page() brings them to page
    // coordinates, so widgets of different groups can be compared.
    const QRect type = in_page(ui.tb_groupBox_13, page), diameter = in_page(ui.tb_groupBox_6, page),
                division = in_page(ui.tb_groupBox_12, page), edge = in_page(ui.tb_groupBox_11, page),
                calming = in_page(ui.tb_groupBox_14, page), weir = in_page(ui.tb_groupBox_15, page),
                other = in_page(ui.tb_groupBox_10, page), actions = in_page(ui.tb_groupBox_8, page),
                board = in_page(ui.tb_groupBox_9, page);

    QCOMPARE(type.left(), diameter.left());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A group of height 50
    // at 0 ends at 49, and the next may start at 50, so a strict comparison still allows them to
    // touch.
    QVERIFY(type.bottom() < diameter.top());
    QVERIFY(qMax(type.right(), diameter.right()) < division.left());
    QCOMPARE(edge.left(), calming.left());
    QVERIFY(edge.bottom() < calming.top());
    QVERIFY(division.right() < edge.left());
    QVERIFY(weir.right() < other.left());
    QVERIFY(other.right() < actions.left());
    QCOMPARE(weir.top(), other.top());
    QCOMPARE(other.top(), actions.top());
    // These are the lowest groups of the three top columns, so the groups above them are covered
    // as well. All nine pairs are tested because the columns may end at different heights.
    for (const QRect& upper : {diameter, division, calming})
        for (const QRect& lower : {weir, other, actions}) {
            QVERIFY(upper.bottom() < lower.top());
            QVERIFY(lower.bottom() < board.top());
        }
    QVERIFY(board.left() <= type.left());
    QVERIFY(board.right() >= qMax(edge.right(), actions.right()));
    QVERIFY(board.bottom() < page->height());

    // Inside the groups: captions stand left of their fields, unit boxes right of them.
    QVERIFY(in_page(ui.tb_label_tubeN1, page).right() < in_page(ui.tb_comboBox_D, page).left());
    QVERIFY(in_page(ui.tb_lineEdit_hole_d0, page).right() < in_page(ui.comboBox_5, page).left());
    QVERIFY(in_page(ui.tb_comboBox_taban_fenkuai, page).right() < in_page(ui.tb_checkBox_IF_auto_tbfk, page).left());
    // The buttons: check left of draw above view left of exit.
    const QRect check = in_page(ui.tb_pushButton_check, page), draw = in_page(ui.tb_pushButton_draw, page),
                open = in_page(ui.tb_pushButton_opendrawpic, page), exit = in_page(ui.tb_pushButton_exit, page);
    QVERIFY(check.right() < draw.left());
    QVERIFY(open.right() < exit.left());
    QVERIFY(qMax(check.bottom(), draw.bottom()) < qMin(open.top(), exit.top()));
    QCOMPARE(check.left(), open.left());
}

// However wide the page grows, the spacers take the free width and the check box and the two
// help labels stay at the right end of their rows.
void FormTest::right_ends_hold_when_wider_data()
{
    QTest::addColumn<QString>("end");
    // A unit box from another row of the same group, taken as the mark for the right end. Both
    // geometries are relative to that group, so they can be compared without conversion.
    QTest::addColumn<QString>("unit");
    QTest::newRow("same widths") << "checkBox_IF_auto_ws_same" << "comboBox_2";
    QTest::newRow("weir help") << "label_yiliuqu" << "comboBox_10";
    QTest::newRow("other help") << "label_else" << "comboBox_12";
}

void FormTest::right_ends_hold_when_wider()
{
    QFETCH(QString, end);
    QFETCH(QString, unit);

    Form f;
    // The form's own width first, then nearly twice that, on the same window, so the layouts also
    // have to follow a resize.
    for (int width : {730, 1400}) {
        f.window.resize(width, 684);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Layouts are recomputed lazily after a resize, so they are forced here. The page comes
        // first, since it sets the group sizes that the inner layouts divide.
        f.ui.centralwidget->layout()->activate();
        for (QGroupBox* g : f.ui.centralwidget->findChildren<QGroupBox*>())
            if (g->layout())
                g->layout()->activate();
        auto* e = f.window.findChild<QWidget*>(end);
        auto* u = f.window.findChild<QWidget*>(unit);
        QVERIFY(e && u);
        QCOMPARE(e->geometry().right(), u->geometry().right());
        // The right edges would also agree if the widget itself had stretched across the row.
        // Holding it to its size hint, with one pixel for rounding, shows that the spacer took the
        // free width.
        QVERIFY(e->width() <= e->sizeHint().width() + 1);
    }
}

void FormTest::fonts()
{
    auto& ui = form_->ui;
    const QStringList families{QStringLiteral("Source Han Sans SC")};
    const QList<QWidget*> widgets = form_widgets(&form_->window);
    QCOMPARE(widgets.size(), 73);

    // Widgets that must not set a font: the page, the status bar, 12 line edits and 10 unit boxes,
    // 24 together.
    QSet<QString> inherit{"centralwidget", "statusbar"};
    for (QLineEdit* e : ui.centralwidget->findChildren<QLineEdit*>())
        inherit << e->objectName();
    for (const QString& u : kUnitBoxes)
        inherit << u;
    QCOMPARE(inherit.size(), 24);

    int own = 0, underlined = 0;
    for (QWidget* w : widgets) {
        const QByteArray name = w->objectName().toUtf8();
        if (inherit.contains(w->objectName())) {
            // WA_SetFont tells a font set on the widget from one inherited from its parent;
            // comparing fonts alone could not, because the two can look the same.
            QVERIFY2(!w->testAttribute(Qt::WA_SetFont), name);
            // The fields and unit boxes show the font of their group box, so they are bold at 9
            // points too. The page and the status bar are left out of this comparison.
            if (w != ui.centralwidget && w != ui.statusbar)
                QVERIFY2(w->font() == w->parentWidget()->font(), name);
            continue;
        }
        ++own;
        QVERIFY2(w->testAttribute(Qt::WA_SetFont), name);
        const QFont f = w->font();
        QVERIFY2(f.families() == families, name);
        QVERIFY2(f.pointSize() == 9, name);
        QVERIFY2(f.bold(), name);
        QVERIFY2(f.kerning(), name);
        QVERIFY2(!f.italic(), name);
        // The two help labels look like links and are the only underlined widgets; the total of 2
        // below confirms it.
        const bool link = w == ui.label_yiliuqu || w == ui.label_else;
        QVERIFY2(f.underline() == link, name);
        underlined += f.underline();
    }
    // The 73 widgets less the 24 that inherit.
    QCOMPARE(own, 49);
    QCOMPARE(underlined, 2);
    QCOMPARE(ui.label_yiliuqu->font(), ui.label_else->font());

    // The window's own font sets kerning only: the rest is the application font.
    QVERIFY(form_->window.testAttribute(Qt::WA_SetFont));
    QVERIFY(form_->window.font().kerning());
    // Family, size and weight are compared with the application's font and not with fixed values,
    // so the test does not depend on the fonts of the machine.
    QCOMPARE(form_->window.font().family(), QApplication::font().family());
    QCOMPARE(form_->window.font().pointSizeF(), QApplication::font().pointSizeF());
    QCOMPARE(form_->window.font().bold(), QApplication::font().bold());
}

// The item counts that the text routine relies on: it names items by index and adds none.
void FormTest::combo_item_counts_data()
{
    QTest::addColumn<QString>("name");
    // QComboBox ignores setItemText() for an index it does not have, so a box with too few items
    // would lose texts without any error.
    QTest::addColumn<int>("count");
    QTest::newRow("tray type") << "tb_comboBox_taban_cat" << 2;
    QTest::newRow("passes") << "tb_comboBox_yiliushu" << 1;
    QTest::newRow("receiving pan") << "tb_comboBox_shouyepan_cat" << 1;
    QTest::newRow("diameter") << "tb_comboBox_D" << 38;
    QTest::newRow("pieces") << "tb_comboBox_taban_fenkuai" << 4;
    QTest::newRow("hole layout") << "tb_comboBox_hole_layout" << 3;
    QTest::newRow("centre pattern") << "tb_comboBox_yxckp_ab" << 2;
    QTest::newRow("sheet size") << "tb_comboBox_sheetsize" << 4;
    for (const QString& u : kUnitBoxes)
        QTest::newRow(u.toUtf8()) << u << 1;
}

void FormTest::combo_item_counts()
{
    QFETCH(QString, name);
    QFETCH(int, count);

    auto* box = form_->window.findChild<QComboBox*>(name);
    QVERIFY(box);
    QCOMPARE(box->count(), count);
    // A combo box selects its first item when that is added to an empty list, and stays at -1
    // while empty; 0 therefore means filled and untouched.
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(!box->isEditable());
}

void FormTest::start_states_data()
{
    QTest::addColumn<QString>("name");
    // The Qt property to read, by name, so one test covers check marks, read-only flags and wrap
    // modes. The expected value is a QVariant because its type changes from row to row.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("automatic pieces unticked") << "tb_checkBox_IF_auto_tbfk" << QByteArray("checked") << QVariant(false);
    QTest::newRow("same widths ticked") << "checkBox_IF_auto_ws_same" << QByteArray("checked") << QVariant(true);
    QTest::newRow("weir length given") << "tb_radioButton_base_lw" << QByteArray("checked") << QVariant(true);
    QTest::newRow("downcomer width derived") << "tb_radioButton_base_wd" << QByteArray("checked") << QVariant(false);
    // Wd is editable here although the weir length starts as the given value, and
    // tb_lineEdit_jky_behd_Ws although "same widths" starts ticked. The form itself does not tie
    // the fields to the buttons.
    for (const char* e : {"tb_lineEdit_hole_d0", "tb_lineEdit_hole_dstnce", "tb_lineEdit_dysjx_di",
                          "tb_lineEdit_dysjx_h", "tb_lineEdit_Wc", "tb_lineEdit_yly_frt_Ws",
                          "tb_lineEdit_jky_behd_Ws", "tb_lineEdit_lw", "tb_lineEdit_Wd"})
        QTest::newRow((QByteArray(e) + " editable").constData()) << e << QByteArray("readOnly") << QVariant(false);
    // These show results. They are read-only and not disabled, so
    // everything_starts_enabled_and_empty() holds for them as well.
    for (const char* e : {"tb_lineEdit_lw_BI_D", "tb_lineEdit_real_holes", "tb_lineEdit_real_kong_area"})
        QTest::newRow((QByteArray(e) + " read-only").constData()) << e << QByteArray("readOnly") << QVariant(true);
    QTest::newRow("board read-only") << "tb_plainTextEdit_messageboard" << QByteArray("readOnly") << QVariant(true);
    QTest::newRow("board wraps at width") << "tb_plainTextEdit_messageboard" << QByteArray("lineWrapMode")
        << QVariant(int(QPlainTextEdit::WidgetWidth));
    QTest::newRow("groups not checkable") << "tb_groupBox_14" << QByteArray("checkable") << QVariant(false);
    QTest::newRow("caption plain text") << "tb_label_tubeN1_11" << QByteArray("textFormat")
        << QVariant(int(Qt::AutoText));
}

void FormTest::start_states()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    QObject* o = form_->window.findChild<QObject*>(name);
    QVERIFY(o);
    QVariant actual = o->property(property.constData());
    // property() returns an invalid value for a name the object does not have, so a misspelt
    // property fails here.
    QVERIFY(actual.isValid());
    // Enum properties such as lineWrapMode come back with their enum type, while the data holds a
    // plain int. Converting first lets the two compare; bool properties go through unchanged.
    if (expected.typeId() == QMetaType::Int)
        actual = QVariant(actual.toInt());
    QCOMPARE(actual, expected);
}

// Locking and filling are the tab logic's: the form leaves every widget enabled and every
// field empty.
void FormTest::everything_starts_enabled_and_empty()
{
    Form f;
    // isEnabled() is false for a widget inside a disabled parent, so one disabled group would show
    // up in all its children.
    for (QWidget* w : form_widgets(&f.window))
        QVERIFY2(w->isEnabled(), w->objectName().toUtf8());
    for (QLineEdit* e : f.ui.centralwidget->findChildren<QLineEdit*>())
        QVERIFY2(e->text().isEmpty(), e->objectName().toUtf8());
    QVERIFY(f.ui.tb_plainTextEdit_messageboard->toPlainText().isEmpty());
}

// No validator, mask or limit: whether a field holds a number is for the tab logic to judge;
// no list is editable, so a list offers only its own items.
void FormTest::fields_take_any_text()
{
    Form f;
    for (QLineEdit* e : f.ui.centralwidget->findChildren<QLineEdit*>()) {
        const QByteArray name = e->objectName().toUtf8();
        QVERIFY2(!e->validator(), name);
        QVERIFY2(e->inputMask().isEmpty(), name);
        // 32767 is the limit a QLineEdit has by default, so the form sets none.
        QVERIFY2(e->maxLength() == 32767, name);
    }
    // Typed as key events, because setText() would get past a validator. Neither text is a number,
    // and both must arrive unchanged.
    QTest::keyClicks(f.ui.tb_lineEdit_hole_d0, QStringLiteral("5.5e1x"));
    QCOMPARE(f.ui.tb_lineEdit_hole_d0->text(), QStringLiteral("5.5e1x"));
    QTest::keyClicks(f.ui.tb_lineEdit_Wd, QStringLiteral("-1, 2"));
    QCOMPARE(f.ui.tb_lineEdit_Wd->text(), QStringLiteral("-1, 2"));
    for (QComboBox* c : f.ui.centralwidget->findChildren<QComboBox*>())
        QVERIFY2(!c->isEditable(), c->objectName().toUtf8());
}

void FormTest::output_fields_ignore_typing()
{
    Form f;
    auto& ui = f.ui;
    for (QLineEdit* e : {ui.tb_lineEdit_lw_BI_D, ui.tb_lineEdit_real_holes, ui.tb_lineEdit_real_kong_area}) {
        // Read-only stops the user's keys but not the program: setText() still has to work,
        // because results are written to these fields.
        QTest::keyClicks(e, QStringLiteral("123"));
        QVERIFY2(e->text().isEmpty(), e->objectName().toUtf8());
        e->setText(QStringLiteral("0.0314"));
        QCOMPARE(e->text(), QStringLiteral("0.0314"));
    }

    auto* board = ui.tb_plainTextEdit_messageboard;
    QTest::keyClicks(board, QStringLiteral("typed"));
    QVERIFY(board->toPlainText().isEmpty());
    board->setPlainText(QStringLiteral("first"));
    // appendPlainText() starts a new paragraph, which toPlainText() returns as a line break, so
    // messages do not run together.
    board->appendPlainText(QStringLiteral("second"));
    QCOMPARE(board->toPlainText(), QStringLiteral("first\nsecond"));
}

// The two radio buttons exclude each other by sharing their group box, not by a button group.
void FormTest::given_value_is_exclusive()
{
    Form f;
    auto& ui = f.ui;
    QVERIFY(ui.tb_radioButton_base_lw->autoExclusive());
    QVERIFY(!ui.tb_radioButton_base_lw->group());
    QVERIFY(!ui.tb_radioButton_base_wd->group());
    // Auto-exclusive buttons act together when they share a parent, so a third radio button in
    // this group box would join the pair.
    QCOMPARE(ui.tb_groupBox_15->findChildren<QRadioButton*>().size(), 2);

    ui.tb_radioButton_base_wd->click();
    QVERIFY(ui.tb_radioButton_base_wd->isChecked());
    QVERIFY(!ui.tb_radioButton_base_lw->isChecked());
    // A second click on the chosen button must not clear it: one of the two values is given at any
    // time.
    ui.tb_radioButton_base_wd->click();
    QVERIFY(ui.tb_radioButton_base_wd->isChecked());
    ui.tb_radioButton_base_lw->click();
    QVERIFY(ui.tb_radioButton_base_lw->isChecked());
    QVERIFY(!ui.tb_radioButton_base_wd->isChecked());

    // The two check boxes are independent of each other and of the radio buttons.
    ui.tb_checkBox_IF_auto_tbfk->click();
    QVERIFY(ui.tb_checkBox_IF_auto_tbfk->isChecked());
    QVERIFY(ui.checkBox_IF_auto_ws_same->isChecked());
    QVERIFY(ui.tb_radioButton_base_lw->isChecked());
}

void FormTest::spacers_data()
{
    QTest::addColumn<QString>("row");
    // Index within the row. The lw/D row has its spacer last, after caption and field; the other
    // three begin with theirs, which pushes the remaining item to the right.
    QTest::addColumn<int>("position");
    QTest::addColumn<QSize>("hint");

    QTest::newRow("same widths") << "horizontalLayout" << 0 << QSize(40, 20);
    QTest::newRow("lw/D") << "horizontalLayout_39" << 2 << QSize(125, 20);
    QTest::newRow("weir help") << "horizontalLayout_4" << 0 << QSize(20, 20);
    QTest::newRow("other help") << "horizontalLayout_7" << 0 << QSize(20, 20);
}

// Each spacer is the form's member of its name and takes free width only.
void FormTest::spacers()
{
    QFETCH(QString, row);
    QFETCH(int, position);
    QFETCH(QSize, hint);

    auto& ui = form_->ui;
    // A spacer has no object name and cannot be found with findChild(), so the member is compared
    // with the item in the row. The numbers do not match: row horizontalLayout_39 holds
    // horizontalSpacer_2.
    const QHash<QString, QSpacerItem*> members{{"horizontalLayout", ui.horizontalSpacer_3},
                                               {"horizontalLayout_39", ui.horizontalSpacer_2},
                                               {"horizontalLayout_4", ui.horizontalSpacer},
                                               {"horizontalLayout_7", ui.horizontalSpacer_4}};
    auto* l = form_->window.findChild<QLayout*>(row);
    QVERIFY(l);
    QSpacerItem* spacer = l->itemAt(position)->spacerItem();
    // spacerItem() returns null when the item is a widget or a layout, so this also checks the
    // position.
    QVERIFY(spacer);
    QCOMPARE(spacer, members.value(row));
    QCOMPARE(spacer->sizeHint(), hint);
    // Expanding across the row lets it take the free width; Minimum in height makes 20 the least
    // height and asks for no more.
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
}

void FormTest::help_labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("weir") << "label_yiliuqu";
    QTest::newRow("other") << "label_else";
}

void FormTest::help_labels()
{
    QFETCH(QString, name);
    auto* l = form_->window.findChild<QLabel*>(name);
    QVERIFY(l);
    QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
    // A widget without a cursor of its own shows its parent's. This attribute proves that the hand
    // is set on the label itself.
    QVERIFY(l->testAttribute(Qt::WA_SetCursor));
    // Rich text is fixed and not detected from the content, so a link put in later is parsed as
    // one. With openExternalLinks the label opens it itself, and no slot is needed.
    QCOMPARE(l->textFormat(), Qt::RichText);
    QVERIFY(l->openExternalLinks());
    QVERIFY(!l->wordWrap());
    QCOMPARE(l->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(l->styleSheet().isEmpty());
    // No other widget of the form shows the pointing hand.
    for (QWidget* w : form_widgets(&form_->window))
        if (w != form_->ui.label_yiliuqu && w != form_->ui.label_else)
            QVERIFY2(w->cursor().shape() != Qt::PointingHandCursor, w->objectName().toUtf8());
}

void FormTest::button_maximum_sizes()
{
    // The height limit is far above any window the form can have, so the buttons lay out freely.
    const QList<QPushButton*> buttons = form_->ui.tb_groupBox_8->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 4);
    for (QPushButton* b : buttons) {
        // QWIDGETSIZE_MAX is Qt's value for no limit, so the form restricts the height alone.
        QCOMPARE(b->maximumSize(), QSize(QWIDGETSIZE_MAX, 2777215));
        QCOMPARE(b->minimumSize(), QSize(0, 0));
        QVERIFY(!b->isCheckable());
        QVERIFY(!b->isDefault());
    }
}

// The form sets no tab order: the focus follows the order in which the widgets are made.
void FormTest::focus_order()
{
    auto& ui = form_->ui;
    QStringList order;
    // The focus chain is a ring, so the walk can begin at any widget. It begins at the first one
    // expected and ends on coming back to it, which is why the loop tests its condition last.
    QWidget* w = ui.tb_comboBox_taban_cat;
    do {
        // The ring also contains Qt's inner widgets, labels that Tab does not stop at and widgets
        // outside the page. The three conditions leave the form's own Tab stops.
        if (is_form_name(w->objectName()) && (w->focusPolicy() & Qt::TabFocus)
            && ui.centralwidget->isAncestorOf(w))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != ui.tb_comboBox_taban_cat);

    // Read-only fields and unit boxes are in the list as well, because they still accept the
    // focus. Creating a widget at another place in setupUi() changes this order even when the
    // layout looks the same.
    const QStringList expected{
        "tb_comboBox_taban_cat", "tb_comboBox_yiliushu", "tb_comboBox_shouyepan_cat", "tb_comboBox_D",
        "tb_comboBox_taban_fenkuai", "tb_checkBox_IF_auto_tbfk", "tb_comboBox_hole_layout",
        "tb_lineEdit_hole_d0", "comboBox_5", "tb_lineEdit_hole_dstnce", "comboBox_6", "tb_lineEdit_dysjx_di",
        "comboBox_7", "tb_lineEdit_dysjx_h", "comboBox_8", "tb_lineEdit_Wc", "comboBox_4",
        "tb_lineEdit_yly_frt_Ws", "comboBox_3", "tb_lineEdit_jky_behd_Ws", "comboBox_2",
        "checkBox_IF_auto_ws_same", "tb_radioButton_base_lw", "tb_radioButton_base_wd", "tb_lineEdit_lw",
        "comboBox_10", "tb_lineEdit_Wd", "comboBox_11", "tb_lineEdit_lw_BI_D", "tb_comboBox_yxckp_ab",
        "tb_comboBox_sheetsize", "tb_lineEdit_real_holes", "tb_lineEdit_real_kong_area", "comboBox_12",
        "tb_pushButton_check", "tb_pushButton_draw", "tb_pushButton_opendrawpic", "tb_pushButton_exit",
        "tb_plainTextEdit_messageboard"};
    QCOMPARE(order, expected);
}

// Widgets need a QApplication, which QTEST_MAIN creates when the test is built with Qt Widgets;
// the guiless variant would not do.
QTEST_MAIN(FormTest)
#include "test_form.moc"
