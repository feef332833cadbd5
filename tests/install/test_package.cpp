/*
 * Checks the finished package from the outside, by running tools and the packaged programs as
 * child processes and judging their exit statuses, output, files and logs. initTestCase() runs
 * first and fills deb_ and root_; every later test reads one or both of them and none changes
 * them, so a failure there ends the whole run. The checks of the unpacked tree use run(),
 * show_page() or plain file reads. The tests that start the programs set up their own QProcess,
 * with an environment in which home, data folder and display are the test's own. A function ending
 * in _data supplies the rows for the test of the same name.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/tree_listing.h"

// The Debian package as a user gets it: made by CPack from the build, unpacked with dpkg-deb into
// a scratch folder, and its program started from another folder with a home of its own.
class PackageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contents_data();
    void contents();
    void lintian_accepts_it();
    void control_fields();
    void manual_pages_data();
    void manual_pages();
    void manual_pages_name_what_their_translations_name_data();
    void manual_pages_name_what_their_translations_name();
    void hardened_programs_data();
    void hardened_programs();
    void no_path_of_the_build_data();
    void no_path_of_the_build();
    void dependencies_data();
    void dependencies();
    void desktop_entry();
    void starts_from_another_folder_data();
    void starts_from_another_folder();
    void tree_that_cannot_be_made_ends_with_status_1_data();
    void tree_that_cannot_be_made_ends_with_status_1();
    void help_program_starts_from_another_folder();
    void root_keeps_out_of_a_users_home_data();
    void root_keeps_out_of_a_users_home();

private:
    // Holds the package and its unpacked tree and removes them when the test object is destroyed.
    QTemporaryDir scratch_;
    // deb_ is the path of the package file and root_ the folder it is unpacked in. Paths inside
    // the package, such as usr/bin, are appended to root_.
    QString deb_, root_;
};

// Runs a program to its end; the answer is its exit status, -1 when it did not end in time.
static int run(const QString& program, const QStringList& args, QByteArray* output = nullptr,
               int timeout_ms = 120000, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Error messages come in the same stream as the output, so a failed check can show what the
    // tool complained about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // This is also false when the program could not be started at all, so a tool that is not
    // installed gives -1 as well.
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        // After the kill the process still has to be waited for, or QProcess would be destroyed
        // while it is running.
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = p.readAll();
    // A program ended by a signal has no exit status of its own. It gives -1, so a crash can never
    // pass for 0.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A manual page as man shows it on a terminal 80 columns wide: its exit status, the page and
// what groff said.
struct ShownPage {
    // Stays at -1 unless man has ended normally, so a page that was never shown is seen as a
    // failure.
    int status = -1;
    QString shown, messages;
};

// The two output channels are kept apart, unlike in run(), because the page and the messages about
// it are judged separately.
static ShownPage show_page(const QString& path)
{
    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale gives UTF-8 output and untranslated messages, and a fixed width gives the
    // same line breaks whatever terminal the test was started from.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    man.setProcessEnvironment(env);
    // With -l the argument is a file and not a name to look up, so a page already installed on the
    // machine is not shown instead.
    man.start(QStringLiteral("man"), {QStringLiteral("-l"), QStringLiteral("-Tutf8"), path});
    ShownPage page;
    // The page goes back with status -1, and the destructor of QProcess kills the man that is
    // still running.
    if (!man.waitForFinished(30000))
        return page;
    page.status = man.exitStatus() == QProcess::NormalExit ? man.exitCode() : -1;
    page.shown = QString::fromUtf8(man.readAllStandardOutput());
    page.messages = QString::fromUtf8(man.readAllStandardError());
    return page;
}

// Qt Test calls this once before the other tests and runs none of them if it fails.
void PackageTest::initTestCase()
{
    QVERIFY(scratch_.isValid());
    const QString out = scratch_.filePath(QStringLiteral("out"));
    QByteArray log;
    // With -B the package is written into the scratch folder, so an older one lying in the build
    // folder cannot be picked up below.
    QCOMPARE(run(QStringLiteral("cpack"),
                 {QStringLiteral("--config"), QStringLiteral(TESMORAK_BINARY_DIR "/CPackConfig.cmake"),
                  QStringLiteral("-B"), out},
                 &log),
             0);
    // The file name is made by the packaging, so it is found by its ending. There must be exactly
    // one: none means that CPack made something else, and two would leave open which one to test.
    const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QVERIFY2(debs.size() == 1, log.constData());
    deb_ = out + QLatin1Char('/') + debs.first();
    root_ = scratch_.filePath(QStringLiteral("root"));
    // Option -x only unpacks the files. It runs no maintainer script and does not touch the
    // package database, so the package does not have to be installed.
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root_}), 0);
}

void PackageTest::contents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("present");
    // The path serves as the name of the row too, so a failure names the file.
    for (const char* path : {"usr/bin/Tesmorak", "usr/bin/TesmorakHelp",
                             "usr/share/tesmorak/korpe/c - COPY.dxf", "usr/share/tesmorak/korpe/c-tb.dxf",
                             "usr/share/tesmorak/korpe/fig.dxf",
                             "usr/share/tesmorak/fonts/SourceHanSansSC-Regular.otf",
                             "usr/share/tesmorak/fonts/SourceHanSansSC-Bold.otf",
                             "usr/share/tesmorak/logo/main.png", "usr/share/tesmorak/LICENSE/EULA.txt",
                             "usr/share/tesmorak/Tesmorak HELP/HELPContent/help.css",
                             "usr/share/applications/tesmorak.desktop",
                             "usr/share/icons/hicolor/16x16/apps/tesmorak.png",
                             "usr/share/icons/hicolor/48x48/apps/tesmorak.png",
                             "usr/share/icons/hicolor/256x256/apps/tesmorak.png",
                             "usr/share/doc/tesmorak/copyright", "usr/share/doc/tesmorak/EULA.txt",
                             "usr/share/doc/tesmorak/changelog.Debian.gz",
                             "usr/share/man/man1/Tesmorak.1.gz", "usr/share/man/man1/TesmorakHelp.1.gz",
                             "usr/share/man/zh_CN/man1/Tesmorak.1.gz", "usr/share/man/zh_CN/man1/TesmorakHelp.1.gz",
                             "usr/share/lintian/overrides/tesmorak"})
        QTest::newRow(path) << QString::fromUtf8(path) << true;
    // Given a row name of its own because the path holds Chinese characters, while the other rows
    // are named by their plain ASCII paths.
    QTest::newRow("privacy policy") << QStringLiteral("usr/share/tesmorak/PrivacyPolicy/隐私政策.txt") << true;
    // The help window and the web engine come with it; the program finds it beside itself.
    QTest::newRow("help module") << QStringLiteral("usr/lib/tesmorak/" TESMORAK_HELP_MODULE) << true;
    // .xls files are read by a program of its own, found the same way.
    QTest::newRow("xls reader") << QStringLiteral("usr/lib/tesmorak/" TESMORAK_XLS_READER) << true;
    // What a run writes into the build's tree belongs to that run's user.
    QTest::newRow("no log") << QStringLiteral("usr/share/tesmorak/Log") << false;
    // With the marker in the package, every user would seem to have accepted the agreement
    // already; its presence is what makes a start skip the wizard.
    QTest::newRow("no agreement marker") << QStringLiteral("usr/share/tesmorak/LICENSE/agreement_accepted.txt")
                                         << false;
    // The entry belongs in usr/share/applications, where another row expects it, and must not be
    // installed a second time with the program's data. The same goes for the manual pages.
    QTest::newRow("no desktop entry in the tree") << QStringLiteral("usr/share/tesmorak/desktop") << false;
    QTest::newRow("no manual pages in the tree") << QStringLiteral("usr/share/tesmorak/man") << false;
}

void PackageTest::contents()
{
    QFETCH(QString, path);
    QFETCH(bool, present);
    // exists() follows links, so a link whose target is not in the package counts as absent.
    QCOMPARE(QFileInfo::exists(root_ + QLatin1Char('/') + path), present);
}

// Debian's own check of the package: no error and no warning, and none of its hardening notes.
void PackageTest::lintian_accepts_it()
{
    QByteArray report;
    // --display-info adds the notes of the lowest of the three levels to the report, while
    // --fail-on ties the status to errors and warnings alone. The time limit is raised to five
    // minutes.
    const int status = run(QStringLiteral("lintian"),
                           {QStringLiteral("--display-info"), QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb_},
                           &report, 300000);
    QVERIFY2(status == 0, report.constData());
    // A line begins with the letter of its level, such as E: or W:.
    for (const QByteArray& line : report.split('\n')) {
        QVERIFY2(!line.startsWith("E:") && !line.startsWith("W:"), line.constData());
        // These may be mere notes, which do not change the status, so the text has to be searched
        // for them.
        QVERIFY2(!line.contains("hardening-") && !line.contains("ldconfig") && !line.contains("manual-page"),
                 line.constData());
    }
}

void PackageTest::control_fields()
{
    // The status is not looked at: if dpkg-deb fails or the field is absent, the value differs
    // from the expected one and the comparison fails. The value is trimmed because it ends with a
    // line break.
    auto field = [&](const char* name) {
        QByteArray value;
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, QString::fromLatin1(name)}, &value);
        return QString::fromUtf8(value).trimmed();
    };
    QCOMPARE(field("Maintainer"), QStringLiteral(TESMORAK_MAINTAINER));
    QCOMPARE(field("Version"), QStringLiteral(TESMORAK_DEBIAN_VERSION));

    // The changelog's latest entry is this version, signed by the same maintainer.
    QByteArray changelog;
    QCOMPARE(run(QStringLiteral("gzip"), {QStringLiteral("-dc"), root_ + QStringLiteral("/usr/share/doc/tesmorak/changelog.Debian.gz")},
                 &changelog),
             0);
    const QStringList lines = QString::fromUtf8(changelog).split(QLatin1Char('\n'));
    // The newest entry of a Debian changelog stands first. The closing bracket and the blank
    // behind the version are part of the comparison, so a longer version that merely begins the
    // same way does not match.
    QVERIFY2(lines.first().startsWith(QStringLiteral("tesmorak (" TESMORAK_DEBIAN_VERSION ") ")), qPrintable(lines.first()));
    // Each entry ends with a line of the form " -- name <address>  date", so the first such line
    // belongs to the newest entry. The two blanks that separate the address from the date show
    // that the whole maintainer was compared.
    const QStringList signatures = lines.filter(QRegularExpression(QStringLiteral("^ -- ")));
    QVERIFY(!signatures.isEmpty());
    QVERIFY2(signatures.first().startsWith(QStringLiteral(" -- " TESMORAK_MAINTAINER "  ")), qPrintable(signatures.first()));

    // The help module is private to the program: no scripts that run ldconfig, nor any other.
    QByteArray control;
    // The path is passed as an argument and reaches the script as $0, so blanks or quotes in it
    // need no escaping.
    QCOMPARE(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("dpkg-deb --ctrl-tarfile \"$0\" | tar -t"), deb_},
                 &control),
             0);
    // tar lists the members of the control archive, where maintainer scripts and triggers appear
    // under exactly these names.
    for (const char* script : {"preinst", "postinst", "prerm", "postrm", "triggers"})
        QVERIFY2(!control.contains(script), control.constData());
}

void PackageTest::manual_pages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name_line");
    // This is the line as it stands in the page's source, where the dash is written \-; the
    // backslash is doubled for C++.
    QTest::newRow("Tesmorak") << QStringLiteral("man/man1/Tesmorak.1.gz")
                              << QStringLiteral("Tesmorak \\- design documents of a plate distillation column");
    QTest::newRow("TesmorakHelp") << QStringLiteral("man/man1/TesmorakHelp.1.gz")
                                  << QStringLiteral("TesmorakHelp \\- help browser of Tesmorak");
    QTest::newRow("Tesmorak, Chinese") << QStringLiteral("man/zh_CN/man1/Tesmorak.1.gz")
                                       << QStringLiteral("Tesmorak \\- 板式精馏塔设计");
    QTest::newRow("TesmorakHelp, Chinese") << QStringLiteral("man/zh_CN/man1/TesmorakHelp.1.gz")
                                           << QStringLiteral("TesmorakHelp \\- Tesmorak 帮助浏览器");
}

// Each page names its program for whatis and apropos and renders without a message from groff.
void PackageTest::manual_pages()
{
    QFETCH(QString, page);
    QFETCH(QString, name_line);
    const QString path = root_ + QStringLiteral("/usr/share/") + page;
    QByteArray source;
    QCOMPARE(run(QStringLiteral("gzip"), {QStringLiteral("-dc"), path}, &source), 0);
    const QStringList lines = QString::fromUtf8(source).split(QLatin1Char('\n'));
    // The entry for whatis is the line straight after the heading. If the heading is the last
    // line, value() gives an empty text and the comparison fails instead of reading past the end.
    const qsizetype name = lines.indexOf(QRegularExpression(QStringLiteral("^\\.SH (NAME|名称)$")));
    QVERIFY2(name >= 0, source.constData());
    QCOMPARE(lines.value(name + 1), name_line);
    // The placeholder is replaced by the version when the page is built. Finding it here means
    // that the page was packaged in its raw form.
    QVERIFY2(!source.contains("@PROJECT_VERSION@"), source.constData());

    const ShownPage rendered = show_page(path);
    QCOMPARE(rendered.status, 0);
    const QString& shown = rendered.shown;
    // In the shown page \- has become a plain hyphen. The entry also has to fit on one line of the
    // 80 columns, since a wrapped one would not be found.
    QVERIFY2(shown.contains(QString(name_line).replace(QStringLiteral("\\-"), QStringLiteral("-"))), qPrintable(shown));
    // Where the source breaks a line of Chinese text, the page shows no blank: none between two
    // Chinese characters and none beside a full-width mark (a blank between Chinese and a Latin
    // word is the usual spacing).
    if (page.contains(QLatin1String("zh_CN"))) {
        // Bold text may come as a character, a backspace and the character again. Dropping each
        // character that has a backspace behind it leaves the plain text: N, backspace, N, A,
        // backspace, A becomes NA.
        const QString plain = QString(shown).remove(QRegularExpression(QStringLiteral(".\\x08")));
        // Chinese characters together with ideographic punctuation, full-width forms and curly
        // quotes. mark below is the same set without the Chinese characters.
        const QString wide = QStringLiteral("[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}\\x{2018}-\\x{201F}]");
        const QString mark = QStringLiteral("[\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}\\x{2018}-\\x{201F}]");
        // The pattern has three parts: blanks between two wide characters, blanks after a mark and
        // blanks before one. So 设 计 is reported and so is a blank after ，, while 用 man 查看 passes.
        // Blanks at the start or end of a line have no character on one side and do not match.
        const QRegularExpression stray(wide + QStringLiteral(" +") + wide + QLatin1Char('|') + mark +
                                       QStringLiteral(" +\\S|\\S +") + mark);
        const QRegularExpressionMatch m = stray.match(plain);
        QVERIFY2(!m.hasMatch(), qPrintable(m.captured(0)));
    }
    const QString& messages = rendered.messages;
    // groff cannot break lines of Chinese text; anything else it says is a fault of the page.
    for (const QString& line : messages.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(line.contains(QLatin1String("break line")) || line.contains(QLatin1String("adjust line")), qPrintable(line));
}

void PackageTest::manual_pages_name_what_their_translations_name_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("Tesmorak") << QStringLiteral("Tesmorak");
    QTest::newRow("TesmorakHelp") << QStringLiteral("TesmorakHelp");
}

// A page and its Chinese translation tell the same things, so they name the same files, folders,
// marks and variables: a paragraph added to one of them alone shows.
void PackageTest::manual_pages_name_what_their_translations_name()
{
    QFETCH(QString, program);
    // Reduces a page to the sorted list of names in it, so that two languages can be compared
    // without understanding either.
    const auto named = [this](const QString& page) {
        const ShownPage rendered = show_page(root_ + QStringLiteral("/usr/share/") + page);
        // The text in angle brackets cannot come from the pattern below. Should man fail for both
        // pages, the lists would be equal, but the check for XDG_DATA_HOME then fails.
        if (rendered.status != 0)
            return QStringList{QStringLiteral("<man failed>")};
        // Overstruck letters would cut a bold name into pieces, so they are reduced to plain ones
        // first.
        const QString shown = QString(rendered.shown).remove(QRegularExpression(QStringLiteral(".\\x08")));
        // A name is a run of these characters that holds at least one dot, underscore, slash or
        // tilde and ends in a letter or digit. XDG_DATA_HOME and tsmain.log are found, an ordinary
        // word is not. The last condition drops the full stop of a sentence and a closing slash:
        // ~/.local/ gives ~/.local.
        static const QRegularExpression name(QStringLiteral("[A-Za-z0-9_~/.+-]*[._/~][A-Za-z0-9_~/.+-]*[A-Za-z0-9]"));
        QStringList names;
        for (const QRegularExpressionMatch& m : name.globalMatch(shown))
            names << m.captured(0);
        // The languages may mention the names in another order and a different number of times, so
        // only the set is compared.
        names.sort();
        names.removeDuplicates();
        return names;
    };
    const QStringList english = named(QStringLiteral("man/man1/%1.1.gz").arg(program));
    // Guards against a comparison that means nothing: two empty lists would be equal.
    QVERIFY2(english.contains(QStringLiteral("XDG_DATA_HOME")), qPrintable(english.join(QLatin1Char(' '))));
    // Joined into one text so that a failure prints the names and not just the index of the first
    // difference.
    QCOMPARE(named(QStringLiteral("man/zh_CN/man1/%1.1.gz").arg(program)).join(QLatin1Char(' ')),
             english.join(QLatin1Char(' ')));
}

void PackageTest::hardened_programs_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Tesmorak") << QStringLiteral("usr/bin/Tesmorak");
    QTest::newRow("TesmorakHelp") << QStringLiteral("usr/bin/TesmorakHelp");
    QTest::newRow("help module") << QStringLiteral("usr/lib/tesmorak/" TESMORAK_HELP_MODULE);
    QTest::newRow("xls reader") << QStringLiteral("usr/lib/tesmorak/" TESMORAK_XLS_READER);
}

// Built with the distribution's hardening: position independent, relocations read-only and bound
// at start, the stack protector in use.
void PackageTest::hardened_programs()
{
    QFETCH(QString, file);
    QByteArray report;
    // -h gives the file type, -l the segments, -d the dynamic section and --dyn-syms the imported
    // functions, one for each check below. -W keeps an entry on one line, which the pattern for
    // NOW needs.
    QCOMPARE(run(QStringLiteral("readelf"), {QStringLiteral("-W"), QStringLiteral("-h"), QStringLiteral("-l"), QStringLiteral("-d"),
                                             QStringLiteral("--dyn-syms"), root_ + QLatin1Char('/') + file},
                 &report),
             0);
    // A position-independent program and a shared module both have the type DYN; a program with a
    // fixed address has EXEC.
    QVERIFY2(report.contains("DYN ("), "not position independent");
    QVERIFY2(report.contains("GNU_RELRO"), "no read-only relocations");
    // Matches a line such as (FLAGS_1) Flags: NOW PIE. The dot does not cross a line break, so NOW
    // has to stand in the entry of the flags itself.
    QVERIFY2(QRegularExpression(QStringLiteral("\\(FLAGS(_1)?\\)\\s+(Flags: )?.*\\bNOW\\b")).match(QString::fromLatin1(report)).hasMatch(),
             "relocations not bound at start");
    // The compiler calls this function when a guarded stack frame was overwritten. The name among
    // the imported symbols shows that some code in the file is guarded.
    QVERIFY2(report.contains("__stack_chk_fail"), "no stack protector");
}

void PackageTest::no_path_of_the_build_data()
{
    // The marker is needed because the package is only unpacked at run time; the test puts root_
    // in its place. The rows that begin with the build folder are used as they are.
    QTest::addColumn<QString>("file"); // "<root>" is the unpacked package
    const QString built = QStringLiteral(TESMORAK_BINARY_DIR);
    const QString root = QStringLiteral("<root>/");
    QTest::newRow("Tesmorak") << root + QStringLiteral("usr/bin/Tesmorak");
    QTest::newRow("TesmorakHelp") << root + QStringLiteral("usr/bin/TesmorakHelp");
    QTest::newRow("help module") << root + QStringLiteral("usr/lib/tesmorak/" TESMORAK_HELP_MODULE);
    QTest::newRow("xls reader") << root + QStringLiteral("usr/lib/tesmorak/" TESMORAK_XLS_READER);
    // With its debug information, as built.
    QTest::newRow("built Tesmorak") << built + QStringLiteral("/bin/Tesmorak");
    QTest::newRow("built help module") << built + QStringLiteral("/lib/tesmorak/" TESMORAK_HELP_MODULE);
    QTest::newRow("built xls reader") << built + QStringLiteral("/lib/tesmorak/" TESMORAK_XLS_READER);
}

// The programs look for their own files only relative to where they are: no path of the folder
// they were built in, in any encoding a literal may have (Qt keeps its literals in UTF-16), so an
// installed copy never loads code from there, and the build is the same wherever it is made.
void PackageTest::no_path_of_the_build()
{
    QFETCH(QString, file);
    // replace() changes file itself, so the message below names the path that was really opened.
    QFile f(file.replace(QStringLiteral("<root>"), root_));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
    const QByteArray bytes = f.readAll();
    for (const QString& folder : {QStringLiteral(TESMORAK_BINARY_DIR), QStringLiteral(TESMORAK_SOURCE_DIR)}) {
        // The characters are laid out as they lie in memory, two bytes for each unit: on a
        // little-endian machine /b is 2F 00 62 00. The size is given because the zero bytes would
        // otherwise end the text early.
        const QByteArray utf16(reinterpret_cast<const char*>(folder.utf16()), folder.size() * 2);
        // The source folder is searched for as well as the build folder, since messages with
        // __FILE__ or debug information can carry it.
        QVERIFY2(!bytes.contains(folder.toUtf8()), qPrintable(folder));
        QVERIFY2(!bytes.contains(utf16), qPrintable(folder + QStringLiteral(" (UTF-16)")));
    }
}

void PackageTest::dependencies_data()
{
    QTest::addColumn<QString>("package");
    // Some of these can be derived from the linked libraries. Fonts, platform plugins and
    // translations are opened at run time and not linked, so they have to be declared by hand.
    for (const char* name : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6svg6", "libquazip1-qt6-1",
                             "libfreexl1", "qt6-qpa-plugins", "fonts-noto-cjk", "fonts-noto-color-emoji",
                             "qt6-translations-l10n", "libqt6webenginewidgets6"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void PackageTest::dependencies()
{
    QFETCH(QString, package);
    QByteArray depends;
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, QStringLiteral("Depends")}, &depends), 0);
    QStringList names;
    // Only the first word of an entry counts: an entry written as name (>= 1) gives name, and of
    // alternatives such as a | b the first is taken. Comparing whole names keeps libqt6svg6 from
    // being found inside a longer one.
    for (const QString& entry : QString::fromUtf8(depends).split(QLatin1Char(',')))
        names << entry.trimmed().section(QLatin1Char(' '), 0, 0);
    QVERIFY2(names.contains(package), depends.constData());
}

void PackageTest::desktop_entry()
{
    const QString entry = root_ + QStringLiteral("/usr/share/applications/tesmorak.desktop");
    QByteArray report;
    // The validator's status decides. Its report is then searched as well, so an error that did
    // not change the status still shows.
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &report), 0);
    QVERIFY2(!report.contains("error"), report.constData());

    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // contains() on a list compares whole lines, so Name=Tesmorak with anything behind it would
    // not do.
    QVERIFY(lines.contains(QStringLiteral("Name=Tesmorak")));
    QVERIFY(lines.contains(QStringLiteral("Name[zh_CN]=板式精馏塔设计")));
    // What the menu starts and shows is in the package.
    QVERIFY(lines.contains(QStringLiteral("Exec=Tesmorak")));
    // The icon is given by name without folder or ending, and the desktop looks it up in the icon
    // theme. That is why the 48x48 file in hicolor is checked below.
    QVERIFY(lines.contains(QStringLiteral("Icon=tesmorak")));
    QVERIFY(QFileInfo::exists(root_ + QStringLiteral("/usr/bin/Tesmorak")));
    QVERIFY(QFileInfo::exists(root_ + QStringLiteral("/usr/share/icons/hicolor/48x48/apps/tesmorak.png")));
    // When there is no such line value(0) is an empty text, and the check fails with that.
    const QString categories = lines.filter(QRegularExpression(QStringLiteral("^Categories="))).value(0);
    QVERIFY2(categories.contains(QLatin1String("Science;")) && categories.contains(QLatin1String("Engineering;")),
             qPrintable(categories));
}

void PackageTest::starts_from_another_folder_data()
{
    // accepted puts the agreement marker in place before the start, and users_logo puts a file of
    // the user's where the link to the icon folder has to go. No row sets both.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("users_logo");
    // First start: the tree is made and the agreement wizard waits.
    QTest::newRow("first start, offscreen") << false << false;
    // Agreement kept from before: the main window appears on a display.
    QTest::newRow("agreement accepted, on a display") << true << false;
    // A file of the user's where the icon folder goes is set aside, and the log says so.
    QTest::newRow("the user's file where a folder goes") << false << true;
}

void PackageTest::starts_from_another_folder()
{
    QFETCH(bool, accepted);
    QFETCH(bool, users_logo);
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString start = dir.filePath(QStringLiteral("documents"));
    // The place below the home where the data goes when XDG_DATA_HOME is not set; that variable is
    // removed from the environment below.
    const QString tree = home + QStringLiteral("/.local/share/Tesmorak");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(start));
    if (users_logo) {
        // The tree exists already, but logo in it is a file. The program may not overwrite it and
        // still needs the name for its link.
        QVERIFY(QDir().mkpath(tree));
        QFile logo(tree + QStringLiteral("/logo"));
        QVERIFY(logo.open(QIODevice::WriteOnly) && logo.write("my logo") == 7);
    }
    if (accepted) {
        // The marker alone makes this a later start: the rest of the tree is left for the program
        // to make.
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/LICENSE")));
        QFile marker(tree + QStringLiteral("/LICENSE/agreement_accepted.txt"));
        QVERIFY(marker.open(QIODevice::WriteOnly) && marker.write("accepted") == 8);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // The first two could move the tree or the settings out of the scratch home, the next three
    // could point the update check somewhere else, and the last two would open windows on the
    // display of whoever runs the tests.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TESMORAK_UPDATE_URL", "TESMORAK_WEBSITE_URL",
                             "TESMORAK_UPDATE_APP_ID", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromUtf8(name));
    const QString program = root_ + QStringLiteral("/usr/bin/Tesmorak");

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(start);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!accepted) {
        // The offscreen platform needs no display. The environment is set again because QProcess
        // has its own copy of it.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {});
        QVERIFY(p.waitForStarted());
        // The wizard keeps the program running; a start that failed would have ended.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tree + QStringLiteral("/Log/tsmain.log")), 20000);
        if (users_logo) {
            // The file is read anew at each try. While it cannot be opened the text is empty, so
            // the wait simply goes on.
            auto log = [&] {
                QFile f(tree + QStringLiteral("/Log/tsmain.log"));
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            };
            // The log file appears before this line is written to it, so the line needs a wait of
            // its own. It names the old path and the new one, whose last part after the dot varies
            // and is not compared.
            QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral(" - module - WARNING - 用户自己的 ") + tree +
                                                    QStringLiteral("/logo 已改名为 ") + tree +
                                                    QStringLiteral("/logo.用户文件.")),
                                     10000);
        }
        // waitForFinished() is expected to run into its limit: after three more seconds the wizard
        // must still be open. If the program has ended, its output is the message.
        QVERIFY2(!p.waitForFinished(3000), p.readAll().constData());
        p.kill();
        p.waitForFinished();
    } else {
        // The main window is the viewable top-level window (one with a window class) of that
        // title; Qt's hidden helper window shares the title, the wizard and the update check
        // have titles of their own.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // xvfb-run provides a display of its own, so the platform is chosen as on a desktop.
        p.setProcessEnvironment(env);
        // $0 is the program, started in the background. Up to 150 times, 0.2 seconds apart and so
        // for 30 seconds or more, the script lists all windows and asks whether a matching one is
        // viewable. A window without a class is listed with empty brackets and does not match the
        // pattern, which wants a quote after the bracket. kill -0 sends no signal and only tells
        // whether the program still runs, so an early end is reported at once with its status.
        const QString script = QStringLiteral(
            "\"$0\" & pid=$!\n"
            "for i in $(seq 1 150); do\n"
            "  for id in $(xwininfo -root -tree 2>/dev/null | awk '/\"Tesmorak\": \\(\"/ {print $1}'); do\n"
            "    if xwininfo -id $id | grep -q IsViewable; then\n"
            "      echo MAIN-WINDOW; kill $pid; wait $pid; exit 0; fi\n"
            "  done\n"
            "  kill -0 $pid 2>/dev/null || { wait $pid; echo ENDED $?; exit 1; }\n"
            "  sleep 0.2\n"
            "done\n"
            "kill $pid; exit 1\n");
        // -a takes a free display number, so test runs side by side do not collide. The program
        // comes after the script and so becomes its $0.
        p.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"),
                                             QStringLiteral("-screen 0 1280x900x24"), QStringLiteral("/bin/sh"),
                                             QStringLiteral("-c"), script, program});
        // Twice the time that the script spends sleeping, which leaves room for the X server to
        // start and for the queries.
        QVERIFY(p.waitForFinished(60000));
        const QByteArray output = p.readAll();
        QVERIFY2(output.contains("MAIN-WINDOW"), output.constData());
    }

    // Nothing may appear in the folder the program was started from, hidden files included.
    QVERIFY(QDir(start).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    for (const char* file : {"korpe/c - COPY.dxf", "fonts/SourceHanSansSC-Bold.otf", "logo/main.png",
                             "LICENSE/EULA.txt", "Log/tsmain.log"})
        QVERIFY2(QFileInfo::exists(tree + QLatin1Char('/') + QString::fromUtf8(file)), file);
    // The installed parts are reached through links, nothing of them is copied.
    const QString installed = QFileInfo(root_ + QStringLiteral("/usr/share/tesmorak")).canonicalFilePath();
    for (const char* folder : {"korpe", "fonts", "logo", "PrivacyPolicy", "Tesmorak HELP"})
        QCOMPARE(QFileInfo(tree + QLatin1Char('/') + QString::fromUtf8(folder)).symLinkTarget(),
                 installed + QLatin1Char('/') + QString::fromUtf8(folder));
    // LICENSE is a real folder in the user's tree, unlike those above, because the agreement
    // marker is written into it. The text of the agreement inside is a link.
    QVERIFY(QFileInfo(tree + QStringLiteral("/LICENSE/EULA.txt")).isSymLink());
    // The iterator does not enter linked folders, so it sees what lies in the tree itself and not
    // the installed data behind the links.
    QDirIterator it(tree, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(tree).relativeFilePath(it.next());
        // Whatever is not a link has to be a log, the agreement marker or the file that was set
        // aside. A copied program file would fail here and be named.
        QVERIFY2(it.fileInfo().isSymLink() || relative.startsWith(QLatin1String("Log/")) ||
                     relative == QLatin1String("LICENSE/agreement_accepted.txt") ||
                     (users_logo && relative.startsWith(QStringLiteral("logo.用户文件."))),
                 qPrintable(relative));
    }
    // The user's file is renamed exactly once and keeps its content.
    if (users_logo) {
        const QStringList aside = QDir(tree).entryList({QStringLiteral("logo.用户文件.*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile logo(tree + QLatin1Char('/') + aside.first());
        QVERIFY(logo.open(QIODevice::ReadOnly));
        QCOMPARE(logo.readAll(), QByteArray("my logo"));
    }
    QFile marker(tree + QStringLiteral("/LICENSE/agreement_accepted.txt"));
    // While the wizard is waiting nothing has been accepted, so the start itself must not write
    // the marker.
    QCOMPARE(marker.exists(), accepted);
}

void PackageTest::tree_that_cannot_be_made_ends_with_status_1_data()
{
    QTest::addColumn<QString>("program");
    // home stands for the scratch home, whose path is not known when the rows are made. An empty
    // value means that HOME is removed, and any other is used as it is.
    QTest::addColumn<QString>("home_value");
    // Two programs with three kinds of HOME each give six rows.
    for (const char* program : {"Tesmorak", "TesmorakHelp"}) {
        QTest::addRow("%s, a file where the tree goes", program) << QString::fromLatin1(program)
                                                                 << QStringLiteral("home");
        // As root, a missing home once meant a whole tree in /.local/share/Tesmorak.
        QTest::addRow("%s, HOME unset", program) << QString::fromLatin1(program) << QString();
        // A relative one meant a tree below the folder it was started in.
        QTest::addRow("%s, HOME relative", program) << QString::fromLatin1(program) << QStringLiteral("relhome");
    }
}

void PackageTest::tree_that_cannot_be_made_ends_with_status_1()
{
    QFETCH(QString, program);
    QFETCH(QString, home_value);
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString start = dir.filePath(QStringLiteral("documents"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(start));
    // With an empty file called .local in the home, no folder can be made below that name.
    // Permissions would not do here, as root is not held back by them.
    QFile blocker(home + QStringLiteral("/.local"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The machine may have such a folder already, so the test compares before and after and does
    // not demand that there is none.
    const bool root_tree_was_there = QFileInfo::exists(QStringLiteral("/.local/share/Tesmorak"));

    // Without any display there is no message box to wait for; the line on standard error stays.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An unset variable and an empty one are different things to the program, so HOME is taken out
    // and not set to an empty text.
    if (home_value.isEmpty())
        env.remove(QStringLiteral("HOME"));
    else
        env.insert(QStringLiteral("HOME"), home_value == QLatin1String("home") ? home : home_value);
    for (const char* name : {"XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromUtf8(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(start);
    p.start(root_ + QStringLiteral("/usr/bin/") + program, {});
    // A program that waited for someone to close a message box would fail here after 20 seconds.
    QVERIFY(p.waitForFinished(20000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString error = QString::fromUtf8(p.readAllStandardError());
    // Each kind of HOME has its own reason behind the common beginning. The first names the folder
    // that could not be made, and the other two say what is wrong with HOME.
    const QString expected =
        home_value == QLatin1String("home")
            ? QStringLiteral("无法建立程序的用户目录: 无法创建目录: ") + home + QStringLiteral("/.local/share/Tesmorak")
        : home_value.isEmpty()
            ? QStringLiteral("无法建立程序的用户目录: 找不到用户的数据目录（HOME 未设置）")
            : QStringLiteral("无法建立程序的用户目录: 找不到用户的数据目录（HOME 不是绝对路径: relhome）");
    // The line names the program that says it.
    QVERIFY2(error.contains(program + QStringLiteral(": ") + expected), qPrintable(error));
    // With HOME set to relhome, a tree made relative to the working directory would turn up here.
    QVERIFY(QDir(start).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.local/share/Tesmorak")), root_tree_was_there);
}

// The stand-alone help program enters the same per-user tree and finds the pages there.
void PackageTest::help_program_starts_from_another_folder()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString start = dir.filePath(QStringLiteral("documents"));
    const QString log = home + QStringLiteral("/.local/share/Tesmorak/Log/help_system.log");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(start));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromUtf8(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(start);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(root_ + QStringLiteral("/usr/bin/TesmorakHelp"), {});
    QVERIFY(p.waitForStarted());
    // Read afresh for each try; empty as long as the log does not exist.
    auto text = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // The wait ends when the success line appears or when the program ends. A failed start is
    // therefore reported at once, with its output, and not after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(text().contains(QStringLiteral("帮助系统启动成功")) || p.state() != QProcess::Running,
                             30000);
    QVERIFY2(p.state() == QProcess::Running, p.readAll().constData());
    p.kill();
    p.waitForFinished();
    // The scan must have finished, and no line may say that something does not exist, which is how
    // a missing help folder or page would show in the log.
    QVERIFY2(text().contains(QStringLiteral("扫描完成")) && !text().contains(QStringLiteral("不存在")),
             qPrintable(text()));
    QVERIFY(QDir(start).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}


// A file that is missing or cannot be opened reads as empty, so a caller can poll a log before it
// exists.
static QString text_of(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void PackageTest::root_keeps_out_of_a_users_home_data()
{
    QTest::addColumn<QString>("program");
    // Tells whether the user's home already holds the program's tree when root starts it. The two
    // cases differ: in one nothing may be made, in the other nothing may be changed.
    QTest::addColumn<bool>("users_tree");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("running"); // the line that shows the start got to its window
    // sudo -E Tesmorak from a desktop whose user has no ~/.local yet.
    QTest::newRow("Tesmorak, no ~/.local yet") << QStringLiteral("Tesmorak") << false << QStringLiteral("tsmain.log")
                                               << QStringLiteral("以 root 身份运行");
    // Help opened by root in the tree the user already has.
    QTest::newRow("TesmorakHelp, in the user's tree") << QStringLiteral("TesmorakHelp") << true
                                                      << QStringLiteral("help_system.log")
                                                      << QStringLiteral("帮助系统启动成功");
}

// The installed programs run by root with a user's HOME make and change nothing in that home:
// they work in root's own home (here a scratch folder mounted at /root for the started program
// alone) and their log says so.
void PackageTest::root_keeps_out_of_a_users_home()
{
    QFETCH(QString, program);
    QFETCH(bool, users_tree);
    QFETCH(QString, log);
    QFETCH(QString, running);
    // Giving files away and mounting need root too, not just the behaviour under test.
    if (::geteuid() != 0)
        QSKIP("only root can be tested as root");
    QTemporaryDir dir;
    // The home lies one level down so that the folder above it can belong to the user as well.
    const QString home = dir.filePath(QStringLiteral("home/u"));
    const QString root_home = dir.filePath(QStringLiteral("root-home"));
    const QString start = dir.filePath(QStringLiteral("documents"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(root_home) && QDir().mkpath(start));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This is what sudo -E leaves: the process is root's, but HOME is the user's.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Any of the XDG variables could send files past both homes, and the others could reach an
    // update address or a real display.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                             "TESMORAK_UPDATE_URL", "TESMORAK_WEBSITE_URL", "TESMORAK_UPDATE_APP_ID", "DISPLAY",
                             "WAYLAND_DISPLAY"})
        env.remove(QString::fromUtf8(name));
    const QString user_tree = home + QStringLiteral("/.local/share/Tesmorak");
    // Starts the program, waits until the given line is in the given log and then kills it. It is
    // used for the user's own start and for root's, which differ in the log to watch and in what
    // the caller set on the process beforehand.
    auto run_until = [&](QProcess& p, const QString& log_path, const QString& line) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(start);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(root_ + QStringLiteral("/usr/bin/") + program, {});
        QVERIFY(p.waitForStarted());
        // As above, an early end stops the wait too; it is then sorted out below into the status
        // 77, which the caller looks at, and a failure.
        QTRY_VERIFY2_WITH_TIMEOUT(text_of(log_path).contains(line) || p.state() != QProcess::Running,
                                  qPrintable(text_of(log_path)), 60000);
        // No mount namespace for it: the caller skips.
        if (p.state() != QProcess::Running && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 77)
            return;
        QVERIFY2(p.state() == QProcess::Running, p.readAll().constData());
        p.kill();
        p.waitForFinished();
    };
    if (users_tree) {
        // The user's own start made the tree and its log.
        QProcess first;
        // At this point the home still belongs to root, who made it, so the program treats it as
        // its own user's and builds the tree there. The folders change hands only afterwards.
        run_until(first, user_tree + QStringLiteral("/Log/") + log, running);
    }
    // On Debian this is the number of the user nobody. The warning expected at the end names the
    // owner, so number and name have to agree.
    const uid_t nobody = 65534;
    QDirIterator it(dir.filePath(QStringLiteral("home")), QDir::AllEntries | QDir::Hidden | QDir::System |
                                                              QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The iterator returns what is below a folder and not the folder itself, so this one is
    // handled separately. lchown changes a link and not its target, which matters because the
    // links in the tree lead into the unpacked package.
    QVERIFY(::lchown(QFile::encodeName(dir.filePath(QStringLiteral("home"))).constData(), nobody, nobody) == 0);
    while (it.hasNext())
        QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), nobody, nobody) == 0);
    // Taken after the change of owner, since this is the state that root's start has to leave as
    // it is.
    const QStringList before = tree_listing::entries(home, true);

    QProcess p;
    // Converted before the start because the modifier runs in the child between fork and exec,
    // where memory should not be allocated. The lambda keeps its own copy.
    const QByteArray scratch_root = QFile::encodeName(root_home);
    p.setChildProcessModifier([scratch_root] {
        // The order matters. unshare gives the child a mount namespace of its own, marking
        // everything private keeps its mounts from spreading back, and only then is the scratch
        // folder put over /root. Done earlier, the last step could cover the real /root of the
        // machine.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(scratch_root.constData(), "/root", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
    });
    // The same file has two names: the program writes it below /root, and the test, which does not
    // see that mount, reads it in the scratch folder.
    const QString roots_log = root_home + QStringLiteral("/.local/share/Tesmorak/Log/") + log;
    run_until(p, roots_log, running);
    // 77 comes from the modifier, before the program was run at all. Containers often do not
    // permit these calls, so the test is skipped and does not fail.
    if (p.exitCode() == 77 && p.exitStatus() == QProcess::NormalExit)
        QSKIP("no mount namespace can be had here");
    // Neither a new entry nor a changed one is accepted in the user's home.
    QCOMPARE(tree_listing::entries(home, true), before);
    // Where the user had no tree there must still be none, and an existing one must not have been
    // removed.
    QCOMPARE(QFileInfo::exists(user_tree), users_tree);
    // The warning names the home it stayed out of, its owner and the home used in its place. It
    // says /root because that is the path the program sees.
    const QString note = QStringLiteral("WARNING - 以 root 身份运行，而 HOME（") + home +
                         QStringLiteral("）属于用户 nobody：程序不在其中建立或改动任何文件，改用 root 自己的主目录 /root");
    QVERIFY2(text_of(roots_log).contains(note), qPrintable(text_of(roots_log)));
    // The log alone could be written by a program without its data. That this drawing is reachable
    // shows that the tree in root's own home was really set up.
    QVERIFY(QFileInfo::exists(root_home + QStringLiteral("/.local/share/Tesmorak/korpe/c-tb.dxf")));
}

// The test itself opens no window, so it runs without a GUI application and needs no display; the
// programs it starts get theirs from the environment.
QTEST_GUILESS_MAIN(PackageTest)
#include "test_package.moc"
