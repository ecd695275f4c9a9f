/*
 * Builds a query dialog with a field combo, a comparison combo refilled for each field, a value
 * edit, and a group of date and time pickers shown only for comparisons that use a bound. Choosing
 * a field refills the comparisons with signals blocked, selects the first, enables Query and then
 * updates the pickers once; choosing a comparison only updates the pickers. Query builds a
 * ReportFilter from every widget and hands it to the Apply callback, and the dialog does not close
 * itself.
 */
#include "records/report_query_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace rm {

namespace {

// Where the pickers start.
const QDate FirstPickerDate(2012, 8, 1);

QString timeFormat()
{
    return QStringLiteral("HH:mm:ss");
}

} // namespace

TFquery::TFquery(Apply apply, QWidget *parent) : QDialog(parent), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("TFquery"));
    setWindowTitle(tr("Query"));
    // Closing hides the dialog instead of deleting it, so its choices remain for the next time it
    // is shown.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("RzComboBox3"));
    for (int field = 0; field < QueryFieldCount; ++field)
        m_field->addItem(queryFieldCaption(QueryField(field)), field);
    // No field is chosen at the start, so the comparison combo stays empty and Query stays
    // disabled.
    m_field->setCurrentIndex(-1);
    m_field->setMinimumWidth(150);

    m_comparison = new QComboBox(this);
    m_comparison->setObjectName(QStringLiteral("ComboBox3"));
    m_comparison->setMinimumWidth(90);

    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("Edit3"));

    m_range = new QGroupBox(this);
    m_range->setObjectName(QStringLiteral("RzGroupBox3"));
    m_fromLabel = new QLabel(QStringLiteral("从"), m_range);
    m_fromDate = new QDateEdit(FirstPickerDate, m_range);
    m_fromDate->setObjectName(QStringLiteral("DateTimePicker9"));
    m_fromTime = new QTimeEdit(QTime(0, 0, 0), m_range);
    m_fromTime->setObjectName(QStringLiteral("DateTimePicker10"));
    m_toLabel = new QLabel(QStringLiteral("到"), m_range);
    m_toDate = new QDateEdit(FirstPickerDate, m_range);
    m_toDate->setObjectName(QStringLiteral("DateTimePicker11"));
    m_toTime = new QTimeEdit(QTime(23, 59, 59), m_range);
    m_toTime->setObjectName(QStringLiteral("DateTimePicker12"));
    for (QDateEdit *date : {m_fromDate, m_toDate}) {
        date->setCalendarPopup(true);
        // Dates follow the system locale's short format, while times use a fixed 24-hour format
        // with seconds.
        date->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    }
    for (QTimeEdit *time : {m_fromTime, m_toTime})
        time->setDisplayFormat(timeFormat());
    auto *rangeLayout = new QGridLayout(m_range);
    rangeLayout->addWidget(m_fromLabel, 0, 0);
    rangeLayout->addWidget(m_fromDate, 0, 1);
    rangeLayout->addWidget(m_fromTime, 0, 2);
    rangeLayout->addWidget(m_toLabel, 1, 0);
    rangeLayout->addWidget(m_toDate, 1, 1);
    rangeLayout->addWidget(m_toTime, 1, 2);
    rangeLayout->setColumnStretch(1, 1);
    rangeLayout->setColumnStretch(2, 1);
    // Hidden until a comparison with a bound is chosen.
    m_range->hide();

    m_query = new QPushButton(tr("Query"), this);
    m_query->setObjectName(QStringLiteral("cxButton3"));
    m_query->setEnabled(false); // nothing to query until a column is chosen
    m_query->setDefault(true);

    auto *condition = new QHBoxLayout;
    condition->addWidget(new QLabel(tr("Field:"), this));
    condition->addWidget(m_field);
    condition->addWidget(m_comparison);
    condition->addWidget(new QLabel(tr("Value:"), this));
    condition->addWidget(m_value, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_query);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(condition);
    layout->addWidget(m_range);
    layout->addLayout(buttons);
    // A fixed size lets the dialog grow and shrink as the range group is shown and hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_field, &QComboBox::currentIndexChanged, this, &TFquery::RzComboBox3Change);
    connect(m_comparison, &QComboBox::currentIndexChanged, this, &TFquery::ComboBox3Change);
    connect(m_query, &QPushButton::clicked, this, &TFquery::cxButton3Click);
}

void TFquery::RzComboBox3Change()
{
    // Clearing and refilling would emit currentIndexChanged several times; instead ComboBox3Change
    // runs once at the end.
    const QSignalBlocker quiet(m_comparison);
    m_comparison->clear();
    if (m_field->currentIndex() >= 0) {
        for (const Comparison comparison :
             comparisonsFor(QueryField(m_field->currentData().toInt())))
            m_comparison->addItem(comparisonText(comparison), int(comparison));
        m_comparison->setCurrentIndex(0);
    }
    m_query->setEnabled(m_field->currentIndex() >= 0);
    ComboBox3Change();
}

void TFquery::ComboBox3Change()
{
    const auto comparison = m_comparison->currentIndex() >= 0
                              ? std::optional(Comparison(m_comparison->currentData().toInt()))
                              : std::nullopt;
    // NotBefore shows only the first row of pickers, NotAfter only the second, and Between both;
    // with no comparison chosen, the empty optional matches none of them and both rows are hidden.
    const bool from = comparison == Comparison::NotBefore || comparison == Comparison::Between;
    const bool to = comparison == Comparison::NotAfter || comparison == Comparison::Between;
    for (QWidget *widget : {static_cast<QWidget *>(m_fromLabel), static_cast<QWidget *>(m_fromDate),
                            static_cast<QWidget *>(m_fromTime)})
        widget->setVisible(from);
    for (QWidget *widget : {static_cast<QWidget *>(m_toLabel), static_cast<QWidget *>(m_toDate),
                            static_cast<QWidget *>(m_toTime)})
        widget->setVisible(to);
    m_range->setVisible(from || to);
}

std::optional<ReportFilter> TFquery::currentFilter() const
{
    // No filter is built until both a field and a comparison are chosen.
    if (m_field->currentIndex() < 0 || m_comparison->currentIndex() < 0)
        return std::nullopt;
    ReportFilter filter;
    filter.field = QueryField(m_field->currentData().toInt());
    filter.comparison = Comparison(m_comparison->currentData().toInt());
    filter.value = m_value->text();
    // Both bounds are filled whatever the comparison, using the values of hidden pickers too.
    filter.from = QDateTime(m_fromDate->date(), m_fromTime->time());
    filter.to = QDateTime(m_toDate->date(), m_toTime->time());
    return filter;
}

void TFquery::cxButton3Click()
{
    // Does nothing when no filter can be built or no callback was given.
    if (const auto filter = currentFilter(); filter && m_apply)
        m_apply(*filter);
}

} // namespace rm
