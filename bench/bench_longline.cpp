// The real window fed 400 KB at the line's pace in 460-byte pieces, once
// without any line end and once with line ends: CPU time of the viewer.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "BenchViewer.h"
#include "window/MainWindow.h"
#include "core/console/ComPort.h"
#include "core/storage/DatabaseModule.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Measures what one endless line costs the viewer compared with as many bytes broken into lines.
// viewerCpu() makes a pseudo-terminal, opens the viewer on its slave end and forks a child that
// writes into the master end, while the parent's event loop runs until the session has taken in as
// many characters as were sent. main() does this for both streams and judges the ratio of the two
// CPU times.
constexpr int PieceBytes = 460;
// 115200 baud, ten bits a byte: a 460-byte piece takes 40 ms on the wire.
constexpr int PieceMs = 40;

// The cut to size makes both streams equally long, even if it splits the last text: 400 KB are
// 409,600 bytes, sent as 890 full pieces and one of 200.
QByteArray stream(qsizetype size, bool lineEnds)
{
    const QByteArray text = "Volt 49871 Curr -1200 Tempr 23000 Coulomb 87% state Normal ";
    QByteArray out;
    while (out.size() < size) {
        out += text;
        if (lineEnds)
            out += "\r\n";
    }
    out.resize(size);
    return out;
}

// A child process plays the device, so its writing is not counted.
double viewerCpu(QApplication& app, const QByteArray& bytes)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    const QString path = QString::fromLocal8Bit(::ptsname(master));
    const int keep = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    // Raw mode, since a terminal otherwise holds input back until a line end comes, and one of the
    // streams has none.
    termios tio{};
    ::tcgetattr(keep, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(keep, TCSANOW, &tio);

    BenchViewer viewer(path);
    MainWindow& window = viewer.window;
    window.comPort().open();
    app.processEvents();

    // The child gets by with plain system calls and leaves through _exit(), so the copied Qt
    // objects are not torn down and inherited stdio buffers are not flushed twice.
    const pid_t child = ::fork();
    if (child == 0) {
        ::usleep(200 * 1000);
        for (qsizetype at = 0; at < bytes.size(); at += PieceBytes) {
            const qsizetype n = std::min<qsizetype>(PieceBytes, bytes.size() - at);
            (void)!::write(master, bytes.constData() + at, size_t(n));
            ::usleep(PieceMs * 1000);
        }
        ::_exit(0);
    }
    const double start = cpuSeconds();
    // Wait without spinning: the viewer's CPU is what is measured.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // Text dropped from the buffer still counts as received. The stream is ASCII, so one
        // character stands for one byte.
        const ReplyAssembler& buffer = window.session().receiveBuffer();
        if (buffer.buffer().size() + buffer.droppedChars() >= bytes.size())
            QTimer::singleShot(300, &loop, &QEventLoop::quit); // the consoles' last layout
    });
    poll.start(100);
    // Ends the wait if bytes go missing. Ten minutes are 15,000 pieces, about 6.9 MB; the default
    // 400 KB need some 36 s.
    QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    poll.stop();
    window.repaint();
    const double cpu = cpuSeconds() - start;
    ::waitpid(child, nullptr, 0);
    window.comPort().close();
    ::close(keep);
    ::close(master);
    return cpu;
}
} // namespace

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype kilobytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 400;
    const QByteArray withEnds = stream(kilobytes * 1024, true);
    const QByteArray withoutEnds = stream(kilobytes * 1024, false);
    const double lines = viewerCpu(app, withEnds);
    const double oneLine = viewerCpu(app, withoutEnds);
    std::printf("%lld KB in %d-byte pieces every %d ms: %.2f s CPU with line ends, %.2f s CPU as one line "
                "(%.2f times)\n",
                static_cast<long long>(kilobytes), PieceBytes, PieceMs, lines, oneLine, oneLine / lines);
    reportFigure(QString("%1 KB as one line against with line ends").arg(kilobytes),
                 QString("%1 times (%2 s against %3 s CPU)")
                     .arg(oneLine / lines, 0, 'f', 2)
                     .arg(oneLine, 0, 'f', 2)
                     .arg(lines, 0, 'f', 2),
                 "<= 1.5 times", oneLine / lines <= 1.5);
    return 0;
}
