// Draws the application's icon at one size, for the icon theme's folders of fixed sizes:
//   cw_render_icon <drawing.svg> <size> <out.png>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Renders an SVG into a square transparent PNG, exiting with 2 on a wrong argument count and 1 on
// any reported failure.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: cw_render_icon <drawing.svg> <size> <out.png>\n", stderr);
        return 2;
    }
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    const int size = std::atoi(argv[2]);
    // atoi gives 0 for text without a leading number, so such a size is refused here too.
    if (!drawing.isValid() || size <= 0) {
        std::fprintf(stderr, "cw_render_icon: cannot draw %s at %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the drawing paints
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    drawing.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cw_render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
