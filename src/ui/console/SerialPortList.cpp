/*
 * Joins two sources into one flat list: the device paths a lister function returns, and the
 * symbolic links in a folder of stable names. Both are keyed by device path, so a device and its
 * links end up next to each other. The rows are built whole at construction and at each refresh,
 * and data() answers from them without asking the system.
 */
#include "SerialPortList.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSerialPortInfo>

SerialPortList::SerialPortList(DeviceLister devices, const QString& stableFolder, QObject* parent)
    : QAbstractListModel(parent), m_devices(std::move(devices)), m_stableFolder(stableFolder)
{
    m_rows = listRows();
}

void SerialPortList::refresh()
{
    beginResetModel();
    m_rows = listRows();
    endResetModel();
}

QList<SerialPortList::Row> SerialPortList::listRows() const
{
    // device -> its stable names
    QMap<QString, QStringList> devices;
    // The bare lookup inserts the device with no names yet, so one without links still gets a row;
    // a path reported twice gives one entry.
    for (const QString& device : m_devices())
        devices[device];
    const QDir stable(m_stableFolder);
    // Links to device nodes count as system files, which QDir::Files alone would leave out.
    for (const QFileInfo& link : stable.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (!link.isSymLink())
            continue;
        const QString target = link.canonicalFilePath(); // empty for a dangling link
        // A link whose device the lister did not report adds that device here.
        if (!target.isEmpty())
            devices[target].append(link.absoluteFilePath());
    }
    QList<Row> rows;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
        QStringList shortNames;
        for (const QString& name : it.value())
            shortNames << QFileInfo(name).fileName();
        // With a link usb-A to /dev/ttyUSB0, the device's row shows usb-A beside it, and the next
        // row holds the link's full path with /dev/ttyUSB0 beside it.
        rows.append({it.key(), shortNames.join(QStringLiteral(", "))});
        for (const QString& name : it.value())
            rows.append({name, it.key()});
    }
    return rows;
}

int SerialPortList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SerialPortList::data(const QModelIndex& index, int role) const
{
    // The combo box asks with an invalid index while nothing is chosen.
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::EditRole:
        return row.name;
    case Qt::DisplayRole:
        return row.beside.isEmpty() ? row.name : QStringLiteral("%1   (%2)").arg(row.name, row.beside);
    case Qt::ToolTipRole:
        return row.beside.isEmpty() ? row.name : QStringLiteral("%1\n%2").arg(row.name, row.beside);
    default:
        return {};
    }
}

QStringList SerialPortList::systemDevices()
{
    QStringList devices;
    // The system location is the full path, which is what the link targets above are matched
    // against.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    return devices;
}
