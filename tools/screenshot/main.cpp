// Makes docs/screenshot.png: the real window after a poll of the device
// simulator. Run by scripts/screenshot.sh under Xvfb.
#include "ground/Environment.h"
#include "window/MainWindow.h"
#include "ui/dialogs/UserDialogs.h"
#include "core/console/ComPort.h"
#include "ui/pictures/ImageModule.h"
#include "ui/settings/LineConfigDialog.h"

#include "core/storage/DatabaseModule.h"
#include <QToolButton>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Both directories lie under one QTemporaryDir, so the run works on its own settings, and the tree
// is deleted when the object is destroyed.
class ShotEnvironment : public SystemEnvironment
{
public:
    QString programDir() const override { return m_dir.path(); }
    QString documentsDir() const override { return m_dir.path() + "/Documents"; }

private:
    QTemporaryDir m_dir;
};
// Nobody is there to answer a dialog: message text goes to stderr and exec returns 0, the value of
// QDialog::Rejected, at once instead of blocking.
class NoDialogs : public UserDialogs
{
public:
    void message(const QString&, const QString& text, Icon) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    int exec(QDialog&) override { return 0; }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("QVLVavAvurir");
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    QProcess sim;
    sim.start(QCoreApplication::applicationDirPath() + "/../bms-simulator/bms-simulator",
              {"--units", "12", "--seed", "4"});
    // The simulator's first output line is the port name, so nothing can be set up before it
    // arrives.
    if (!sim.waitForReadyRead(5000))
        return 1;
    const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();

    ShotEnvironment environment;
    // Written and closed before the session and window exist, so the port is already on disk when
    // they are constructed.
    QFile ini(environment.programDir() + "/QVLVAVAvurir.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write("[ComPort]\nPort=" + port.toLocal8Bit() + "\n[ORACLE]\nautoExport=1\n");
    ini.close();
    NoDialogs dialogs;
    DatabaseModule session(environment.programDir());
    MainWindow window(environment, dialogs, session);
    const ImageModule images;
    window.setImageModule(&images);
    window.resize(1600, 1000);
    window.show();
    window.connectPort();
    QElapsedTimer timer;
    timer.start();
    // Pumping events here stands in for app.exec(). Running out the 15 seconds is not an error;
    // the shot is taken anyway.
    while (!window.statReceived() && timer.elapsed() < 15000)
        app.processEvents(QEventLoop::AllEvents, 50);
    // Another 1.5 seconds of events lets pending updates and repaints finish before the grab.
    timer.restart();
    while (timer.elapsed() < 1500)
        app.processEvents(QEventLoop::AllEvents, 50);
    bool saved = window.grab().save(out);
    if (argc > 2) {
        // The serial-line settings dialog as it opens.
        LineConfigDialog dialog(&window);
        dialog.fill(SerialLineOptions::from(window.terminator(), window.comPort().settings()));
        dialog.okButton->setIcon(images.buttonPictures.icon(20));
        dialog.cancelButton->setIcon(images.buttonPictures.icon(27));
        dialog.show();
        for (int i = 0; i < 20; ++i)
            app.processEvents(QEventLoop::AllEvents, 20);
        // The grab stands left of && so it runs even if the first save failed; either failure
        // gives exit code 1.
        saved = dialog.grab().save(QString::fromLocal8Bit(argv[2])) && saved;
    }
    // Close our end before stopping the process that serves the other.
    window.comPort().close();
    sim.terminate();
    sim.waitForFinished(3000);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(out));
    return saved ? 0 : 1;
}
