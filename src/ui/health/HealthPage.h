#pragma once

#include <QWidget>

class HealthModuleModel;
class LastHealth;
class QLabel;
class QSpinBox;
class QStackedWidget;
class QTableView;
class ValueLabel;

// The page "Health", beside "Cells": the system's charge and health
// ("pwrsys"), and per module its cycles, health, counts and tripped
// protections ("stat N") and its cells' health ("soh N"). Its controls are
// made when it is first shown or asked for, as the Cells page's are.
class HealthPage : public QWidget
{
    Q_OBJECT
public:
    static inline const QString NothingReadText = QStringLiteral(
        "No health listing has been read yet. To read them, set \"Health every N min\" here (with polling on), "
        "or send pwrsys, stat N or soh N from the command line. Consoles that do not know them say so, and "
        "are not asked again.");

    HealthPage(const LastHealth& health, int intervalMin, QWidget* parent = nullptr);

    void setVisible(bool visible) override;

    QTableView* moduleTable() const { return built().m_moduleTable; }
    HealthModuleModel* moduleModel() const { return m_modules; }
    ValueLabel* systemLabel() const { return built().m_system; }
    QSpinBox* intervalBox() const { return built().m_interval; }
    bool showsHealth() const;

    static QString systemText(const LastHealth& health);

signals:
    void intervalChanged(int minutes);

private:
    const HealthPage& built() const;
    void build();
    void update();

    const LastHealth& m_health;
    HealthModuleModel* m_modules;
    int m_intervalMin;
    QStackedWidget* m_stackedPages = nullptr;
    ValueLabel* m_system = nullptr;
    QSpinBox* m_interval = nullptr;
    QTableView* m_moduleTable = nullptr;
};
