// The tray-layout tab as the user meets it: its start state, the picture combos, the derived
// values behind every wired widget, the help labels and the exit button.

#include "support_tab_fixture.h"

#include "tray/svg_delegate.h"
#include "tray/tb_draw_road.h"
#include "tray/tb_fields.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

using namespace tbtest;

namespace {

// Plays the main window that owns the tab. Q_INVOKABLE lets show_help_window be found by name at
// run time, so a caller needs no knowledge of this class. A plain QMainWindow has no such method,
// which is the other case tested below.
class HelpHost : public QMainWindow {
    Q_OBJECT
public:
    Q_INVOKABLE void show_help_window(const QString& target_section = QString(),
                                      const QString& anchor_id = QString())
    {
        calls << QStringList{target_section, anchor_id.isNull() ? QStringLiteral("<none>") : anchor_id};
    }
    QList<QStringList> calls;
};

// Paints one row of a picture combo's list into a white image.
QImage paint_row(QComboBox* box, int row, bool selected)
{
    // The same 180 x 70 that the delegate's sizeHint asks for, so the row is painted at its
    // natural size.
    QImage image(180, 70, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QStyleOptionViewItem option;
    // initFrom also fills in rect and state from the view, so both must be set after this call or
    // they would be overwritten.
    option.initFrom(box->view());
    option.rect = QRect(0, 0, 180, 70);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    option.showDecorationSelected = true; // as a combo's drop-down list hands it over
    box->itemDelegate()->paint(&painter, option, box->model()->index(row, 0));
    // The painter has to let go of the image before its pixels are read or it is handed back.
    painter.end();
    return image;
}

// The left-most column of the image that is not background, or -1.
int first_ink_column(const QImage& image, int from, int to, QRgb background)
{
    // Columns form the outer loop, so the first hit is the left-most one whatever its height. "to"
    // is exclusive, and the colour must match exactly: a faint antialiased pixel already counts as
    // ink.
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background)
                return x;
    return -1;
}

} // namespace

// Each test builds its own Tab and acts on its widgets, then reads what the handlers wrote into
// other widgets. QtTest finds the slots by name: one ending in _data fills the table for its
// namesake, which then runs once per row.
class TabWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test and every data row. The tray state is shared by the whole process, and
    // some tests put lambdas into it that refer to their own local variables; without the reset
    // these would outlive what they refer to.
    void cleanup() { tray::reset_tb_state(); }

    void start_state_reaches_no_handler();
    void failed_start_ends_with_status_1();
    void picture_combos_hold_text_and_picture();
    void picture_rows_are_painted_as_picture_and_text_data();
    void picture_rows_are_painted_as_picture_and_text();
    void row_without_picture_shows_its_text_only();
    void highlighted_row_keeps_the_painters_pen();

    void auto_pieces_follow_the_diameter_data();
    void auto_pieces_follow_the_diameter();
    void diameter_sets_pieces_even_without_auto_box();
    void tray_type_sets_hole_diameter_and_layout();
    void layout_locks_the_unused_pitch_fields();
    void weir_width_follows_weir_length_data();
    void weir_width_follows_weir_length();
    void weir_length_follows_weir_width();
    void clicking_the_chosen_radio_derives_anew();
    void second_calming_zone_copies_the_first();
    void hole_count_gives_the_open_area();
    void drawn_results_follow_their_inputs_data();
    void drawn_results_follow_their_inputs();
    void results_and_pop_ups_show_their_whole_text();

    void help_labels_open_the_tray_section_data();
    void help_labels_open_the_tray_section();
    void help_without_main_window_says_so_data();
    void help_without_main_window_says_so();
    void exit_button_ends_with_status_0();
};

void TabWindowTest::start_state_reaches_no_handler()
{
    Tab tab;
    tray::Ui* ui = tab.ui;
    QCOMPARE(ui->tb_comboBox_D->currentText(), "1000");
    // These fields are derived by the tab or belong to a choice that is not active at the start:
    // Wd is locked while lw is the base, and the two dysjx fields are locked until the isosceles
    // layout is picked.
    for (QWidget* w : QList<QWidget*>{ui->tb_lineEdit_lw_BI_D, ui->tb_lineEdit_dysjx_di, ui->tb_lineEdit_dysjx_h,
                                      ui->tb_lineEdit_jky_behd_Ws, ui->tb_lineEdit_Wd, ui->checkBox_IF_auto_ws_same,
                                      ui->tb_lineEdit_real_holes, ui->tb_lineEdit_real_kong_area})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(ui->checkBox_IF_auto_ws_same->isChecked());
    // No handler ran for the diameter 1000: the pieces are still the form's.
    QCOMPARE(ui->tb_comboBox_taban_fenkuai->currentText(), "整块式");
    QVERIFY(ui->tb_comboBox_taban_fenkuai->isEnabled());
    QVERIFY(ui->tb_lineEdit_hole_dstnce->isEnabled());
    QVERIFY(controls_enabled(tab));
    QVERIFY(tab.board().isEmpty());
    QCOMPARE(ui->label_yiliuqu->styleSheet(), tray::help_label_style);
    QCOMPARE(ui->label_else->styleSheet(), tray::help_label_style);
    // Pins the length of the style text, so any edit to it that adds or drops characters must
    // change this number too.
    QCOMPARE(tray::help_label_style.size(), 225);
}

void TabWindowTest::failed_start_ends_with_status_1()
{
    // A form without its hole-layout combo makes the start state fail.
    tray::reset_tb_state();
    QList<int> statuses;
    tray::tb_state().end_process = [&statuses](int status) { statuses << status; };
    tray::tbMainWindow tab;
    // Drops anything recorded while the window was being built, so that the comparison below sees
    // only the explicit call to tb_init_main_ui.
    statuses.clear();
    // Deleting the combo takes it out of its parent; the pointer is then nulled so that the start
    // code meets a null pointer and not a dangling one.
    delete tab.ui->tb_comboBox_hole_layout;
    tab.ui->tb_comboBox_hole_layout = nullptr;
    tab.tb_init_main_ui(tab.ui.get());
    QCOMPARE(statuses, QList<int>({1}));
}

void TabWindowTest::picture_combos_hold_text_and_picture()
{
    Tab tab;
    const auto& pictures = module_tb::tb_svg_data();
    // One picture for each row of the two combos: 2 + 3. The map is keyed by the row's text, so a
    // renamed row needs its key renamed as well.
    QCOMPARE(pictures.size(), 5);
    const struct {
        QComboBox* box;
        QStringList rows;
        int size;
    } combos[] = {{tab.ui->tb_comboBox_yxckp_ab, {"A", "B"}, 70},
                  {tab.ui->tb_comboBox_hole_layout, {"正三角顺排", "正三角叉排", "等腰三角叉排"}, 50}};
    for (const auto& c : combos) {
        QVERIFY(qobject_cast<QStandardItemModel*>(c.box->model()));
        QCOMPARE(c.box->count(), c.rows.size());
        QCOMPARE(c.box->currentText(), c.rows.first());
        for (int i = 0; i < c.rows.size(); ++i) {
            QCOMPARE(c.box->itemText(i), c.rows[i]);
            // The picture travels as SVG text in the item's UserRole, where the delegate can reach
            // it. The icon stays null, so the picture is not held a second time as decoration.
            QCOMPARE(c.box->itemData(i, Qt::UserRole).toString(), pictures.value(c.rows[i]));
            QVERIFY(c.box->itemIcon(i).isNull());
        }
        auto* delegate = qobject_cast<module_tb::SvgDelegate*>(c.box->itemDelegate());
        QVERIFY(delegate);
        QCOMPARE(delegate->size, c.size);
        // Both delegates give the same row size although their pictures are 70 and 50 wide. The
        // default option and invalid index show that the hint depends on neither.
        QCOMPARE(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(180, 70));
    }
    // Selecting by text works only while the item text is the plain name, with the picture kept
    // apart from it.
    tab.ui->tb_comboBox_hole_layout->setCurrentText("正三角叉排");
    QCOMPARE(tab.ui->tb_comboBox_hole_layout->currentIndex(), 1);
    for (const QString& svg : pictures)
        QVERIFY(svg.toUtf8().size() < 2048);
}

void TabWindowTest::picture_rows_are_painted_as_picture_and_text_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("row");
    // Equals the delegate's picture size, since the text starts where the picture's square ends.
    // The test also uses it to tell the two combos apart.
    QTest::addColumn<int>("text_left");
    QTest::newRow("A") << "tb_comboBox_yxckp_ab" << 0 << 70;
    QTest::newRow("B") << "tb_comboBox_yxckp_ab" << 1 << 70;
    QTest::newRow("in line") << "tb_comboBox_hole_layout" << 0 << 50;
    QTest::newRow("staggered") << "tb_comboBox_hole_layout" << 1 << 50;
    QTest::newRow("isosceles") << "tb_comboBox_hole_layout" << 2 << 50;
}

void TabWindowTest::picture_rows_are_painted_as_picture_and_text()
{
    QFETCH(QString, combo);
    QFETCH(int, row);
    QFETCH(int, text_left);
    Tab tab;
    // The rows name widgets by objectName, so renaming a combo in the form means renaming it in
    // the table.
    auto* box = tab.ui->centralwidget->findChild<QComboBox*>(combo);
    const QImage image = paint_row(box, row, false);
    const QRgb white = qRgb(255, 255, 255);
    // The picture stays in its square, 5 px below the row's top; "A" and "B" also 5 px in from
    // its left (the layout pictures reach a little beyond their view box).
    if (text_left == 70)
        QCOMPARE(first_ink_column(image, 0, 5, white), -1);
    // Ink may lie only in rows 5 to 65. The margins are checked over the full width, so this binds
    // the text as well as the picture.
    for (int x = 0; x < 180; ++x)
        for (int y : {0, 1, 2, 3, 4, 66, 67, 68, 69})
            QVERIFY2(image.pixel(x, y) == white, qPrintable(QString("ink at %1,%2").arg(x).arg(y)));
    QVERIFY(first_ink_column(image, 0, 65, white) >= 0);
    // The text begins at its offset: nothing between the picture's drawn part and the text.
    const int picture_right = text_left == 70 ? 65 : 47;
    // The gap is columns 65 to 69 for the 70 px pictures and 47 to 49 for the 50 px ones.
    QCOMPARE(first_ink_column(image, picture_right, text_left, white), -1);
    // With no ink the helper returns -1, which fails the comparison, so this proves that some text
    // was drawn.
    QVERIFY(first_ink_column(image, text_left, 180, white) >= text_left);
}

void TabWindowTest::row_without_picture_shows_its_text_only()
{
    QStandardItemModel model;
    // The item has a text but no UserRole data, so the delegate finds no picture to draw.
    model.appendRow(new QStandardItem("A"));
    module_tb::SvgDelegate delegate(70);
    QImage image(180, 70, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 180, 70);
    option.state = QStyle::State_Enabled;
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();
    // The text keeps its offset of 70 and does not move left into the empty square, so texts line
    // up whether or not a row has a picture.
    QCOMPARE(first_ink_column(image, 0, 70, qRgb(255, 255, 255)), -1);
    QVERIFY(first_ink_column(image, 70, 180, qRgb(255, 255, 255)) >= 70);
}

void TabWindowTest::highlighted_row_keeps_the_painters_pen()
{
    Tab tab;
    QComboBox* box = tab.ui->tb_comboBox_yxckp_ab;
    const QImage image = paint_row(box, 1, true);
    const QRgb highlight = box->view()->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    // The style's highlight lies behind the row, beside the picture and the text.
    QCOMPARE(image.pixel(175, 35), highlight);
    // The text is drawn with the painter's black pen, not the highlighted-text colour.
    bool black = false;
    // Searches a 30 x 30 square at the start of the text. The limit is a grey below 60 and not
    // pure black because antialiased strokes may contain no fully black pixel.
    for (int x = 70; x < 100 && !black; ++x)
        for (int y = 20; y < 50 && !black; ++y)
            black = qGray(image.pixel(x, y)) < 60;
    QVERIFY(black);
}

void TabWindowTest::auto_pieces_follow_the_diameter_data()
{
    QTest::addColumn<QString>("D");
    QTest::addColumn<QString>("pieces");
    // The rows sit on both sides of each step, 1200/1300 and 1600/1700, and add a small and a
    // large diameter.
    QTest::newRow("300") << "300" << "3";
    QTest::newRow("1200") << "1200" << "3";
    QTest::newRow("1300") << "1300" << "4";
    QTest::newRow("1600") << "1600" << "4";
    QTest::newRow("1700") << "1700" << "5";
    QTest::newRow("4000") << "4000" << "5";
}

void TabWindowTest::auto_pieces_follow_the_diameter()
{
    QFETCH(QString, D);
    QFETCH(QString, pieces);
    Tab tab;
    // Ticking the box derives the pieces at once for the diameter already chosen, with no need to
    // pick one again.
    click(tab.ui->tb_checkBox_IF_auto_tbfk);
    QVERIFY(!tab.ui->tb_comboBox_taban_fenkuai->isEnabled());
    QCOMPARE(tab.ui->tb_comboBox_taban_fenkuai->currentText(), "3"); // for 1000
    pick(tab.ui->tb_comboBox_D, D);
    QCOMPARE(tab.ui->tb_comboBox_taban_fenkuai->currentText(), pieces);
    // Unticking only unlocks the combo; the derived number stays as the user's starting value.
    click(tab.ui->tb_checkBox_IF_auto_tbfk);
    QVERIFY(tab.ui->tb_comboBox_taban_fenkuai->isEnabled());
    QCOMPARE(tab.ui->tb_comboBox_taban_fenkuai->currentText(), pieces);
}

void TabWindowTest::diameter_sets_pieces_even_without_auto_box()
{
    Tab tab;
    // Starts from a value the diameter rule does not give, so the 5 below can only come from the
    // change of diameter. The auto box decides whether the combo is locked, not whether it is set.
    pick(tab.ui->tb_comboBox_taban_fenkuai, "整块式");
    pick(tab.ui->tb_comboBox_D, "2000");
    QCOMPARE(tab.ui->tb_comboBox_taban_fenkuai->currentText(), "5");
    QVERIFY(tab.ui->tb_comboBox_taban_fenkuai->isEnabled());
}

void TabWindowTest::tray_type_sets_hole_diameter_and_layout()
{
    Tab tab;
    // The isosceles layout comes first because the dysjx field is locked until then. It also makes
    // the later switch a real change of layout, which the tray type has to bring about.
    pick(tab.ui->tb_comboBox_hole_layout, "等腰三角叉排");
    type(tab.ui->tb_lineEdit_dysjx_di, "20");
    pick(tab.ui->tb_comboBox_taban_cat, "浮阀F1");
    QCOMPARE(tab.ui->tb_lineEdit_hole_d0->text(), "39");
    QCOMPARE(tab.ui->tb_comboBox_hole_layout->currentText(), "正三角叉排");
    // The layout handler ran: the isosceles fields are locked and empty again.
    QVERIFY(!tab.ui->tb_lineEdit_dysjx_di->isEnabled());
    QVERIFY(tab.ui->tb_lineEdit_dysjx_di->text().isEmpty());
    QVERIFY(tab.ui->tb_lineEdit_hole_dstnce->isEnabled());

    // This type has no fixed hole diameter: the 39 is removed and the field left open for input.
    pick(tab.ui->tb_comboBox_taban_cat, "筛板");
    QVERIFY(tab.ui->tb_lineEdit_hole_d0->text().isEmpty());
    QVERIFY(tab.ui->tb_lineEdit_hole_d0->isEnabled());
}

void TabWindowTest::layout_locks_the_unused_pitch_fields()
{
    Tab tab;
    // Typed before the switch, so that the check for an empty field proves the locking also
    // discards the old value. The same is done with "12" on the way back.
    type(tab.ui->tb_lineEdit_hole_dstnce, "15");
    pick(tab.ui->tb_comboBox_hole_layout, "等腰三角叉排");
    QVERIFY(!tab.ui->tb_lineEdit_hole_dstnce->isEnabled());
    QVERIFY(tab.ui->tb_lineEdit_hole_dstnce->text().isEmpty());
    QVERIFY(tab.ui->tb_lineEdit_dysjx_di->isEnabled());
    QVERIFY(tab.ui->tb_lineEdit_dysjx_h->isEnabled());
    type(tab.ui->tb_lineEdit_dysjx_h, "12");
    pick(tab.ui->tb_comboBox_hole_layout, "正三角顺排");
    QVERIFY(tab.ui->tb_lineEdit_hole_dstnce->isEnabled());
    QVERIFY(!tab.ui->tb_lineEdit_dysjx_h->isEnabled());
    QVERIFY(tab.ui->tb_lineEdit_dysjx_h->text().isEmpty());
}

void TabWindowTest::weir_width_follows_weir_length_data()
{
    QTest::addColumn<QString>("D");
    QTest::addColumn<QString>("lw");
    QTest::addColumn<QString>("Wd");
    QTest::addColumn<QString>("ratio");
    // The weir is a chord of the circle with diameter D, so Wd = D/2 - sqrt((D/2)^2 - (lw/2)^2).
    // Here 500 - sqrt(250000 - 122500) = 142.929, and the ratio is 700/1000.
    QTest::newRow("700 of 1000") << "1000" << "700" << "142.929" << "0.7";
    // The upper limit: the half chord equals the radius, the root is 0 and Wd is the whole radius.
    QTest::newRow("whole diameter") << "1000" << "1000" << "500.0" << "1.0";
    // Half of 1001 is 500.5, more than the radius 500, so the root would be of a negative number.
    // Wd then shows a text in place of a number, while the ratio needs no root and is still given.
    QTest::newRow("longer than D") << "1000" << "1001" << "无实数解" << "1.001";
    QTest::newRow("rounded ratio") << "1200" << "777" << "142.761" << "0.6475";
    // Input that does not parse empties both results, so no values of an earlier length remain.
    QTest::newRow("no number") << "1000" << "7a" << "" << "";
}

void TabWindowTest::weir_width_follows_weir_length()
{
    QFETCH(QString, D);
    QFETCH(QString, lw);
    QFETCH(QString, Wd);
    QFETCH(QString, ratio);
    Tab tab;
    pick(tab.ui->tb_comboBox_D, D);
    type(tab.ui->tb_lineEdit_lw, lw);
    QCOMPARE(tab.ui->tb_lineEdit_Wd->text(), Wd);
    QCOMPARE(tab.ui->tb_lineEdit_lw_BI_D->text(), ratio);
}

void TabWindowTest::weir_length_follows_weir_width()
{
    Tab tab;
    type(tab.ui->tb_lineEdit_lw, "700");
    click(tab.ui->tb_radioButton_base_wd);
    QVERIFY(!tab.ui->tb_lineEdit_lw->isEnabled());
    QVERIFY(tab.ui->tb_lineEdit_Wd->isEnabled());
    // lw is emptied and derived anew from the Wd it had given.
    QCOMPARE(tab.ui->tb_lineEdit_Wd->text(), "142.929");
    // The derivation starts from the rounded text 142.929 and not from the exact width: 2 *
    // sqrt(500^2 - 357.071^2) = 700.0009, shown as 700.001. Switching the base can therefore shift
    // the last digit.
    QCOMPARE(tab.ui->tb_lineEdit_lw->text(), "700.001");
    type(tab.ui->tb_lineEdit_Wd, "150");
    // 2 * sqrt(500^2 - 350^2) = 714.143.
    QCOMPARE(tab.ui->tb_lineEdit_lw->text(), "714.143");
    QCOMPARE(tab.ui->tb_lineEdit_lw_BI_D->text(), "0.71414");
    // 500 - 1001 = -501, whose square exceeds 500^2, so there is no real root. The ratio is taken
    // from lw and has to go empty with it.
    type(tab.ui->tb_lineEdit_Wd, "1001");
    QCOMPARE(tab.ui->tb_lineEdit_lw->text(), "无实数解");
    QVERIFY(tab.ui->tb_lineEdit_lw_BI_D->text().isEmpty());
    type(tab.ui->tb_lineEdit_Wd, "150");
    // With Wd as the base, a new diameter derives lw and leaves Wd alone: 2 * sqrt(1000^2 - 850^2)
    // = 1053.565.
    pick(tab.ui->tb_comboBox_D, "2000");
    QCOMPARE(tab.ui->tb_lineEdit_lw->text(), "1053.565");
}

void TabWindowTest::clicking_the_chosen_radio_derives_anew()
{
    Tab tab;
    type(tab.ui->tb_lineEdit_lw, "1200"); // longer than D: no real root
    QCOMPARE(tab.ui->tb_lineEdit_Wd->text(), "无实数解");
    click(tab.ui->tb_radioButton_base_wd);
    // A Wd that reads "无实数解" is emptied once lw is the derived one.
    QVERIFY(tab.ui->tb_lineEdit_Wd->text().isEmpty());
    type(tab.ui->tb_lineEdit_Wd, "200");
    QCOMPARE(tab.ui->tb_lineEdit_lw->text(), "800.0");
    // The radio is already checked, so its state does not change, yet the click still derives. The
    // result must be the same and the typed Wd must stay as typed.
    click(tab.ui->tb_radioButton_base_wd);
    QVERIFY(tab.ui->tb_radioButton_base_wd->isChecked());
    QCOMPARE(tab.ui->tb_lineEdit_lw->text(), "800.0");
    QCOMPARE(tab.ui->tb_lineEdit_Wd->text(), "200");
    click(tab.ui->tb_radioButton_base_lw);
    QVERIFY(tab.ui->tb_lineEdit_lw->isEnabled());
    QVERIFY(!tab.ui->tb_lineEdit_Wd->isEnabled());
    // "200" was typed and "200.0" is derived: 500 - sqrt(500^2 - 400^2). The added decimal shows
    // that the field was really written again.
    QCOMPARE(tab.ui->tb_lineEdit_Wd->text(), "200.0");
}

void TabWindowTest::second_calming_zone_copies_the_first()
{
    Tab tab;
    type(tab.ui->tb_lineEdit_yly_frt_Ws, "70");
    QCOMPARE(tab.ui->tb_lineEdit_jky_behd_Ws->text(), "70");
    // Clearing from code is passed on as well, so the copy does not depend on keyboard input.
    tab.ui->tb_lineEdit_yly_frt_Ws->clear();
    QVERIFY(tab.ui->tb_lineEdit_jky_behd_Ws->text().isEmpty());
    // The box is disabled: a click does not reach it.
    QTest::mouseClick(tab.ui->checkBox_IF_auto_ws_same, Qt::LeftButton);
    QVERIFY(tab.ui->checkBox_IF_auto_ws_same->isChecked());
}

void TabWindowTest::hole_count_gives_the_open_area()
{
    Tab tab;
    type(tab.ui->tb_lineEdit_hole_d0, "5");
    // The count field is disabled for the user, so it is filled by setText; the area follows from
    // its change signal.
    tab.ui->tb_lineEdit_real_holes->setText("1000");
    // 1000 holes of 5 mm: 1000 * pi/4 * 0.005^2 = 0.0196 square metres.
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), "0.0196");
    {
        // Typed, a new diameter empties count and area at once (below); past that, as here, a
        // diameter that is no number leaves the area to the count it came with.
        const QSignalBlocker quiet(tab.ui->tb_lineEdit_hole_d0);
        type(tab.ui->tb_lineEdit_hole_d0, "x");
    }
    tab.ui->tb_lineEdit_real_holes->setText("0");
    // A hole diameter that is no number leaves the area as it was, without a report.
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), "0.0196");
    QVERIFY(tab.board().isEmpty());
    // An empty count empties the area even though the hole diameter is still no number.
    tab.ui->tb_lineEdit_real_holes->clear();
    QVERIFY(tab.ui->tb_lineEdit_real_kong_area->text().isEmpty());
}

// The count and open area of the last drawing stand only as long as the inputs they were drawn
// from: a change of any of them empties both; what the count does not depend on keeps them.
void TabWindowTest::drawn_results_follow_their_inputs_data()
{
    // Applied in order: "name=text" types into a field or picks an item, a bare name clicks.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<bool>("cleared");
    // The triangle fields are locked and emptied in the other layouts, so the rows for t' and h'
    // have to pick this one and fill both fields first.
    const QStringList isosceles{"tb_comboBox_hole_layout=等腰三角叉排", "tb_lineEdit_dysjx_di=20",
                                "tb_lineEdit_dysjx_h=12"};
    // A value in the change column must differ from what the setup left in the widget. Setting the
    // same text again sends no change signal and would clear nothing.
    QTest::newRow("diameter D") << QStringList{} << QStringList{"tb_comboBox_D=1200"} << true;
    QTest::newRow("hole diameter d0") << QStringList{} << QStringList{"tb_lineEdit_hole_d0=6"} << true;
    QTest::newRow("pitch t") << QStringList{} << QStringList{"tb_lineEdit_hole_dstnce=20"} << true;
    QTest::newRow("edge zone Wc") << QStringList{} << QStringList{"tb_lineEdit_Wc=40"} << true;
    QTest::newRow("calming zone Ws and Ws'") << QStringList{} << QStringList{"tb_lineEdit_yly_frt_Ws=60"} << true;
    QTest::newRow("weir length lw, through Wd") << QStringList{} << QStringList{"tb_lineEdit_lw=720"} << true;
    QTest::newRow("downcomer width Wd typed")
        << QStringList{"tb_radioButton_base_wd"} << QStringList{"tb_lineEdit_Wd=150"} << true;
    QTest::newRow("tray pieces") << QStringList{} << QStringList{"tb_comboBox_taban_fenkuai=4"} << true;
    QTest::newRow("hole layout") << QStringList{} << QStringList{"tb_comboBox_hole_layout=正三角叉排"} << true;
    QTest::newRow("centre pattern") << QStringList{} << QStringList{"tb_comboBox_yxckp_ab=B"} << true;
    QTest::newRow("tray type sets d0") << QStringList{} << QStringList{"tb_comboBox_taban_cat=浮阀F1"} << true;
    QTest::newRow("triangle base t'") << isosceles << QStringList{"tb_lineEdit_dysjx_di=24"} << true;
    QTest::newRow("triangle height h'") << isosceles << QStringList{"tb_lineEdit_dysjx_h=14"} << true;
    QTest::newRow("sheet size") << QStringList{} << QStringList{"tb_comboBox_sheetsize=A3"} << false;
    // The setup picks 3 by hand, and ticking the box derives 3 again, so the combo does not change
    // and the results stay.
    QTest::newRow("automatic pieces, same count")
        << QStringList{"tb_comboBox_taban_fenkuai=3"} << QStringList{"tb_checkBox_IF_auto_tbfk"} << false;
    QTest::newRow("a check that passes") << QStringList{} << QStringList{"tb_pushButton_check"} << false;
    // A click on the chosen radio derives the other field anew but arrives at the same text, so no
    // input has changed. The row after next checks the same with Wd = 150.
    QTest::newRow("weir length button again") << QStringList{} << QStringList{"tb_radioButton_base_lw"} << false;
    QTest::newRow("downcomer button again")
        << QStringList{"tb_radioButton_base_wd", "tb_lineEdit_Wd=150"} << QStringList{"tb_radioButton_base_wd"} << false;
}

void TabWindowTest::drawn_results_follow_their_inputs()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, change);
    QFETCH(bool, cleared);
    Tab tab;
    fill_valid(tab);
    auto apply = [&](const QStringList& edits) {
        for (const QString& edit : edits) {
            // Everything after the first "=" is the text. A bare name gives an empty text, which
            // the button branch ignores.
            const QString name = edit.section('=', 0, 0), text = edit.section('=', 1);
            QWidget* w = tab.ui->centralwidget->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            if (auto* field = qobject_cast<QLineEdit*>(w))
                type(field, text);
            else if (auto* box = qobject_cast<QComboBox*>(w))
                pick(box, text);
            else
                click(qobject_cast<QAbstractButton*>(w));
        }
    };
    // Has to run before the count is set, because most setup edits would themselves clear the
    // results.
    apply(setup);
    // Takes the place of a drawing: the count is written as a result would be, and the area is
    // derived from it and d0.
    tab.ui->tb_lineEdit_real_holes->setText("2309");
    const QString area = tab.ui->tb_lineEdit_real_kong_area->text();
    // Guards the rows that expect clearing: if the area were empty from the start, they would pass
    // without proving anything.
    QVERIFY(!area.isEmpty());
    apply(change);
    QCOMPARE(tab.ui->tb_lineEdit_real_holes->text(), cleared ? QString() : QStringLiteral("2309"));
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), cleared ? QString() : area);
}

void TabWindowTest::help_labels_open_the_tray_section_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("anchor");
    // The two rows also differ in mouse button, since a press of either one has to open the help.
    QTest::newRow("overflow zone") << "label_yiliuqu" << int(Qt::LeftButton) << "_6";
    QTest::newRow("other, right button") << "label_else" << int(Qt::RightButton) << "_7";
}

void TabWindowTest::help_labels_open_the_tray_section()
{
    QFETCH(QString, label);
    QFETCH(int, button);
    QFETCH(QString, anchor);
    // Declared before the tab so that it outlives it: locals are destroyed in reverse order, and
    // the tab is the one that calls the host.
    HelpHost host;
    Tab tab(&host);
    auto* widget = tab.ui->centralwidget->findChild<QLabel*>(label);
    QTest::mousePress(widget, Qt::MouseButton(button));
    QCOMPARE(host.calls, QList<QStringList>({{"4.2", anchor}}));

    // A label name without an anchor of its own still opens section 4.2, just with no anchor. The
    // null event shows that the handler does not need one.
    tab.window->on_help_label_clicked(nullptr, tab.ui, "other");
    QCOMPARE(host.calls.last(), QStringList({"4.2", "<none>"}));
}

void TabWindowTest::help_without_main_window_says_so_data()
{
    QTest::addColumn<bool>("plain_window");
    QTest::newRow("no main window") << false;
    QTest::newRow("a window without help") << true;
}

void TabWindowTest::help_without_main_window_says_so()
{
    QFETCH(bool, plain_window);
    QMainWindow plain;
    Tab tab(plain_window ? &plain : nullptr);
    QStringList notices;
    QWidget* parent = nullptr;
    // The hook records the notice in place of a message box, which would wait for a user.
    tray::tb_state().show_notice = [&](QWidget* p, const QString& title, const QString& text) {
        parent = p;
        notices << title << text;
    };
    QTest::mousePress(tab.ui->label_yiliuqu, Qt::LeftButton);
    QCOMPARE(notices, QStringList({"提示", "帮助功能暂不可用"}));
    // The notice belongs to the tab's own window in both rows, even when a plain main window is
    // its parent.
    QCOMPARE(parent, tab.window.get());
}

void TabWindowTest::exit_button_ends_with_status_0()
{
    Tab tab;
    QList<int> statuses;
    tray::tb_state().end_process = [&statuses](int status) { statuses << status; };
    // Mode 2 locks the exit button along with the inputs, and mode 0 releases it again.
    tray::tb_set_control_ifdisabled(tab.ui, 2);
    click(tab.ui->tb_pushButton_exit);
    QVERIFY(statuses.isEmpty()); // locked while a worker runs
    tray::tb_set_control_ifdisabled(tab.ui, 0);
    click(tab.ui->tb_pushButton_exit);
    // Exactly one entry: the click made while locked was dropped, not kept for later.
    QCOMPARE(statuses, QList<int>({0}));
}

// At the size the main window gives the tab, the result fields show their whole numbers and the
// picture pop-ups their names beside the pictures.
void TabWindowTest::results_and_pop_ups_show_their_whole_text()
{
    Tab tab;
    // Sets the size by hand, as the width of the result fields depends on it.
    tab.ui->centralwidget->resize(730, 684);
    type(tab.ui->tb_lineEdit_hole_d0, "5");
    tab.ui->tb_lineEdit_real_holes->setText("12345678");
    tab.ui->tb_lineEdit_real_holes->setText("2398");
    // 2398 * pi/4 * 0.005^2 = 0.04708, rounded to four decimals.
    QCOMPARE(tab.ui->tb_lineEdit_real_kong_area->text(), "0.0471");
    // A resize may leave the layout pending until events are handled. Activating it places the
    // fields now, before their widths are measured.
    tab.ui->centralwidget->layout()->activate();
    for (QLineEdit* e : {tab.ui->tb_lineEdit_real_holes, tab.ui->tb_lineEdit_real_kong_area}) {
        // Rebuilds the frame description a line edit gives its style, so that the style reports
        // the same inner rectangle it uses when painting.
        QStyleOptionFrame option;
        option.initFrom(e);
        option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
        // The line edit keeps two pixels free on each side of its contents.
        const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).width() - 4;
        // Long sample values are measured, not the texts in the fields, so the room is enough for
        // bigger results too.
        for (const QString& text : {QStringLiteral("12345678"), QStringLiteral("123.4567")})
            QVERIFY2(e->fontMetrics().horizontalAdvance(text) <= room,
                     qPrintable(e->objectName() + " has room for " + QString::number(room)));
    }
    struct {
        QComboBox* box;
        int size;
    } combos[] = {{tab.ui->tb_comboBox_yxckp_ab, 70}, {tab.ui->tb_comboBox_hole_layout, 50}};
    for (const auto& c : combos) {
        // The list gets its real width only when it is shown, and the window system may take a
        // moment, hence the waiting check below.
        c.box->showPopup();
        QAbstractItemView* view = c.box->view();
        QTRY_VERIFY(view->isVisible());
        // The delegate starts the text right after the picture, so picture width plus text width
        // must fit the visible part of the list.
        for (int i = 0; i < c.box->count(); ++i)
            QVERIFY2(c.size + view->fontMetrics().horizontalAdvance(c.box->itemText(i)) <= view->viewport()->width(),
                     qPrintable(c.box->objectName() + ": " + QString::number(view->viewport()->width())));
        c.box->hidePopup();
    }
}

// QTEST_MAIN supplies main() and the application object that widgets need. The moc output is
// included after it because the Q_OBJECT classes are defined in this .cpp and not in a header.
QTEST_MAIN(TabWindowTest)
#include "test_tab_window.moc"
