// The viewer's parts that load their library on first use, as the viewer has
// them: this test is linked like the window module and runs beside it.
#include "LoopbackListener.h"
#include "TestEnvironment.h"
#include "core/notify/NotifyChannel.h"
#include "core/notify/NotifyChannels.h"
#include "core/settings/NotifyOptions.h"
#include "core/console/NetworkKnock.h"
#include "core/console/NetworkLine.h"
#include "core/storage/Aes256Ecb.h"
#include "ground/AppError.h"
#include "ground/PartModule.h"
#include "ui/pictures/PrinterSetup.h"
#include "ui/replies/HistoryPlot.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <optional>

namespace {
// Looks for the file name in the list of memory mappings that Linux keeps for this process, so it
// sees libraries loaded at start as well as those loaded later. If the list cannot be opened, the
// answer is false.
bool loaded(const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

// The slots share one process and Qt Test runs them in the order declared, so a library loaded by
// one can still be mapped in the next. The check that nothing is loaded must therefore stay first,
// and no slot before the one for notifications may bring in libcurl.
class TestLoadedParts : public QObject
{
    Q_OBJECT
private slots:
    void noLargeLibraryIsLoadedBeforeItsPartIsUsed();
    void theHistoryPlotIsDrawnByQtChartsFromItsModule();
    void thePasswordCipherIsOpenSslFromItsModule();
    void networkConsolesAreReachedThroughTheirModule();
    void thePrinterSetupIsQtPrintSupportFromItsModule();
    void notificationsGoThroughTheirModule();
    void aMissingModuleOrEntryIsAClearError_data();
    void aMissingModuleOrEntryIsAClearError();
};

void TestLoadedParts::noLargeLibraryIsLoadedBeforeItsPartIsUsed()
{
    // Runs first: nothing has been used yet.
    QVERIFY(!loaded("libQt6Charts"));
    QVERIFY(!loaded("libcrypto.so"));
    QVERIFY(!loaded("libQt6Network"));
    QVERIFY(!loaded("libQt6PrintSupport"));
    QVERIFY(!loaded("libcurl"));
}

void TestLoadedParts::theHistoryPlotIsDrawnByQtChartsFromItsModule()
{
    QWidget page;
    page.resize(640, 400);
    // Made after the page and so destroyed before it, while the parent it was given still exists.
    const std::unique_ptr<HistoryPlot> plot = HistoryPlot::make(&page);
    QVERIFY(loaded("qvl-battery-viewer-charts.so"));
    QVERIFY(loaded("libQt6Charts"));
    QCOMPARE(plot->widget()->parentWidget(), &page);
    // Compared by class name, which needs no Qt Charts header here. Linking the test to that
    // library would load it at start and defeat the first slot.
    QCOMPARE(plot->widget()->metaObject()->className(), "QChartView");
    HistoryPlotContent content;
    content.title = QStringLiteral("Charge over time");
    content.valueFormat = QStringLiteral("%d");
    content.fromMs = 0;
    content.toMs = 3600000;
    content.timeFormat = QStringLiteral("hh:mm");
    // Two points at the ends of the range: 50 at 0 ms and 60 at 3600000 ms, one hour later.
    content.lines.append({QStringLiteral("Unit 1"), Qt::red, {{0, 50}, {3600000, 60}}, true});
    plot->widget()->resize(page.size());
    plot->show(content);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Retried while events run, because the chart lays itself out only after it is shown. The page
    // is 640 wide, so the plot must get nearly half of that.
    QTRY_VERIFY(plot->plotWidth() > 300);
}

void TestLoadedParts::thePasswordCipherIsOpenSslFromItsModule()
{
    // FIPS-197, appendix C.3.
    const QByteArray key =
        QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // The key above has 32 bytes and this is a single block of 16. The result also has 16 bytes,
    // so no padding is added. The last argument chooses between encrypting, true, and decrypting,
    // false.
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray cipher = aes256Ecb(key, plain, true);
    QCOMPARE(cipher.toHex(), QByteArray("8ea2b7ca516745bfeafc49904b496089"));
    QCOMPARE(aes256Ecb(key, cipher, false), plain);
    QVERIFY(loaded("qvl-battery-viewer-cipher.so"));
    // A failure inside the module comes back as the program's error.
    QVERIFY_THROWS_EXCEPTION(AppError, aes256Ecb(QByteArray("short"), plain, true));
}

void TestLoadedParts::networkConsolesAreReachedThroughTheirModule()
{
    LoopbackListener listener(4);
    QVERIFY(listener.port() != 0);
    const std::unique_ptr<NetworkKnock> knock = NetworkKnock::make();
    QVERIFY(loaded("libQt6Network"));
    // Empty until the callback runs. This tells "no answer yet" from an answer with an empty text,
    // which means that the port was reached.
    std::optional<QString> answer;
    const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(listener.port());
    knock->start(name, QStringLiteral("127.0.0.1"), listener.port(), 3000,
                 [&](const QString& f) { answer = f; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, QString());
    // This also takes the knock's connection off the listener, so that the next acceptAndRead
    // meets the one made by the line.
    QCOMPARE(listener.acceptAndRead(1), QByteArray()); // the knock hung up without a word

    const std::unique_ptr<NetworkLine> line = NetworkLine::make();
    // An empty text means connected; otherwise the text is the error, as the refused port below
    // shows.
    QCOMPARE(line->connectTo(NetworkPortAddress::parse(name), ComPortSettings(), name), QString());
    QVERIFY(line->isOpen());
    // Four letters and the carriage return make the 5 bytes, and the listener is asked for just as
    // many.
    QCOMPARE(line->write("unit\r"), 5);
    QCOMPARE(listener.acceptAndRead(5), QByteArray("unit\r"));
    line->close();

    // A port where nothing listens: the open error comes back as a text.
    const quint16 refusedPort = LoopbackListener(1).port();
    const QString refused = QStringLiteral("tcp://127.0.0.1:%1").arg(refusedPort);
    const QString failure = line->connectTo(NetworkPortAddress::parse(refused), ComPortSettings(), refused);
    QVERIFY2(failure.startsWith("Unable to open com port"), qPrintable(failure));
    QVERIFY(!line->isOpen());
}

void TestLoadedParts::thePrinterSetupIsQtPrintSupportFromItsModule()
{
    const std::unique_ptr<QDialog> dialog = makePrinterSetupDialog();
    QVERIFY(loaded("qvl-battery-viewer-print.so"));
    QVERIFY(loaded("libQt6PrintSupport"));
    // Checked by name for the same reason as the chart: the test must not need the library itself.
    QCOMPARE(dialog->metaObject()->className(), "QPageSetupDialog");
}

void TestLoadedParts::notificationsGoThroughTheirModule()
{
    // Asked again here, so that the check after make() shows the loading to be caused by this
    // call.
    QVERIFY(!loaded("libcurl"));
    TestEnvironment clock;
    NotifyOptions options;
    // Again a port whose listener is already gone, so the webhook fails quickly and without
    // leaving this machine.
    const quint16 refusedPort = LoopbackListener(1).port();
    options.webhookUrl = QStringLiteral("http://127.0.0.1:%1/hook").arg(refusedPort);
    options.emailTo = QStringList{QStringLiteral("owner@example.org")};
    options.smtpUrl = QStringLiteral("smtp://localhost:1");
    options.from = QStringLiteral("battery@example.org");
    // The options name one webhook and one mail recipient, which gives two channels, the webhook
    // first. The mail channel is only made, and nothing is sent through it.
    const auto channels = NotifyChannels::make(options, clock);
    QVERIFY(loaded("qvl-battery-viewer-notify.so"));
    QVERIFY(loaded("libcurl"));
    QCOMPARE(channels.size(), std::size_t(2));
    QCOMPARE(channels[0]->name(), "webhook at 127.0.0.1");
    QCOMPARE(channels[0]->kind(), "webhook");
    QCOMPARE(channels[1]->kind(), "e-mail");
    // The module's answer comes back as the channel's signal on this side.
    QSignalSpy failed(channels[0].get(), &NotifyChannel::failed);
    AlarmNotice notice;
    notice.alarm.what = QStringLiteral("Cell 3 Volt. State is Low");
    notice.alarm.raised = clock.now();
    channels[0]->send({notice});
    // The answer arrives through the event loop, which wait() runs for up to ten seconds.
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.first().first().toString(), "127.0.0.1: connection refused");

    // A failure inside the module comes back as the program's error.
    options.webhookSecretFile = QStringLiteral("/nonexistent/webhook-secret");
    try {
        NotifyChannels::make(options, clock);
        // Reached only when make() throws nothing; without it a missing error would pass
        // unnoticed.
        QFAIL("no error");
    } catch (const AppError& error) {
        QVERIFY2(error.text().contains("/nonexistent/webhook-secret"), qPrintable(error.text()));
    }
}

void TestLoadedParts::aMissingModuleOrEntryIsAClearError_data()
{
    QTest::addColumn<QByteArray>("module");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("why");
    // The two rows fail at different steps: here the module's file is not found, while in the next
    // the file loads but has no function of that name.
    QTest::newRow("no such module") << QByteArray("qvl-battery-viewer-none.so") << QByteArray("qvlMake")
                                    << QString("it is not installed in");
    QTest::newRow("no such entry") << QByteArray("qvl-battery-viewer-cipher.so") << QByteArray("qvlNothing")
                                   << QString("qvlNothing is not in it");
}

void TestLoadedParts::aMissingModuleOrEntryIsAClearError()
{
    QFETCH(QByteArray, module);
    QFETCH(QByteArray, entry);
    QFETCH(QString, why);
    try {
        PartModule::entry(module.constData(), entry.constData());
        // Reached only if a module or entry that does not exist was accepted.
        QFAIL("no error");
    } catch (const PartUnavailable& error) {
        // Both causes share this beginning, which names the module; the reason from the row
        // follows it.
        QVERIFY2(error.text().startsWith("The program's part " + module + " cannot be loaded: "),
                 qPrintable(error.text()));
        QVERIFY2(error.text().contains(why), qPrintable(error.text()));
    }
}

// Makes a full QApplication, which the chart's page and the printer dialog need as widgets.
QTEST_MAIN(TestLoadedParts)
#include "tst_loadedparts.moc"
