// Pictures of the four tabs for the help pages: tesmorak_forms <help folder>.
// Each tab is shown in the main window at the size the window takes for it and grabbed into the
// folder of its chapter; then the worked examples of the two calculation tabs are run through
// the tabs' own buttons and grabbed with their results, together with the staircase picture and
// the two data windows. Runs offscreen in a working directory that holds "fonts/" and
// "korpe/fig.dxf"; the board texts of the examples go to "examples.txt" there.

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
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "core/fonts.h"
#include "graphical/builtin_data_window.h"
#include "graphical/fig_window.h"
#include "graphical/import_window.h"
#include "shell/main_window.h"
#include "stages/caltn_window.h"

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
    save(&window, folder + QStringLiteral("/example_stages.png"));
    const QString staircase = folder + QStringLiteral("/example_staircase.png");
    tab.save_path_chooser = [staircase](QWidget*, const QString&, const QString&, const QString&) {
        return staircase;
    };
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
    if (tab.vle_import_window)
        save(tab.vle_import_window, folder + QStringLiteral("/import_window.png"));
    if (tab.vle_import_window)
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
    tab.save_path_chooser = [drawing](QWidget*, const QString&, const QString&, const QString&) {
        return drawing;
    };
    tab.ui->fig_pushButton_fig_solve->click();
    // The drawing runs on a thread of its own; the buttons come back when it has reported.
    QElapsedTimer waited;
    waited.start();
    while (!tab.ui->fig_pushButton_fig_solve->isEnabled() && waited.elapsed() < 120000) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    const QString report = tab.ui->fig_plainTextEdit_display->toPlainText();
    if (!report.contains(QStringLiteral("图解完成")))
        throw std::runtime_error("the graphical example did not finish: " + report.toStdString());
    save(&window, folder + QStringLiteral("/example_graphical.png"));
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
    const QString stages = stages_example(window, out + QStringLiteral("/5逐板计算理论板"));
    const QString fig = graphical_example(window, out + QStringLiteral("/6图解求理论板"));
    QFile texts(QStringLiteral("examples.txt"));
    if (texts.open(QIODevice::WriteOnly | QIODevice::Truncate))
        texts.write((stages + QStringLiteral("\n\n") + fig).toUtf8());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tesmorak_forms: %s\n", e.what());
        return 1;
    }
}
