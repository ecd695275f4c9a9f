#pragma once
// The "Site information" box (GroupBox1): the fields of the current site, the required marks,
// and the New/Cancel, Edit/Save and Delete buttons. The box only holds and shows; what the
// buttons do is the page's (sites_page.cpp).
//
// Thread: GUI thread only.

#include <QGroupBox>
#include <QString>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rm {

class Row;

// The device type list; "Channel selective repeater " ends with a blank.
const QStringList &deviceTypeItems();

class SiteEditorBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit SiteEditorBox(QWidget *parent = nullptr);

    // The fields.
    QLineEdit *siteName() const { return m_name; }            // cxTextEdit1
    QLineEdit *siteNumber() const { return m_number; }        // cxTextEdit2
    QLineEdit *telephone() const { return m_telephone; }      // cxTextEdit8
    QComboBox *deviceType() const { return m_deviceType; }    // cxComboBox2
    QDateTimeEdit *buildTime() const { return m_buildTime; }  // cxDateEdit1
    QLineEdit *ipAddress() const { return m_ipAddress; }      // cxTextEdit10
    QLineEdit *ipPort() const { return m_ipPort; }            // cxTextEdit11
    QLineEdit *regional() const { return m_regional; }        // cxTextEdit3
    QLineEdit *position() const { return m_position; }        // cxTextEdit9
    QComboBox *remoteUnits() const { return m_remoteUnits; }  // cxComboBox1, hidden

    QPushButton *newButton() const { return m_new; }          // cxButton3: New / Cancel
    QPushButton *editButton() const { return m_edit; }        // cxButton1: Edit / Save
    QPushButton *deleteButton() const { return m_delete; }    // cxButton12

    // Fills the fields from a Tab_DevInfo row.
    void fill(const Row &row);
    // Empties the eight text fields (name, number, telephone, regional, position, build time,
    // address, port).
    void clearTextFields();
    // Enables or disables every field together.
    void enableFields(bool enabled);
    // The note "The item with * is required".
    void showRequiredNote(bool shown);
    bool requiredNoteShown() const;

    // The build time as stored ("yyyy-MM-dd HH:mm:ss"), empty when the field is empty.
    QString buildTimeText() const;
    void setBuildTimeText(const QString &text);

    // The site number field lost the focus (padding happens there).
    Q_SIGNAL void siteNumberFocusLost();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_name;
    QLineEdit *m_number;
    QLineEdit *m_telephone;
    QComboBox *m_deviceType;
    QDateTimeEdit *m_buildTime;
    QLineEdit *m_ipAddress;
    QLineEdit *m_ipPort;
    QLineEdit *m_regional;
    QLineEdit *m_position;
    QComboBox *m_remoteUnits;
    QLabel *m_requiredNote;
    QPushButton *m_new;
    QPushButton *m_edit;
    QPushButton *m_delete;
};

} // namespace rm
