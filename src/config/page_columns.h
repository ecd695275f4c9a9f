#pragma once
// The six parameter pages of the "Configure" page: tab caption, parameter class, view name and
// columns of each, as the grid cxGrid2 shows them. One table, read by the page models, the views
// and the tab change.

#include <QString>
#include <QStringList>
#include <vector>

namespace rm {

// The Tab_DevParam columns a page shows.
enum class ParamField { SelectFlag, ParamCode, ParamName, QueryValue, SetValue, ParamUnit, AlarmEnable };

struct PageColumn {
    ParamField field;
    QString caption;
    int width = 100;       // pixels
    bool hidden = false;
    bool fixed = false;    // not editable
    bool tickBox = false;  // yes/no column shown as a tick box
};

struct ParameterPage {
    int index = 0;
    QString tabCaption;
    QString paramClass;    // Tab_DevParam.ParamClass of the page's rows
    QString viewName;      // tvfilm21 .. tvfilm26
    std::vector<PageColumn> columns;
};

inline constexpr int ParameterPageCount = 6;
inline constexpr int AlarmPage = 3;
inline constexpr int FrequencyPage = 5;

// Page 0..5; any other index gives page 0.
const ParameterPage &parameterPage(int index);

// The class of a page index; any index outside 1..5 is "Device Information" (page 0).
QString parameterClassOfPage(int index);

// The class whose rows hold the values of the command panels; it has no page.
inline constexpr char OtherParamClass[] = "Other";

} // namespace rm
