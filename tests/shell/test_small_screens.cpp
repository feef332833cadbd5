// The program's windows on screens of every size: the main window keeps each tab's size where the
// screen holds it, and elsewhere fits the screen's available area with its page scrolling, nothing
// cut off; the wizard, the help window, the update windows and the graphical tab's data and import
// windows keep their sizes where they can, with their buttons in view. Every frame stands inside
// the available area once the fit has settled.
// CTest runs it on several offscreen screens at once (down to 853 x 480, a 1280 x 720 laptop at
// 150 %), again with the desktop scaled by 150 % and 200 % (QT_SCALE_FACTOR), which makes a
// 1920 x 1080 screen 1280 x 720 and 960 x 540, and under a real window manager on a display of
// each size at each scale.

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

#include <QJsonDocument>

#include "condition/tab.h"
#include "core/fonts.h"
#include "core/screen_fit.h"
#include "graphical/builtin_data_window.h"
#include "graphical/import_window.h"
#include "help/help_module.h"
#include "shell/wizard.h"
#include "graphical/fig_window.h"
#include "shell/main_window.h"
#include "stages/caltn_window.h"
#include "tray/tb_window.h"
#include "update/update_dialog.h"

static QString geometry_text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

static bool framed_platform()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// What any wait here may take on a machine whose every core is busy; a state that holds returns
// at once.
constexpr int kLong = 120000;

// Under a window manager a window is framed some time after it is shown, and fitted again with its
// frame: waits for the frame and for the fit to have ended. Offscreen no window is framed and the
// fit ends with the show. A window that closed meanwhile has nothing to wait for.
static bool settled(QWidget* w)
{
    const auto done = [w] {
        return core::fit_settled(w) && (!framed_platform() || !w->windowHandle()->frameMargins().isNull());
    };
    (void)QTest::qWaitFor([&] { return !w->isVisible() || done(); }, kLong);
    return w->isVisible() && done();
}

// The window's frame as the fit sees it: the window inside its frame and the frame's margins as
// the window system reports them.
static QRect frame_of(const QWidget* w)
{
    return w->geometry().marginsAdded(w->windowHandle()->frameMargins());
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
// answers a request some time after this program made it.
static QString frame_off_x_screen_settled(QWidget* w)
{
    QString off;
    (void)QTest::qWaitFor([&] { return (off = frame_off_x_screen(w)).isEmpty(); }, kLong);
    return off;
}

// The frame's share of the window's size. Under a window manager the margins read zero for a
// moment whenever the window system asks for them again; wait for the frame the window has.
static QSize frame_size(QWidget* w)
{
    if (framed_platform())
        (void)QTest::qWaitFor([w] { return !w->windowHandle()->frameMargins().isNull(); }, kLong);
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
    QVERIFY(settled(&w));
    QVERIFY2(area.contains(frame_of(&w)), qPrintable(QStringLiteral("first shown: frame ") + geometry_text(frame_of(&w)) +
                                                     QStringLiteral(" on ") + geometry_text(area)));
    const QString first_off = frame_off_x_screen_settled(&w);
    QVERIFY2(first_off.isEmpty(), qPrintable(QStringLiteral("first shown: ") + first_off));
    // Switched to, and for tab 0 back from a smaller tab; the window manager answers the fit.
    w.tabs->setCurrentIndex(tab == 0 ? 2 : tab);
    w.tabs->setCurrentIndex(tab);
    QVERIFY(settled(&w));
    QCOMPARE(w.screen(), s);

    QVERIFY2(area.contains(frame_of(&w)), qPrintable(QStringLiteral("frame ") + geometry_text(frame_of(&w)) +
                                                     QStringLiteral(" on ") + geometry_text(area)));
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

void SmallScreensTest::other_windows_fit_the_screen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("window");
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int s = 0; s < screens.size(); ++s) {
        const QSize size = screens[s]->availableGeometry().size();
        for (const char* window : {"wizard", "help", "update dialog", "forced update dialog", "data window",
                                   "import window"})
            QTest::addRow("%dx%d, %s", size.width(), size.height(), window) << s << QString::fromLatin1(window);
    }
}

// The update reply of a newer version, with notes of one line: the dialog keeps its own size.
static QJsonObject update_reply(bool forced)
{
    return QJsonDocument::fromJson(QStringLiteral(R"({"success": true, "has_update": true,
        "current_version": "Tesmorak_v1.1.0202508",
        "latest_version": {"version": "Tesmorak_v1.2.0202601", "force_update": %1,
                           "changelog": "修复问题"}})")
                                       .arg(forced ? QStringLiteral("true") : QStringLiteral("false"))
                                       .toUtf8())
        .object();
}

// The other windows keep their sizes where the screen holds them and are otherwise as large as
// its available area, standing inside it with their buttons in view.
void SmallScreensTest::other_windows_fit_the_screen()
{
    QFETCH(int, screen);
    QFETCH(QString, window);
    QScreen* s = QGuiApplication::screens().at(screen);
    const QRect area = s->availableGeometry();
    // The update windows read the program's fonts from the working directory, as it starts.
    QVERIFY(QFile::link(QStringLiteral(TESMORAK_RUN_DIR "/fonts"), QStringLiteral("fonts")));

    std::unique_ptr<QWidget> owned;
    std::unique_ptr<shell::MainWindow> main;
    std::unique_ptr<graphical::FigMainWindow> fig;
    QWidget* w = nullptr;
    QSize own;
    QList<QWidget*> in_view;
    QWidget* above_buttons = nullptr; // what scrolls above the buttons, never over them
    if (window == QLatin1String("wizard")) {
        auto* wizard = new shell::FirstRunWizard(QStringLiteral("E"), QStringLiteral("P"), [] {});
        owned.reset(wizard);
        own = QSize(700, 500);
        in_view = {wizard->page_eula->agree_radio, wizard->page_eula->next_button};
    } else if (window == QLatin1String("help")) {
        // Opened beside the main window, which stands at the screen's corner.
        main = std::make_unique<shell::MainWindow>();
        main->setScreen(s);
        main->move(area.topLeft());
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QVERIFY(settled(main.get()));
        main->show_help_window();
        QVERIFY(main->help_window);
        w = main->help_window;
        own = QSize(1000, 600);
    } else if (window.endsWith(QLatin1String("update dialog"))) {
        const bool forced = window.startsWith(QLatin1String("forced"));
        auto* dialog = new update::UpdateDialog(update_reply(forced));
        owned.reset(dialog);
        own = QSize(500, 350);
        in_view = {dialog->website_btn};
        if (!forced)
            in_view << dialog->confirm_btn;
        above_buttons = dialog->rows_scroll;
    } else {
        // Opened from the graphical tab, as its buttons do.
        fig = std::make_unique<graphical::FigMainWindow>();
        if (window == QLatin1String("data window")) {
            auto* data = new graphical::VLESystemSelectWindow(fig.get());
            w = data;
            own = QSize(450, 230);
            in_view = {data->combobox_system, data->pushbutton_confirm, data->pushbutton_cancel};
        } else {
            auto* import = new graphical::VLEImportWindow(fig.get());
            w = import;
            own = QSize(400, 200);
            in_view = {import->ui->pushbutton_upld_xlsx, import->ui->pushbutton_cancel};
        }
    }
    if (owned)
        w = owned.get();
    if (!main) {
        // The update windows stand in the middle of the primary screen and the graphical tab's
        // windows beside it: on another screen they are put there as a desktop would.
        w->setScreen(s);
        if (window == QLatin1String("wizard") || s != QGuiApplication::primaryScreen())
            w->move(area.topLeft() + QPoint(30, 20));
        w->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(settled(w));
    QCOMPARE(w->screen(), s);
    QVERIFY2(area.contains(frame_of(w)), qPrintable(geometry_text(frame_of(w)) + QStringLiteral(" on ") + geometry_text(area)));
    const QString off = frame_off_x_screen_settled(w);
    QVERIFY2(off.isEmpty(), qPrintable(off));
    const QSize room = room_in(w, area);
    COMPARE_SIZE(w, w->size(), own.boundedTo(room));
    for (QWidget* part : in_view) {
        const QRect r(part->mapTo(w, QPoint(0, 0)), part->size());
        QVERIFY2(part->isVisible() && w->rect().contains(r), qPrintable(part->objectName() + QLatin1Char(' ') + geometry_text(r)));
        if (above_buttons)
            QVERIFY2(above_buttons->geometry().bottom() < r.top(),
                     qPrintable(geometry_text(above_buttons->geometry()) + QStringLiteral(" over ") + geometry_text(r)));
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
