#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "core/program_tree.h"

// The program's own tree: a start from any folder ends in a complete tree. The installed
// resources are a small fixture; HOME is a temporary folder and XDG_DATA_HOME is unset, so the
// per-user tree is HOME/.local/share/Tesmorak.
class ProgramTreeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void complete_tree_data();
    void complete_tree();
    void start_folder_data();
    void start_folder();
    void second_start_copies_nothing_again();
    void upgrade_refreshes_resources_and_keeps_users_files_data();
    void upgrade_refreshes_resources_and_keeps_users_files();
    void tree_that_cannot_be_made_data();
    void tree_that_cannot_be_made();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString installed_, home_, start_, user_;
    QString reported_;
    int reports_ = 0;
};

static void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

static QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

static void make_tree(const QString& root)
{
    for (const char* file : {"korpe/c - COPY.dxf", "korpe/c-tb.dxf", "korpe/fig.dxf",
                             "fonts/SourceHanSansSC-Regular.otf", "fonts/SourceHanSansSC-Bold.otf",
                             "logo/main.png", "LICENSE/EULA.txt"})
        write(root + QLatin1Char('/') + QString::fromUtf8(file), QByteArray("v1 ") + file);
    write(root + QStringLiteral("/PrivacyPolicy/隐私政策.txt"), "v1 privacy");
    write(root + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html"), "v1 help");
}

void ProgramTreeTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    installed_ = dir_->filePath(QStringLiteral("usr/share/tesmorak"));
    home_ = dir_->filePath(QStringLiteral("home"));
    start_ = dir_->filePath(QStringLiteral("start"));
    user_ = home_ + QStringLiteral("/.local/share/Tesmorak");
    make_tree(installed_);
    QDir().mkpath(home_);
    QDir().mkpath(start_);
    qputenv("HOME", home_.toUtf8());
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(QDir::setCurrent(start_));
    reported_.clear();
    reports_ = 0;
    core::set_tree_error_report([this](const QString& text) {
        reported_ = text;
        ++reports_;
    });
}

void ProgramTreeTest::cleanup()
{
    QDir::setCurrent(QDir::tempPath());
    QFile::setPermissions(home_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ProgramTreeTest::complete_tree_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("complete");
    QTest::newRow("everything there") << QString() << true;
    QTest::newRow("no help pages") << QStringLiteral("Tesmorak HELP") << true;
    QTest::newRow("no condition template") << QStringLiteral("korpe/c - COPY.dxf") << false;
    QTest::newRow("no tray template") << QStringLiteral("korpe/c-tb.dxf") << false;
    QTest::newRow("no graphical template") << QStringLiteral("korpe/fig.dxf") << false;
    QTest::newRow("no regular font") << QStringLiteral("fonts/SourceHanSansSC-Regular.otf") << false;
    QTest::newRow("no bold font") << QStringLiteral("fonts/SourceHanSansSC-Bold.otf") << false;
}

void ProgramTreeTest::complete_tree()
{
    QFETCH(QString, removed);
    QFETCH(bool, complete);
    if (!removed.isEmpty()) {
        const QString path = installed_ + QLatin1Char('/') + removed;
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        // A folder of the file's name is not the file.
        if (!complete)
            QVERIFY(QDir().mkpath(path));
    }
    QCOMPARE(core::is_complete_tree(installed_), complete);
}

void ProgramTreeTest::start_folder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("stays");
    QTest::newRow("an empty folder") << QStringLiteral("start") << false;
    QTest::newRow("a complete tree") << QStringLiteral("run") << true;
    // The installed resources are read-only: their folder is no place for logs.
    QTest::newRow("the installed resources") << QStringLiteral("usr/share/tesmorak") << false;
}

void ProgramTreeTest::start_folder()
{
    QFETCH(QString, start);
    QFETCH(bool, stays);
    make_tree(dir_->filePath(QStringLiteral("run")));
    // What a developer's or an earlier user's tree holds must not reach a new user.
    write(installed_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(installed_ + QStringLiteral("/Log/tsmain.log"), "someone else's record");
    const QString folder = dir_->filePath(start);
    QVERIFY(QDir::setCurrent(folder));

    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    if (stays) {
        QCOMPARE(QDir::currentPath(), QFileInfo(folder).canonicalFilePath());
        QVERIFY(!QFileInfo::exists(user_));
        return;
    }
    QCOMPARE(QDir::currentPath(), QFileInfo(user_).canonicalFilePath());
    QVERIFY(core::is_complete_tree(user_));
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c-tb.dxf")), QByteArray("v1 korpe/c-tb.dxf"));
    QCOMPARE(read(user_ + QStringLiteral("/logo/main.png")), QByteArray("v1 logo/main.png"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/EULA.txt")), QByteArray("v1 LICENSE/EULA.txt"));
    QCOMPARE(read(user_ + QStringLiteral("/PrivacyPolicy/隐私政策.txt")), QByteArray("v1 privacy"));
    QCOMPARE(read(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html")),
             QByteArray("v1 help"));
    QVERIFY(!QFileInfo::exists(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")));
    QVERIFY(!QFileInfo::exists(user_ + QStringLiteral("/Log")));
    if (start == QLatin1String("start"))
        QVERIFY(QDir(start_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void ProgramTreeTest::second_start_copies_nothing_again()
{
    QVERIFY(core::enter_program_tree(installed_));
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "first run\n");
    // A copy that is not made again keeps what was put in it.
    write(user_ + QStringLiteral("/fonts/SourceHanSansSC-Bold.otf"), "untouched");

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(QDir::currentPath(), QFileInfo(user_).canonicalFilePath());
    QCOMPARE(read(user_ + QStringLiteral("/fonts/SourceHanSansSC-Bold.otf")), QByteArray("untouched"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("first run\n"));
}

void ProgramTreeTest::upgrade_refreshes_resources_and_keeps_users_files_data()
{
    QTest::addColumn<bool>("from_user_tree");
    QTest::newRow("started from another folder") << false;
    // The per-user tree is complete, yet it is no reason to skip the refresh.
    QTest::newRow("started inside the per-user tree") << true;
}

void ProgramTreeTest::upgrade_refreshes_resources_and_keeps_users_files()
{
    QFETCH(bool, from_user_tree);
    QVERIFY(core::enter_program_tree(installed_));
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "first run\n");

    // The newer version changes a template and the agreement, adds a page and drops one.
    write(installed_ + QStringLiteral("/korpe/c - COPY.dxf"), "v2 condition template");
    write(installed_ + QStringLiteral("/LICENSE/EULA.txt"), "v2 EULA");
    write(installed_ + QStringLiteral("/Tesmorak HELP/HELPContent/6图解求理论板/6图解求理论板.html"), "v2 page");
    QVERIFY(QFile::remove(installed_ + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html")));

    QVERIFY(QDir::setCurrent(from_user_tree ? user_ : start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c - COPY.dxf")), QByteArray("v2 condition template"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/EULA.txt")), QByteArray("v2 EULA"));
    QCOMPARE(read(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/6图解求理论板/6图解求理论板.html")),
             QByteArray("v2 page"));
    QVERIFY(!QFileInfo::exists(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html")));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("first run\n"));
}

void ProgramTreeTest::tree_that_cannot_be_made_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only home") << QStringLiteral("read-only home") << QStringLiteral("无法创建目录");
    QTest::newRow("a file where the tree goes") << QStringLiteral("file") << QStringLiteral("无法创建目录");
    QTest::newRow("resources not installed") << QStringLiteral("no resources")
                                             << QStringLiteral("安装的程序资源不完整或不存在");
}

void ProgramTreeTest::tree_that_cannot_be_made()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, cause);
    if (obstacle == QLatin1String("read-only home")) {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        QVERIFY(QFile::setPermissions(home_, QFile::ReadOwner | QFile::ExeOwner));
    } else if (obstacle == QLatin1String("file")) {
        write(home_ + QStringLiteral("/.local"), "not a folder");
    } else {
        QVERIFY(QFile::remove(installed_ + QStringLiteral("/korpe/fig.dxf")));
    }

    QVERIFY(!core::enter_program_tree(installed_));
    QCOMPARE(reports_, 1);
    QVERIFY2(reported_.startsWith(QStringLiteral("无法建立程序的用户目录: ") + cause), qPrintable(reported_));
    QCOMPARE(QDir::currentPath(), QFileInfo(start_).canonicalFilePath());
    QVERIFY(QDir(start_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

QTEST_APPLESS_MAIN(ProgramTreeTest)
#include "test_program_tree.moc"
