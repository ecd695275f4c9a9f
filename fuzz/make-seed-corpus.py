#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/), a few files per kind of
input: frames of each command code, reports of each kind, answers with and without errors, a
modem's read-message responses, and near misses (bad CRC, flags too close, escapes at the edges).
Run by hand when the seeds should change; the files are kept in the repository."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SITE_A, SITE_B = 0x00000001, 0x12345678


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def obj(code, content=b""):
    return bytes([3 + len(content)]) + struct.pack("<H", code) + content


def body(command, site, device=0, packet=1, response=0, objects=b"", link=3, interaction=0):
    return (bytes([link, 1]) + struct.pack("<I", site) + bytes([device]) + struct.pack("<H", packet)
            + bytes([interaction, 1, command, response]) + objects)


def raw(b):
    c = crc16(b)
    return b"\x7e" + b + bytes([c & 0xFF, c >> 8])


def escape(r):
    out = bytearray(b"\x7e")
    for x in r[1:]:
        if x == 0x7E:
            out += b"\x5e\x7d"
        elif x == 0x5E:
            out += b"\x5e\x5d"
        else:
            out.append(x)
    out.append(0x7E)
    return bytes(out)


def sms_text(r):
    return b"!" + r[1:].hex().upper().encode() + b"!"


def cmgr(text, sender=b"+8613800000001", status=b"REC UNREAD"):
    head = b'\r\n+CMGR: "' + status + b'","' + sender + b'",,"24/03/05,14:07:09+32"\r\n'
    head += b" " * max(0, 52 - len(head))
    return head + text + b"\r\n\r\nOK\r\n"


def alarm_report(site, device=0, packet=7, alarms=((0x0301, 1), (0x0302, 0))):
    objects = obj(0x0141, b"\x01") + b"".join(obj(code, bytes([status])) for code, status in alarms)
    return body(1, site, device, packet, 0, objects)


BODIES = {
    "alarm_report": alarm_report(SITE_A),
    "alarm_report_remote": alarm_report(SITE_B, device=0x11, alarms=((0x0301, 1), (0x0305, 7), (0x0310, 0))),
    "alarm_report_unknown_site": alarm_report(0x0BADF00D),
    "alarm_report_no_alarms": body(1, SITE_A, 0, 3, 0, obj(0x0141, b"\x01")),
    "alarm_report_zero_length": body(1, SITE_A, 0, 4, 0, obj(0x0141, b"\x01") + b"\x00\x01\x03\x01"),
    "alarm_report_long_object": body(1, SITE_A, 0, 5, 0, obj(0x0141, b"\x01") + b"\xff\x01\x03\x01"),
    "site_report": body(1, SITE_B, 0, 8, 0, obj(0x0141, b"\x02")),
    "inspection_report": body(1, SITE_B, 0, 9, 0, obj(0x0141, b"\x03")),
    "heartbeat_report": body(1, SITE_B, 0, 10, 0, obj(0x0141, b"\x07")),
    "report_kind9_flag5": body(1, SITE_A, 1, 11, 5, obj(0x0141, b"\x09")),
    "query_answer_0a02": body(2, SITE_B, 0, 1, 0, obj(0x0A02, b"\x01")),
    "query_answer_many": body(2, SITE_B, 0, 2, 0, obj(0x0101, b"\x00" * 20) + obj(0x0102, b"ABCDEFGHIJ")
                              + obj(0x0A18, b"\x10\x27\x00\x00") + obj(0x0301, b"\x01")
                              + obj(0x0401, b"\x05\x00") + obj(0x1A02, b"\x01")),
    "set_answer": body(3, SITE_B, 0, 3, 0, obj(0x0A02, b"\x00") + obj(0x0A08, b"\xff\xff")),
    "answer_error_flag2": body(3, SITE_B, 0, 4, 2, obj(0x0A02, b"\x00")),
    "answer_object_errors": body(2, SITE_B, 0, 5, 1, obj(0x1A02, b"\x00") + obj(0x2A03, b"\x00")),
    "command_frame": body(2, SITE_B, 0, 1, 0xFF, obj(0x0A02, b"\x00"), interaction=0x80),
    "remote_init_answer": body(3, SITE_B, 0, 6, 0, obj(0x0A11, b"\x02\x01\x00\x00")),
    "header_only": body(2, SITE_A, 0, 1, 0),
    "escape_heavy": body(2, 0x7E5E7E5E, 0x7E, 0x5E7E, 0, obj(0x0A02, b"\x7e") + obj(0x0A03, b"\x5e\x5e")),
}


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    for name, b in BODIES.items():
        r = raw(b)
        wire = escape(r)
        write("binary_search", name, wire)
        write("sms_search", name, cmgr(sms_text(r)))
        # receive_path: control byte (link type bits 0-1, pending bits 2-3, wrap bit 4, style bit 5).
        write("receive_path", name + "_udp", bytes([0x20]) + wire)
        write("receive_path", name + "_tcp_query", bytes([0x64]) + wire)
        write("receive_path", name + "_serial", bytes([0x21]) + wire)
        write("receive_path", name + "_sms", bytes([0x22]) + cmgr(sms_text(r)))
        write("receive_path", name + "_wrapped", bytes([0x30]) + b)
    good = escape(raw(BODIES["query_answer_0a02"]))
    bad_crc = bytearray(good)
    bad_crc[-3] ^= 0xFF
    near = {
        "bad_crc": bytes(bad_crc),
        "garbage_before": b"\x00\x00" + good,
        "two_frames": good + escape(raw(BODIES["site_report"])),
        "bad_then_good": bytes(bad_crc) + good[1:],
        "flags_close": b"\x7eabc\x7e",
        "trailing_escape": good[:-1] + b"\x5e\x7e",
        "no_end_flag": good[:-1],
        "empty": b"",
    }
    for name, data in near.items():
        write("binary_search", name, data)
        write("receive_path", name + "_query", bytes([0x04]) + data)
    r = raw(BODIES["query_answer_0a02"])
    sms_near = {
        "lowercase_hex": cmgr(b"!" + r[1:].hex().encode() + b"!"),
        "short_response": b'+CMGR: "REC READ","+1",,""\r\n!0301!',
        "rec_read": cmgr(sms_text(r), status=b"REC READ"),
        "no_closing_quote": b'\r\n+CMGR: "REC UNREAD","+86138' + b" " * 60 + sms_text(r),
        "bad_sender": cmgr(sms_text(r), sender=b"+86;AT+CMGD=1,4"),
        "split_part": cmgr(sms_text(raw(BODIES["alarm_report"]))[:40] + b"!"),
    }
    for name, data in sms_near.items():
        write("sms_search", name, data)
        write("receive_path", name + "_sms_set", bytes([0x2A]) + data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
