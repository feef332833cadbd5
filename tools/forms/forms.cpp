// Pictures of the four tabs for the help pages: tesmorak_forms <help folder>.
// Each tab is shown in the main window at the size the window takes for it and grabbed into the
// folder of its chapter. Runs offscreen in a working directory that holds "fonts/".

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <exception>

#include "core/fonts.h"
#include "shell/main_window.h"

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
        if (!QDir().mkpath(folder) || !window.grab().save(path, "PNG")) {
            std::fprintf(stderr, "tesmorak_forms: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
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
