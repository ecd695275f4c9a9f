#pragma once
// The report query dialog TFquery ("Query"): a column, a comparison and a value or a time range.
// "Query" puts the filter on the page's list (through the callback given) and leaves the dialog
// open; the page writes its count box when the dialog closes.
//
// Thread: GUI thread.

#include "records/report_filter.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace rm {

class TFquery : public QDialog
{
    Q_OBJECT

public:
    using Apply = std::function<void(const ReportFilter &)>;

    explicit TFquery(Apply apply, QWidget *parent = nullptr);

    // The filter the controls describe; std::nullopt while no column is chosen.
    std::optional<ReportFilter> currentFilter() const;

private:
    void RzComboBox3Change();
    void ComboBox3Change();
    void cxButton3Click();

    Apply m_apply;
    QComboBox *m_field = nullptr;      // RzComboBox3
    QComboBox *m_comparison = nullptr; // ComboBox3
    QLineEdit *m_value = nullptr;      // Edit3
    QGroupBox *m_range = nullptr;      // RzGroupBox3
    QLabel *m_fromLabel = nullptr;
    QDateEdit *m_fromDate = nullptr;   // DateTimePicker9
    QTimeEdit *m_fromTime = nullptr;   // DateTimePicker10
    QLabel *m_toLabel = nullptr;
    QDateEdit *m_toDate = nullptr;     // DateTimePicker11
    QTimeEdit *m_toTime = nullptr;     // DateTimePicker12
    QPushButton *m_query = nullptr;    // cxButton3
};

} // namespace rm
