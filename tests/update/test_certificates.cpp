// Update services whose certificate fails verification, on 127.0.0.1 with certificates made here
// by openssl: the probe, the query and the checker window name which check the certificate
// failed, and none of them calls it a network failure.

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "support_update.h"
#include "update/checker_window.h"
#include "update/update_check.h"
#include "update/workers.h"

namespace {

// Answers every request over TLS with an empty JSON object; a client that refuses the
// certificate never gets that far.
class TlsServer : public QObject {
public:
    // Loads the PEM certificate and its RSA key, then listens on a free port that url() reads
    // back. The TLS configuration is set before listening, so that the first connection already
    // uses it.
    TlsServer(const QString& cert, const QString& key)
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        QFile cf(cert), kf(key);
        cf.open(QIODevice::ReadOnly);
        kf.open(QIODevice::ReadOnly);
        c.setLocalCertificate(QSslCertificate(&cf, QSsl::Pem));
        c.setPrivateKey(QSslKey(&kf, QSsl::Rsa, QSsl::Pem));
        server_.setSslConfiguration(c);
        server_.setHandshakeTimeout(5000);
        // A socket enters this queue after its handshake has completed, so the reads below see
        // decrypted text.
        connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                             "Connection: close\r\n\r\n{}");
                    s->disconnectFromHost();
                });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const char* path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }

private:
    QSslServer server_;
};

} // namespace

// The certificates are made once in dir_ and shared by the tests, which refer to them by base
// name: "self" stands for self.pem and self.key.
class CertificatesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void problems_named_data();
    void problems_named();
    void checker_window_names_the_certificate();

private:
    bool openssl(const QStringList& args);
    QString file(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// Runs openssl inside dir_, so the file names in the arguments can be relative. A program that
// cannot start, runs beyond 60 seconds, crashes or exits with a code other than 0 gives false.
bool CertificatesTest::openssl(const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Builds the files first and changes the trust of the process last. A failed QVERIFY here ends the
// setup, and Qt Test then skips the test functions.
void CertificatesTest::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    // A certificate authority that this process trusts, three certificates it signs (a good one,
    // an expired one, one for another host) and one that signs itself.
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                     "-days", "3", "-subj", "/CN=Tesmorak Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign"}));
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "self.key", "-out", "self.pem",
                     "-days", "3", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));
    // A second authority that nobody here trusts signs the fourth.
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca2.key", "-out", "ca2.pem",
                     "-days", "3", "-subj", "/CN=Unknown Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign"}));
    // A life of -1 days puts the end date before the present, so that certificate has expired as
    // soon as it is signed.
    const std::pair<const char*, const char*> leaves[] = {
        {"good", "3"}, {"expired", "-1"}, {"other", "3"}, {"stranger", "3"}};
    for (const auto& [name, days] : leaves) {
        const QString n = QString::fromLatin1(name);
        const QString ca = n == "stranger" ? QStringLiteral("ca2") : QStringLiteral("ca");
        QFile ext(file(n + ".ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        // The address the tests connect to goes into the subject alternative name. "other" gets a
        // foreign DNS name instead, so it fails on the host alone: its authority is trusted and
        // its dates are valid.
        ext.write(n == "other" ? "subjectAltName=DNS:other.invalid\n" : "subjectAltName=IP:127.0.0.1\n");
        ext.close();
        QVERIFY(openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key", "-out", n + ".csr",
                         "-subj", n == "other" ? "/CN=other.invalid" : "/CN=127.0.0.1"}));
        // Signs the request with the chosen authority. The extensions come from the .ext file, and
        // -CAcreateserial makes the authority's serial file if there is none yet.
        QVERIFY(openssl({"x509", "-req", "-in", n + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
                         "-days", days, "-extfile", n + ".ext", "-out", n + ".pem"}));
    }
    // Connections that start from the default configuration after this accept ca.pem as an
    // authority. self.pem and ca2.pem are left out, which is what makes the "self" and "stranger"
    // rows fail.
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificates(file("ca.pem"));
    QSslConfiguration::setDefaultConfiguration(c);
}

void CertificatesTest::problems_named_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("problem"); // empty: verified, the answer goes through
    QTest::newRow("trusted") << "good" << QString();
    QTest::newRow("self-signed") << "self" << QStringLiteral("证书是自签名的，不受信任");
    QTest::newRow("expired") << "expired" << QStringLiteral("证书已过期");
    QTest::newRow("another host") << "other" << QStringLiteral("证书不属于主机 127.0.0.1");
    QTest::newRow("unknown authority") << "stranger" << QStringLiteral("证书的签发机构不受信任");
}

// Puts each certificate to two clients in turn, the bare probe and then the full query. Both must
// give the same problem text, and the query must also log it.
void CertificatesTest::problems_named()
{
    QFETCH(QString, certificate);
    QFETCH(QString, problem);
    UpdateFixture fx;
    TlsServer server(file(certificate + ".pem"), file(certificate + ".key"));
    // A starting value that matches no row: for the trusted certificate, the probe has to
    // overwrite it with an empty string to pass.
    QString named = QStringLiteral("not set");
    QCOMPARE(update::check_network(QUrl(server.url("/")), &named), problem.isEmpty());
    QCOMPARE(named, problem);

    update::UpdateChecker checker("10001", "v1", QUrl(server.url("/api/check-update")));
    QStringList errors;
    int no_update = 0;
    connect(&checker, &update::UpdateChecker::error_occurred, this, [&](const QString& e) { errors << e; });
    connect(&checker, &update::UpdateChecker::no_update, this, [&] { ++no_update; });
    checker.start();
    // Waits for the checker to finish and for one signal in total, so it does not matter which
    // comes first. The empty JSON object from a trusted server counts as no update.
    QTRY_VERIFY_WITH_TIMEOUT(checker.isFinished() && errors.size() + no_update == 1, 20000);
    if (problem.isEmpty()) {
        QCOMPARE(no_update, 1);
        return;
    }
    // The error is a fixed prefix, the problem and the full address, including the query made from
    // the id "10001" and the version "v1".
    QCOMPARE(errors, QStringList{QStringLiteral("服务器证书未通过验证: ") + problem + ": " +
                                 server.url("/api/check-update?app_id=10001&current_version=v1")});
    QCOMPARE(fx.records_at(QStringLiteral("ERROR")).first(), QStringLiteral("检查更新异常: ") + errors.first());
}

void CertificatesTest::checker_window_names_the_certificate()
{
    // Must come before the qputenv calls, because its constructor unsets these same variables.
    UpdateFixture fx;
    TlsServer server(file("self.pem"), file("self.key"));
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());
    qputenv("TESMORAK_WEBSITE_URL", server.url("/").toUtf8());
    QString status;
    QObject owner;
    // The window is shown during the call below, so a timer looks for it from the event loop
    // meanwhile. Each tick replaces the text, so the last one read while the window was visible
    // and had a result is compared. owner is declared after status and so is destroyed first,
    // taking the timer with it.
    auto* timer = new QTimer(&owner);
    connect(timer, &QTimer::timeout, timer, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<update::UpdateCheckerWindow*>(w); c && c->isVisible() && c->update_result)
                status = c->status_label->text();
    });
    timer->start(5);
    QVERIFY(!update::check_for_updates_simple());
    // The address in the cause is the website's, not that of the update query: the check stops at
    // the website probe. The window adds a closing remark to this cause, while the log puts its
    // own prefix before it.
    const QString cause = QStringLiteral("官网证书未通过验证: 证书是自签名的，不受信任: ") + server.url("/");
    QCOMPARE(status, cause + QStringLiteral("，无法检查更新，即将退出软件"));
    QVERIFY(fx.records_at(QStringLiteral("ERROR")).contains(QStringLiteral("网络检查失败: ") + cause));
}

QTEST_MAIN(CertificatesTest)
#include "test_certificates.moc"
