#pragma once

#include <QProxyStyle>

// The application's style with one change: a toolbar's overflow arrow is read
// only when the toolbar overflows, not each time one is made. Everything else
// is `base` (the style Qt chose, or -style), which it takes over.
class ViewerStyle : public QProxyStyle
{
public:
    explicit ViewerStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
