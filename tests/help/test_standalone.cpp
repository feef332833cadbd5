// The help browser started as a program of its own.

#include <QProcess>
#include <QtTest>

#include "support_help.h"

using namespace helptest;

class StandaloneTest : public QObject {
    Q_OBJECT
private slots:
    void init() { wd_ = std::make_unique<WorkDir>(); }
    void normal_start_logs_in_order();
    void failed_start_ends_with_status_1();

private:
    std::unique_ptr<WorkDir> wd_;
};

void StandaloneTest::normal_start_logs_in_order()
{
    make_help({{"A/a.html", page("x")}});
    QVERIFY(QFile::link(QString(TESMORAK_SOURCE_DIR) + "/resources/fonts", "fonts"));
    QProcess p;
    p.start(TESMORAK_HELP_EXE, {});
    QVERIFY(p.waitForStarted());
    for (int i = 0; i < 600 && !read_log().contains(QString::fromUtf8("帮助系统启动成功")); ++i)
        QTest::qWait(50);
    QVERIFY(p.state() == QProcess::Running);
    p.kill();
    p.waitForFinished();
    const QStringList msgs = log_messages();
    const QStringList expected_start = {QString::fromUtf8("帮助系统启动中..."), QString::fromUtf8("成功加载字体"),
                                        QString::fromUtf8("帮助系统子窗口启动中..."), QString::fromUtf8("成功加载字体"),
                                        QString::fromUtf8("帮助系统子窗口字体设置应用成功")};
    QCOMPARE(msgs.mid(0, 5), expected_start);
    QCOMPARE(msgs.last(), QString::fromUtf8("帮助系统启动成功"));
    QVERIFY(!read_log().contains(QString::fromUtf8("应用程序启动失败")));
}

void StandaloneTest::failed_start_ends_with_status_1()
{
    write_file("Log", "a file in the way of the log folder");
    QProcess p;
    p.start(TESMORAK_HELP_EXE, {});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(QString::fromUtf8("应用程序启动失败: ")));
}

HELP_TEST_MAIN(StandaloneTest)
#include "test_standalone.moc"
