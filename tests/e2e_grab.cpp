// Pictures for the end-to-end run.
//   e2e_grab WINDOW-ID FILE.png   saves a picture of one X window
//   e2e_grab --inspect FILE.png TITLE PIXELS
//                                 reads a picture of the main window and prints
//                                 "divider=Y bright=N title=0|1": the row of the rule under the
//                                 tab bar, the bright (text) pixels of the page below it, and
//                                 whether the page shows TITLE in white bold type PIXELS high
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

int luminance(QRgb pixel)
{
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

// The rule under the tab bar: the first row, in the top third, lighter than the rows on
// either side across nearly the whole width.
std::optional<int> dividerRow(const QImage &image)
{
    for (int y = 1; y < image.height() / 3; ++y) {
        int lighter = 0;
        for (int x = 0; x < image.width(); ++x) {
            const int here = luminance(image.pixel(x, y));
            if (here >= luminance(image.pixel(x, y - 1)) + 10 &&
                here >= luminance(image.pixel(x, y + 1)) + 10)
                ++lighter;
        }
        if (lighter >= image.width() * 9 / 10)
            return y;
    }
    return std::nullopt;
}

// Searches the band below the rule for a line of white bold type: every pixel its glyphs
// cover must be light, nearly every pixel between them dark.
bool showsTitle(const QImage &image, int top, const QString &text, int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Bold);
    const QFontMetrics metrics(font);
    QImage glyphs(metrics.horizontalAdvance(text) + 2, metrics.height(), QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    {
        QPainter painter(&glyphs);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(0, metrics.ascent(), text);
    }
    QList<QPoint> ink;
    QList<QPoint> gaps;
    for (int y = 0; y < glyphs.height(); ++y) {
        for (int x = 0; x < glyphs.width(); ++x) {
            const int alpha = qAlpha(glyphs.pixel(x, y));
            if (alpha > 200)
                ink.append({x, y});
            else if (alpha == 0)
                gaps.append({x, y});
        }
    }
    const int bottom = qMin(image.height() - glyphs.height(), top + 260);
    const int inkBudget = int(ink.size()) / 30;
    const int gapBudget = int(gaps.size()) / 30;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x + glyphs.width() < image.width(); ++x) {
            int misses = 0;
            for (const QPoint &p : std::as_const(ink)) {
                if (luminance(image.pixel(x + p.x(), y + p.y())) < 120 && ++misses > inkBudget)
                    break;
            }
            if (misses > inkBudget)
                continue;
            misses = 0;
            for (const QPoint &p : std::as_const(gaps)) {
                if (luminance(image.pixel(x + p.x(), y + p.y())) > 110 && ++misses > gapBudget)
                    break;
            }
            if (misses <= gapBudget)
                return true;
        }
    }
    return false;
}

int inspect(const QString &file, const QString &title, int pixels)
{
    const QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return 2;
    const std::optional<int> divider = dividerRow(image);
    if (!divider)
        return 2;
    int bright = 0;
    for (int y = *divider + 2; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            bright += luminance(image.pixel(x, y)) > 160 ? 1 : 0;
    }
    std::printf("divider=%d bright=%d title=%d\n", *divider, bright,
                showsTitle(image, *divider + 2, title, pixels) ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--inspect") == 0)
        return inspect(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: e2e_grab WINDOW-ID FILE.png | e2e_grab --inspect FILE.png TITLE PIXELS\n");
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!ok || !screen)
        return 2;
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2])))
        return 1;
    return 0;
}
