#pragma once
// The about box TFabout: a frameless window of 351 x 249, centred on the screen, cut to a
// rounded rectangle 20 pixels inside its edges. A picture of our own (painted, no file) under
// the title, the version of this build, the project's name, a dashed line and "Exit".

#include <QDialog>

namespace rm {

inline const QString AboutTitleText = QStringLiteral("Repeater Monitoring Station");
inline const QString AboutMakerText = QStringLiteral("Repeater Monitor project");

// "Version " and the project's version of this build.
QString aboutVersionText();

class AboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int Width = 351;
    static constexpr int Height = 249;
    static constexpr int HiddenMargin = 20; // cut off on every side
    static constexpr int CornerDiameter = 20;

    explicit AboutBox(QWidget *parent = nullptr);

    // Places the box in the middle of the screen `parent` is on (or the primary screen).
    void centreOnScreen();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace rm
