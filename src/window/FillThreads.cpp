/*
 * Caps the global thread pool of the whole process at one thread.
 */
#include "FillThreads.h"

#include <QThreadPool>

void limitFillThreads()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}
