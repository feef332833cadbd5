// The agreement marker goes through the save road: where it cannot be written the old marker stays
// as it was (the next start asks again) and the log names the system's cause.

#include "shell/wizard.h"
#include "support/save_targets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The working folder of a road at `path`: outside the place, and the same for the test and the
// child that runs the road.
QString work_for(const QString& path)
{
    return QDir::tempPath() + QStringLiteral("/marker-") +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Accepts both agreements in a working folder whose "LICENSE" leads to the folder of `path`.
QString accept(const QString& path)
{
    const QString work = work_for(path);
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QFile::link(QFileInfo(path).absolutePath(), work + QStringLiteral("/LICENSE"));
    const QString here = QDir::currentPath();
    QDir::setCurrent(work);
    save_targets::LogCapture log(QStringLiteral("module"));
    {
        shell::FirstRunWizard w(QStringLiteral("E"), QStringLiteral("P"), [] {});
        w.show();
        w.accept_agreements();
    }
    QDir::setCurrent(here);
    return log.answer(QString());
}

const save_targets::OfferRoad kMarker(QStringLiteral("marker"), accept);

} // namespace

class MarkerSavesTest : public QObject {
    Q_OBJECT
private slots:
    void failed_marker_keeps_the_old_one_data();
    void failed_marker_keeps_the_old_one();
};

void MarkerSavesTest::failed_marker_keeps_the_old_one_data()
{
    save_targets::add_rows({QStringLiteral("marker")});
}

void MarkerSavesTest::failed_marker_keeps_the_old_one()
{
    QFETCH(QString, road);
    QFETCH(int, target);
    const save_targets::Place place(save_targets::Target(target), QStringLiteral("agreement_accepted.txt"),
                                    QByteArrayLiteral("declined"));
    if (!place.skipped().isEmpty())
        QSKIP(qPrintable(place.skipped()));
    if (save_targets::Target(target) == save_targets::Target::LongFolderPath)
        QSKIP("the marker's folder is reached through a link, and no link names a folder this long");
    save_targets::Said said = save_targets::said(place.run(road));
    const QString work = work_for(place.path());
    // The log names the marker by the way the program reached it.
    said.log.replace(work + QStringLiteral("/LICENSE"), QFileInfo(place.path()).absolutePath());
    QDir(work).removeRecursively();
    QVERIFY2(said.log.contains(QStringLiteral("无法保存同意状态: ") + place.cause()), qPrintable(said.log));
    QCOMPARE(place.changes(), QString());
}

SAVE_TARGETS_MAIN(MarkerSavesTest)
#include "test_marker_saves.moc"
