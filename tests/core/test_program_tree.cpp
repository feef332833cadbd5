#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/program_tree.h"

// The program's own tree: a start from any folder ends in a complete tree. The installed
// resources are a small fixture; HOME is a temporary folder and XDG_DATA_HOME is unset, so the
// per-user tree is HOME/.local/share/Tesmorak. It reaches the installed parts by links and holds
// only what the user writes.
class ProgramTreeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void complete_tree_data();
    void complete_tree();
    void start_folder_data();
    void start_folder();
    void second_start_changes_nothing();
    void upgrade_refreshes_resources_and_keeps_users_files_data();
    void upgrade_refreshes_resources_and_keeps_users_files();
    void removed_installed_part_is_gone_data();
    void removed_installed_part_is_gone();
    void copied_tree_of_an_earlier_version_is_converted();
    void links_follow_the_installation_started();
    void data_home_without_home();
    void relative_data_home_does_not_count();
    void tree_that_cannot_be_made_data();
    void tree_that_cannot_be_made();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString installed_, home_, start_, user_;
    QString reported_;
    int reports_ = 0;
    QStringList mounts_;
    // Makes `folder` read-only for this process: a read-only tmpfs over it where we may mount
    // (root, whom permissions do not bind), else its permissions. The answer is the system's
    // cause in the user's words, or nothing when neither can be done.
    QString make_read_only(const QString& folder);
};

QString ProgramTreeTest::make_read_only(const QString& folder)
{
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) ? QStringLiteral("没有写入权限")
                                                                                 : QString();
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        return QString();
    mounts_ << folder;
    return QStringLiteral("位于只读的文件系统上");
}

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
    write(root + QStringLiteral("/Tesmorak HELP/HELPContent/help.css"), "v1 css");
}

// What is at the path itself, links not followed.
static bool is_link(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

static bool is_real_folder(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool nothing_at(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0;
}

static QString link_target(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n <= 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}

// The plain files below `root` (links not followed), relative: what the tree holds of its own.
static QStringList plain_files(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!is_link(path) && !is_real_folder(path))
            files << QDir(root).relativeFilePath(path);
    }
    files.sort();
    return files;
}

// Every entry below `root` with its inode and change time: a second pass that re-made anything
// shows up as a difference.
static QStringList entry_stamps(const QString& root)
{
    QStringList stamps;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
            stamps << QStringLiteral("%1 %2 %3.%4")
                          .arg(QDir(root).relativeFilePath(path))
                          .arg(qulonglong(st.st_ino))
                          .arg(qlonglong(st.st_ctim.tv_sec))
                          .arg(qlonglong(st.st_ctim.tv_nsec));
    }
    stamps.sort();
    return stamps;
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
    for (const QString& folder : std::as_const(mounts_))
        QVERIFY2(::umount2(QFile::encodeName(folder).constData(), MNT_DETACH) == 0, qPrintable(folder));
    mounts_.clear();
    QFile::setPermissions(home_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(user_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("XDG_DATA_HOME");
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
    // Nothing is copied: the installed folders are links, and the folder the marker goes into is
    // a real one whose installed files are links.
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    for (const QString& folder : {QStringLiteral("korpe"), QStringLiteral("fonts"), QStringLiteral("logo"),
                                  QStringLiteral("PrivacyPolicy"), QStringLiteral("Tesmorak HELP")})
        QCOMPARE(link_target(user_ + QLatin1Char('/') + folder), installed + QLatin1Char('/') + folder);
    QVERIFY(is_real_folder(user_ + QStringLiteral("/LICENSE")));
    QCOMPARE(link_target(user_ + QStringLiteral("/LICENSE/EULA.txt")), installed + QStringLiteral("/LICENSE/EULA.txt"));
    QCOMPARE(plain_files(user_), QStringList());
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

void ProgramTreeTest::second_start_changes_nothing()
{
    QVERIFY(core::enter_program_tree(installed_));
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "first run\n");
    const QStringList before = entry_stamps(user_);

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(QDir::currentPath(), QFileInfo(user_).canonicalFilePath());
    QCOMPARE(entry_stamps(user_), before);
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
    write(installed_ + QStringLiteral("/LICENSE/NOTICE.txt"), "v2 notice");
    write(installed_ + QStringLiteral("/samples/塔.dxf"), "v2 sample");

    QVERIFY(QDir::setCurrent(from_user_tree ? user_ : start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c - COPY.dxf")), QByteArray("v2 condition template"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/EULA.txt")), QByteArray("v2 EULA"));
    QCOMPARE(read(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/6图解求理论板/6图解求理论板.html")),
             QByteArray("v2 page"));
    QVERIFY(!QFileInfo::exists(user_ + QStringLiteral("/Tesmorak HELP/HELPContent/1软件简介/1软件简介.html")));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/NOTICE.txt")), QByteArray("v2 notice"));
    QCOMPARE(read(user_ + QStringLiteral("/samples/塔.dxf")), QByteArray("v2 sample"));
    QCOMPARE(plain_files(user_), QStringList({QStringLiteral("LICENSE/agreement_accepted.txt"),
                                              QStringLiteral("Log/tsmain.log")}));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("first run\n"));
}

void ProgramTreeTest::removed_installed_part_is_gone_data()
{
    QTest::addColumn<QString>("removed");
    QTest::newRow("a file in a linked folder") << QStringLiteral("Tesmorak HELP/HELPContent/help.css");
    QTest::newRow("a file beside the marker") << QStringLiteral("LICENSE/EULA.txt");
    QTest::newRow("a whole folder") << QStringLiteral("logo");
}

// What the package no longer has is not found in the per-user tree: no stale copy, no dead link.
void ProgramTreeTest::removed_installed_part_is_gone()
{
    QFETCH(QString, removed);
    QVERIFY(core::enter_program_tree(installed_));
    QVERIFY(QFileInfo::exists(user_ + QLatin1Char('/') + removed));
    const QString path = installed_ + QLatin1Char('/') + removed;
    QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));

    QVERIFY(QDir::setCurrent(start_));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QVERIFY2(nothing_at(user_ + QLatin1Char('/') + removed), qPrintable(removed));
    QVERIFY(core::is_complete_tree(user_));
    QCOMPARE(plain_files(user_), QStringList());
}

// A tree that an earlier version filled with copies: the copies give way to links, what the user
// wrote stays, and what that version brought and this one has not goes.
void ProgramTreeTest::copied_tree_of_an_earlier_version_is_converted()
{
    make_tree(user_);
    write(user_ + QStringLiteral("/fonts/OldFace.otf"), "dropped since");
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "earlier runs\n");
    write(user_ + QStringLiteral("/korpe/我的模板.dxf"), "the user's own");
    QStringList copied = plain_files(user_);
    copied.removeAll(QStringLiteral("LICENSE/agreement_accepted.txt"));
    copied.removeAll(QStringLiteral("Log/tsmain.log"));
    copied.removeAll(QStringLiteral("korpe/我的模板.dxf"));
    write(user_ + QStringLiteral("/.installed-resources"),
          (QStringList{QStringLiteral("0123abcd")} + copied).join(QLatin1Char('\n')).toUtf8() + '\n');

    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QVERIFY(core::is_complete_tree(user_));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("earlier runs\n"));
    QCOMPARE(plain_files(user_), QStringList({QStringLiteral("LICENSE/agreement_accepted.txt"),
                                              QStringLiteral("Log/tsmain.log"),
                                              QStringLiteral("korpe/我的模板.dxf")}));
    const QString installed = QFileInfo(installed_).canonicalFilePath();
    QCOMPARE(link_target(user_ + QStringLiteral("/fonts")), installed + QStringLiteral("/fonts"));
    QVERIFY(nothing_at(user_ + QStringLiteral("/fonts/OldFace.otf")));
    // The folder with the user's file stays, its installed files linked into it.
    QVERIFY(is_real_folder(user_ + QStringLiteral("/korpe")));
    QCOMPARE(link_target(user_ + QStringLiteral("/korpe/c-tb.dxf")), installed + QStringLiteral("/korpe/c-tb.dxf"));
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c-tb.dxf")), QByteArray("v1 korpe/c-tb.dxf"));

    // Once it holds nothing of the user's, it becomes a link like the others.
    QVERIFY(QFile::remove(user_ + QStringLiteral("/korpe/我的模板.dxf")));
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(link_target(user_ + QStringLiteral("/korpe")), installed + QStringLiteral("/korpe"));
}

// A program of another installation (the build's own, say) started from outside its tree takes
// the same per-user tree: its links then lead to that installation's resources.
void ProgramTreeTest::links_follow_the_installation_started()
{
    QVERIFY(core::enter_program_tree(installed_));
    write(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt"), "accepted");
    write(user_ + QStringLiteral("/Log/tsmain.log"), "first run\n");
    const QString other = dir_->filePath(QStringLiteral("build/run"));
    make_tree(other);
    write(other + QStringLiteral("/korpe/c-tb.dxf"), "built");

    QVERIFY(core::enter_program_tree(other));
    QCOMPARE(reports_, 0);
    const QString built = QFileInfo(other).canonicalFilePath();
    for (const QString& entry : {QStringLiteral("korpe"), QStringLiteral("fonts"), QStringLiteral("LICENSE/EULA.txt")})
        QCOMPARE(link_target(user_ + QLatin1Char('/') + entry), built + QLatin1Char('/') + entry);
    QCOMPARE(read(user_ + QStringLiteral("/korpe/c-tb.dxf")), QByteArray("built"));
    QCOMPARE(read(user_ + QStringLiteral("/LICENSE/agreement_accepted.txt")), QByteArray("accepted"));
    QCOMPARE(read(user_ + QStringLiteral("/Log/tsmain.log")), QByteArray("first run\n"));
}

// The data location comes from XDG_DATA_HOME when that is set; only without it is HOME needed.
void ProgramTreeTest::data_home_without_home()
{
    const QString data = dir_->filePath(QStringLiteral("data"));
    qunsetenv("HOME");
    qputenv("XDG_DATA_HOME", data.toUtf8());
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(QDir::currentPath(), QFileInfo(data + QStringLiteral("/Tesmorak")).canonicalFilePath());
    QVERIFY(core::is_complete_tree(data + QStringLiteral("/Tesmorak")));
}

// The XDG rules: a relative XDG_DATA_HOME is no data location; the tree goes below HOME, not
// below the folder the program was started in.
void ProgramTreeTest::relative_data_home_does_not_count()
{
    qputenv("XDG_DATA_HOME", "data");
    QVERIFY(core::enter_program_tree(installed_));
    QCOMPARE(reports_, 0);
    QCOMPARE(QDir::currentPath(), QFileInfo(user_).canonicalFilePath());
    QVERIFY(core::is_complete_tree(user_));
    QVERIFY(QDir(start_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void ProgramTreeTest::tree_that_cannot_be_made_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("cause");
    // %1 is the per-user tree, %2 the cause of a read-only folder.
    QTest::newRow("read-only home") << QStringLiteral("read-only home") << QStringLiteral("无法创建目录: %1: %2");
    QTest::newRow("a file where the tree goes")
        << QStringLiteral("file") << QStringLiteral("无法创建目录: %1: 路径中有一段是文件，不是文件夹");
    QTest::newRow("resources not installed") << QStringLiteral("no resources")
                                             << QStringLiteral("安装的程序资源不完整或不存在");
    // The folder of the agreement marker is the first thing made in it.
    QTest::newRow("read-only tree") << QStringLiteral("read-only tree")
                                    << QStringLiteral("无法创建目录: %1/LICENSE: %2");
    // Qt would answer the root folder for a missing home: nothing may be made there.
    QTest::newRow("HOME unset") << QStringLiteral("HOME unset") << QStringLiteral("找不到用户的数据目录（HOME 未设置）");
    QTest::newRow("HOME empty") << QStringLiteral("HOME empty") << QStringLiteral("找不到用户的数据目录（HOME 未设置）");
    QTest::newRow("HOME unset, XDG_DATA_HOME relative")
        << QStringLiteral("HOME unset, relative data home") << QStringLiteral("找不到用户的数据目录（HOME 未设置）");
}

void ProgramTreeTest::tree_that_cannot_be_made()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, cause);
    QString read_only;
    if (obstacle == QLatin1String("read-only home")) {
        read_only = make_read_only(home_);
        if (read_only.isEmpty())
            QSKIP("neither a read-only mount nor permissions can be had here");
    } else if (obstacle == QLatin1String("file")) {
        write(home_ + QStringLiteral("/.local"), "not a folder");
    } else if (obstacle == QLatin1String("read-only tree")) {
        QVERIFY(QDir().mkpath(user_));
        read_only = make_read_only(user_);
        if (read_only.isEmpty())
            QSKIP("neither a read-only mount nor permissions can be had here");
    } else if (obstacle == QLatin1String("HOME unset")) {
        qunsetenv("HOME");
    } else if (obstacle == QLatin1String("HOME unset, relative data home")) {
        qunsetenv("HOME");
        qputenv("XDG_DATA_HOME", "data");
    } else if (obstacle == QLatin1String("HOME empty")) {
        qputenv("HOME", QByteArray());
    } else {
        QVERIFY(QFile::remove(installed_ + QStringLiteral("/korpe/fig.dxf")));
    }

    const bool root_tree_was_there = QFileInfo::exists(QStringLiteral("/.local/share/Tesmorak"));

    QVERIFY(!core::enter_program_tree(installed_));
    QCOMPARE(reports_, 1);
    if (cause.contains(QLatin1String("%2")))
        cause = cause.arg(user_, read_only);
    else if (cause.contains(QLatin1String("%1")))
        cause = cause.arg(user_);
    QVERIFY2(reported_.startsWith(QStringLiteral("无法建立程序的用户目录: ") + cause), qPrintable(reported_));
    QCOMPARE(QDir::currentPath(), QFileInfo(start_).canonicalFilePath());
    QVERIFY(QDir(start_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.local/share/Tesmorak")), root_tree_was_there);
}

QTEST_APPLESS_MAIN(ProgramTreeTest)
#include "test_program_tree.moc"
