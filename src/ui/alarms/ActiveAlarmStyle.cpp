/*
 * Sits between the alarm log and its view and restyles active rows; cleared rows and the remaining
 * roles pass through unchanged.
 */
#include "ActiveAlarmStyle.h"

#include "ui/alarms/AlarmLog.h"

#include <QColor>
#include <QFont>

QVariant ActiveAlarmStyle::data(const QModelIndex& index, int role) const
{
    const bool active = QIdentityProxyModel::data(index, AlarmLog::ActiveRole).toBool();
    if (!active)
        return QIdentityProxyModel::data(index, role);
    switch (role) {
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::BackgroundRole:
        return QColor(255, 224, 178);
    // Fixed together with the light background, so a dark palette's pale text cannot land on it.
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::DisplayRole:
        if (index.column() == AlarmLog::Cleared)
            return QStringLiteral("active");
        break;
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}
