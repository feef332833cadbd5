// Where the save dialogs start: the documents folder first, then the last folder chosen, never
// the working tree.

#include <QAbstractFileIconProvider>
#include <QImage>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/save_folder.h"
#include "support/save_dialog_driver.h"

class SaveFolderTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QByteArray old_home_, old_config_;

    QString at(const QString& relative) const { return QDir(home_.path()).filePath(relative); }

private slots:
    void init()
    {
        QVERIFY(home_.isValid());
        old_home_ = qgetenv("HOME");
        old_config_ = qgetenv("XDG_CONFIG_HOME");
        // No user-dirs file: the documents folder is $HOME/Documents.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", at("config").toUtf8());
        QVERIFY(QDir(home_.path()).mkpath("Documents"));
        QVERIFY(QDir(home_.path()).mkpath("work/out"));
        QDir::setCurrent(at("work"));
        core::forget_save_folder();
    }
    void cleanup()
    {
        qputenv("HOME", old_home_);
        qputenv("XDG_CONFIG_HOME", old_config_);
        core::forget_save_folder();
    }

    void first_dialog_starts_in_documents()
    {
        QCOMPARE(core::save_dialog_start("塔板布置图.dxf"), at("Documents/塔板布置图.dxf"));
        QVERIFY(core::save_dialog_folder() != QDir::currentPath());
    }

    void without_documents_folder_starts_at_home()
    {
        QVERIFY(QDir(at("Documents")).removeRecursively());
        QCOMPARE(core::save_dialog_folder(), home_.path());
    }

    void later_dialogs_start_in_the_last_folder_chosen()
    {
        core::remember_save_folder(at("work/out/阶梯图.png"));
        QCOMPARE(core::save_dialog_start("逐板计算过程.docx"), at("work/out/逐板计算过程.docx"));
        // A cancelled dialog keeps the folder.
        core::remember_save_folder(QString());
        QCOMPARE(core::save_dialog_folder(), at("work/out"));
        core::remember_save_folder(at("Documents/工艺条件图.dxf"));
        QCOMPARE(core::save_dialog_folder(), at("Documents"));
    }

    // The real dialog, typed into: a name without a suffix gets the filter's before the dialog
    // looks for the file, so its question names the file that is then written, and a No writes
    // nothing. A name with a suffix of its own stays as typed.
    void the_dialog_asks_about_the_file_it_returns_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("present");   // files made in a fresh folder first
        QTest::addColumn<QString>("typed");         // below that folder unless absolute
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("asked");         // the file the question names, or empty
        QTest::addColumn<QString>("returned");      // below that folder unless absolute; empty: cancelled
        const QString dxf = QStringLiteral("图形文件 (*.dxf)");
        QTest::newRow("drawing present, kept")
            << dxf << QStringList{"plan.dxf"} << "plan" << false << "plan.dxf" << "";
        QTest::newRow("drawing present, replaced")
            << dxf << QStringList{"plan.dxf"} << "plan" << true << "plan.dxf" << "plan.dxf";
        QTest::newRow("picture present")
            << "图形文件 (*.png)" << QStringList{"noext.png"} << "noext" << false << "noext.png" << "";
        QTest::newRow("document present")
            << "WORD文档 (*.docx)" << QStringList{"report.docx"} << "report" << true << "report.docx" << "report.docx";
        QTest::newRow("plot present")
            << "PDF 文件 (*.pdf)" << QStringList{"sheet.pdf"} << "sheet" << false << "sheet.pdf" << "";
        QTest::newRow("nothing present") << dxf << QStringList() << "plan" << false << "" << "plan.dxf";
        QTest::newRow("only the bare name present")
            << dxf << QStringList{"plan"} << "plan" << false << "" << "plan.dxf";
        QTest::newRow("a suffix of its own") << dxf << QStringList() << "plan.v2" << false << "" << "plan.v2";
        QTest::newRow("the suffix in capitals")
            << dxf << QStringList{"OUT.DXF"} << "OUT.DXF" << true << "OUT.DXF" << "OUT.DXF";
        QTest::newRow("a point in the folder only")
            << dxf << QStringList{"dir.d/out.dxf"} << "dir.d/out" << true << "out.dxf" << "dir.d/out.dxf";
        QTest::newRow("a device") << dxf << QStringList() << "/dev/null" << false << "" << "/dev/null.dxf";
    }
    void the_dialog_asks_about_the_file_it_returns()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, present);
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        QFETCH(QString, asked);
        QFETCH(QString, returned);
        QTemporaryDir where;
        const QDir out(where.path());
        for (const QString& name : present) {
            QVERIFY(QDir().mkpath(QFileInfo(out.filePath(name)).absolutePath()));
            QFile f(out.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (typed.contains('/') && !typed.startsWith('/'))
            QVERIFY(out.mkpath(QFileInfo(typed).path()));
        QWidget parent;
        save_dialog_driver::SaveDialogDriver driver(typed.startsWith('/') ? typed : out.filePath(typed), replace);
        const QString path = core::ask_save_path(&parent, "选择文件保存位置", "工艺条件图.dxf", filter);
        const save_dialog_driver::Seen& seen = driver.seen();
        QCOMPARE(seen.parent, &parent);
        QCOMPARE(seen.title, "选择文件保存位置");
        QCOMPARE(seen.folder, at("Documents"));
        QCOMPARE(seen.proposed, "工艺条件图.dxf");
        QCOMPARE(seen.filters, QStringList{filter});
        QCOMPARE(seen.icons, core::save_dialog_icons());
        QCOMPARE(seen.questions.size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty())
            QVERIFY2(seen.questions[0].startsWith(asked + ' '), qPrintable(seen.questions[0]));
        QCOMPARE(path, returned.isEmpty() || returned.startsWith('/') ? returned : out.filePath(returned));
    }

    // A road that writes a second file beside the chosen one (the PDF beside a drawing): the
    // one question names each file that stands there and would be replaced, and nothing else;
    // a No returns nothing.
    void the_question_names_every_file_replaced_data()
    {
        QTest::addColumn<QStringList>("present");   // "name", "name/" a folder, "name|" a pipe,
                                                    // "name>target" a link, "name=other" a hard link
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("question");      // empty: none asked
        QTest::newRow("nothing there") << QStringList() << false << "";
        QTest::newRow("the drawing there, kept") << QStringList{"plan.dxf"} << false << "plan.dxf 已存在。\n您想要替换它吗？";
        QTest::newRow("the drawing there, replaced") << QStringList{"plan.dxf"} << true << "plan.dxf 已存在。\n您想要替换它吗？";
        QTest::newRow("the PDF there, kept") << QStringList{"plan.pdf"} << false << "plan.pdf 已存在。\n您想要替换它吗？";
        QTest::newRow("the PDF there, replaced") << QStringList{"plan.pdf"} << true << "plan.pdf 已存在。\n您想要替换它吗？";
        QTest::newRow("both there, kept")
            << QStringList{"plan.dxf", "plan.pdf"} << false << "plan.dxf 和 plan.pdf 已存在。\n您想要替换它们吗？";
        QTest::newRow("both there, replaced")
            << QStringList{"plan.dxf", "plan.pdf"} << true << "plan.dxf 和 plan.pdf 已存在。\n您想要替换它们吗？";
        // What the save refuses or makes anew is not replaced, so not asked about.
        QTest::newRow("a folder at the PDF's name") << QStringList{"plan.pdf/"} << true << "";
        QTest::newRow("a named pipe at the PDF's name") << QStringList{"plan.pdf|"} << true << "";
        QTest::newRow("a named pipe at the drawing's name") << QStringList{"plan.dxf|"} << true << "";
        QTest::newRow("the PDF a link to nowhere") << QStringList{"plan.pdf>gone/x.pdf"} << true << "";
        // A link is named as the user sees it; the file it leads to is what is replaced.
        QTest::newRow("the PDF a link to a file")
            << QStringList{"elsewhere.pdf", "plan.pdf>elsewhere.pdf"} << false << "plan.pdf 已存在。\n您想要替换它吗？";
        // One file behind two names is replaced once, by the drawing: asked about once.
        QTest::newRow("the PDF a link to the drawing")
            << QStringList{"plan.dxf", "plan.pdf>plan.dxf"} << true << "plan.dxf 已存在。\n您想要替换它吗？";
        // A second name of the old drawing keeps it after the drawing's save, and the PDF then
        // replaces that: both are asked about.
        QTest::newRow("the PDF a second name of the drawing")
            << QStringList{"plan.dxf", "plan.pdf=plan.dxf"} << false << "plan.dxf 和 plan.pdf 已存在。\n您想要替换它们吗？";
    }
    void the_question_names_every_file_replaced()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, replace);
        QFETCH(QString, question);
        QTemporaryDir where;
        const QDir out(where.path());
        for (const QString& entry : present) {
            const QString name = entry.section(QRegularExpression("[/|>=]"), 0, 0);
            const QByteArray at = QFile::encodeName(out.filePath(name));
            if (entry.endsWith('/'))
                QVERIFY(out.mkdir(name));
            else if (entry.endsWith('|'))
                QCOMPARE(::mkfifo(at.constData(), 0600), 0);
            else if (entry.contains('>'))
                QCOMPARE(::symlink(QFile::encodeName(out.filePath(entry.section('>', 1))).constData(), at.constData()), 0);
            else if (entry.contains('='))
                QCOMPARE(::link(QFile::encodeName(out.filePath(entry.section('=', 1))).constData(), at.constData()), 0);
            else {
                QFile f(out.filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        QWidget parent;
        save_dialog_driver::SaveDialogDriver driver(out.filePath("plan"), replace);
        const QString path = core::ask_save_path(&parent, "选择文件保存位置", "图解理论板数.dxf", "图形文件(*.dxf)",
                                                 [](const QString& chosen) {
                                                     return QStringList{chosen.chopped(3) + "pdf"};
                                                 });
        QCOMPARE(driver.seen().questions, question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(path, question.isEmpty() || replace ? out.filePath("plan.dxf") : QString());
    }

    // The dialog tells a file's type by its name: it never reads a file, so a folder holding one
    // whose read blocks (/proc/kmsg, for root) is listed like any other.
    void the_dialog_never_reads_a_file_for_its_type_data()
    {
        QTest::addColumn<QString>("file");   // below a fresh folder unless absolute
        QTest::addColumn<QString>("type");   // the type the dialog shows, or empty: any
        QTest::newRow("picture bytes without a suffix") << "noext" << "unknown";
        QTest::newRow("drawing") << "plan.dxf" << "DXF vector image";
        if (::geteuid() == 0)
            QTest::newRow("a file whose read blocks") << "/proc/kmsg" << "";
    }
    void the_dialog_never_reads_a_file_for_its_type()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QTemporaryDir where;
        const QString path = file.startsWith('/') ? file : where.filePath(file);
        if (!file.startsWith('/')) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(path, "PNG"));
        }
        const QAbstractFileIconProvider* icons = core::save_dialog_icons();
        QString said;
        std::atomic<bool> done = false;
        std::unique_ptr<QThread> asker(QThread::create([&] {
            icons->icon(QFileInfo(path));
            said = icons->type(QFileInfo(path));
            done = true;
        }));
        asker->start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        asker->wait();
        if (!type.isEmpty())
            QCOMPARE(said, type);
    }

    void a_removed_folder_falls_back_to_documents()
    {
        core::remember_save_folder(at("work/out/a.dxf"));
        QVERIFY(QDir(at("work/out")).removeRecursively());
        QCOMPARE(core::save_dialog_folder(), at("Documents"));
    }
};

QTEST_MAIN(SaveFolderTest)
#include "test_save_folder.moc"
