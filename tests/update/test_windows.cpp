/*
 * Checks the checker window and the update dialog as the user meets them: texts, sizes, colours,
 * scrolling, and how the dialog ends. The dialog is built from a JSON reply, usually the one
 * reply() makes with a member replaced, and then read through its public child widgets. Where
 * geometry counts, the window is shown and settled() waited for, since its size may change after
 * the show. Tests that block in exec() queue their clicks and keys with timers beforehand. Web
 * addresses end in one recorder shared by the tests, so a test that compares its list clears it
 * first.
 */
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include "core/screen_fit.h"
#include "support_update.h"
#include "update/checker_window.h"
#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update/window_setup.h"

// Receives the addresses the program hands to the desktop, so no browser ever starts.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of arrival. The list outlives the single test, so it has to be cleared before
    // it is compared.
    QList<QUrl> opened;
public slots:
    // Has to stay a slot of this name and signature: QDesktopServices finds its handler by the
    // name "open" at run time, and a renamed slot would still compile.
    void open(const QUrl& url) { opened << url; }
};

// The looks of the checker window and the update dialog, and the dialog's buttons.
class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void checker_window_looks();
    void font_families_data();
    void font_families();
    void dialog_looks_data();
    void dialog_looks();
    void incomplete_reply_data();
    void incomplete_reply();
    void dialog_endings_data();
    void dialog_endings();
    void website_failure_keeps_dialog_open();
    void opener_answer_is_not_examined();
    void long_texts_shown_whole_data();
    void long_texts_shown_whole();
    void text_areas_show_whole_lines_data();
    void text_areas_show_whole_lines();
    void versions_shown_whole_data();
    void versions_shown_whole();
    void direction_controls_shown_data();
    void direction_controls_shown();

private:
    // Must live as long as it is registered as a handler, which is from initTestCase() to
    // cleanupTestCase().
    UrlRecorder recorder_;
};

namespace {

// The argument is pasted as raw JSON behind the changelog, inside latest_version, so it has to
// begin with a comma, as in , "force_update": true. The first closing brace ends latest_version,
// the second the reply. Text that does not parse would give an empty object and no error here.
QJsonObject reply(const QByteArray& latest_members)
{
    return QJsonDocument::fromJson(R"({"success": true, "has_update": true,
        "current_version": "Tesmorak_v1.1.0202508",
        "latest_version": {"version": "Tesmorak_v1.2.0202601", "changelog": "修复问题"
        )" + latest_members + "}}")
        .object();
}

// Counts exact matches with the alpha byte masked out. The blended pixels at the edges of letters
// do not match, so the tests compare with low limits and not with exact areas.
int count_colour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

// Saves a look at a window where the environment asks for one (TESMORAK_UPDATE_GRABS).
QImage grab(QWidget* w, const QString& name)
{
    // Renders the widget itself and not the screen, so it also works for a window that was never
    // shown.
    const QImage image = w->grab().toImage();
    const QString dir = qEnvironmentVariable("TESMORAK_UPDATE_GRABS");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// Under a window manager a window is framed some time after it is shown and fitted again with its
// frame: waits for that. Offscreen the fit ends with the show.
bool settled(QWidget* w)
{
    // Only xcb is asked for a frame, because a window there has none until the window manager
    // answers. windowHandle() exists only once the window has been shown, which is why visibility
    // is tested before this is called.
    const auto done = [w] {
        return core::fit_settled(w) && (QGuiApplication::platformName() != QLatin1String("xcb") ||
                                        !w->windowHandle()->frameMargins().isNull());
    };
    (void)QTest::qWaitFor([&] { return !w->isVisible() || done(); }, 120000);
    // The wait also ends when the window is closed or the time is up, so the state is asked for
    // once more. False means closed or still not fitted.
    return w->isVisible() && done();
}

// The window's frame as the window system reports it.
QRect frame_of(const QWidget* w)
{
    // Needs a window that has been shown, as it has no handle before. Where there is no frame the
    // margins are zero and this is the plain geometry.
    return w->geometry().marginsAdded(w->windowHandle()->frameMargins());
}

QString file_family(const QString& path)
{
    // A file that cannot be loaded gives the id -1 and with it an empty list of families. The
    // fixed name returned then is the fallback the windows are expected to use too.
    const QStringList f =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
    return f.isEmpty() ? QStringLiteral("Source Han Sans SC") : f.first();
}

} // namespace

void WindowsTest::initTestCase()
{
    // Both schemes are needed, since addresses of either kind may be handed over. Qt Test calls
    // this once before the first test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder_, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder_, "open");
}

void WindowsTest::cleanupTestCase()
{
    // The handlers go before the test object and its recorder do, so the desktop services keep no
    // pointer to a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void WindowsTest::checker_window_looks()
{
    UpdateFixture fx;
    // Never shown, so the check's first step finds it closed and starts no probe.
    update::UpdateCheckerWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Tesmorak 更新检查器"));
    QCOMPARE(w.title_label->text(), w.windowTitle());
    QCOMPARE(w.size(), QSize(300, 200));
    QCOMPARE(w.minimumSize(), QSize(300, 200));
    // Smallest and largest size both equal the size, so the user cannot resize the window.
    QCOMPARE(w.maximumSize(), QSize(300, 200));
    // Qt adds the platform's usual frame hints to a bare stay-on-top flag.
    QCOMPARE(w.windowType(), Qt::Window);
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(w.windowFlags() & Qt::FramelessWindowHint));
    // Centred on the full geometry of the primary screen, panels included, and not on the
    // available part.
    QCOMPARE(w.pos(), update::centred_position(QGuiApplication::primaryScreen()->geometry().size(),
                                               QSize(300, 200)));
    QCOMPARE(w.status_label->text(), QStringLiteral("正在检查网络连接..."));
    // A bar whose range is 0 to 0 has no end to show and is drawn as busy.
    QCOMPARE(w.progress_bar->maximum(), 0);
    QCOMPARE(w.title_label->font().pointSize(), 16);
    QCOMPARE(w.title_label->font().weight(), QFont::Bold);
    QCOMPARE(w.title_label->alignment(), Qt::AlignCenter);
    // The window chooses its font through the style sheet, so the family found at loading has to
    // appear there by name.
    QVERIFY(w.styleSheet().contains(QStringLiteral("font-family: \"") + w.regular_font_family +
                                    QStringLiteral("\";")));
    // Gives the first step of the check time to run. A network_checker that is still null
    // afterwards shows that it saw the closed window and stopped.
    QTest::qWait(100);
    QVERIFY(w.network_checker == nullptr);

    const QImage image = grab(&w, QStringLiteral("checker_window"));
    // A point near the corner, clear of text and bar, so it shows the plain background.
    QCOMPARE(image.pixel(3, 3) & 0xffffff, 0xffffffu);
    QVERIFY(count_colour(image, qRgb(0x2E, 0x86, 0xAB)) > 20); // the heading
    QVERIFY(count_colour(image, qRgb(0xE0, 0xE0, 0xE0)) > 20); // the bar's border

    // The finished states fill the bar and show its text.
    w.progress_bar->setRange(0, 1);
    // One of one step done fills the bar completely, which brings out the colour counted below.
    w.progress_bar->setValue(1);
    w.status_label->setText(QStringLiteral("已是最新版本，正在进入软件"));
    QVERIFY(count_colour(grab(&w, QStringLiteral("checker_window_done")), qRgb(0x34, 0x98, 0xDB)) > 50);
}

// Each row names the files that exist, by the part of the file name that varies. A missing bold
// file must not change what the regular one gives.
void WindowsTest::font_families_data()
{
    QTest::addColumn<QStringList>("files"); // font files present in the working directory
    QTest::newRow("both files") << QStringList{"Regular", "Bold"};
    QTest::newRow("no font folder") << QStringList{};
    QTest::newRow("bold file missing") << QStringList{"Regular"};
}

void WindowsTest::font_families()
{
    QFETCH(QStringList, files);
    UpdateFixture fx(false);
    QDir().mkdir(QStringLiteral("fonts"));
    // Links the real fonts into the working directory under the relative names the windows load.
    // QFile::link takes the existing file first and the new name second.
    for (const QString& f : files)
        QVERIFY(QFile::link(QStringLiteral(TESMORAK_RUN_DIR "/fonts/SourceHanSansSC-%1.otf").arg(f),
                            QStringLiteral("fonts/SourceHanSansSC-%1.otf").arg(f)));
    const QString regular = file_family(QStringLiteral("fonts/SourceHanSansSC-Regular.otf"));
    const QString bold = file_family(QStringLiteral("fonts/SourceHanSansSC-Bold.otf"));
    // With the file present the family must differ from the fallback name. Were they equal, the
    // comparisons below could not tell a loaded font from a missing one.
    if (files.contains(QStringLiteral("Regular")))
        QVERIFY(regular != QStringLiteral("Source Han Sans SC"));

    update::UpdateCheckerWindow w;
    QCOMPARE(w.regular_font_family, regular);
    QCOMPARE(w.bold_font_family, bold);
    update::UpdateDialog d(reply(""));
    QCOMPARE(d.regular_font_family, regular);
    QCOMPARE(d.bold_font_family, bold);
    QVERIFY(d.styleSheet().contains(QStringLiteral("font-family: \"") + regular + "\";"));
    // A missing font file is no event for the log; the windows quietly use the fallback.
    QCOMPARE(fx.records(), QStringList());
}

// force_update follows the same rule as counts_as_set(): false, null, zero, an empty text and a
// missing member do not force, while the text "false" does.
void WindowsTest::dialog_looks_data()
{
    QTest::addColumn<QByteArray>("force"); // the force_update member, or nothing
    QTest::addColumn<bool>("forced");
    QTest::newRow("forced") << QByteArray(R"(, "force_update": true)") << true;
    QTest::newRow("text false is forced") << QByteArray(R"(, "force_update": "false")") << true;
    QTest::newRow("not forced") << QByteArray(R"(, "force_update": false)") << false;
    QTest::newRow("null") << QByteArray(R"(, "force_update": null)") << false;
    QTest::newRow("zero") << QByteArray(R"(, "force_update": 0)") << false;
    QTest::newRow("empty text") << QByteArray(R"(, "force_update": "")") << false;
    QTest::newRow("missing") << QByteArray() << false;
}

void WindowsTest::dialog_looks()
{
    QFETCH(QByteArray, force);
    QFETCH(bool, forced);
    UpdateFixture fx;
    update::UpdateDialog d(reply(force));
    QCOMPARE(d.windowTitle(), QStringLiteral("Tesmorak 更新提示"));
    QCOMPARE(d.size(), QSize(500, 350));
    // As for the checker window, equal limits fix the size against the user.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QCOMPARE(d.windowType(), Qt::Dialog);
    QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(d.pos(), update::centred_position(QGuiApplication::primaryScreen()->geometry().size(),
                                               QSize(500, 350)));
    QCOMPARE(d.title_label->text(), QStringLiteral("检查到有可用更新"));
    QCOMPARE(d.current_version_label->text(), QStringLiteral("当前版本: Tesmorak_v1.1.0202508"));
    QCOMPARE(d.latest_version_label->text(), QStringLiteral("最新版本: Tesmorak_v1.2.0202601"));
    QCOMPARE(d.changelog_label->text(), QStringLiteral("更新说明: 修复问题"));
    QCOMPARE(d.tip_label->text(), QStringLiteral("请卸载本版本后前往官网下载最新版"));
    QCOMPARE(d.force_update_label->text(),
             QStringLiteral("是否强制更新: ") + (forced ? QStringLiteral("是") : QStringLiteral("否")));
    QVERIFY(d.force_update_label->styleSheet().contains(forced ? "#FFEBEE" : "#E8F5E8"));
    QCOMPARE(d.website_btn->text(), QStringLiteral("前往官网"));
    QCOMPARE(d.website_btn->size(), QSize(100, 35));
    QCOMPARE(d.confirm_btn->size(), QSize(80, 35));
    // The dialog lives on the stack here and its result is read after it has closed. Deleting
    // itself on close would destroy it twice.
    QVERIFY(d.testAttribute(Qt::WA_DeleteOnClose) == false);

    // Children of a window that is not shown count as invisible, so the buttons can be judged only
    // after this.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.confirm_btn->isVisible(), !forced);
    QVERIFY(d.website_btn->isVisible());
    // The row is centred: as much room on the left of the buttons as on their right.
    const int left = forced ? d.website_btn->geometry().left() : d.confirm_btn->geometry().left();
    // QRect::right() is the last column inside, hence the extra 1. A button 100 wide at 200 ends
    // at 299, and 500 - 299 - 1 = 200 is the room on its right.
    const int right = d.width() - d.website_btn->geometry().right() - 1;
    // An odd remainder cannot be split evenly, so one pixel of difference is allowed.
    QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    if (!forced)
        QVERIFY(d.confirm_btn->geometry().right() < d.website_btn->geometry().left());

    const QImage image = grab(&d, forced ? QStringLiteral("dialog_forced") : QStringLiteral("dialog"));
    QCOMPARE(image.pixel(3, 3) & 0xffffff, 0xffffffu);
    QVERIFY(count_colour(image, forced ? qRgb(0xFF, 0xEB, 0xEE) : qRgb(0xE8, 0xF5, 0xE8)) > 100);
    // The button covers 100 * 35 = 3500 pixels, so 500 leaves ample room for its text and its
    // rounded or blended edges.
    QVERIFY(count_colour(image, qRgb(0x34, 0x98, 0xDB)) > 500); // the web-site button
    // Compares two truth values: the colour must be there when the update is not forced and must
    // be missing when it is.
    QCOMPARE(count_colour(image, qRgb(0x27, 0xAE, 0x60)) > 500, !forced); // the confirm button
}

// Each reply lacks one needed member, or has it in the wrong type, and the others are in place, so
// exactly one name can be the right one to report. A text where an object belongs counts as
// missing.
void WindowsTest::incomplete_reply_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("names");
    QTest::newRow("no current_version")
        << QByteArray(R"({"latest_version": {"version": "2", "changelog": "x"}})") << "current_version";
    QTest::newRow("no latest_version") << QByteArray(R"({"current_version": "1"})") << "latest_version";
    QTest::newRow("latest_version a text")
        << QByteArray(R"({"current_version": "1", "latest_version": "2"})") << "latest_version";
    QTest::newRow("no version")
        << QByteArray(R"({"current_version": "1", "latest_version": {"changelog": "x"}})") << "version";
    QTest::newRow("no changelog")
        << QByteArray(R"({"current_version": "1", "latest_version": {"version": "2"}})") << "changelog";
}

void WindowsTest::incomplete_reply()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, names);
    UpdateFixture fx;
    // The constructor itself has to throw. QFAIL returns from the test, so a dialog that gets
    // built does not pass unnoticed.
    try {
        update::UpdateDialog d(QJsonDocument::fromJson(json).object());
        QFAIL("an incomplete reply built a dialog");
    } catch (const update::ReplyError& e) {
        // Only the end of the message is fixed, the name of the member; the wording before it is
        // free to change.
        QVERIFY2(QString::fromUtf8(e.what()).endsWith(names), e.what());
    }
    // The dialog leaves the logging of such a reply to whoever built it.
    QCOMPARE(fx.records(), QStringList());
}

// Closing the window counts as confirming, while Escape rejects, so the two must not be merged.
// The codes are cast to int because the column holds an int and Qt Test insists on the exact type.
void WindowsTest::dialog_endings_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("force");
    QTest::addColumn<QString>("result_action");
    QTest::addColumn<int>("code");
    QTest::newRow("confirm") << "confirm" << QByteArray() << "confirm" << int(QDialog::Accepted);
    QTest::newRow("web site") << "website" << QByteArray() << "website" << int(QDialog::Accepted);
    QTest::newRow("window closed") << "close" << QByteArray() << "confirm" << int(QDialog::Accepted);
    QTest::newRow("escape") << "escape" << QByteArray() << "" << int(QDialog::Rejected);
    // Where the keyboard sends it: the button that has the focus when the dialog opens is its
    // default one.
    QTest::newRow("enter") << "enter" << QByteArray() << "confirm" << int(QDialog::Accepted);
    // Enter that no button takes (the focus in the notes, or none) presses the default button.
    QTest::newRow("enter, no button has the focus") << "enter on the dialog" << QByteArray() << "confirm"
                                                    << int(QDialog::Accepted);
    // A forced update shows only 前往官网: Enter presses it, not the hidden 确认.
    QTest::newRow("enter, forced") << "enter" << QByteArray(R"(, "force_update": true)") << "website"
                                   << int(QDialog::Accepted);
    // The default button has to follow the force flag: with the confirm button hidden, Enter on
    // the dialog itself still has to end at the web site.
    QTest::newRow("enter, forced, no button has the focus")
        << "enter on the dialog" << QByteArray(R"(, "force_update": true)") << "website" << int(QDialog::Accepted);
}

void WindowsTest::dialog_endings()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, force);
    QFETCH(QString, result_action);
    UpdateFixture fx;
    // Two different hosts, so the address recorded below shows that the configured web site is
    // used and not one derived from the service.
    qputenv("TESMORAK_UPDATE_URL", "https://updates.example.com/api/check-update");
    qputenv("TESMORAK_WEBSITE_URL", "https://www.example.com/download");
    recorder_.opened.clear();
    update::UpdateDialog d(reply(force));
    // exec() blocks, so the action is queued before it and runs as the first thing in the dialog's
    // own event loop. The dialog is the timer's context, so the action is dropped if the dialog is
    // gone.
    QTimer::singleShot(0, &d, [&] {
        if (action == QLatin1String("confirm"))
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        else if (action == QLatin1String("website"))
            QTest::mouseClick(d.website_btn, Qt::LeftButton);
        else if (action == QLatin1String("close"))
            d.close();
        else if (action.startsWith(QLatin1String("enter"))) {
            // Without a focused widget the key goes to the dialog, which then has to find its
            // default button by itself.
            if (action == QLatin1String("enter on the dialog") && QApplication::focusWidget())
                QApplication::focusWidget()->clearFocus();
            // A key that pressed nothing leaves the dialog open.
            QTimer::singleShot(2000, &d, [&d] { d.reject(); });
            // A real key press goes to the widget with the focus, so the test sends it there. If
            // it has no effect the timer above rejects the dialog, and the row fails on the code
            // instead of hanging.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return);
        } else
            QTest::keyClick(&d, Qt::Key_Escape);
    });
    const int code = d.exec();
    QTEST(code, "code");
    QTEST(d.result_action, "result_action");
    QVERIFY(!d.isVisible());
    // The address is handed over exactly once and only for the web-site ending; the other endings
    // must open nothing.
    QCOMPARE(recorder_.opened,
             result_action == QLatin1String("website")
                 ? QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/download"))}
                 : QList<QUrl>{});
}

void WindowsTest::website_failure_keeps_dialog_open()
{
    UpdateFixture fx;
    // No service and no web site configured: there is no address to hand to the browser.
    recorder_.opened.clear();
    update::UpdateDialog d(reply(""));
    QString box_title, box_text;
    bool open_meanwhile = false;
    QTimer::singleShot(0, &d, [&] {
        // Has to be started before the click. The click opens a message box that runs its own
        // event loop and does not return until the box is closed, and this timer fires inside that
        // loop.
        QTimer::singleShot(50, &d, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box_title = box->windowTitle();
                box_text = box->text();
                // Closes the box, so that the click can return.
                box->accept();
            }
            // Read after the box is gone and before the test closes the dialog: the failure alone
            // must not have ended it.
            open_meanwhile = d.isVisible();
            d.close();
        });
        QTest::mouseClick(d.website_btn, Qt::LeftButton);
    });
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(open_meanwhile);
    QCOMPARE(box_title, QStringLiteral("错误"));
    QCOMPARE(box_text, QStringLiteral("无法打开官网: 没有可用的官网地址"));
    QCOMPARE(recorder_.opened, QList<QUrl>());
    // The failed attempt leaves no trace in the result; it is the later close that counts, and a
    // close means confirm.
    QCOMPARE(d.result_action, QStringLiteral("confirm"));
    const QStringList errors = fx.records_at("ERROR");
    QCOMPARE(errors.size(), 1);
    // Box and log carry the same cause behind different openings. Cutting the box's opening off
    // leaves 没有可用的官网地址, which has to follow 打开官网失败: in the log.
    QCOMPARE(errors[0], QStringLiteral("打开官网失败: ") + box_text.mid(QStringLiteral("无法打开官网: ").size()));
}

// The dialog ends as "website" once the address is handed on, whatever the desktop answers. Only a
// missing address, as in the test above, brings up the error box.
void WindowsTest::opener_answer_is_not_examined()
{
    UpdateFixture fx;
    qputenv("TESMORAK_UPDATE_URL", "https://updates.example.com/api/check-update");
    // A handler that cannot be called: the desktop answers false, yet the address was handed on.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder_, "no_such_slot");
    update::UpdateDialog d(reply(""));
    bool box_shown = false;
    QTimer::singleShot(0, &d, [&] {
        QTimer::singleShot(50, &d, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box_shown = true;
                box->accept();
            }
            // Only needed if the click did not end the dialog; without it exec() would never
            // return.
            d.close();
        });
        QTest::mouseClick(d.website_btn, Qt::LeftButton);
    });
    const int code = d.exec();
    // Put back before the first comparison, because a failing QCOMPARE leaves the test at once and
    // would leave later tests with the broken handler.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder_, "open");
    QCOMPARE(code, int(QDialog::Accepted));
    QVERIFY(!box_shown);
    QCOMPARE(d.result_action, QStringLiteral("website"));
    QCOMPARE(fx.records(), QStringList());
}

// Texts of growing length for both windows, and whether they outgrow the screen. The address has
// no blanks to break at, and the <b> must be shown as it is written. The largest text repeats a
// piece of 12 characters 58334 times, which makes 700 008, and is cut to 700 000.
void WindowsTest::long_texts_shown_whole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("past_the_screen");
    const QString url = QStringLiteral("https://updates.example.com/api/check-update?app_id=10001&"
                                       "current_version=Tesmorak_v1.1.0202508");
    QTest::newRow("checker: error with an address")
        << "checker" << QStringLiteral("检查更新失败: 503 Server Error: <b>Service</b> Unavailable for url: ") + url << false;
    QTest::newRow("checker: Chinese text")
        << "checker" << QStringLiteral("检查更新失败: ") + QString(120, QChar(0x670D)) << false;
    QTest::newRow("checker: network failure")
        << "checker" << QStringLiteral("网络连接失败，无法检查更新，即将退出软件") << false;
    QTest::newRow("checker: text past the screen")
        << "checker" << QStringLiteral("检查更新失败: ") + QString(4000, QChar(0x670D)) << true;
    QTest::newRow("dialog: long notes")
        << "dialog" << QStringLiteral("1. 修复了塔板布置图在大塔径下的筛孔计数问题; ").repeated(12) << false;
    QTest::newRow("dialog: notes with an address")
        << "dialog" << QStringLiteral("下载地址: ") + url +
                         QStringLiteral("&channel=stable&platform=windows-x86_64") +
                         QStringLiteral(" 修复问题。").repeated(20) << false;
    QTest::newRow("dialog: notes past the screen")
        << "dialog" << QStringLiteral("1. 修复了塔板布置图在大塔径下的筛孔计数问题; ").repeated(200) << true;
    // Broken inside the word, at the side of the window as an address is.
    QTest::newRow("dialog: notes of one word of 1000 characters")
        << "dialog" << QString(1000, QLatin1Char('n')) << false;
    // All that a reply under the size cap can hold, in one paragraph.
    QTest::newRow("dialog: notes of 700 000 characters")
        << "dialog" << QStringLiteral("修复问题abcdefg ").repeated(58334).left(700000) << true;
}

void WindowsTest::long_texts_shown_whole()
{
    QFETCH(QString, window);
    QFETCH(QString, text);
    QFETCH(bool, past_the_screen);
    UpdateFixture fx;
    // Owns whichever window the row asks for. The label and the scroll area are the window's own
    // children and are valid only as long as it lives.
    std::unique_ptr<QWidget> w;
    QLabel* label = nullptr;
    QScrollArea* area = nullptr;
    QSize least;
    if (window == QLatin1String("checker")) {
        auto* c = new update::UpdateCheckerWindow;
        w.reset(c);
        least = QSize(300, 200);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Set after the show, as the running check does it, so the window has to grow while it is
        // open. The dialog below gets its text before it is shown.
        c->status_label->setText(text);
        label = c->status_label;
        area = c->status_scroll;
    } else {
        QJsonObject o = reply("");
        QJsonObject latest = o.value(QStringLiteral("latest_version")).toObject();
        // toObject() gives a copy, so the changed latest_version has to be put back into the reply
        // before the dialog is built.
        latest.insert(QStringLiteral("changelog"), text);
        o.insert(QStringLiteral("latest_version"), latest);
        auto* d = new update::UpdateDialog(o);
        w.reset(d);
        least = QSize(500, 350);
        label = d->changelog_label;
        area = d->changelog_scroll;
        // The dialog puts its caption before the notes, so the expected text gets it too.
        text = QStringLiteral("更新说明: ") + text;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Lets the layout requests caused by the new text be handled before the window is judged
    // settled.
    QCoreApplication::processEvents();
    QVERIFY(settled(w.get()));
    grab(w.get(), QStringLiteral("long_") + window + (past_the_screen ? QStringLiteral("_screen") : QString()));
    QCOMPARE(label->text(), text);
    // Plain text keeps the markup in a server's message visible instead of acting on it.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->wordWrap());
    QCOMPARE(area->widget(), label);
    // The width stays, the window grows downwards as far as the text needs, the user cannot
    // resize it, and it stays on the screen.
    QCOMPARE(w->width(), least.width());
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(w->height() >= least.height());
    // The part of the screen that panels leave free; the window has to fit into it with its frame.
    const QRect free = w->screen()->availableGeometry();
    const QRect frame = frame_of(w.get());
    QVERIFY2(free.contains(frame), qPrintable(QString("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                  .arg(frame.width()).arg(frame.height())));
    // Wrapped to the window's width, an address inside a line too.
    QVERIFY(area->geometry().right() < w->width());
    QVERIFY(area->geometry().bottom() < w->height());
    QCOMPARE(label->width(), area->viewport()->width());
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    // The label is exactly as high as its wrapped text needs: less would cut lines off, more would
    // let the user scroll into nothing.
    QCOMPARE(label->height(), label->heightForWidth(label->width()));
    if (past_the_screen) {
        // As high as the screen lets it be; the rest is a scroll away.
        QCOMPARE(frame.height(), free.height());
        QVERIFY(area->verticalScrollBar()->isVisible());
        // The range is just the hidden part: with a label of 1000 pixels in a view of 400 the bar
        // runs from 0 to 600.
        QCOMPARE(area->verticalScrollBar()->maximum(), label->height() - area->viewport()->height());
        // The checks below ask for the whole text in view, which cannot hold here.
        return;
    }
    // Every line in view, and no more room than a line's worth besides.
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    QVERIFY(area->viewport()->height() >= label->height());
    // At its least height the window may have room to spare. Only when it has grown must the
    // growth match the text to within one line.
    if (w->height() > least.height())
        QVERIFY(area->viewport()->height() - label->height() < label->fontMetrics().lineSpacing());
    // Nothing runs into the label's right margin, where a word too long for its line would be
    // cut off.
    const QImage all = label->grab().toImage();
    // Counts dark pixels in the columns from x0 up to but not including x1. Red and blue have to
    // be close together, so that grey or black letters count and coloured areas do not.
    auto ink = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < all.height(); ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c = all.pixelColor(x, y);
                n += c.alpha() > 128 && c.red() < 0xB0 && qAbs(c.red() - c.blue()) < 16;
            }
        return n;
    };
    // Shows that the counter finds the letters at all; without this a zero at the margin would
    // prove nothing.
    QVERIFY(ink(0, all.width()) > 200);
    QCOMPARE(ink(all.width() - 3, all.width()), 0);
}

// Short texts must leave the bar without a range, long ones must scroll by whole lines. The
// network failure row carries no text of its own, as the window sets that message itself.
void WindowsTest::text_areas_show_whole_lines_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("network_failed");
    // Texts that fit are shown whole; these two are longer than the screen holds, and scroll.
    const QString long_notes = QStringLiteral("1. 修复了塔板布置图在大塔径下的筛孔计数问题; ").repeated(200);
    QTest::newRow("checker: one line") << "checker" << QStringLiteral("正在检查更新...") << false;
    QTest::newRow("checker: long error")
        << "checker" << QStringLiteral("检查更新失败: ") + QString(4000, QChar(0x670D)) << false;
    // Restyled in bold red: the style sheet gives the label its margins again.
    QTest::newRow("checker: network failure") << "checker" << QString() << true;
    QTest::newRow("dialog: one line") << "dialog" << QStringLiteral("修复问题") << false;
    QTest::newRow("dialog: long notes") << "dialog" << long_notes << false;
}

void WindowsTest::text_areas_show_whole_lines()
{
    QFETCH(QString, window);
    QFETCH(QString, text);
    QFETCH(bool, network_failed);
    UpdateFixture fx;
    std::unique_ptr<QWidget> w;
    QLabel* label = nullptr;
    QScrollArea* area = nullptr;
    if (window == QLatin1String("checker")) {
        auto* c = new update::UpdateCheckerWindow;
        w.reset(c);
        label = c->status_label;
        area = c->status_scroll;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Calls the window's own handler with a failed result, so the message and its restyling
        // come about without a probe of the network.
        if (network_failed)
            c->_on_network_check_complete(false);
        else
            label->setText(text);
    } else {
        QJsonObject o = reply("");
        QJsonObject latest = o.value(QStringLiteral("latest_version")).toObject();
        latest.insert(QStringLiteral("changelog"), text);
        o.insert(QStringLiteral("latest_version"), latest);
        auto* d = new update::UpdateDialog(o);
        w.reset(d);
        label = d->changelog_label;
        area = d->changelog_scroll;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Taken before the pending layout work is done, to be compared right after it: a long text may
    // change the height but not the width.
    const int width = w->width();
    QCoreApplication::processEvents();
    grab(w.get(), QStringLiteral("lines_") + window + (network_failed ? QStringLiteral("_failed") : QString()));
    QCOMPARE(w->width(), width);
    QVERIFY(settled(w.get()));
    QVERIFY(w->screen()->availableGeometry().contains(frame_of(w.get())));

    const int pitch = label->fontMetrics().lineSpacing();
    QScrollBar* bar = area->verticalScrollBar();
    QWidget* view = area->viewport();
    QVERIFY(view->height() >= pitch);
    // The view is a whole number of lines high. At a pitch of 20 a height of 200 passes, while 210
    // would show half a line at the bottom.
    QCOMPARE(view->height() % pitch, 0);
    QVERIFY(area->geometry().bottom() < w->height());
    // The label's lines start at the top of what is seen, wherever the text is scrolled to.
    auto lines_whole = [&] {
        // Maps the top of the first line into the view. Scrolled down it is negative, which does
        // no harm, as -40 % 20 is 0 in C++ too. The second condition makes sure that the label
        // really stands where the bar says.
        const int first_line_top = label->mapTo(view, label->contentsRect().topLeft()).y();
        return first_line_top % pitch == 0 && label->mapTo(view, QPoint(0, 0)).y() == -bar->value();
    };
    QVERIFY(lines_whole());
    // Decided from the text's wrapped height and not from the bar, so that the bar's range can be
    // checked against it.
    const bool long_text = label->heightForWidth(label->width()) > view->height();
    QCOMPARE(bar->maximum() > 0, long_text);
    if (!long_text)
        return;
    // The far end has to fall on a line as well, or the last position would cut the first visible
    // line.
    QCOMPARE(bar->maximum() % pitch, 0);
    // An angle of -120 is one notch of a common mouse wheel towards the user, which scrolls down.
    QWheelEvent down(QPointF(10, 5), view->mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the view and handled before the call returns, so the new position can be
    // read at once.
    QApplication::sendEvent(view, &down);
    QVERIFY(bar->value() > 0);
    QVERIFY(bar->value() <= view->height());   // never past lines not yet seen
    QVERIFY(lines_whole());
    // A dragged thumb settles on a line.
    bar->setValue(pitch + pitch / 3);
    // Stands in for the mouse button being let go. At a pitch of 21 the bar was set to 21 + 7 = 28
    // and has to go back to 21.
    emit bar->sliderReleased();
    QCOMPARE(bar->value(), pitch);
    QVERIFY(lines_whole());
    // Set directly, with no release of the thumb to correct it, so the end of the range has to be
    // a line position by itself.
    bar->setValue(bar->maximum());
    QVERIFY(lines_whole());
}

void WindowsTest::versions_shown_whole_data()
{
    // The two versions as the server writes them.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("latest");
    // The short pair is the common case; the other rows make a version wrap, once without a blank
    // to break at and once in mixed scripts.
    QTest::newRow("short") << "Tesmorak_v1.1.0202508" << "Tesmorak_v1.2.0202601";
    QTest::newRow("long build tag, no blank")
        << "Tesmorak_v1.1.0202508" << "Tesmorak_v2.0.0-beta.7+build.2026.12.24.nightly.x86_64-linux-gnu.release";
    QTest::newRow("both long, with blanks")
        << "Tesmorak v1.1.0202508 (installed from the Debian package of the maker)"
        << QString::fromUtf8("Tesmorak v2.0 正式版（") + QString(40, QChar(0x7248)) + QString::fromUtf8("）");
}

void WindowsTest::versions_shown_whole()
{
    QFETCH(QString, current);
    QFETCH(QString, latest);
    UpdateFixture fx;
    QJsonObject o = reply("");
    o.insert(QStringLiteral("current_version"), current);
    // Works on a copy of the nested object, which is put back below; the current version sits one
    // level higher and is replaced directly.
    QJsonObject l = o.value(QStringLiteral("latest_version")).toObject();
    l.insert(QStringLiteral("version"), latest);
    o.insert(QStringLiteral("latest_version"), l);
    update::UpdateDialog d(o);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    grab(&d, QStringLiteral("versions_") + QTest::currentDataTag());
    // Long versions may make the dialog higher but not wider.
    QCOMPARE(d.width(), 500);
    QVERIFY(settled(&d));
    QVERIFY(d.screen()->availableGeometry().contains(frame_of(&d)));
    // The same checks serve both labels, each with the caption the dialog puts before the version.
    const std::pair<QLabel*, QString> shown[] = {{d.current_version_label, QStringLiteral("当前版本: ") + current},
                                                 {d.latest_version_label, QStringLiteral("最新版本: ") + latest}};
    for (const auto& [label, text] : shown) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Wrapped inside the dialog, with room for every line, above the next line of the dialog.
        QVERIFY(label->wordWrap());
        QVERIFY(label->geometry().left() >= 0 && label->geometry().right() < d.width());
        // More height than needed is fine here, less would hide a line. The message shows both
        // numbers.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QString("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        // No ink at the side where a line too long would run off.
        const QImage all = label->grab().toImage();
        // Dark pixels in the whole label and in its two outermost columns on each side, counted in
        // one pass.
        int edge = 0, ink = 0;
        for (int y = 0; y < all.height(); ++y)
            for (int x = 0; x < all.width(); ++x) {
                const QColor c = all.pixelColor(x, y);
                const bool dark = c.alpha() > 128 && c.red() < 0xB0;
                ink += dark;
                edge += dark && (x < 2 || x >= all.width() - 2);
            }
        // Guards the check after it: an empty picture would also have no ink at its edge.
        QVERIFY(ink > 100);
        QCOMPARE(edge, 0);
    }
    // The labels lie one below the other without overlap, so a version that wraps has to push down
    // what follows and may not cover it.
    QVERIFY(d.current_version_label->geometry().bottom() < d.latest_version_label->geometry().top());
    QVERIFY(d.latest_version_label->geometry().bottom() < d.force_update_label->geometry().top());
    // The notes below them are still whole.
    QCOMPARE(d.changelog_scroll->verticalScrollBar()->maximum(), 0);
    // The buttons come last and have to stay inside the dialog however far the versions push them.
    QVERIFY(d.website_btn->geometry().bottom() < d.height());
}

void WindowsTest::direction_controls_shown_data()
{
    // Which text of the reply, what the server sent and what the dialog shows after its caption.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");
    // U+202E makes what follows run from right to left, so gpj.exe would be drawn as exe.jpg. The
    // column "sent" holds the one character itself, while "shown" holds a backslash, a u and four
    // hex digits as ordinary text.
    QTest::newRow("override in the latest version")
        << "version" << QStringLiteral("v2.0\u202Egpj.exe") << QStringLiteral("v2.0\\u202Egpj.exe");
    QTest::newRow("embeddings and pop in the notes")
        << "changelog" << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De")
        << QStringLiteral("a\\u202Ab\\u202Bc\\u202Cd\\u202De");
    // Isolates are a newer set of controls than the embeddings above and lie in a range of their
    // own, U+2066 to U+2069, so a check of the older range alone would miss them.
    QTest::newRow("isolates in the notes")
        << "changelog" << QStringLiteral("\u2066x\u2067y\u2068z\u2069")
        << QStringLiteral("\\u2066x\\u2067y\\u2068z\\u2069");
    // Marks are invisible and change only the order of the characters around them; U+061C lies far
    // from the other two.
    QTest::newRow("marks in the current version")
        << "current_version" << QStringLiteral("v1\u200E.\u200F1\u061C")
        << QStringLiteral("v1\\u200E.\\u200F1\\u061C");
    // Right-to-left script itself and other invisible characters are the server's own text.
    QTest::newRow("Arabic and a zero-width joiner kept")
        << "version" << QStringLiteral("\u0627\u0644\u0625\u0635\u062F\u0627\u0631 2\u200D")
        << QStringLiteral("\u0627\u0644\u0625\u0635\u062F\u0627\u0631 2\u200D");
}

void WindowsTest::direction_controls_shown()
{
    QFETCH(QString, field);
    QFETCH(QString, sent);
    QFETCH(QString, shown);
    UpdateFixture fx;
    QJsonObject o = reply("");
    QJsonObject latest = o.value(QStringLiteral("latest_version")).toObject();
    // The current version sits in the reply itself, the other two fields inside latest_version, so
    // they are inserted at different levels.
    if (field == QLatin1String("current_version"))
        o.insert(field, sent);
    else
        latest.insert(field, sent);
    o.insert(QStringLiteral("latest_version"), latest);
    // Never shown: the labels have their texts once the constructor is done.
    update::UpdateDialog d(o);
    const std::pair<QLabel*, QString> labels[] = {
        {d.current_version_label, QStringLiteral("current_version")},
        {d.latest_version_label, QStringLiteral("version")},
        {d.changelog_label, QStringLiteral("changelog")},
    };
    // The label under test has to end with the expected text, and all three are searched for the
    // twelve controls, so a caption or a neighbouring field cannot bring one in either.
    for (const auto& [label, name] : labels) {
        if (name == field)
            QVERIFY2(label->text().endsWith(QStringLiteral(": ") + shown), qPrintable(label->text()));
        // No mark, embedding, override or isolate is left to act.
        for (const QChar c : label->text())
            QVERIFY2(!QStringLiteral("\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069")
                          .contains(c),
                     qPrintable(QString::number(c.unicode(), 16)));
    }
    // The reply itself is left as it came.
    QCOMPARE(d.update_info, o);
}

// Creates a full QApplication, which the widgets of these tests need.
QTEST_MAIN(WindowsTest)
#include "test_windows.moc"
