// Where the save dialogs start: the documents folder first, then the last folder chosen, never
// the working tree.

#include <QtTest>

#include "core/save_folder.h"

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

    void a_removed_folder_falls_back_to_documents()
    {
        core::remember_save_folder(at("work/out/a.dxf"));
        QVERIFY(QDir(at("work/out")).removeRecursively());
        QCOMPARE(core::save_dialog_folder(), at("Documents"));
    }
};

QTEST_MAIN(SaveFolderTest)
#include "test_save_folder.moc"
