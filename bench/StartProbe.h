#pragma once

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <time.h>

// For bench_start: a child prints when its window was first exposed (mapped)
// and when that first frame had been painted, on the monotonic clock the
// parent read before starting it, and the CPU time it took to get there;
// then, after a second of idling, its
// resident memory; then it ends.
inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class StartProbe : public QObject
{
public:
    // Made before the window is shown: its native window is made here, to be watched.
    explicit StartProbe(QWidget& window) : m_window(window)
    {
        (void)window.winId();
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window.windowHandle() && event->type() == QEvent::Expose && !m_mapped &&
            m_window.windowHandle()->isExposed()) {
            m_mapped = true;
            std::printf("mapped %lld\n", static_cast<long long>(monotonicNs()));
            // The expose paints and flushes the first frame before the event loop turns again.
            QTimer::singleShot(0, this, [] {
                std::printf("painted %lld\n", static_cast<long long>(monotonicNs()));
                // CPU since the process began, its libraries loading included: steadier on a busy machine.
                std::printf("cpu %.3f\n", cpuSeconds() * 1000);
                QTimer::singleShot(1000, qApp, [] {
                    std::printf("rss %.1f\n", memoryMiB("VmRSS:"));
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            });
        }
        return false;
    }

private:
    QWidget& m_window;
    bool m_mapped = false;
};
