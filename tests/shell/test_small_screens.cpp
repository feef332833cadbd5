// The main window on screens of every size: it keeps each tab's size where the screen holds it,
// and elsewhere fits the screen's available area with its page scrolling, nothing cut off.
// CTest runs it on several offscreen screens at once (down to 853 x 480, a 1280 x 720 laptop at
// 150 %) and again with the desktop scaled by 150 % and 200 % (QT_SCALE_FACTOR), which makes a
// 1920 x 1080 screen 1280 x 720 and 960 x 540.

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <unistd.h>

#include "condition/tab.h"
#include "help/help_module.h"
#include "shell/wizard.h"
#include "graphical/fig_window.h"
#include "shell/main_window.h"
#include "stages/caltn_window.h"
#include "tray/tb_window.h"

class SmallScreensTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void window_fits_the_screen_data();
    void window_fits_the_screen();
    void other_windows_fit_the_screen_data();
    void other_windows_fit_the_screen();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void SmallScreensTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void SmallScreensTest::window_fits_the_screen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("tab");
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int s = 0; s < screens.size(); ++s) {
        const QSize size = screens[s]->availableGeometry().size();
        for (int tab = 0; tab < 4; ++tab)
            QTest::addRow("%dx%d, tab %d", size.width(), size.height(), tab) << s << tab;
    }
}

void SmallScreensTest::window_fits_the_screen()
{
    QFETCH(int, screen);
    QFETCH(int, tab);
    QScreen* s = QGuiApplication::screens().at(screen);
    const QRect area = s->availableGeometry();

    shell::MainWindow w;
    w.setScreen(s);
    w.move(area.topLeft() + QPoint(30, 20));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Switched to, and for tab 0 back from a smaller tab.
    w.tabs->setCurrentIndex(tab == 0 ? 2 : tab);
    w.tabs->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    QCOMPARE(w.screen(), s);

    QVERIFY2(area.contains(w.frameGeometry()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                            .arg(w.frameGeometry().x()).arg(w.frameGeometry().y())
                            .arg(w.frameGeometry().width()).arg(w.frameGeometry().height())
                            .arg(area.width()).arg(area.height())));
    const QSize frame = w.frameGeometry().size() - w.size();
    const QSize room = area.size() - frame;
    QVERIFY(w.minimumSize().width() <= room.width() && w.minimumSize().height() <= room.height());

    const QSize part = w.page_sizes.at(size_t(tab));
    const QSize part_min = w.page_min_sizes.at(size_t(tab));
    auto* scroll = qobject_cast<QScrollArea*>(w.tabs->currentWidget());
    QVERIFY(scroll);
    QWidget* page = scroll->widget();
    if (part.width() <= room.width() && part.height() <= room.height()) {
        // The screen holds the tab's size: the window has it, and the page shows whole.
        QCOMPARE(w.size(), part);
        QCOMPARE(w.minimumSize(), part_min);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    } else {
        QCOMPARE(w.size(), part.boundedTo(room));
    }
    // Nothing is squeezed below what it needs, and the far corner of the page (the message board
    // sits at the bottom) scrolls into view.
    const QSize needed = page->minimumSizeHint();
    QVERIFY2(page->width() >= needed.width() && page->height() >= needed.height(),
             qPrintable(QStringLiteral("page %1x%2, needs %3x%4")
                            .arg(page->width()).arg(page->height()).arg(needed.width()).arg(needed.height())));
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const QPoint corner = page->mapTo(scroll->viewport(), QPoint(page->width() - 1, page->height() - 1));
    QVERIFY2(scroll->viewport()->rect().contains(corner),
             qPrintable(QStringLiteral("corner at %1,%2 in %3x%4").arg(corner.x()).arg(corner.y())
                            .arg(scroll->viewport()->width()).arg(scroll->viewport()->height())));
}

static QString geometry_text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void SmallScreensTest::other_windows_fit_the_screen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("window");
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int s = 0; s < screens.size(); ++s) {
        const QSize size = screens[s]->availableGeometry().size();
        for (const char* window : {"wizard", "help"})
            QTest::addRow("%dx%d, %s", size.width(), size.height(), window) << s << QString::fromLatin1(window);
    }
}

// The agreement wizard and the help window keep their sizes where the screen holds them and are
// otherwise as large as its available area, standing inside it with their buttons in view.
void SmallScreensTest::other_windows_fit_the_screen()
{
    QFETCH(int, screen);
    QFETCH(QString, window);
    QScreen* s = QGuiApplication::screens().at(screen);
    const QRect area = s->availableGeometry();

    std::unique_ptr<shell::FirstRunWizard> wizard;
    std::unique_ptr<shell::MainWindow> main;
    QWidget* w = nullptr;
    QSize own;
    QList<QWidget*> in_view;
    if (window == QLatin1String("wizard")) {
        wizard = std::make_unique<shell::FirstRunWizard>(QStringLiteral("E"), QStringLiteral("P"), [] {});
        wizard->setScreen(s);
        wizard->move(area.topLeft() + QPoint(30, 20));
        wizard->show();
        w = wizard.get();
        own = QSize(700, 500);
        in_view = {wizard->page_eula->agree_radio, wizard->page_eula->next_button};
    } else {
        // Opened beside the main window, which stands at the screen's corner.
        main = std::make_unique<shell::MainWindow>();
        main->setScreen(s);
        main->move(area.topLeft());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->show_help_window();
        QVERIFY(main->help_window);
        w = main->help_window;
        own = QSize(1000, 600);
    }
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->screen(), s);
    QVERIFY2(area.contains(w->frameGeometry()),
             qPrintable(geometry_text(w->frameGeometry()) + QStringLiteral(" on ") + geometry_text(area)));
    const QSize room = area.size() - (w->frameGeometry().size() - w->size());
    QCOMPARE(w->size(), own.boundedTo(room));
    for (QWidget* part : in_view) {
        const QRect r(part->mapTo(w, QPoint(0, 0)), part->size());
        QVERIFY2(w->rect().contains(r), qPrintable(geometry_text(r)));
    }
    if (main)
        main->help_window->close();
}

int main(int argc, char** argv)
{
    // The help window's web engine, as test_main_window starts it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    SmallScreensTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_small_screens.moc"
