/*
 * Builds the table of the six parameter pages once and hands out its entries by index. column()
 * fills one PageColumn and decides from its field alone whether it is a tick box. makePages()
 * lists each page's columns in display order, and parameterPage() keeps the result in a
 * function-local static that is built on first use.
 */
#include "config/page_columns.h"

#include <array>

namespace rm {

namespace {

// tickBox follows the field: SelectFlag and AlarmEnable columns are tick boxes on every page,
// whatever the caption.
PageColumn column(ParamField field, const char *caption, int width, bool hidden = false, bool fixed = false)
{
    PageColumn c;
    c.field = field;
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.hidden = hidden;
    c.fixed = fixed;
    c.tickBox = field == ParamField::SelectFlag || field == ParamField::AlarmEnable;
    return c;
}

// Names for the hidden and fixed arguments of column(), so the page lists read as words.
constexpr bool Hidden = true;
constexpr bool Shown = false;
constexpr bool Fixed = true;

std::array<ParameterPage, ParameterPageCount> makePages()
{
    using F = ParamField;
    std::array<ParameterPage, ParameterPageCount> pages;
    // Each entry is index, tab caption, parameter class, view name and columns; index matches the
    // array slot, which ParameterPageModel compares with AlarmPage.
    pages[0] = {0, QStringLiteral("Device information"), QStringLiteral("Device Information"), QStringLiteral("tvfilm21"),
                {column(F::SelectFlag, "Opiton", 60), column(F::ParamCode, "ParamCode", 165, Hidden),
                 column(F::ParamName, "Parameter", 196), column(F::QueryValue, "Query value", 246),
                 column(F::SetValue, "Set value", 230), column(F::ParamUnit, "Unit", 100, Hidden)}};
    pages[1] = {1, QStringLiteral("Network parameter"), QStringLiteral("network Parameter"), QStringLiteral("tvfilm22"),
                {column(F::SelectFlag, "Option", 60), column(F::ParamCode, "ParamCode", 100, Hidden),
                 column(F::ParamName, "Parameter", 200), column(F::QueryValue, "Query value", 209),
                 column(F::SetValue, "Set value", 215), column(F::ParamUnit, "Unit", 100, Hidden)}};
    pages[2] = {2, QStringLiteral("Working parameter"), QStringLiteral("Realtime Parameters"), QStringLiteral("tvfilm23"),
                {column(F::SelectFlag, "Option", 60), column(F::ParamCode, "ParamCode", 100, Hidden),
                 column(F::ParamName, "Parameter", 212, Shown, Fixed),
                 column(F::QueryValue, "Query value", 234, Shown, Fixed),
                 column(F::ParamUnit, "Unit", 129, Shown, Fixed)}};
    // The alarm page shows AlarmEnable as its own editable tick box beside the fixed enable status
    // text.
    pages[3] = {3, QStringLiteral("Alarm parameter"), QStringLiteral("Alarm Status"), QStringLiteral("tvfilm24"),
                {column(F::SelectFlag, "Option", 60), column(F::ParamCode, "ParamCode", 100, Hidden),
                 column(F::ParamName, "Parameter", 212, Shown, Fixed),
                 column(F::QueryValue, "Alarm status", 218, Shown, Fixed),
                 column(F::SetValue, "Enable status", 100, Shown, Fixed), column(F::AlarmEnable, "Enable set", 100)}};
    pages[4] = {4, QStringLiteral("Threshold parameter"), QStringLiteral("Thresholds"), QStringLiteral("tvfilm25"),
                {column(F::SelectFlag, "Option", 60), column(F::ParamCode, "ParamCode", 100, Hidden),
                 column(F::ParamName, "Parameter", 203, Shown, Fixed),
                 column(F::QueryValue, "Query value", 189, Shown, Fixed), column(F::SetValue, "Set value", 184),
                 column(F::ParamUnit, "Unit", 100, Shown, Fixed)}};
    pages[5] = {5, QStringLiteral("Freqency parameter"), QStringLiteral("Frequency"), QStringLiteral("tvfilm26"),
                {column(F::SelectFlag, "Option", 60), column(F::ParamCode, "ParamCode", 100, Hidden),
                 column(F::ParamName, "Parameter", 200), column(F::QueryValue, "Query value", 200),
                 column(F::SetValue, "Set value", 200), column(F::ParamUnit, "Unit", 100, Shown, Fixed)}};
    return pages;
}

} // namespace

const ParameterPage &parameterPage(int index)
{
    // Built on the first call only; C++ runs that initialisation once even with concurrent
    // callers.
    static const std::array<ParameterPage, ParameterPageCount> pages = makePages();
    // Example: -1 or 6 gives page 0, Device information.
    if (index < 0 || index >= ParameterPageCount)
        index = 0;
    return pages[static_cast<std::size_t>(index)];
}

QString parameterClassOfPage(int index)
{
    // Goes through parameterPage(), so an out-of-range index gives page 0's class.
    return parameterPage(index).paramClass;
}

} // namespace rm
