#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <functional>

// The serial ports to offer, one row per name: each device (/dev/ttyUSB0) and
// each stable name udev gives it in /dev/serial/by-id, which survives reboots
// and re-plugging. A row shows the other name beside its own; the edit role is
// the name the row chooses.
class SerialPortList : public QAbstractListModel
{
    Q_OBJECT
public:
    using DeviceLister = std::function<QStringList()>;

    static inline const QString StableFolder = QStringLiteral("/dev/serial/by-id");

    explicit SerialPortList(DeviceLister devices = &systemDevices, const QString& stableFolder = StableFolder,
                            QObject* parent = nullptr);

    // Asks the system again (an adapter plugged in while the dialog is open).
    void refresh();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The devices the serial library finds, by path.
    static QStringList systemDevices();

private:
    struct Row
    {
        QString name;
        QString beside;
    };
    QList<Row> listRows() const;

    DeviceLister m_devices;
    QString m_stableFolder;
    QList<Row> m_rows;
};
