// The help folder as the per-user tree holds it: a symbolic link into the installed resources.
// Reached that way, its pages are listed and show their pictures and style sheet.

#include <QtTest>

#include "support_help.h"

using namespace helptest;
using help::HelpWindow;

// Each row builds an installed tree in a temporary directory, links a per-user folder to it, makes
// that folder the working directory and opens a HelpWindow there. The row's flag decides whether
// the working directory is itself reached through a second link. The result is judged by what the
// web view rendered and by a log free of refusals.
class LinkedFolderTest : public QObject {
    Q_OBJECT
private slots:
    void pages_through_a_link_data();
    void pages_through_a_link();
};

void LinkedFolderTest::pages_through_a_link_data()
{
    QTest::addColumn<bool>("linked_home");
    QTest::newRow("help folder is a link") << false;
    // A home that is itself a link (a moved /home) adds one more to resolve.
    QTest::newRow("working folder reached through a link too") << true;
}

void LinkedFolderTest::pages_through_a_link()
{
    QFETCH(bool, linked_home);
    QTemporaryDir dir;
    const QString installed = dir.filePath(QStringLiteral("usr/share/tesmorak"));
    const QString content = installed + QStringLiteral("/Tesmorak HELP/HELPContent");
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    // The style sheet sits one level above the page and the picture beside it, so both relative
    // addresses must resolve through the link.
    write_file(content + QStringLiteral("/1软件简介/1软件简介.html"),
               page("<link rel=stylesheet href=\"../help.css\"><img id=p src=\"pic.png\"><p>简介</p>"));
    write_file(content + QStringLiteral("/1软件简介/pic.png"), png);
    write_file(content + QStringLiteral("/help.css"), "body { color: rgb(1, 2, 3); }");

    const QString tree = dir.filePath(QStringLiteral("data/Tesmorak"));
    QVERIFY(QDir().mkpath(tree));
    QVERIFY(QFile::link(installed + QStringLiteral("/Tesmorak HELP"), tree + QStringLiteral("/Tesmorak HELP")));
    QString work = tree;
    if (linked_home) {
        work = dir.filePath(QStringLiteral("home"));
        QVERIFY(QFile::link(tree, work));
    }
    // Must come before the window is built, which finds its help folder relative to the working
    // directory.
    QVERIFY(QDir::setCurrent(work));

    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(!path_of(w, QStringLiteral("1软件简介")).isEmpty());
    QVERIFY2(body_text(w.content_browser).contains(QStringLiteral("简介")), qPrintable(body_text(w.content_browser)));
    // naturalWidth is 0 until a picture has decoded, and 1 for this one-pixel PNG.
    QVERIFY(QTest::qWaitFor(
        [&] { return js(w.content_browser, "document.getElementById('p').naturalWidth").toInt() == 1; }, 5000));
    // Unstyled text is black, rgb(0, 0, 0), so this colour can only come from help.css.
    QCOMPARE(js(w.content_browser, "getComputedStyle(document.body).color").toString(),
             QStringLiteral("rgb(1, 2, 3)"));
    QVERIFY2(!read_log().contains(QStringLiteral("拒绝")), qPrintable(read_log()));
    // Steps out of the temporary tree before dir's destructor removes it.
    QDir::setCurrent(QDir::tempPath());
}

HELP_TEST_MAIN(LinkedFolderTest)
#include "test_linked_folder.moc"
