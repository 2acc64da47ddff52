/*
 * Answers for the two toolbar extension buttons with a deferred icon.
 */
#include "ViewerStyle.h"

#include "DeferredStandardIcon.h"

ViewerStyle::ViewerStyle(QStyle* base) : QProxyStyle(base) {}

QIcon ViewerStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    // The base style is passed on, as this one would only answer with another deferred icon.
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredStandardIcon(baseStyle(), which, option, widget));
    return QProxyStyle::standardIcon(which, option, widget);
}
