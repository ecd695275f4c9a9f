// The "Set value" editor of each code, the length of the plain editor and when it is read-only.

#include "config/set_value_rules.h"

#include <gtest/gtest.h>

namespace rm {
namespace {

// One row of the editor table: a parameter code and the editor name that setValueEditorName is
// expected to give for it.
struct EditorCase {
    const char *code;
    const char *editor;
};

TEST(SetValueRules, editorByCode)
{
    // Codes are matched without regard to case, so "0a11" gets the same editor as "0A10". Ranges
    // share one editor: 0201 and 02FF both give CB_Switch, and 0410 through 042F give
    // CB_Frequency. The empty code, "XYZ" and codes with no entry of their own (0440, 0101) fall
    // back to ED_Edit.
    const EditorCase cases[] = {
        {"0003", "CB_0003"},       {"0138", "CB_PS0138"},      {"0140", "CB_Cm0140"},
        {"0142", "CB_Cm0142"},     {"0201", "CB_Switch"},      {"02FF", "CB_Switch"},
        {"0300", "ED_Edit"},       {"0301", "ED_Edit"},        {"0401", "CB_Switch"},
        {"0409", "CB_Switch"},     {"040A", "ED_Edit"},        {"0410", "CB_Frequency"},
        {"042F", "CB_Frequency"},  {"0430", "CB_Gsmfre"},      {"0434", "CB_Dcsfre"},
        {"0436", "CB_Wcdmafre"},   {"0A10", "CB_Frequency"},   {"0a11", "CB_Frequency"},
        {"0A27", "CB_Alrsc0A27"},  {"0BE0", "CB_Switch"},      {"0BEA", "CB_Switch"},
        {"0BEE", "CB_Switch"},     {"0BEF", "CB_0BEF"},        {"0C8E", "CB_Switch"},
        {"0C9D", "CB_Switch"},     {"0440", "ED_Edit"},        {"0101", "ED_Edit"},
        {"", "ED_Edit"},           {"XYZ", "ED_Edit"},
    };
    // The streamed code names the failing row, since every row shares one EXPECT.
    for (const EditorCase &c : cases)
        EXPECT_EQ(setValueEditorName(QString::fromLatin1(c.code)), QString::fromLatin1(c.editor)) << c.code;
}

// An expected length of nullopt means plainEditorMaxLength is expected to give no limit for that
// type.
struct LengthCase {
    const char *type;
    const char *scale;
    const char *unit;
    std::optional<int> length;
};

TEST(SetValueRules, plainEditorLengthByDataTypeScaleAndUnit)
{
    // The decimal width is the digit count of the type's range, and a scale adds one place. For
    // example, UINT2 takes 5 digits, or 6 with "Scale 10". A Hex unit gives two characters per
    // byte (UINT2 to 4), or one more for signed types (SINT2 to 5). Type and unit are matched
    // without regard to case.
    const LengthCase cases[] = {
        {"UINT1", "", "", 3},          {"uint1", "Scale 10", "", 4},   {"UINT1", "", "Hex", 2},
        {"UINT2", "", "", 5},          {"UINT2", "Scale 10", "HEX", 6}, {"uint2", "", "hex", 4},
        {"UINT4", "", "", 10},         {"UINT4", "Scale 100", "", 11}, {"UINT4", "", "Hex", 8},
        {"SINT1", "", "dBm", 4},       {"SINT1", "Scale 10", "", 5},   {"SINT1", "", "HEX", 3},
        {"SINT2", "", "", 6},          {"sint2", "Scale 10", "dBm", 7}, {"SINT2", "", "HEX", 5},
        {"str20", "", "", 20},         {"UINT20", "", "", 40},         {"ipaddress", "", "", 15},
        {"MACADDRESS", "", "", 17},    {"sint4", "", "MHz", 30},       {"0", "", "", 30},
        {"", "Scale 10", "HEX", std::nullopt},
    };
    // The message names all three inputs, because a failure could come from any of them.
    for (const LengthCase &c : cases) {
        EXPECT_EQ(plainEditorMaxLength(QString::fromLatin1(c.type), QString::fromLatin1(c.scale),
                                       QString::fromLatin1(c.unit)),
                  c.length)
            << c.type << " / " << c.scale << " / " << c.unit;
    }
}

// The second argument allows read-only and the third is engineering mode: only codes 0004 and 0003
// become read-only, and only while the second is true and the third false.
TEST(SetValueRules, onlyThePlainEditorAndTheCategoryListAreEverReadOnly)
{
    EXPECT_TRUE(setValueEditorReadOnly(QStringLiteral("0004"), true, false));
    EXPECT_TRUE(setValueEditorReadOnly(QStringLiteral("0003"), true, false));
    EXPECT_FALSE(setValueEditorReadOnly(QStringLiteral("0004"), true, true)) << "engineering mode lifts it";
    EXPECT_FALSE(setValueEditorReadOnly(QStringLiteral("0004"), false, false));
    EXPECT_FALSE(setValueEditorReadOnly(QStringLiteral("0401"), true, false)) << "other lists never";
    EXPECT_FALSE(setValueEditorReadOnly(QStringLiteral("0A27"), true, false));
}

} // namespace
} // namespace rm
