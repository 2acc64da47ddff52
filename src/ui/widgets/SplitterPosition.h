#pragma once

#include <QObject>
#include <optional>

class QSplitter;

// A splitter's position in pixels (size of its first pane), as the settings
// file keeps it. A position set before the window has its size is applied
// at the first resize that makes room for it.
class SplitterPosition : public QObject
{
    Q_OBJECT
public:
    explicit SplitterPosition(QSplitter* splitter);

    int position() const;
    void setPosition(int pixels);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool apply(int pixels);
    QSplitter* m_splitter;
    std::optional<int> m_pending;
};
