#pragma once
// The main window's selection state: the one object that says which site, unit and page the
// operator is looking at and who is logged on. The main window owns it; the page libraries
// (sites, configuration, records) read and write it through ShellServices::selection(); the
// engine reads it through the EngineWindow getters the main window implements from it.
//
// Thread: GUI thread only.

#include "engine/engine_window.h"

#include <QString>
#include <QtGlobal>

namespace rm {

// The logged-on user (curUserInfo_record); all empty until the first log-on.
struct CurUserInfoRecord {
    QString UserName;   // as typed at log-on (trimmed)
    QString UserPsw;    // the stored password hash of that user at log-on
    QString PopeName;   // role: "Operator", "Administrator" or "Read-only user"
    QString Email;
};

struct SelectionState {
    CurDevInfoRecord site;          // the current site record
    int cellRow = -1;               // selected cell of the site map (-1: none)
    int cellColumn = -1;
    quint32 siteNumber = 0;         // the current site number text read as hexadecimal
    quint8 deviceNumber = 0;        // unit commands go to: 0 main unit, 16*p+k remote unit
    int parameterPage = 0;          // 0..5, the active tab of the parameter grid
    QString parameterClass;         // class of that page
    bool engineeringMode = false;   // F12
    bool remoteUnitCreation = false;
    CurUserInfoRecord CurrentUser;
};

} // namespace rm
