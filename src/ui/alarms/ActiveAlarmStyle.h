#pragma once

#include <QIdentityProxyModel>

// Shows the alarm log's active entries in bold on a warm background and says
// "active" where the clearing time will stand, for readers of the text alone.
class ActiveAlarmStyle : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
