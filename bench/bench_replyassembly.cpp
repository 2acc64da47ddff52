// Reply assembly fed 100 MB in 64-byte pieces: the cost must grow linearly.
#include "core/console/ReplyAssembler.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
    const QString piece = QString(60, QLatin1Char('x')) + QStringLiteral("$\r\n ");
    for (qint64 megabytes : {25, 50, 100}) {
        ReplyAssembler assembler;
        const qint64 pieces = megabytes * 1024 * 1024 / piece.size();
        QElapsedTimer timer;
        timer.start();
        for (qint64 i = 0; i < pieces; ++i)
            assembler.append(piece);
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%4lld MB in 64-byte pieces: %.3f s, %.0f MB/s, buffer kept %lld chars\n", megabytes,
                    seconds, double(megabytes) / seconds, qint64(assembler.buffer().size()));
    }
    return 0;
}
