#pragma once
// Export of the received reports list to a file: what the list shows (its filter, its order, its
// columns; the header holds the captions), read in one snapshot by a connection of its own.
//
// Two formats: an Excel workbook, written by libxlsxwriter in constant memory (one row held at a
// time, its temporary files in the target's folder), texts as strings, "Option" as TRUE/FALSE,
// report times as date-time cells, a further sheet whenever one is full; or CSV in UTF-8 with a
// byte order mark, quoted as RFC 4180 says. Either is written under a temporary name
// (target + ".part"), synced and renamed over the target only when complete: a failed or
// cancelled export leaves no file and harms no older one.
//
// Thread: any thread (a worker); each call opens its own connection and closes it.

#include "records/report_filter.h"

#include <QLatin1StringView>
#include <QString>

#include <atomic>
#include <functional>

namespace rm {

enum class ExportFormat { Workbook, Csv };

inline constexpr QLatin1StringView WorkbookFilter("Excel workbook (*.xlsx)");
inline constexpr QLatin1StringView CsvFilter("CSV, UTF-8 (*.csv)");
// The filters of the save dialog, for FileDialogs::saveFileName.
QString exportFilters();

struct ExportTarget
{
    QString path;
    ExportFormat format = ExportFormat::Workbook;
};

// The file to write for the name chosen with the filter chosen: a name ending in .xlsx or .csv
// (any letter case) is kept in that format; otherwise the filter's extension is added.
ExportTarget exportTarget(const QString &chosen, const QString &selectedFilter);

// Rows of data on one worksheet: a sheet holds 1,048,576 rows, one of them the header.
inline constexpr qint64 SheetDataRows = 1048575;

struct ExportRequest
{
    QString databasePath;
    ReportCondition condition; // the list's filter
    qint64 mark = 0;           // the list's largest ReportId: rows after it are not shown yet
    ExportTarget target;
    qint64 rowsPerSheet = SheetDataRows;
};

struct ExportResult
{
    bool ok = false;
    bool cancelled = false;
    bool empty = false; // no rows: nothing was written
    QString error;      // why it failed, fit to be shown
    qint64 rows = 0;
};

using ExportProgress = std::function<void(qint64 done, qint64 total)>;

ExportResult exportReports(const ExportRequest &request, const std::atomic<bool> &cancel,
                           const ExportProgress &progress = {});

} // namespace rm
