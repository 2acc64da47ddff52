#pragma once

#include "core/updates/MonitorOutput.h"

#include <QObject>
#include <QString>

class Environment;
class ReadingStore;

// After every module table, the readings of the latest-readings store are
// appended to the day's CSV file in a folder, made when missing. A failure is
// said once until it changes (a full disk is not news every poll), and once
// more when writing works again.
class CsvDayFile : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    CsvDayFile(const QString& folder, const ReadingStore& latest, const QString& quote, const Environment& clock,
               QObject* parent = nullptr);

    void take(const StackUpdate& update) override;

signals:
    void event(const QString& line);

private:
    QString m_folder;
    const ReadingStore& m_latest;
    QString m_quote;
    const Environment& m_clock;
    QString m_failure;
};
