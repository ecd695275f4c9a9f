-- Tables of the station's database, DataB_Monitor.db.
--
-- The station never creates tables: the build runs this file, then templates.sql and the initial
-- account, and ships the result. Raise user_version whenever a table or column changes; the
-- station refuses a database whose version it does not know.
--
-- Conventions:
-- * Keys are texts of upper-case hexadecimal digits: DevNum 8 digits (site number), SubDevNum 2
--   (device number), ParamCode 4 (object code). Key and name columns compare without regard to
--   letter case (COLLATE NOCASE), so a lookup of '0000abcd' finds '0000ABCD'. Status texts
--   ("Alarm", "Normal", "Connected", "Disconnected", "Successfully") compare exactly.
-- * Yes/no columns are INTEGER 0 or 1.
-- * Date-times are local time as ISO text 'yyyy-MM-dd HH:mm:ss', so that text order is time order.

PRAGMA application_id = 1380798286; -- 'RMON': tells our database from any other SQLite file
PRAGMA user_version = 1;

-- One row per unit of a site: the main unit (SubDevNum '00') and each remote unit. Every row of a
-- site carries the plain site name in DevName.
--
-- Column order matters for the alarm columns only: alarm0301 .. alarm0326 must stay at the 0-based
-- positions 14 to 51 of "select * from Tab_DevInfo", because the alarm summary scans exactly those
-- positions. Exactly 14 columns come before them; new columns go after AlarmStatus.
CREATE TABLE Tab_DevInfo (
  DevName       TEXT    COLLATE NOCASE,
  DevNum        TEXT    NOT NULL COLLATE NOCASE,
  SubDevNum     TEXT    NOT NULL COLLATE NOCASE,
  DevType       TEXT,
  DevTel        TEXT,
  Area          TEXT,
  Location      TEXT,
  BuildTime     TEXT,
  Email         TEXT,
  IPAddress     TEXT    COLLATE NOCASE,
  IPPort        TEXT,
  Col           INTEGER,
  Row           INTEGER,
  FarNum        INTEGER NOT NULL DEFAULT 0,
  alarm0301     TEXT,
  alarm0302     TEXT,
  alarm0303     TEXT,
  alarm0304     TEXT,
  alarm0305     TEXT,
  alarm0306     TEXT,
  alarm0307     TEXT,
  alarm0308     TEXT,
  alarm0309     TEXT,
  alarm030A     TEXT,
  alarm030B     TEXT,
  alarm030C     TEXT,
  alarm030D     TEXT,
  alarm030E     TEXT,
  alarm030F     TEXT,
  alarm0310     TEXT,
  alarm0311     TEXT,
  alarm0312     TEXT,
  alarm0313     TEXT,
  alarm0314     TEXT,
  alarm0315     TEXT,
  alarm0316     TEXT,
  alarm0317     TEXT,
  alarm0318     TEXT,
  alarm0319     TEXT,
  alarm031A     TEXT,
  alarm031B     TEXT,
  alarm031C     TEXT,
  alarm031D     TEXT,
  alarm031E     TEXT,
  alarm031F     TEXT,
  alarm0320     TEXT,
  alarm0321     TEXT,
  alarm0322     TEXT,
  alarm0323     TEXT,
  alarm0324     TEXT,
  alarm0325     TEXT,
  alarm0326     TEXT,
  Op1SubDevNum  INTEGER NOT NULL DEFAULT 0,
  Op2SubDevNum  INTEGER NOT NULL DEFAULT 0,
  Op3SubDevNum  INTEGER NOT NULL DEFAULT 0,
  Op4SubDevNum  INTEGER NOT NULL DEFAULT 0,
  ConnectStatus TEXT    NOT NULL DEFAULT 'Disconnected',
  AlarmStatus   TEXT    NOT NULL DEFAULT 'Normal',
  PRIMARY KEY (DevNum, SubDevNum)
);

-- Connection states are set per peer address.
CREATE INDEX Tab_DevInfo_IPAddress ON Tab_DevInfo (IPAddress);
-- Every datagram marks its sender's units connected; the units already marked (all of them, as a
-- rule) are skipped inside this index, without reading their rows.
CREATE INDEX Tab_DevInfo_IPAddress_ConnectStatus ON Tab_DevInfo (IPAddress, ConnectStatus);

-- One row per monitoring parameter of one unit, a copy of a template row stamped with the unit's
-- keys. A unit holds each object code once. The parameter pages select a unit's rows by unit name
-- (DevName) and class; answers and reports find a row by DevNum, SubDevNum and ParamCode.
CREATE TABLE Tab_DevParam (
  DevNum        TEXT    NOT NULL COLLATE NOCASE,
  SubDevNum     TEXT    NOT NULL COLLATE NOCASE,
  DevName       TEXT    NOT NULL COLLATE NOCASE,
  ParamClass    TEXT    NOT NULL COLLATE NOCASE,
  ParamCode     TEXT    NOT NULL COLLATE NOCASE,
  ParamName     TEXT    NOT NULL DEFAULT '',
  ParamDataType TEXT    NOT NULL DEFAULT '',
  ParamUnit     TEXT    NOT NULL DEFAULT '',
  Scale         TEXT    NOT NULL DEFAULT '',
  Min           TEXT    NOT NULL DEFAULT '',
  Max           TEXT    NOT NULL DEFAULT '',
  ReadOnly      INTEGER NOT NULL DEFAULT 0,
  WriteOnly     INTEGER NOT NULL DEFAULT 0,
  SelectFlag    INTEGER NOT NULL DEFAULT 0,
  QueryValue    TEXT    NOT NULL DEFAULT '',
  SetValue      TEXT    NOT NULL DEFAULT '',
  AlarmEnable   INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (DevNum, SubDevNum, ParamCode)
);

CREATE INDEX Tab_DevParam_Unit ON Tab_DevParam (DevName, ParamClass, ParamCode);
-- Every alarm report empties the alarm values of its unit: the unit's rows of one class.
CREATE INDEX Tab_DevParam_UnitClass ON Tab_DevParam (DevNum, SubDevNum, ParamClass);
-- The alarm values that report must empty: only the unit's alarm rows that hold a value, so the
-- report reads none of the others (the station's statement repeats this condition word for word).
CREATE INDEX Tab_DevParam_AlarmValues ON Tab_DevParam (DevNum, SubDevNum)
  WHERE ParamClass = 'Alarm Status' AND QueryValue <> '';

-- Parameter templates of a main unit (Near) and a remote unit (Far). Exactly the columns of
-- Tab_DevParam in the same order, so that unit creation copies them column by column. DevNum,
-- SubDevNum and DevName hold placeholders; the station only reads these tables.
CREATE TABLE Tab_NearAllParam (
  DevNum        TEXT    NOT NULL COLLATE NOCASE,
  SubDevNum     TEXT    NOT NULL COLLATE NOCASE,
  DevName       TEXT    NOT NULL COLLATE NOCASE,
  ParamClass    TEXT    NOT NULL COLLATE NOCASE,
  ParamCode     TEXT    NOT NULL COLLATE NOCASE,
  ParamName     TEXT    NOT NULL DEFAULT '',
  ParamDataType TEXT    NOT NULL DEFAULT '',
  ParamUnit     TEXT    NOT NULL DEFAULT '',
  Scale         TEXT    NOT NULL DEFAULT '',
  Min           TEXT    NOT NULL DEFAULT '',
  Max           TEXT    NOT NULL DEFAULT '',
  ReadOnly      INTEGER NOT NULL DEFAULT 0,
  WriteOnly     INTEGER NOT NULL DEFAULT 0,
  SelectFlag    INTEGER NOT NULL DEFAULT 0,
  QueryValue    TEXT    NOT NULL DEFAULT '',
  SetValue      TEXT    NOT NULL DEFAULT '',
  AlarmEnable   INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (ParamCode)
);

CREATE TABLE Tab_FarAllParam (
  DevNum        TEXT    NOT NULL COLLATE NOCASE,
  SubDevNum     TEXT    NOT NULL COLLATE NOCASE,
  DevName       TEXT    NOT NULL COLLATE NOCASE,
  ParamClass    TEXT    NOT NULL COLLATE NOCASE,
  ParamCode     TEXT    NOT NULL COLLATE NOCASE,
  ParamName     TEXT    NOT NULL DEFAULT '',
  ParamDataType TEXT    NOT NULL DEFAULT '',
  ParamUnit     TEXT    NOT NULL DEFAULT '',
  Scale         TEXT    NOT NULL DEFAULT '',
  Min           TEXT    NOT NULL DEFAULT '',
  Max           TEXT    NOT NULL DEFAULT '',
  ReadOnly      INTEGER NOT NULL DEFAULT 0,
  WriteOnly     INTEGER NOT NULL DEFAULT 0,
  SelectFlag    INTEGER NOT NULL DEFAULT 0,
  QueryValue    TEXT    NOT NULL DEFAULT '',
  SetValue      TEXT    NOT NULL DEFAULT '',
  AlarmEnable   INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (ParamCode)
);

-- One row per report item received from a unit. DevName, DevNum and SubDevNum are copied from the
-- unit's Tab_DevInfo row (empty when the unit has none). ReportId numbers the rows in arrival order
-- and lets a grid edit one row (selectFlag) even when two rows are otherwise equal.
CREATE TABLE AutoReportLog (
  DevName       TEXT    NOT NULL DEFAULT '' COLLATE NOCASE,
  DevNum        TEXT    NOT NULL DEFAULT '' COLLATE NOCASE,
  SubDevNum     TEXT    NOT NULL DEFAULT '' COLLATE NOCASE,
  ReportItem    TEXT    NOT NULL DEFAULT '',
  AlarmItem     TEXT    NOT NULL DEFAULT '',
  AlarmStatus   TEXT    NOT NULL DEFAULT '',
  ReportTime    TEXT    NOT NULL,
  selectFlag    INTEGER NOT NULL DEFAULT 0,
  ReportId      INTEGER PRIMARY KEY AUTOINCREMENT
);

-- The report list reads newest first (ReportTime, then ReportId, which every index holds), whole
-- or filtered by site name; the station adds the site name index to a database made before it.
-- Every index costs each stored report an insert, so the site number has none: its query reads
-- along the report time index (what either costs: README, Performance).
CREATE INDEX AutoReportLog_ReportTime ON AutoReportLog (ReportTime);
CREATE INDEX AutoReportLog_DevName_ReportTime ON AutoReportLog (DevName, ReportTime);

-- Accounts. UserPsw holds an Argon2id hash string (libsodium crypto_pwhash_str), never a password.
-- A user name is unique without regard to letter case, as the log-on looks it up.
CREATE TABLE Tab_User (
  UserName      TEXT    NOT NULL COLLATE NOCASE PRIMARY KEY,
  TrueName      TEXT    NOT NULL DEFAULT '',
  PopeName      TEXT    NOT NULL,
  Telephone     TEXT    NOT NULL DEFAULT '',
  Email         TEXT    NOT NULL DEFAULT '',
  UserPsw       TEXT    NOT NULL
);
