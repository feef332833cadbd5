// The pictures of the help pages are made at build time by running the tabs: the same sources make
// the same pictures, whenever the build runs (the boards in them show no time of the build).

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class PicturesTest : public QObject {
    Q_OBJECT
private slots:
    void two_builds_make_the_same_pictures();
};

// The pictures the generator makes, by their names below the output folder, with their hashes.
static QMap<QString, QByteArray> make_pictures(const QString& scratch)
{
    // The generator runs as the build runs it: in a working folder with the fonts and templates.
    const QString work = scratch + QStringLiteral("/work");
    const QString out = scratch + QStringLiteral("/out");
    for (const char* folder : {"fonts", "korpe"}) {
        const QString from = QStringLiteral(TESMORAK_RUN_DIR "/") + QString::fromLatin1(folder);
        const QString to = work + QLatin1Char('/') + QString::fromLatin1(folder);
        if (!QDir().mkpath(to))
            return {};
        for (const QString& name : QDir(from).entryList(QDir::Files))
            if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
                return {};
    }
    QProcess forms;
    forms.setWorkingDirectory(work);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
    forms.setProcessEnvironment(env);
    forms.start(QStringLiteral(TESMORAK_FORMS), {out});
    if (!forms.waitForFinished(120000) || forms.exitStatus() != QProcess::NormalExit || forms.exitCode() != 0) {
        qWarning("%s", forms.readAllStandardError().constData());
        return {};
    }
    QMap<QString, QByteArray> pictures;
    QDirIterator it(out, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            pictures[QDir(out).relativeFilePath(f.fileName())] =
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return pictures;
}

void PicturesTest::two_builds_make_the_same_pictures()
{
    QTemporaryDir first, second;
    const QMap<QString, QByteArray> a = make_pictures(first.path());
    QVERIFY(a.size() >= 10);
    // A second later, as a later build would run: a clock in a picture would show it.
    QTest::qWait(1100);
    const QMap<QString, QByteArray> b = make_pictures(second.path());
    QCOMPARE(b.keys(), a.keys());
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        QVERIFY2(b.value(it.key()) == it.value(), qPrintable(it.key()));
}

QTEST_GUILESS_MAIN(PicturesTest)
#include "test_pictures.moc"
