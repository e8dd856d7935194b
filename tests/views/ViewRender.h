#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QWidget>

// Renders a widget at twice its size for a person to look at, when CW_RENDER_DIR names a
// folder; does nothing otherwise. Only pending layouts are carried out first: no other event
// runs, so the widget is drawn in the state it stands in.
inline void saveRenderAsItStands(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("CW_RENDER_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QApplication::palette().color(QPalette::Base));
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    image.save(folder + "/" + name + ".png");
}

// The same, once widgets shown or laid out a moment ago have taken their place, as on screen.
inline void saveRender(QWidget& widget, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("CW_RENDER_DIR"))
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    saveRenderAsItStands(widget, name);
}

// Saves a picture taken some other way (such as what the screen shows after partial repaints),
// under the same rule.
inline void saveImage(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("CW_RENDER_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
}
