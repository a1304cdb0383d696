"""Writes the reference tables of the sibling salary system (Salary/Dat) for the start-up tests.

Written by python3-dbf, in code page 874, with extra fields and odd widths as real installations
have them.

usage: make_dat.py DIR [--school office|other] [--cset VALUE] [--no-datecfg]
"""
import argparse
import os

import dbf


def table(path, fields, rows):
    t = dbf.Table(path, fields, dbf_type='db3', codepage='cp874')
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    t.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument('dir')
    p.add_argument('--school', default='other')
    p.add_argument('--cset', default='')
    p.add_argument('--no-datecfg', action='store_true')
    a = p.parse_args()
    d = a.dir
    os.makedirs(d, exist_ok=True)
    j = lambda name: os.path.join(d, name)

    table(j('amphur.dbf'), 'amp C(1); ampname C(30)', [('1', 'เมือง'), ('5', 'บ้านโป่ง')])
    table(j('bank.dbf'), 'bcode C(3); bname C(60); bank C(6)', [('001', 'กรุงไทย สาขาเมือง', '123')])
    if not a.no_datecfg:
        # n01 is two wide with a two-character value; n03 is wide but holds a full code.
        table(j('datecfg.dbf'),
              'ntyear C(4); ntmonth C(2); datex D; datefirst C(4); datenow C(4); n01 C(2); '
              'n02 C(3); n03 C(5); n04 C(3); n05 C(3); n06 C(3); version C(10)',
              [('2558', '11', None, '5801', '5811', 'P0', 'P02', 'P03', '', 'P00', 'P00', 'v1')])
    table(j('district.dbf'), 'amp C(1); tam C(2); tamname C(30)', [('1', '01', 'ในเมือง')])
    table(j('ketcode.dbf'), 'ketname C(60); ket C(1); area_id C(4); cha C(2); amp C(4)',
          [('สพป.ทดสอบ', '1', '7001', '70', '01')])
    if a.cset:
        table(j('net_cfg.dbf'), 'host C(40); dbname C(20); cset C(1)',
              [('localhost', 'salary', a.cset)])
    else:
        table(j('net_cfg.dbf'), 'host C(40); dbname C(20)', [('localhost', 'salary')])
    table(j('organize.dbf'), 'name C(80); nickname C(30); budname C(30)',
          [('  สำนักงานเขตพื้นที่การศึกษาประถมศึกษาทดสอบ เขต 1  ', 'สพป.ทดสอบ 1', '')])
    table(j('province.dbf'), 'cha C(2); chaname C(30)', [('70', 'ราชบุรี')])
    first = ('สำนักงานเขตพื้นที่การศึกษาเดิม ต่อท้าย' if a.school == 'office' else 'สพท.เดิม')
    # sname wider than the system's 60, an extra field, no mobile.
    table(j('school.dbf'), 'scode C(3); sname C(80); amp C(1); qty N(4,0); note C(10)',
          [('000', first, '1', 12, 'x'), ('101', 'บ้านหนองบัว', '1', 3, ''),
           ('901', 'ศูนย์ทดสอบ', '5', 0, '')])
    table(j('smonth.dbf'), 'ctmonth C(15); ntmonth C(2)',
          [('มกราคม', '01'), ('กุมภาพันธ์', '02'), ('มีนาคม', '03')])
    table(j('titles.dbf'), 'tcode C(3); tname C(30); sex C(1)',
          [('001', 'นาย', 'M'), ('', 'ไม่มีรหัส', ''), ('002', 'นาง', 'F'),
           ('003', 'นางสาว', 'F')])


main()
