// The main window on screens of every size: it keeps each tab's size where the screen holds it,
// and elsewhere fits the screen's available area with its page scrolling, nothing cut off.
// CTest runs it on several offscreen screens at once (down to 853 x 480, a 1280 x 720 laptop at
// 150 %) and again with the desktop scaled by 150 % and 200 % (QT_SCALE_FACTOR), which makes a
// 1920 x 1080 screen 1280 x 720 and 960 x 540.

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <unistd.h>

#include "condition/tab.h"
#include "core/fonts.h"
#include "help/help_module.h"
#include "shell/wizard.h"
#include "graphical/fig_window.h"
#include "shell/main_window.h"
#include "stages/caltn_window.h"
#include "tray/tb_window.h"

// Under a window manager a window is framed some time after it is shown: wait for its frame, then
// for the window to have been fitted with it. Offscreen there is no frame to wait for.
static bool framed_inside(QWidget* w, const QRect& area)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (!QTest::qWaitFor([w] { return !w->windowHandle()->frameMargins().isNull(); }, 5000))
            return false;
    }
    (void)QTest::qWaitFor([&] { return area.contains(w->frameGeometry()); }, 2000);
    QTest::qWait(QGuiApplication::platformName() == QLatin1String("xcb") ? 200 : 0);
    return area.contains(w->frameGeometry());
}

// Where the window manager put the window's frame, in the display's own pixels, as xwininfo and
// xprop read it from the X server; empty when there is no X display. On a desktop scaled by a
// fraction this program's pixels are rounded, and a frame that fits in them can still reach a
// device pixel past the screen's edge.
static QString frame_off_x_screen(QWidget* w)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QString();
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(args.first(), args.mid(1));
        p.waitForFinished(5000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    auto number = [](const QString& text, const char* label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : INT_MIN;
    };
    const QString id = QString::number(w->winId());
    const QString client = run({QStringLiteral("xwininfo"), QStringLiteral("-id"), id});
    const QString root = run({QStringLiteral("xwininfo"), QStringLiteral("-root")});
    const QStringList extents = run({QStringLiteral("xprop"), QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
                                    .section(QLatin1Char('='), 1)
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (extents.size() != 4)
        return QStringLiteral("no frame extents for window ") + id;
    const int x = number(client, "Absolute upper-left X"), y = number(client, "Absolute upper-left Y");
    const int width = number(client, "Width"), height = number(client, "Height");
    const QRect frame(x - extents[0].trimmed().toInt(), y - extents[2].trimmed().toInt(),
                      width + extents[0].trimmed().toInt() + extents[1].trimmed().toInt(),
                      height + extents[2].trimmed().toInt() + extents[3].trimmed().toInt());
    const QRect screen(0, 0, number(root, "Width"), number(root, "Height"));
    if (screen.contains(frame))
        return QString();
    return QStringLiteral("frame %1,%2 %3x%4 on a %5x%6 display")
        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
        .arg(screen.width()).arg(screen.height());
}

// The same, once the X server has done what was asked of it: on a busy machine the window manager
// answers a resize some time after this program made it.
static QString frame_off_x_screen_settled(QWidget* w)
{
    QString off;
    (void)QTest::qWaitFor([&] { return (off = frame_off_x_screen(w)).isEmpty(); }, 3000);
    return off;
}

// The frame's share of the window's size. Under a window manager the margins read zero for a
// moment whenever the window system asks for them again; wait for the frame the window has.
static QSize frame_size(QWidget* w)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        (void)QTest::qWaitFor([w] { return !w->windowHandle()->frameMargins().isNull(); }, 2000);
    const QMargins m = w->windowHandle()->frameMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The room the screen's area leaves the window inside its frame. On a desktop scaled by a fraction
// the area and the margins read rounded, and the window keeps two pixels more from the edges so
// that its frame stays on the screen in device pixels.
static QSize room_in(QWidget* w, const QRect& area)
{
    const qreal dpr = w->devicePixelRatioF();
    return area.size() - frame_size(w) - (dpr == qRound(dpr) ? QSize(0, 0) : QSize(2, 2));
}

// A size as the window has it: on a desktop scaled by a fraction the window system keeps whole
// device pixels, so a size can come out a pixel smaller than asked.
static bool same_size(const QWidget* w, const QSize& actual, const QSize& expected)
{
    const qreal dpr = w->devicePixelRatioF();
    const int slack = dpr == qRound(dpr) ? 0 : 1;
    return std::abs(actual.width() - expected.width()) <= slack &&
           std::abs(actual.height() - expected.height()) <= slack;
}

static QString size_text(const QSize& a, const QSize& b)
{
    return QStringLiteral("%1x%2, expected %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
}

#define COMPARE_SIZE(w, actual, expected) \
    QVERIFY2(same_size(w, actual, expected), qPrintable(size_text(actual, expected)))

class SmallScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void window_fits_the_screen_data();
    void window_fits_the_screen();
    void other_windows_fit_the_screen_data();
    void other_windows_fit_the_screen();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The program's own fonts, as it starts: the pages' rows and fields are as tall as the user sees.
void SmallScreensTest::initTestCase()
{
    QVERIFY(QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR)));
    QVERIFY(core::set_font(*qApp));
}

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
    // As first shown, with its frame, before any tab is switched to.
    const bool first_inside = framed_inside(&w, area);
    QVERIFY2(first_inside, qPrintable(QStringLiteral("first shown: frame %1,%2 %3x%4 on %5x%6")
                                          .arg(w.frameGeometry().x()).arg(w.frameGeometry().y())
                                          .arg(w.frameGeometry().width()).arg(w.frameGeometry().height())
                                          .arg(area.width()).arg(area.height())));
    const QString first_off = frame_off_x_screen_settled(&w);
    QVERIFY2(first_off.isEmpty(), qPrintable(QStringLiteral("first shown: ") + first_off));
    // Switched to, and for tab 0 back from a smaller tab.
    w.tabs->setCurrentIndex(tab == 0 ? 2 : tab);
    w.tabs->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    // The window manager's answers to the fit may still be on their way; the size settles.
    (void)QTest::qWaitFor([&] { return same_size(&w, w.size(), w.page_sizes.at(size_t(tab)).boundedTo(room_in(&w, area))); }, 3000);
    QCOMPARE(w.screen(), s);

    QVERIFY2(area.contains(w.frameGeometry()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                            .arg(w.frameGeometry().x()).arg(w.frameGeometry().y())
                            .arg(w.frameGeometry().width()).arg(w.frameGeometry().height())
                            .arg(area.width()).arg(area.height())));
    const QString off = frame_off_x_screen_settled(&w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    const QSize room = room_in(&w, area);
    QVERIFY(w.minimumSize().width() <= room.width() && w.minimumSize().height() <= room.height());

    const QSize part = w.page_sizes.at(size_t(tab));
    const QSize part_min = w.page_min_sizes.at(size_t(tab));
    auto* scroll = qobject_cast<QScrollArea*>(w.tabs->currentWidget());
    QVERIFY(scroll);
    QWidget* page = scroll->widget();
    if (part.width() <= room.width() && part.height() <= room.height()) {
        // The screen holds the tab's size: the window has it, and the page shows whole.
        COMPARE_SIZE(&w, w.size(), part);
        COMPARE_SIZE(&w, w.minimumSize(), part_min);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    } else {
        COMPARE_SIZE(&w, w.size(), part.boundedTo(room));
    }
    // Nothing is squeezed below what it needs, and the far corner of the page (the message board
    // sits at the bottom) scrolls into view.
    const QSize needed = page->minimumSizeHint();
    QVERIFY2(page->width() >= needed.width() && page->height() >= needed.height(),
             qPrintable(QStringLiteral("page %1x%2, needs %3x%4")
                            .arg(page->width()).arg(page->height()).arg(needed.width()).arg(needed.height())));
    // A table on the page shows each of its rows whole (the graphical tab's x and y rows).
    for (const QTableWidget* table : page->findChildren<QTableWidget*>()) {
        for (int row = 0; row < table->rowCount(); ++row) {
            const int bottom = table->verticalHeader()->sectionViewportPosition(row) +
                               table->verticalHeader()->sectionSize(row);
            QVERIFY2(bottom <= table->viewport()->height(),
                     qPrintable(QStringLiteral("row %1 of %2 ends at %3 in a viewport %4 high")
                                    .arg(row).arg(table->objectName()).arg(bottom)
                                    .arg(table->viewport()->height())));
        }
    }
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
        QVERIFY(framed_inside(main.get(), area));
        main->show_help_window();
        QVERIFY(main->help_window);
        w = main->help_window;
        own = QSize(1000, 600);
    }
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->screen(), s);
    framed_inside(w, area);
    QVERIFY2(area.contains(w->frameGeometry()),
             qPrintable(geometry_text(w->frameGeometry()) + QStringLiteral(" on ") + geometry_text(area)));
    const QString off = frame_off_x_screen_settled(w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    const QSize room = room_in(w, area);
    COMPARE_SIZE(w, w->size(), own.boundedTo(room));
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
