#pragma once
// How the "Set value" cell of a parameter row is edited: which editor the row's code gets, how
// many characters the plain text editor takes, and when the editor is read-only. Pure rules over
// the row's stored columns; the list items themselves come from protocol/enumerations.h.

#include "protocol/enumerations.h"

#include <QString>
#include <optional>

namespace rm {

// The editor of a row with this ParamCode text: a list of the edit repository, or std::nullopt
// for the plain text editor ED_Edit. A text that is no hexadecimal code gets ED_Edit.
std::optional<EnumList> setValueEditorList(const QString &paramCode);

// The editor's name: "ED_Edit" or the list's name ("CB_Switch", ...). Also its objectName.
QString setValueEditorName(const QString &paramCode);
inline constexpr char PlainEditorName[] = "ED_Edit";

// At most this many characters in ED_Edit, by data type (letter case ignored), scale and unit;
// std::nullopt when the data type is empty (no limit).
std::optional<int> plainEditorMaxLength(const QString &dataType, const QString &scale, const QString &unit);

// Whether the editor of a row is read-only. Only ED_Edit and the device category list CB_0003
// ever are: on rows marked ReadOnly, outside the engineering mode.
bool setValueEditorReadOnly(const QString &paramCode, bool rowReadOnly, bool engineeringMode);

} // namespace rm
