#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <optional>

// A style's standard icon, asked of the style only when it is first drawn or
// measured. Qt's own icons come from image files, and the first such file
// makes Qt look through every image format plug-in.
class DeferredStandardIcon : public QIconEngine
{
public:
    // The option and widget are kept for when the style is asked.
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option = nullptr,
                         const QWidget* widget = nullptr);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    // Known without reading: the styles have a picture for every standard icon asked for here.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override;

private:
    const QIcon& icon();

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    std::optional<QStyleOption> m_option;
    QPointer<const QWidget> m_widget;
    QIcon m_icon;
    bool m_loaded = false;
};
