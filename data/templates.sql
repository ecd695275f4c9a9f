-- Parameter templates: one row per monitoring parameter of a main unit (Tab_NearAllParam) and
-- of a remote unit (Tab_FarAllParam). Unit creation copies a template whole into Tab_DevParam with
-- the unit's DevNum, SubDevNum and DevName; the placeholders below are never used as keys.
--
-- Every code is in the value codec's decoding table and the width of its ParamDataType equals the
-- width that table fixes for the code: a query carries the width of the type, the answer is walked
-- by the width of the code. The 38 alarm codes 0301..0326 each have an 'Alarm Status' row in both
-- templates and a column alarm0301..alarm0326 in Tab_DevInfo. The store's tests check all of it.
--
-- Defaults: SelectFlag 0, QueryValue and SetValue empty, WriteOnly 0, AlarmEnable 1 on 'Alarm
-- Status' rows and 0 elsewhere. ParamUnit holds a capital W only where a value is set in watts.

INSERT INTO Tab_NearAllParam
  (DevNum, SubDevNum, DevName, ParamClass, ParamCode, ParamName, ParamDataType, ParamUnit,
   Scale, Min, Max, ReadOnly, WriteOnly, SelectFlag, QueryValue, SetValue, AlarmEnable)
VALUES
  -- Device Information
  ('00000000', '00', 'Template', 'Device Information', '0003', 'Device category', 'uint1', '', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Device Information', '0004', 'Device model', 'str20', '', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Device Information', '0005', 'Product serial number', 'str20', '', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Device Information', '0006', 'Number of carriers', 'uint1', '', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Device Information', '0007', 'Longitude', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Device Information', '0008', 'Latitude', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Device Information', '000A', 'Monitoring software version', 'str20', '', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Device Information', '000B', 'Number of optical ports', 'uint1', '', '', '', '', 1, 0, 0, '', '', 0),
  -- network Parameter
  ('00000000', '00', 'Template', 'network Parameter', '0101', 'Site number', 'uint4', 'Hex', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0102', 'Device number', 'uint1', 'Hex', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0111', 'Query/set telephone number 1', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0112', 'Query/set telephone number 2', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0113', 'Query/set telephone number 3', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0114', 'Query/set telephone number 4', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0115', 'Query/set telephone number 5', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0120', 'Report telephone number', 'str20', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0130', 'Monitoring centre IP address', 'ipaddress', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0131', 'Monitoring centre IP port', 'uint2', '', '', '0', '65535', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0134', 'Heartbeat interval', 'uint2', 's', '', '0', '65535', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0138', 'Transport protocol', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0139', 'Device IP port', 'uint2', '', '', '0', '65535', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0140', 'Report communication mode', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0142', 'Communication mode', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0151', 'Device IP address', 'ipaddress', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0152', 'Subnet mask', 'ipaddress', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0153', 'Default gateway', 'ipaddress', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0160', 'Upgrade server IP address', 'ipaddress', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0161', 'Upgrade server port', 'uint2', '', '', '0', '65535', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'network Parameter', '0B4C', 'MAC address', 'macaddress', '', '', '', '', 1, 0, 0, '', '', 0),
  -- Realtime Parameters
  ('00000000', '00', 'Template', 'Realtime Parameters', '0501', 'Device temperature', 'sint1', '°C', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0503', 'Downlink input power', 'sint1', 'dBm', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0505', 'Downlink output power', 'sint1', 'dBm', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0506', 'Downlink VSWR', 'uint1', '', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0507', 'Uplink input power', 'sint1', 'dBm', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0508', 'Uplink output power', 'sint1', 'dBm', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0509', 'Uplink gain', 'sint1', 'dB', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '050A', 'Downlink gain', 'sint1', 'dB', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0515', 'Uplink VSWR', 'uint1', '', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0550', 'Optical receive power', 'sint1', 'dBm', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '0551', 'Optical transmit power', 'sint1', 'dBm', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '05A0', 'Uplink noise floor', 'sint2', 'dBm', '', '', '', 1, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Realtime Parameters', '05B4', 'Supply voltage', 'uint1', 'V', '', '', '', 1, 0, 0, '', '', 0),
  -- Alarm Status
  ('00000000', '00', 'Template', 'Alarm Status', '0301', 'Power failure alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0302', 'Power supply fault alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0303', 'Solar battery low voltage alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0304', 'Monitoring battery fault alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0305', 'Position alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0306', 'Power amplifier over-temperature alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0307', 'Source signal change alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0308', 'Other module alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0309', 'Local oscillator unlock alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '030A', 'Uplink low-noise amplifier fault alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '030B', 'Downlink low-noise amplifier fault alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '030C', 'Uplink power amplifier alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '030D', 'Downlink power amplifier alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '030E', 'Optical transceiver fault alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '030F', 'Master-slave link alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0310', 'Downlink input over-power alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0311', 'Downlink input under-power alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0312', 'Downlink output over-power alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0313', 'Downlink output under-power alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0314', 'Downlink VSWR alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0315', 'Uplink output over-power alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0316', 'Uplink output under-power alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0317', 'Door alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0318', 'Self-oscillation alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0319', 'Uplink VSWR alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '031A', 'Optical receive power low alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '031B', 'Optical transmit power low alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '031C', 'Fan fault alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '031D', 'High temperature alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '031E', 'Low temperature alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '031F', 'Battery low alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0320', 'External alarm 1', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0321', 'External alarm 2', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0322', 'External alarm 3', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0323', 'External alarm 4', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0324', 'External alarm 5', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0325', 'External alarm 6', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  ('00000000', '00', 'Template', 'Alarm Status', '0326', 'Module communication alarm', 'uint1', '', '', '', '', 0, 0, 0, '', '', 1),
  -- Thresholds
  ('00000000', '00', 'Template', 'Thresholds', '0401', 'RF switch', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0402', 'Power amplifier switch', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0440', 'Uplink attenuation', 'uint1', 'dB', '', '0', '31', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0441', 'Downlink attenuation', 'uint1', 'dB', '', '0', '31', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0450', 'Downlink VSWR threshold', 'uint1', '', 'Scale 10', '1.0', '3.0', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0451', 'Downlink input over-power threshold', 'sint1', 'dBm', '', '-60', '10', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0452', 'Downlink input under-power threshold', 'sint1', 'dBm', '', '-60', '10', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0453', 'Downlink output over-power threshold', 'sint1', 'dBm', '', '0', '50', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0454', 'Downlink output under-power threshold', 'sint1', 'dBm', '', '0', '50', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0455', 'Uplink output over-power threshold', 'sint1', 'dBm', '', '0', '50', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0456', 'Power amplifier over-temperature threshold', 'sint1', '°C', '', '0', '100', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0A27', 'Alarm delay', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0AA0', 'Uplink noise threshold', 'sint2', 'dBm', 'Scale 10', '-120.0', '-50.0', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Thresholds', '0BEF', 'Work mode', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  -- Frequency
  ('00000000', '00', 'Template', 'Frequency', '0410', 'Working channel 1', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0411', 'Working channel 2', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0412', 'Working channel 3', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0413', 'Working channel 4', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0414', 'Working channel 5', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0415', 'Working channel 6', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0416', 'Working channel 7', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0417', 'Working channel 8', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0430', 'GSM channel number', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0434', 'DCS channel number', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0436', 'WCDMA channel number', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Frequency', '0A10', 'Centre frequency', 'uint4', 'Hz', '', '', '', 0, 0, 0, '', '', 0),
  -- Other
  ('00000000', '00', 'Template', 'Other', '0A02', 'Authentication switch', 'uint1', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Other', '0A16', 'Uplink channel switches', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Other', '0A17', 'Downlink channel switches', 'uint2', '', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Other', '0A18', 'Uplink start frequency', 'sint4', 'MHz', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Other', '0A19', 'Downlink start frequency', 'sint4', 'MHz', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Other', '0A1A', 'Work bandwidth', 'sint4', 'MHz', '', '', '', 0, 0, 0, '', '', 0),
  ('00000000', '00', 'Template', 'Other', '0A1B', 'Channel bandwidth', 'sint4', 'MHz', '', '', '', 0, 0, 0, '', '', 0);

-- A remote unit has a subset of the main unit's parameters, each exactly as the main unit has it:
-- Device Information 0003..000B; network Parameter 0102; Realtime Parameters 0501, 0505, 0506,
-- 0550, 0551; all 38 alarms; Thresholds 0401, 0440, 0441, 0453, 0454.
INSERT INTO Tab_FarAllParam
  (DevNum, SubDevNum, DevName, ParamClass, ParamCode, ParamName, ParamDataType, ParamUnit,
   Scale, Min, Max, ReadOnly, WriteOnly, SelectFlag, QueryValue, SetValue, AlarmEnable)
SELECT '00000000', '01', 'TemplateRemote1', ParamClass, ParamCode, ParamName, ParamDataType,
       ParamUnit, Scale, Min, Max, ReadOnly, WriteOnly, SelectFlag, QueryValue, SetValue, AlarmEnable
  FROM Tab_NearAllParam
 WHERE ParamCode IN (
    '0003', '0004', '0005', '0006', '0007', '0008', '000A', '000B', '0102', '0501',
    '0505', '0506', '0550', '0551', '0301', '0302', '0303', '0304', '0305', '0306',
    '0307', '0308', '0309', '030A', '030B', '030C', '030D', '030E', '030F', '0310',
    '0311', '0312', '0313', '0314', '0315', '0316', '0317', '0318', '0319', '031A',
    '031B', '031C', '031D', '031E', '031F', '0320', '0321', '0322', '0323', '0324',
    '0325', '0326', '0401', '0440', '0441', '0453', '0454')
 ORDER BY rowid;
