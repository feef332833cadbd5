// The program's windows on screens of every size: the main window keeps each tab's size where the
// screen holds it, and elsewhere fits the screen's available area with its page scrolling, nothing
// cut off; the wizard, the help window, the update windows and the graphical tab's data and import
// windows keep their sizes where they can, with their buttons in view; so do the file dialogs and
// the message boxes that the roads open. Every frame stands inside the available area once the
// fit has settled.
// CTest runs it on several offscreen screens at once (down to 853 x 480, a 1280 x 720 laptop at
// 150 %), again with the desktop scaled by 150 % and 200 % (QT_SCALE_FACTOR), which makes a
// 1920 x 1080 screen 1280 x 720 and 960 x 540, and under a real window manager on a display of
// each size at each scale.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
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
#include <cmath>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <QtTest>
#include <unistd.h>

#include <QJsonDocument>

#include "condition/tab.h"
#include "core/fonts.h"
#include "core/program_tree.h"
#include "core/save_folder.h"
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

// The room the screen leaves the window inside its frame, counted in the display's own pixels:
// the available area and the frame's edges as the window system reports them, taken in this
// program's pixels where they lie wholly on the screen (Qt rounds each to the nearest, and a
// border of one device pixel at 300 % reads none). On a desktop scaled by a fraction the window
// is placed in whole device pixels and keeps two pixels more from the edges.
static QSize room_in(QWidget* w, QScreen* s)
{
    // Under a window manager the margins read zero for a moment whenever the window system asks
    // for them again; wait for the frame the window has.
    if (framed_platform())
        (void)QTest::qWaitFor([w] { return !w->windowHandle()->frameMargins().isNull(); }, kLong);
    const qreal scale = s->devicePixelRatio() / s->handle()->devicePixelRatio();
    const QRect a = s->handle()->availableGeometry();
    const QMargins m = w->windowHandle()->handle()->frameMargins();
    const auto down = [scale](int pixels) { return int(std::floor(pixels / scale + 1e-6)); };
    const auto up = [scale](int pixels) { return int(std::ceil(pixels / scale - 1e-6)); };
    const QPoint o = s->handle()->geometry().topLeft();
    const int width = down(a.x() + a.width() - o.x()) - up(a.x() - o.x()) - up(m.left()) - up(m.right());
    const int height = down(a.y() + a.height() - o.y()) - up(a.y() - o.y()) - up(m.top()) - up(m.bottom());
    const int keep = scale == qRound(scale) ? 0 : 2;
    return QSize(width - keep, height - keep);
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

// What is wrong with a shown window on the screen `s`, once its fit has settled: its frame out
// of the area (as this program sees it, and in the display's own pixels), a size other than its
// own where the screen holds it (`own` invalid: any that fits), or one of `in_view` not inside it
// whole. Empty when all is well.
static QString misfit(QWidget* w, QScreen* s, const QSize& own, const QList<QWidget*>& in_view)
{
    const QRect area = s->availableGeometry();
    if (!settled(w))
        return QStringLiteral("the window closed or never settled");
    if (w->screen() != s)
        return QStringLiteral("on another screen");
    if (!area.contains(frame_of(w)))
        return QStringLiteral("frame ") + geometry_text(frame_of(w)) + QStringLiteral(" on ") + geometry_text(area);
    const QString off = frame_off_x_screen_settled(w);
    if (!off.isEmpty())
        return off;
    const QSize room = room_in(w, s);
    if (own.isValid() ? !same_size(w, w->size(), own.boundedTo(room))
                      : w->width() > room.width() || w->height() > room.height())
        return QStringLiteral("size ") + size_text(w->size(), own.isValid() ? own.boundedTo(room) : room);
    for (QWidget* part : in_view) {
        const QRect r(part->mapTo(w, QPoint(0, 0)), part->size());
        if (!part->isVisible() || !w->rect().contains(r))
            return part->objectName() + QLatin1Char(' ') + geometry_text(r) + QStringLiteral(" in ") +
                   geometry_text(w->rect());
        // Squeezed below what it needs, a field or a button shows cut (a label that wraps its
        // text needs less height the wider it is).
        const bool fixed_height = qobject_cast<QAbstractButton*>(part) || qobject_cast<QLineEdit*>(part) ||
                                  qobject_cast<QComboBox*>(part);
        if (fixed_height && part->height() < part->minimumSizeHint().height())
            return part->objectName() + QStringLiteral(" squeezed to ") + geometry_text(r);
    }
    return QString();
}

class SmallScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void window_fits_the_screen_data();
    void window_fits_the_screen();
    void other_windows_fit_the_screen_data();
    void other_windows_fit_the_screen();
    void dialogs_fit_the_screen_data();
    void dialogs_fit_the_screen();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The program's own fonts, as it starts: the pages' rows and fields are as tall as the user sees.
void SmallScreensTest::initTestCase()
{
    QVERIFY(QDir::setCurrent(QStringLiteral(TESMORAK_RUN_DIR)));
    QVERIFY(core::set_font(*qApp));
    // The dialogs' own texts in Chinese, and their fit, as the program starts.
    core::load_qt_translations(*qApp);
    core::fit_dialogs_when_shown();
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
    const QSize room = room_in(&w, s);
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
    const QString wrong = misfit(w, s, own, in_view);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    for (QWidget* part : in_view) {
        const QRect r(part->mapTo(w, QPoint(0, 0)), part->size());
        if (above_buttons)
            QVERIFY2(above_buttons->geometry().bottom() < r.top(),
                     qPrintable(geometry_text(above_buttons->geometry()) + QStringLiteral(" over ") + geometry_text(r)));
    }
    if (main)
        main->help_window->close();
}

namespace {

// While a road runs, acts on the modal windows it opens one after the other: each step is given
// the window on top as soon as a new one is there and answers whether it took it. A step acts on
// its window through queued calls, so that a window it opens runs its own loop while the steps go
// on looking.
class ModalSteps : public QObject {
public:
    using Step = std::function<bool(QWidget*)>;
    explicit ModalSteps(QList<Step> steps) : steps_(std::move(steps))
    {
        connect(&look_, &QTimer::timeout, this, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (!top || top == taken_ || steps_.isEmpty() || !steps_.first()(top))
                return;
            taken_ = top;
            steps_.removeFirst();
        });
        look_.start(10);
    }
    bool done() const { return steps_.isEmpty(); }

private:
    QTimer look_;
    QList<Step> steps_;
    QPointer<QWidget> taken_;
};

// Every field, box and button of a file dialog, which the user must reach.
QList<QWidget*> controls_of(QWidget* dialog)
{
    QList<QWidget*> parts;
    for (QWidget* part : dialog->findChildren<QWidget*>())
        if (part->isVisible() && (qobject_cast<QAbstractButton*>(part) || qobject_cast<QLineEdit*>(part) ||
                                  qobject_cast<QComboBox*>(part)) &&
            part->window() == dialog && !qobject_cast<QComboBox*>(part->parentWidget()))
            parts << part;
    return parts;
}

void press_enter_in_name(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QMetaObject::invokeMethod(
        dialog,
        [edit, name] {
            edit->setFocus();
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
        },
        Qt::QueuedConnection);
}

} // namespace

void SmallScreensTest::dialogs_fit_the_screen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("dialog");
    // On an offscreen desktop of several screens Qt puts a dialog on the primary one, whatever its
    // parent's: the small screens are tried alone, scaled and under a window manager.
    const int s = int(QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen()));
    const QSize size = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (const char* dialog : {"save dialog", "replace question", "open dialog", "import error box"})
        QTest::addRow("%dx%d, %s", size.width(), size.height(), dialog) << s << QString::fromLatin1(dialog);
}

// Every road's save dialog (the one the program makes for all of them), the question it asks
// before it replaces a file, the graphical import's open dialog and the box that says why an
// import failed: each keeps its size where the screen holds it, else takes the available area,
// and stands inside it with every field and button whole.
void SmallScreensTest::dialogs_fit_the_screen()
{
    QFETCH(int, screen);
    QFETCH(QString, dialog);
    QScreen* s = QGuiApplication::screens().at(screen);
    const QRect area = s->availableGeometry();
    const QString folder = QDir::currentPath();
    core::remember_save_folder(QDir(folder).filePath(QStringLiteral("x")));
    const QString filter = QStringLiteral("图形文件 (*.dxf)");

    // What each dialog is checked against.
    QString wrong = QStringLiteral("never shown");
    const auto check_file_dialog = [&](QWidget* top) {
        auto* d = qobject_cast<QFileDialog*>(top);
        if (!d)
            return false;
        // Its own size, as a file dialog is made beside the same window (whose style it takes).
        const QFileDialog same(d->parentWidget(), d->windowTitle(), folder, filter);
        wrong = misfit(d, s, same.size(), controls_of(d));
        return true;
    };
    const auto check_box = [&](QWidget* top) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box)
            return false;
        QList<QWidget*> parts{box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))};
        for (QAbstractButton* b : box->buttons())
            parts << b;
        wrong = misfit(box, s, QSize(), parts);
        QMetaObject::invokeMethod(box, [box] { box->reject(); }, Qt::QueuedConnection);
        return true;
    };
    const auto cancel = [](QWidget* top) {
        QMetaObject::invokeMethod(top, [top] { static_cast<QDialog*>(top)->reject(); }, Qt::QueuedConnection);
        return true;
    };

    // Opened from a window standing at the screen's corner, as the tabs and the import window do.
    shell::MainWindow main;
    main.setScreen(s);
    main.move(area.topLeft());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(settled(&main));
    if (dialog == QLatin1String("save dialog") || dialog == QLatin1String("replace question")) {
        const bool replace = dialog == QLatin1String("replace question");
        QFile plan(QStringLiteral("plan.dxf"));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.close();
        QString wrong_dialog;
        ModalSteps steps(replace ? QList<ModalSteps::Step>{[&](QWidget* top) {
                                                              if (!qobject_cast<QFileDialog*>(top))
                                                                  return false;
                                                              press_enter_in_name(static_cast<QFileDialog*>(top),
                                                                                  QStringLiteral("plan"));
                                                              return true;
                                                          },
                                                          check_box, cancel}
                                 : QList<ModalSteps::Step>{[&](QWidget* top) {
                                       return check_file_dialog(top) && cancel(top);
                                   }});
        const QString path = core::ask_save_path(&main, QStringLiteral("保存CAD文件"), QStringLiteral("plan.dxf"), filter);
        QVERIFY(path.isEmpty());
        QVERIFY(steps.done());
    } else {
        graphical::FigMainWindow fig;
        auto* import = new graphical::VLEImportWindow(&fig);
        import->setScreen(s);
        import->move(area.topLeft() + QPoint(30, 20));
        import->show();
        QVERIFY(QTest::qWaitForWindowExposed(import));
        QVERIFY(settled(import));
        // A file that is no spreadsheet, under a long name: the box names it.
        const QString bad = QStringLiteral("实验数据_精馏塔_乙醇水体系_第三次测量_修订版_请勿覆盖.xlsx");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a spreadsheet");
        file.close();
        ModalSteps steps(dialog == QLatin1String("open dialog")
                             ? QList<ModalSteps::Step>{[&](QWidget* top) { return check_file_dialog(top) && cancel(top); }}
                             : QList<ModalSteps::Step>{[&](QWidget* top) {
                                                           if (!qobject_cast<QFileDialog*>(top))
                                                               return false;
                                                           press_enter_in_name(static_cast<QFileDialog*>(top),
                                                                               QDir(folder).filePath(bad));
                                                           return true;
                                                       },
                                                       check_box});
        import->ui->pushbutton_upld_xlsx->click();
        QVERIFY(steps.done());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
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
