/*
 * Drives the first-run wizard with simulated clicks and key presses and looks at what it leaves
 * behind: the page shown, the marker file and the number of callbacks. init() gives each test and
 * data row a fresh temporary folder, because the wizard and check_first_run() work on paths
 * relative to the current directory. The main path runs from a ticked radio through the enabled
 * forward button to page 1 and on to acceptance, which writes the marker, calls back and then
 * closes. Tests of the keyboard wait for an active window first, since Qt reports no focus widget
 * without one.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "shell/wizard.h"

class WizardTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void load_text_file_data();
    void load_text_file();
    void pages_and_buttons();
    void forward_follows_radio_on_each_page();
    void accept_writes_marker_and_calls_back();
    void accept_without_license_folder();
    void closing_writes_nothing();
    void enter_presses_enabled_forward_button_data();
    void enter_presses_enabled_forward_button();
    void enter_goes_forward_again_after_going_back_data();
    void enter_goes_forward_again_after_going_back();
    void escape_dismisses_the_wizard_data();
    void escape_dismisses_the_wizard();

private:
    // Owns the current folder of the running test; replacing it deletes the one before, files
    // included.
    std::unique_ptr<QTemporaryDir> dir_;
};

void WizardTest::init()
{
    // QtTest calls init() before each test function and each data row, so a marker written by one
    // row cannot reach the next.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void WizardTest::load_text_file_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utf-8 text") << QByteArray("协议") << QStringLiteral("协议");
    // CR LF and a lone CR both become a single LF, so the three different line ends here come back
    // as three LFs.
    QTest::newRow("line ends made LF") << QByteArray("a\r\nb\rc\n") << QStringLiteral("a\nb\nc\n");
    // The bytes EF BB BF decode to the one character U+FEFF, which stays in front of the x.
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFx") << QString(QChar(0xFEFF)) + QStringLiteral("x");
}

void WizardTest::load_text_file()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFile f("t.txt");
    // Opened without QIODevice::Text, so the line ends under test reach the disk unchanged.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // load_text_file() opens the file by name, so the buffered bytes have to be written out first.
    f.close();
    QCOMPARE(shell::load_text_file("t.txt"), expected);
}

void WizardTest::pages_and_buttons()
{
    // A missing file yields a message in place of the text, with the path repeated as given,
    // double slash included.
    QCOMPARE(shell::load_text_file("LICENSE//EULA.txt"), QStringLiteral("[文件未找到: LICENSE//EULA.txt]"));
    QFile bad("bad.txt");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // These bytes are not valid UTF-8, so the file is found but gives the read-error message
    // instead of the not-found one.
    bad.write("\xff\xfe\xfd");
    bad.close();
    QVERIFY(shell::load_text_file("bad.txt").startsWith(QStringLiteral("[读取文件错误: ")));

    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [] {});
    QCOMPARE(w.windowTitle(), QStringLiteral("欢迎使用 Tesmorak"));
    QCOMPARE(w.size(), QSize(700, 500));
    QCOMPARE(w.current_page, 0);
    // Page 0 has no back button, so a test may use back_button on page 1 only.
    QVERIFY(!w.page_eula->back_button);
    QCOMPARE(w.page_eula->next_button->text(), QStringLiteral("下一步"));
    QCOMPARE(w.page_eula->title_label->text(), QStringLiteral("最终用户许可协议 (EULA)"));
    QCOMPARE(w.page_eula->agree_radio->text(), QStringLiteral("我已阅读并同意《Tesmorak最终用户许可协议》"));
    QCOMPARE(w.page_privacy->agree_radio->text(), QStringLiteral("我已阅读并同意《Tesmorak隐私政策》"));
    QVERIFY(w.page_eula->text_area->isReadOnly());
    QCOMPARE(w.page_eula->text_area->toPlainText(), QStringLiteral("E"));
    QCOMPARE(w.page_privacy->back_button->text(), QStringLiteral("上一步"));
    QCOMPARE(w.page_privacy->next_button->text(), QStringLiteral("下一步"));
    // Showing the last page renames its forward button; until then it reads 下一步 like the first
    // page's.
    w.show_page(1);
    QCOMPARE(w.page_privacy->next_button->text(), QStringLiteral("开始使用"));
    // The layout still holds one item after a switch, so changing pages does not pile them up in
    // it.
    QCOMPARE(w.layout->count(), 1);
    w.show_page(0);
    w.show_page(1);
    QCOMPARE(w.page_privacy->next_button->text(), QStringLiteral("开始使用"));
}

void WizardTest::forward_follows_radio_on_each_page()
{
    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [] {});
    // isVisible() further down can be true only for a page of a shown window.
    w.show();
    QVERIFY(!w.page_eula->next_button->isEnabled());
    // Pressing forward without agreeing does nothing.
    w.page_eula->next();
    // next() was called directly, past the disabled button, so the refusal comes from next()
    // itself.
    QCOMPARE(w.current_page, 0);
    w.page_eula->agree_radio->setChecked(true);
    QVERIFY(w.page_eula->next_button->isEnabled());
    QTest::mouseClick(w.page_eula->next_button, Qt::LeftButton);
    QCOMPARE(w.current_page, 1);
    // Each page has its own radio: agreeing on page 0 leaves page 1 unticked and its forward
    // button disabled.
    QVERIFY(!w.page_privacy->agree_radio->isChecked());
    QVERIFY(!w.page_privacy->next_button->isEnabled());
    QVERIFY(w.page_privacy->isVisible() && !w.page_eula->isVisible());
    QTest::mouseClick(w.page_privacy->back_button, Qt::LeftButton);
    QCOMPARE(w.current_page, 0);
    // Going back keeps page 0 as it was left.
    QVERIFY(w.page_eula->agree_radio->isChecked());
    QVERIFY(w.page_eula->next_button->isEnabled());
}

void WizardTest::accept_writes_marker_and_calls_back()
{
    // Acceptance does not create this folder, so without it no marker would be written;
    // accept_without_license_folder() covers that case.
    QDir().mkpath("LICENSE");
    int calls = 0;
    bool visible_at_callback = false;
    // The callback reads w by reference, which works because it runs on the click, after w has
    // been constructed.
    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [&] {
        ++calls;
        visible_at_callback = w.isVisible();
    });
    w.show();
    w.show_page(1);
    w.page_privacy->agree_radio->setChecked(true);
    QTest::mouseClick(w.page_privacy->next_button, Qt::LeftButton);
    QCOMPARE(calls, 1);
    QVERIFY(visible_at_callback); // the main window shows before the wizard closes
    QVERIFY(!w.isVisible());
    QFile marker("LICENSE/agreement_accepted.txt");
    QVERIFY(marker.open(QIODevice::ReadOnly));
    // The marker holds exactly these eight bytes, with no line end.
    QCOMPARE(marker.readAll(), QByteArray("accepted"));
    QVERIFY(!shell::check_first_run());
}

void WizardTest::accept_without_license_folder()
{
    int calls = 0;
    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [&] { ++calls; });
    w.show();
    // Called directly, with neither radio ticked: accepting does not look at the radios itself,
    // and it is the forward step of the pages that waits for them.
    w.accept_agreements();
    QCOMPARE(calls, 1);
    QVERIFY(!w.isVisible());
    // With no folder there is no marker, so check_first_run() still answers true although the
    // callback ran and the wizard closed.
    QVERIFY(!QDir("LICENSE").exists());
    QVERIFY(shell::check_first_run());
}

void WizardTest::closing_writes_nothing()
{
    QDir().mkpath("LICENSE");
    int calls = 0;
    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [&] { ++calls; });
    w.show();
    w.show_page(1);
    // Even with the last page ticked, agreement is recorded only by going forward, not by the
    // radio.
    w.page_privacy->agree_radio->setChecked(true);
    w.close();
    QCOMPARE(calls, 0);
    QVERIFY(!QFile::exists("LICENSE/agreement_accepted.txt"));
}

void WizardTest::enter_presses_enabled_forward_button_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page_after"); // -1: accepted
    QTest::newRow("not agreed: nothing") << 0 << false << "radio" << int(Qt::Key_Return) << 0;
    QTest::newRow("agreed, on the radio button") << 0 << true << "radio" << int(Qt::Key_Return) << 1;
    // Key_Enter is a separate code from Key_Return, and the focus sits in a read-only text area,
    // so this row covers both differences at once.
    QTest::newRow("agreed, in the text, keypad Enter") << 0 << true << "text" << int(Qt::Key_Enter) << 1;
    QTest::newRow("agreed on the last page: accepted") << 1 << true << "radio" << int(Qt::Key_Return) << -1;
    QTest::newRow("forward button with the focus") << 1 << true << "forward" << int(Qt::Key_Return) << -1;
    // A focused button takes Enter itself, as in a dialog.
    QTest::newRow("back button with the focus") << 1 << true << "back" << int(Qt::Key_Return) << 0;
    QTest::newRow("not agreed on the last page: nothing") << 1 << false << "text" << int(Qt::Key_Return) << 1;
}

// The widget of page `p` that a test row names for the keyboard's focus.
static QWidget* focus_widget(shell::WizardPage* p, const QString& focus)
{
    // A name other than the three tested here means the forward button. Ask for "back" on page 1
    // only, because page 0 would return null.
    if (focus == QLatin1String("radio"))
        return p->agree_radio;
    if (focus == QLatin1String("text"))
        return p->text_area;
    if (focus == QLatin1String("back"))
        return p->back_button;
    return p->next_button;
}

void WizardTest::enter_presses_enabled_forward_button()
{
    QFETCH(int, page);
    QFETCH(bool, ticked);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, page_after);
    QDir().mkpath("LICENSE");
    int calls = 0;
    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [&] { ++calls; });
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The order counts: the page is shown and ticked before setFocus(), because a hidden widget
    // does not take the focus at once and a disabled forward button does not take it at all.
    w.show_page(page);
    shell::WizardPage* p = w.pages.at(page);
    p->agree_radio->setChecked(ticked);
    QWidget* target = focus_widget(p, focus);
    target->setFocus();
    // The focus may arrive through the event loop, so this polls instead of comparing once.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // Sent where the keyboard sends it: to the widget with the focus, passed up while ignored.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Acceptance leaves one callback, a hidden window and a marker; in the other rows none of the
    // three may appear.
    if (page_after < 0) {
        QCOMPARE(calls, 1);
        QVERIFY(!w.isVisible());
        QVERIFY(!shell::check_first_run());
    } else {
        QCOMPARE(calls, 0);
        QCOMPARE(w.current_page, page_after);
        QVERIFY(w.isVisible());
        QVERIFY(!QFile::exists("LICENSE/agreement_accepted.txt"));
    }
}

void WizardTest::enter_goes_forward_again_after_going_back_data()
{
    QTest::addColumn<bool>("by_mouse"); // 上一步 clicked, else pressed with Enter
    QTest::addColumn<bool>("second_ticked");
    QTest::newRow("上一步 by Enter") << false << false;
    QTest::newRow("上一步 clicked") << true << false;
    // Only this row ends in acceptance, because the last Enter finds the second agreement ticked.
    QTest::newRow("上一步 clicked, both agreed") << true << true;
}

// The keyboard follows the pages: after 上一步, Enter presses 下一步 of the page shown, and on
// the last page again it finds the agreement still ticked or not.
void WizardTest::enter_goes_forward_again_after_going_back()
{
    QFETCH(bool, by_mouse);
    QFETCH(bool, second_ticked);
    QDir().mkpath("LICENSE");
    int calls = 0;
    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [&] { ++calls; });
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Where the keyboard sends it: to the widget with the focus, else to the window.
    auto enter = [&w] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Return); };
    w.page_eula->agree_radio->setChecked(true);
    w.page_eula->next_button->setFocus();
    // enter() looks the focus up at each press, since a page change moves it.
    enter();
    QCOMPARE(w.current_page, 1);
    w.page_privacy->agree_radio->setChecked(second_ticked);
    if (by_mouse) {
        QTest::mouseClick(w.page_privacy->back_button, Qt::LeftButton);
    } else {
        w.page_privacy->back_button->setFocus();
        enter();
    }
    QCOMPARE(w.current_page, 0);
    // Going back puts the focus on page 0's forward button, which is what lets the next Enter go
    // forward without a click.
    QCOMPARE(QApplication::focusWidget(), w.page_eula->next_button);
    enter();
    QCOMPARE(w.current_page, 1);
    // After the page change the focus must not stay on a widget of the page just hidden.
    QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
    enter();
    // With the second radio ticked this Enter accepts, giving one callback and a hidden window;
    // unticked, it gives neither.
    QCOMPARE(calls, second_ticked ? 1 : 0);
    QCOMPARE(w.isVisible(), !second_ticked);
}

void WizardTest::escape_dismisses_the_wizard_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::newRow("first page, in the text") << 0 << "text";
    QTest::newRow("last page, agreed, on 开始使用") << 1 << "forward";
    QTest::newRow("last page, on 上一步") << 1 << "back";
}

// Escape dismisses the wizard as closing its window does: nothing written, nothing called.
void WizardTest::escape_dismisses_the_wizard()
{
    QFETCH(int, page);
    QFETCH(QString, focus);
    QDir().mkpath("LICENSE");
    int calls = 0;
    shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [&] { ++calls; });
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.show_page(page);
    shell::WizardPage* p = w.pages.at(page);
    // Ticked in each row, so a missing marker is due to Escape and not to a lack of agreement. It
    // also enables the forward button for the row that focuses it.
    p->agree_radio->setChecked(true);
    QWidget* target = focus_widget(p, focus);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(calls, 0);
    QVERIFY(!QFile::exists("LICENSE/agreement_accepted.txt"));
    QVERIFY(shell::check_first_run());
}

QTEST_MAIN(WizardTest)
#include "test_wizard.moc"
