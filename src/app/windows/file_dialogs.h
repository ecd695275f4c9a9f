#pragma once
// The one way any window asks the operator for a file name. The main window implements it with
// QFileDialog; tests implement it by answering from a script, so no dialog ever blocks a test.
//
// Thread: GUI thread only. An implementation may run a modal loop.

#include <QString>

class QWidget;

namespace rm {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // An existing file to open; empty when the operator cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter) = 0;

    // A file to write. `filters` is a ";;"-separated filter list; `selectedFilter`, when given,
    // receives the filter the operator chose. Empty when the operator cancelled. No suffix is
    // added here: callers add their own.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filters, QString *selectedFilter = nullptr) = 0;
};

} // namespace rm
