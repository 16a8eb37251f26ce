#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <future>

#include "log_capture.h"
#include "platform_fixture.h"
#include "scripted_web_server.h"
#include "velmarutils/velmar_utils.h"
#include "vocabulary/values.h"

using Answer = ScriptedWebServer::Answer;

class DownloadByUrlTest : public QObject {
    Q_OBJECT

private slots:
    void download_wholeFile_isASuccessWithoutAWarning() {
        const PlatformFixture platform;
        const QTemporaryDir dir;
        ScriptedWebServer server(
            [](const QByteArray&) { return Answer{ScriptedWebServer::page("patch")}; });
        const LogCapture log;
        const QString path = dir.filePath("a/b/1.zip");
        QCOMPARE(VelmarUtils::DownloadFileByUrl(server.address(), path, true),
                 Quindar_Values::RequestExeStatus::success);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("patch"));
        QVERIFY(!log.contains("failed"));
    }

    void download_failure_returnsAndLogsWhy() {
        const PlatformFixture platform;
        const QTemporaryDir dir;
        const LogCapture log;
        const QString path = dir.filePath("1.zip");
        const QString address = QUrl::fromLocalFile(dir.filePath("missing")).toString();
        const QString failure = VelmarUtils::DownloadFileByUrl(address, path, true);
        QVERIFY(failure.contains("is not a file"));
        QCOMPARE(
            log.count(QtInfoMsg,
                      QString("download to %1 from %2 failed: %3").arg(path, address, failure)),
            1);
        QVERIFY(!QFile::exists(path));
    }

    void download_largerThan256Mebibytes_isRefusedByItsStatedLength() {
        const PlatformFixture platform;
        const QTemporaryDir dir;
        ScriptedWebServer server([](const QByteArray&) {
            return Answer{"HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\nPK", true};
        });
        QCOMPARE(VelmarUtils::DownloadFileByUrl(server.address(), dir.filePath("1.zip"), true),
                 QString("it has more than 268435456 bytes"));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void download_passwordOfTheAddress_isNotLogged() {
        const PlatformFixture platform;
        const QTemporaryDir dir;
        const LogCapture log;
        const QString failure = VelmarUtils::DownloadFileByUrl("ftp://user:secret@127.0.0.1/1.zip",
                                                               dir.filePath("1.zip"), true);
        QVERIFY(!failure.isEmpty());
        QVERIFY(!failure.contains("secret"));
        QVERIFY(log.contains("failed"));
        QVERIFY(!log.contains("secret"));
    }

    void download_passwordOfAnAddressThatIsNotFound_isNotLogged() {
        const PlatformFixture platform;
        const QTemporaryDir dir;
        ScriptedWebServer server(
            [](const QByteArray&) { return Answer{ScriptedWebServer::page({}, "404 Not Found")}; });
        QUrl address(server.address());
        address.setUserName("user");
        address.setPassword("secret");
        const LogCapture log;
        const QString failure =
            VelmarUtils::DownloadFileByUrl(address.toString(), dir.filePath("1.zip"), true);
        QVERIFY2(failure.contains("Not Found"), qPrintable(failure));
        QVERIFY2(!failure.contains("secret"), qPrintable(failure));
        QVERIFY(log.contains("Not Found"));
        QVERIFY(!log.contains("secret"));
    }

    void download_hostCloses_ends() {
        const PlatformFixture platform;
        const QTemporaryDir dir;
        ScriptedWebServer server([](const QByteArray&) { return Answer{{}, true}; });
        auto result = std::async(std::launch::async, [&] {
            return VelmarUtils::DownloadFileByUrl(server.address(), dir.filePath("1.zip"), true);
        });
        QVERIFY(waitFor([&] { return server.requests().size() == 1; }));
        LocalPlatform::instance().beginClose();
        QCOMPARE(result.get(), QString("the host is closing"));
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(DownloadByUrlTest)
#include "download_by_url_test.moc"
