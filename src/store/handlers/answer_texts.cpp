#include "store/handlers/answer_texts.h"

namespace rm {

QString responseFlagText(std::uint8_t responseFlag)
{
    switch (responseFlag) {
    case 1: return QStringLiteral("命令被有条件执行");   // command executed conditionally
    case 2: return QStringLiteral("设备编号错");         // device number error
    case 3: return QStringLiteral("长度错");             // length error
    case 4: return QStringLiteral("CRC校验错");          // CRC check error
    default: return QStringLiteral("其它错误");          // other error
    }
}

QString objectErrorText(std::uint16_t code, std::uint8_t errorCode)
{
    QString text;
    switch (errorCode) {
    case 1: text = QStringLiteral("监控对象标号无法识别"); break;                 // code not recognised
    case 2: text = QStringLiteral("监控对象内容超出范围"); break;                 // content out of range
    case 3: text = QStringLiteral("监控对象标号与监控对象内容不符合要求"); break; // code and content do not match
    case 4: text = QStringLiteral("监控对象标号与监控对象长度不匹配"); break;     // code and length do not match
    case 5: text = QStringLiteral("监控对象内容低于工作范围"); break;             // below the working range
    case 6: text = QStringLiteral("监控对象内容高于工作范围"); break;             // above the working range
    case 9: text = QStringLiteral("未列出的其他错误"); break;                     // other error not listed
    default: return {};
    }
    return QStringLiteral("0x") + QString::number(code & 0x0FFF, 16).rightJustified(4, QLatin1Char('0')).toUpper()
           + text;
}

} // namespace rm
