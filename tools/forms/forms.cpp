// Pictures of the four tabs for the help pages: tesmorak_forms <help folder>.
// Each tab is shown in the main window at the size the window takes for it and grabbed into the
// folder of its chapter; then the worked examples of the two calculation tabs are run through
// the tabs' own buttons and grabbed with their results, together with the staircase picture and
// the two data windows, and the two drawing tabs draw their examples, whose DXF files are
// pictured too. Runs offscreen in a working directory that holds "fonts/" and the templates in
// "korpe/"; the board texts of the examples go to "examples.txt" there.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimeZone>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "cad/dxf/dxf.h"
#include "cad/render/render.h"
#include "condition/tab_state.h"
#include "core/board.h"
#include "core/desktop.h"
#include "core/fonts.h"
#include "core/save_file.h"
#include "graphical/builtin_data_window.h"
#include "graphical/fig_window.h"
#include "graphical/import_window.h"
#include "shell/main_window.h"
#include "stages/caltn_window.h"
#include "tray/tb_state.h"
#include "tray/tb_window.h"

namespace {

struct Picture {
    const char* chapter;
    const char* file;
};

// In tab order.
const Picture kPictures[] = {
    {"3板式塔工艺条件图", "form_condition.png"},
    {"4板式塔塔板布置图", "form_tray.png"},
    {"5逐板计算理论板", "form_stages.png"},
    {"6图解求理论板", "form_graphical.png"},
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

void save(QWidget* widget, const QString& path)
{
    settle();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !widget->grab().save(path, "PNG"))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Waits for a drawing thread: its tab gives the draw button back when the thread has reported.
void wait_for(const QPushButton* draw_button)
{
    QElapsedTimer waited;
    waited.start();
    while (!draw_button->isEnabled() && waited.elapsed() < 300000) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

void picture_of(const QString& dxf, int width, const QString& png)
{
    const QImage image = cad::render::picture(cad::dxf::load_dxf(dxf), width);
    if (image.isNull() || !image.save(png, "PNG"))
        throw std::runtime_error("cannot picture " + dxf.toStdString());
}

auto answer(const QString& path)
{
    return [path](QWidget*, const QString&, const QString&, const QString&, const auto&...) { return path; };
}

// The first drawing of the quick start: a column of 1000 mm with 20 plates.
QString condition_example(shell::MainWindow& window, const QString& folder)
{
    condition::Ui& ui = *window.ui;
    window.tabs->setCurrentIndex(0);
    ui.lineEdit_HT->setText(QStringLiteral("450"));
    ui.lineEdit_HD->setText(QStringLiteral("1000"));
    ui.lineEdit_HB->setText(QStringLiteral("1500"));
    ui.lineEdit_H2->setText(QStringLiteral("3000"));
    ui.checkBox_RKSK_NUMFBU->click();
    ui.comboBox_tubeN1_DN->setCurrentText(QStringLiteral("50"));
    ui.comboBox_tubeN2_DN->setCurrentText(QStringLiteral("50"));
    ui.comboBox_tubeN3_DN->setCurrentText(QStringLiteral("40"));
    ui.comboBox_tubeN4_DN->setCurrentText(QStringLiteral("200"));
    ui.comboBox_tubeN5_DN->setCurrentText(QStringLiteral("200"));
    ui.pushButton_check->click();
    const QString drawing = QDir::current().absoluteFilePath(QStringLiteral("工艺条件图.dxf"));
    condition::tab_state().choose_path = answer(drawing);
    ui.pushButton_draw->click();
    wait_for(ui.pushButton_draw);
    const QString report = ui.plainTextEdit_messageboard->toPlainText();
    if (!report.contains(QStringLiteral("绘制完成")))
        throw std::runtime_error("the condition example did not draw: " + report.toStdString());
    save(&window, folder + QStringLiteral("/example_condition.png"));
    picture_of(drawing, 1400, folder + QStringLiteral("/example_condition_drawing.png"));
    return report;
}

// A sieve tray of 1000 mm, staggered holes of 5 mm at 15 mm, weir length 700 mm.
QString tray_example(shell::MainWindow& window, const QString& folder)
{
    tray::Ui& ui = *window.tb_window->ui;
    window.tabs->setCurrentIndex(1);
    ui.tb_checkBox_IF_auto_tbfk->click();
    ui.tb_comboBox_hole_layout->setCurrentText(QStringLiteral("正三角叉排"));
    ui.tb_lineEdit_hole_d0->setText(QStringLiteral("5"));
    ui.tb_lineEdit_hole_dstnce->setText(QStringLiteral("15"));
    ui.tb_lineEdit_Wc->setText(QStringLiteral("50"));
    ui.tb_lineEdit_yly_frt_Ws->setText(QStringLiteral("70"));
    ui.tb_lineEdit_lw->setText(QStringLiteral("700"));
    ui.tb_comboBox_sheetsize->setCurrentText(QStringLiteral("A3"));
    ui.tb_pushButton_check->click();
    const QString drawing = QDir::current().absoluteFilePath(QStringLiteral("塔板布置图.dxf"));
    tray::tb_state().choose_path = answer(drawing);
    ui.tb_pushButton_draw->click();
    wait_for(ui.tb_pushButton_draw);
    const QString report = ui.tb_plainTextEdit_messageboard->toPlainText() +
                           QStringLiteral("\nWd=") + ui.tb_lineEdit_Wd->text() +
                           QStringLiteral(" lw/D=") + ui.tb_lineEdit_lw_BI_D->text() +
                           QStringLiteral(" holes=") + ui.tb_lineEdit_real_holes->text() +
                           QStringLiteral(" area=") + ui.tb_lineEdit_real_kong_area->text();
    if (!report.contains(QStringLiteral("绘制完成")))
        throw std::runtime_error("the tray example did not draw: " + report.toStdString());
    save(&window, folder + QStringLiteral("/example_tray.png"));
    picture_of(drawing, 1400, folder + QStringLiteral("/example_tray_drawing.png"));
    return report;
}

// The worked example of the manual: xf 0.5, xd 0.95, xw 0.05, reflux ratio 2 (rectifying line
// y = 0.667x + 0.317), saturated liquid feed (stripping line through (0.05, 0.05) and the
// intersection at x = 0.5).
void fill_lines(QLineEdit* dk, QLineEdit* db, QLineEdit* sk, QLineEdit* sb)
{
    dk->setText(QStringLiteral("0.667"));
    db->setText(QStringLiteral("0.317"));
    sk->setText(QStringLiteral("1.334"));
    sb->setText(QStringLiteral("-0.017"));
}

QString stages_example(shell::MainWindow& window, const QString& folder)
{
    stages::caltnMainWindow& tab = *window.caltn_window;
    window.tabs->setCurrentIndex(2);
    tab.ui->lineEdit_XF_LK->setText(QStringLiteral("0.5"));
    tab.ui->lineEdit_XD_LK->setText(QStringLiteral("0.95"));
    tab.ui->lineEdit_XW_LK->setText(QStringLiteral("0.05"));
    tab.ui->lineEdit_alpha->setText(QStringLiteral("2.5"));
    fill_lines(tab.ui->lineEdit_distill_k, tab.ui->lineEdit_distill_b, tab.ui->lineEdit_stripping_k,
               tab.ui->lineEdit_stripping_b);
    tab.ui->pushButton_cal->click();
    const QString report = tab.ui->plainTextEdit_display->toPlainText();
    if (!tab.calsloution)
        throw std::runtime_error("the worked example was not calculated: " + report.toStdString());
    save(&window, folder + QStringLiteral("/example_stages.png"));
    const QString staircase = folder + QStringLiteral("/example_staircase.png");
    tab.save_path_chooser = answer(staircase);
    tab.ui->pushButton_savecurve->click();
    if (!QFileInfo::exists(staircase))
        throw std::runtime_error("the staircase picture was not written: " +
                                 tab.ui->plainTextEdit_display->toPlainText().toStdString());
    return report;
}

QString graphical_example(shell::MainWindow& window, const QString& folder)
{
    graphical::FigMainWindow& tab = *window.fig_window;
    window.tabs->setCurrentIndex(3);
    tab.ui->fig_pushButton_upld_vle_by_xlsx->click();
    // A picture the pages show must not go missing without a word.
    if (!tab.vle_import_window)
        throw std::runtime_error("no import window");
    save(tab.vle_import_window, folder + QStringLiteral("/import_window.png"));
    tab.vle_import_window->close();
    tab.ui->fig_pushButton_choose_crt_vle->click();
    graphical::VLESystemSelectWindow* select = tab.vle_system_select_window;
    if (!select)
        throw std::runtime_error("no window of built-in data");
    select->combobox_system->setCurrentText(QStringLiteral("苯甲苯"));
    save(select, folder + QStringLiteral("/builtin_data.png"));
    select->pushbutton_confirm->click();
    tab.ui->fig_lineEdit_XD_LK->setText(QStringLiteral("0.95"));
    tab.ui->fig_lineEdit_XW_LK->setText(QStringLiteral("0.05"));
    fill_lines(tab.ui->fig_lineEdit_distill_k, tab.ui->fig_lineEdit_distill_b,
               tab.ui->fig_lineEdit_stripping_k, tab.ui->fig_lineEdit_stripping_b);
    const QString drawing = QDir::current().absoluteFilePath(QStringLiteral("图解理论板数.dxf"));
    tab.save_path_chooser = answer(drawing);
    tab.ui->fig_pushButton_fig_solve->click();
    wait_for(tab.ui->fig_pushButton_fig_solve);
    const QString report = tab.ui->fig_plainTextEdit_display->toPlainText();
    if (!report.contains(QStringLiteral("图解完成")))
        throw std::runtime_error("the graphical example did not finish: " + report.toStdString());
    save(&window, folder + QStringLiteral("/example_graphical.png"));
    picture_of(drawing, 1000, folder + QStringLiteral("/example_graphical_drawing.png"));
    return report;
}

int run(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesmorak_forms <help folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QApplication app(argc, argv);
    // Without the faces the pictures would show boxes for every Chinese character.
    if (!core::set_font(app)) {
        std::fprintf(stderr, "tesmorak_forms: fonts/SourceHanSansSC-Bold.otf not found in %s\n",
                     qPrintable(QDir::currentPath()));
        return 1;
    }
    // The boards in the pictures show the time of the release (or SOURCE_DATE_EPOCH, as
    // reproducible builds set it), not the time of the build: the same sources, the same pictures.
    QDateTime when = QDateTime::fromString(QStringLiteral(TESMORAK_RELEASE_TIME), Qt::RFC2822Date);
    bool epoch_ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&epoch_ok);
    if (epoch_ok)
        when = QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc());
    if (!when.isValid()) {
        std::fprintf(stderr, "tesmorak_forms: no release time in \"%s\"\n", TESMORAK_RELEASE_TIME);
        return 1;
    }
    core::set_board_clock([when] { return when; });
    // The worked examples save pictures and documents; a build hands none of them to the desktop.
    core::desktop_opener() = [](const QString&) {};
    shell::MainWindow window;
    window.setWindowTitle(QStringLiteral("Tesmorak"));
    window.show();
    settle();
    for (int i = 0; i < int(std::size(kPictures)); ++i) {
        window.tabs->setCurrentIndex(i);
        settle();
        const QString folder = out + QLatin1Char('/') + QString::fromUtf8(kPictures[i].chapter);
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(kPictures[i].file);
        save(&window, path);
    }
    const QStringList reports = {
        condition_example(window, out + QStringLiteral("/3板式塔工艺条件图")),
        tray_example(window, out + QStringLiteral("/4板式塔塔板布置图")),
        stages_example(window, out + QStringLiteral("/5逐板计算理论板")),
        graphical_example(window, out + QStringLiteral("/6图解求理论板")),
    };
    QFile texts(QStringLiteral("examples.txt"));
    if (texts.open(QIODevice::WriteOnly | QIODevice::Truncate))
        texts.write(reports.join(QStringLiteral("\n\n")).toUtf8());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    core::take_file_size_limit_as_failure();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tesmorak_forms: %s\n", e.what());
        return 1;
    }
}
