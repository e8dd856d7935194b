#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QWidget>

// Renders a widget at twice its size for a person to look at, when CW_RENDER_DIR names a
// folder; does nothing otherwise.
inline void saveRender(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("CW_RENDER_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Widgets shown or laid out a moment ago take their place first, as on screen.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QApplication::palette().color(QPalette::Base));
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    image.save(folder + "/" + name + ".png");
}
