/*
 * Builds a frameless, modal about dialog whose background is painted in code. The constructor lays
 * white transparent labels, a dashed rule and an Exit button over the widget, then masks the
 * window to a rounded rectangle inset by HiddenMargin. paintEvent paints the whole rect, but only
 * the part inside the mask is seen. showAboutBox creates the box, centres it and hands it to the
 * shell to run.
 */
#include "records/about_box.h"

#include "app/windows/shell_services.h"
#include "records/maintenance.h"
#include "rm_version.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QVBoxLayout>

namespace rm {

namespace {

// A horizontal dashed line across its width.
class DashedLine : public QWidget {
public:
    explicit DashedLine(QWidget *parent)
        : QWidget(parent)
    {
        // Three pixels high, so paintEvent's line at height()/2 falls on row 1.
        setFixedHeight(3);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::DashLine));
        painter.drawLine(0, height() / 2, width(), height() / 2);
    }
};

QLabel *transparentLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    // White text on the WindowText role so it reads over the dark painted sky.
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// The picture: night sky over a lattice mast whose antenna sends out waves.
void paintPicture(QPainter &painter, const QRect &area)
{
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, QColor(16, 42, 84));
    sky.setColorAt(1.0, QColor(22, 110, 128));
    painter.fillRect(area, sky);

    painter.setRenderHint(QPainter::Antialiasing);
    // The antenna tip sits 62 pixels in from the top-right corner, at (288, 62) in the 351 x 249
    // box. The feet are at y = 228, 26 pixels either side, so x runs from 262 to 314.
    const QPointF top(area.right() - 62, area.top() + 62);
    const qreal foot = area.bottom() - 20;
    const qreal halfBase = 26;

    // Waves from the antenna: fading arcs to both sides.
    for (int i = 1; i <= 4; ++i) {
        const qreal r = 12.0 * i;
        // Radii 12, 24, 36 and 48 with alpha 175, 130, 85 and 40, so the outer rings fade. The
        // angles are in sixteenths of a degree, giving an arc from 30 to 150 degrees that opens
        // upward over the tip.
        painter.setPen(QPen(QColor(180, 230, 240, 220 - 45 * i), 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF box(top.x() - r, top.y() - r, 2 * r, 2 * r);
        painter.drawArc(box, 30 * 16, 120 * 16);
    }

    // The mast: two legs and cross braces.
    painter.setPen(QPen(QColor(225, 235, 240), 1.6));
    const QPointF left(top.x() - halfBase, foot);
    const QPointF right(top.x() + halfBase, foot);
    painter.drawLine(top, left);
    painter.drawLine(top, right);
    const int braces = 5;
    for (int i = 1; i <= braces; ++i) {
        // t = i/6 places five horizontal braces. Each also gets a diagonal down to the right leg
        // at the next level, so the fifth diagonal ends at the right foot (tNext = 1).
        const qreal t = qreal(i) / (braces + 1);
        const QPointF l = top + (left - top) * t;
        const QPointF r = top + (right - top) * t;
        const qreal tNext = qreal(i + 1) / (braces + 1);
        painter.drawLine(l, r);
        painter.drawLine(l, top + (right - top) * tNext);
    }
    // The radial gradient fades from opaque at the tip to transparent at radius 8, the ellipse's
    // own radius.
    QRadialGradient glow(top, 8);
    glow.setColorAt(0, QColor(255, 120, 90));
    glow.setColorAt(1, QColor(255, 120, 90, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(top, 8, 8);
}

} // namespace

QString aboutVersionText()
{
    return QStringLiteral("Version ") + QLatin1StringView(ProgramVersion);
}

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFabout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    setFixedSize(Width, Height);

    auto *title = transparentLabel(AboutTitleText, this);
    title->setObjectName(QStringLiteral("aboutTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    title->setFont(bold);
    auto *version = transparentLabel(aboutVersionText(), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto *maker = transparentLabel(AboutMakerText, this);
    maker->setObjectName(QStringLiteral("aboutMaker"));
    auto *line = new DashedLine(this);
    line->setObjectName(QStringLiteral("aboutLine"));
    // Clear of the mast on the right.
    line->setFixedWidth(190);
    auto *empty = transparentLabel(QString(), this);
    auto *exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("aboutExit"));
    exit->setDefault(true);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    // Everything inside the visible part, clear of the rounded corners and of the mast.
    auto *layout = new QVBoxLayout(this);
    // Margins of 36, 34, 36 and 32 put the content 16, 14, 16 and 12 pixels inside the masked
    // edge.
    layout->setContentsMargins(HiddenMargin + 16, HiddenMargin + 14, HiddenMargin + 16, HiddenMargin + 12);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(maker);
    layout->addSpacing(6);
    layout->addWidget(line, 0, Qt::AlignLeft);
    layout->addWidget(empty);
    layout->addStretch(1);
    layout->addWidget(exit, 0, Qt::AlignLeft);

    QPainterPath visible;
    visible.addRoundedRect(QRectF(HiddenMargin, HiddenMargin, Width - 2 * HiddenMargin, Height - 2 * HiddenMargin),
                           CornerDiameter / 2.0, CornerDiameter / 2.0);
    // The region is the rounded rectangle from (20, 20), 311 x 209, with radius 10, turned into a
    // polygon.
    setMask(QRegion(visible.toFillPolygon().toPolygon()));
}

void AboutBox::centreOnScreen()
{
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Subtracting the integer halves 175 and 124 puts the box's centre on the centre of the
    // screen's available area.
    move(available.center() - QPoint(Width / 2, Height / 2));
}

void AboutBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPicture(painter, rect());
}

void showAboutBox(ShellServices &shell)
{
    // Parented to the main widget, so centreOnScreen picks that widget's screen.
    AboutBox box(shell.mainWidget());
    box.centreOnScreen();
    shell.execDialog(box);
}

} // namespace rm
