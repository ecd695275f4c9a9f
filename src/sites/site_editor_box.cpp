/*
 * Builds a fixed-height group box of site fields laid out as caption and field pairs in a
 * three-pair grid, with New, Edit and Delete buttons stacked on its right and a red required-items
 * note under them. The constructor creates every field locked and every button disabled. fill
 * copies a stored row into the fields, clearTextFields and enableFields empty or lock them, and
 * the build time goes through buildTimeText and setBuildTimeText so that the earliest allowed
 * date-time stands for an empty stored value. An event filter on the site number field turns its
 * focus loss into a signal for the owner to act on.
 */
#include "sites/site_editor_box.h"

#include "store/db_result.h"
#include "store/store_keys.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rm {

namespace {

// Applied with setFixedHeight in the constructor, so the box keeps this height whatever space the
// page layout offers it.
inline constexpr int BoxHeight = 170;
// Base colour of locked fields; the constructor pairs it with black locked text so that values
// stay readable instead of greyed.
const QColor DisabledFieldColour(252, 250, 248);
// The earliest date the field holds stands for "no build time": it shows as a blank.
const QDateTime NoBuildTime(QDate(1900, 1, 1), QTime(0, 0));

// A field's caption, with a red "*" when the field is marked required.
QWidget *caption(const QString &text, bool required, QWidget *parent, const QString &extra = {})
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(text, holder));
    if (!extra.isEmpty())
        layout->addWidget(new QLabel(extra, holder));
    // The star is always created and only hidden when the field is not required, so every caption
    // has the same child widgets.
    auto *star = new QLabel(QStringLiteral("*"), holder);
    star->setStyleSheet(QStringLiteral("color: red;"));
    star->setVisible(required);
    layout->addWidget(star);
    // The stretch keeps the label, the extra text and the star packed at the left of their grid
    // cell.
    layout->addStretch(1);
    return holder;
}

// Creates the field as a child of parent, so Qt deletes it with the box, and gives it the object
// name it can be looked up by.
QLineEdit *lineEdit(const char *name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// A function-local static that is built once, on the first call, and then shared. The combo box
// lists these strings, and fill looks a stored type up in them by exact text, so each entry must
// match the stored DevType values character for character.
const QStringList &deviceTypeItems()
{
    static const QStringList items{QStringLiteral("Band selective repeater"),
                                   QStringLiteral("Channel selective repeater "),
                                   QStringLiteral("Fiber optic local unit"), QStringLiteral("Fiber optic remot unit")};
    return items;
}

SiteEditorBox::SiteEditorBox(QWidget *parent) : QGroupBox(QStringLiteral("Site information"), parent)
{
    setObjectName(QStringLiteral("GroupBox1"));
    setFixedHeight(BoxHeight);
    // Children inherit this palette, so every locked field shows black text on the pale base
    // instead of the default greyed look.
    QPalette fields = palette();
    fields.setColor(QPalette::Disabled, QPalette::Base, DisabledFieldColour);
    fields.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    setPalette(fields);

    m_name = lineEdit("cxTextEdit1", QStringLiteral("Default1"), this);
    m_number = lineEdit("cxTextEdit2", QStringLiteral("00000000"), this);
    m_number->setMaxLength(8);
    // The box watches this field's events in eventFilter so that it can report when the field
    // loses focus.
    m_number->installEventFilter(this);
    m_telephone = lineEdit("cxTextEdit8", {}, this);
    m_deviceType = new QComboBox(this);
    m_deviceType->setObjectName(QStringLiteral("cxComboBox2"));
    m_deviceType->addItems(deviceTypeItems());
    m_deviceType->setCurrentIndex(0);
    m_buildTime = new QDateTimeEdit(this);
    m_buildTime->setObjectName(QStringLiteral("cxDateEdit1"));
    m_buildTime->setDisplayFormat(QString::fromLatin1(StoredDateTimeFormat));
    m_buildTime->setCalendarPopup(true);
    // The minimum doubles as the empty value: with specialValueText set, a QDateTimeEdit that sits
    // at its minimum shows that text, a single blank, instead of the date.
    m_buildTime->setMinimumDateTime(NoBuildTime);
    m_buildTime->setSpecialValueText(QStringLiteral(" "));
    m_buildTime->setDateTime(NoBuildTime);
    m_ipAddress = lineEdit("cxTextEdit10", QStringLiteral("192.168.1.120"), this);
    m_ipPort = lineEdit("cxTextEdit11", QStringLiteral("5000"), this);
    m_regional = lineEdit("cxTextEdit3", {}, this);
    m_position = lineEdit("cxTextEdit9", {}, this);
    m_remoteUnits = new QComboBox(this);
    m_remoteUnits->setObjectName(QStringLiteral("cxComboBox1"));
    // Seventeen entries, 0 to 16, so an entry's index equals its number. fill and the page's
    // record both treat the index as FarNum.
    for (int k = 0; k <= 16; ++k)
        m_remoteUnits->addItem(QString::number(k));
    m_remoteUnits->setCurrentIndex(0);
    // A locked list shows its value as plainly as the locked text fields beside it (the buttons
    // of the box keep their greyed text).
    QPalette lists = fields;
    lists.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
    for (QWidget *list : {static_cast<QWidget *>(m_deviceType), static_cast<QWidget *>(m_remoteUnits)})
        list->setPalette(lists);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Pair p of a row takes column 2p for the caption and column 2p+1 for the field; pair 2, for
    // example, lands in columns 4 and 5.
    const auto place = [grid](int row, int pair, QWidget *label, QWidget *field) {
        grid->addWidget(label, row, pair * 2);
        grid->addWidget(field, row, pair * 2 + 1);
    };
    place(0, 0, caption(QStringLiteral("Site name:"), true, this), m_name);
    place(0, 1, caption(QStringLiteral("Site number:"), true, this, QStringLiteral("(Hex)")), m_number);
    place(0, 2, caption(QStringLiteral("Telephone number:"), true, this), m_telephone);
    place(1, 0, caption(QStringLiteral("Device type:"), true, this), m_deviceType);
    place(1, 1, caption(QStringLiteral("Build time:"), false, this), m_buildTime);
    place(1, 2, caption(QStringLiteral("Regional:"), false, this), m_regional);
    place(2, 0, caption(QStringLiteral("Device IP address:"), true, this), m_ipAddress);
    place(2, 1, caption(QStringLiteral("Device IP Port:"), true, this), m_ipPort);
    place(2, 2, caption(QStringLiteral("Position:"), false, this), m_position);
    // The remote unit number is kept with its label, both hidden: sites are made without
    // directly attached remote units; the optical ports get theirs from the device.
    QWidget *remoteCaption = caption(QStringLiteral("Remote unit number:"), false, this);
    place(3, 0, remoteCaption, m_remoteUnits);
    remoteCaption->hide();
    m_remoteUnits->hide();
    // Only the field columns 1, 3 and 5 share the extra width; the caption columns stay at their
    // natural width.
    for (int column : {1, 3, 5})
        grid->setColumnStretch(column, 1);
    for (QWidget *field : std::initializer_list<QWidget *>{m_name, m_number, m_telephone, m_deviceType, m_buildTime,
                                                           m_ipAddress, m_ipPort, m_regional, m_position})
        field->setMinimumWidth(120);
    // The longest device type and a whole date and time stay readable.
    m_deviceType->setMinimumWidth(200);
    m_buildTime->setMinimumWidth(170);

    m_new = new QPushButton(QStringLiteral("New"), this);
    m_new->setObjectName(QStringLiteral("cxButton3"));
    m_edit = new QPushButton(QStringLiteral("Edit"), this);
    m_edit->setObjectName(QStringLiteral("cxButton1"));
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setObjectName(QStringLiteral("cxButton12"));
    // The buttons start disabled; the page enables them to suit the selected cell.
    for (QPushButton *button : {m_new, m_edit, m_delete}) {
        button->setEnabled(false);
        button->setFixedWidth(130);
    }
    m_requiredNote = new QLabel(QStringLiteral("The item with * is required"), this);
    m_requiredNote->setObjectName(QStringLiteral("RequiredNote"));
    m_requiredNote->setStyleSheet(QStringLiteral("color: red;"));
    m_requiredNote->setWordWrap(true);
    // The same width as the buttons, so the wrapped note stays inside the button column.
    m_requiredNote->setFixedWidth(130);
    m_requiredNote->hide();

    // The buttons stacked on the right, the note under them: the fields keep the width.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(m_new);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_requiredNote);
    buttons->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    // The fields start locked and are unlocked only by enableFields(true).
    enableFields(false);
}

void SiteEditorBox::fill(const Row &row)
{
    m_name->setText(row.text(u"DevName"));
    m_number->setText(row.text(u"DevNum"));
    m_telephone->setText(row.text(u"DevTel"));
    m_regional->setText(row.text(u"Area"));
    m_position->setText(row.text(u"Location"));
    // The text is trimmed before it is parsed. Text that cannot be read, or that is too early,
    // shows as a blank.
    setBuildTimeText(row.text(u"BuildTime").trimmed());
    m_ipAddress->setText(row.text(u"IPAddress"));
    m_ipPort->setText(row.text(u"IPPort"));
    const qint64 farNum = row.integer(u"FarNum");
    // A stored FarNum outside 0..16 gives index -1, which leaves the list with no current item.
    // For example, 20 gives -1 and 3 gives index 3.
    m_remoteUnits->setCurrentIndex(farNum >= 0 && farNum < m_remoteUnits->count() ? int(farNum) : -1);
    // indexOf returns -1 for a type that is not in the list, and that index clears the list's
    // current item.
    m_deviceType->setCurrentIndex(static_cast<int>(deviceTypeItems().indexOf(row.text(u"DevType"))));
}

void SiteEditorBox::clearTextFields()
{
    for (QLineEdit *edit : {m_name, m_number, m_telephone, m_regional, m_position, m_ipAddress, m_ipPort})
        edit->clear();
    // Empty text sets the build time back to its blank minimum through setBuildTimeText. Both
    // combo boxes keep their current items.
    setBuildTimeText({});
}

void SiteEditorBox::enableFields(bool enabled)
{
    // The hidden remote unit list is included, so its enabled state follows the visible fields.
    for (QWidget *field : std::initializer_list<QWidget *>{m_name, m_number, m_telephone, m_regional, m_position,
                                                           m_buildTime, m_ipAddress, m_ipPort, m_deviceType,
                                                           m_remoteUnits})
        field->setEnabled(enabled);
}

void SiteEditorBox::showRequiredNote(bool shown)
{
    m_requiredNote->setVisible(shown);
}

bool SiteEditorBox::requiredNoteShown() const
{
    // isHidden rather than isVisible: the note counts as shown once it is set visible, even while
    // the box or the page itself is off screen.
    return !m_requiredNote->isHidden();
}

QString SiteEditorBox::buildTimeText() const
{
    const QDateTime value = m_buildTime->dateTime();
    // The blank minimum maps back to an empty string; any other value is written in the stored
    // text format.
    return value == NoBuildTime ? QString() : storedDateTimeText(value);
}

void SiteEditorBox::setBuildTimeText(const QString &text)
{
    const QDateTime value = dateTimeFromStoredText(text);
    // Text that does not parse, and any value not after the minimum, become the blank minimum; a
    // parsed later value is shown as it is.
    m_buildTime->setDateTime(value.isValid() && value > NoBuildTime ? value : NoBuildTime);
}

bool SiteEditorBox::eventFilter(QObject *watched, QEvent *event)
{
    // Only the site number's focus loss is reported. The event still goes on to the base class, so
    // the field handles it normally.
    if (watched == m_number && event->type() == QEvent::FocusOut)
        Q_EMIT siteNumberFocusLost();
    return QGroupBox::eventFilter(watched, event);
}

} // namespace rm
