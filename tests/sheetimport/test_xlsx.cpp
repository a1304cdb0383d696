// Newer workbooks (.xlsx) read as legacy ones are: the same rows from a workbook made by openpyxl,
// by LibreOffice and by xlwt (.xls), the same table after the cell rules, and damaged or oversized
// archives refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "base/error.h"
#include "sheet/any_sheet.h"
#include "sheet/xls_reader.h"
#include "sheet/xlsx_reader.h"
#include "sheet_root.h"
#include "sheetimport/sheetimport.h"
#include "support/child_peak.h"
#include "support/outside_programs.h"

namespace kelvara::sheet {
namespace {

using namespace kelvara::testing;

class XlsxTest : public SheetRoot {
  protected:
    // Runs a Python script with the Debian interpreter in the test's root.
    void python(const std::string& script) {
        const stdfs::path py = root_ / "make.py";
        std::ofstream(py) << script;
        const std::string cmd = "cd " + root_.string() + " && " + KELVARA_PYTHON + " make.py";
        ASSERT_EQ(run_status(cmd), 0) << script;
    }
    // A hand-made archive of the given parts.
    stdfs::path zip(const std::string& name, const std::string& parts_python_dict) {
        python("import zipfile\nz = zipfile.ZipFile('" + name + "', 'w')\nfor k, v in (" +
               parts_python_dict + ").items():\n    z.writestr(k, v)\nz.close()\n");
        return root_ / name;
    }
};

std::string describe(const std::vector<Row>& rows) {
    std::string out;
    for (const Row& row : rows) {
        for (const Cell& c : row)
            out += c.kind == Cell::Empty    ? "_"
                   : c.kind == Cell::Number ? "n:" + number_text(c.number)
                                            : "t:" + cp874::to_utf8(c.text);
        out += ";";
        out += "\n";
    }
    return out;
}

TEST_F(XlsxTest, OpenpyxlLibreOfficeAndLegacyWorkbooksReadAlike) {
    python(R"(# -*- coding: utf-8 -*-
import datetime, xlwt, openpyxl
rows = [['ลำดับที่', 'ชื่อ นามสกุล', 'จำนวนเงิน'],
        [1, 'นายสมชาย ใจดี', 150.5],
        ['1234567890123', 'นางสมศรี มีสุข', '1,200.00'],
        [3100100000033, 'นางสาวบุญมี ศรีสวัสดิ์', -12.25],
        [None, 'ว่าที่ ร.ต. สมบัติ ทองดี', None],
        [4, '', 0]]
wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('a')
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is not None and v != '': ws.write(r, c, v)
ws.write(6, 0, datetime.date(2026, 3, 15), xlwt.easyxf(num_format_str='DD/MM/YYYY'))
ws.write(6, 1, 'วันที่')
wb.save('legacy.xls')
wb = openpyxl.Workbook(); ws = wb.active
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is not None and v != '': ws.cell(row=r + 1, column=c + 1, value=v)
ws.cell(row=7, column=1, value=datetime.date(2026, 3, 15)).number_format = 'DD/MM/YYYY'
ws.cell(row=7, column=2, value='วันที่')
ws2 = wb.create_sheet('second'); ws2['A1'] = 'not read'
wb.save('openpyxl.xlsx')
)");
    const std::string cmd =
        "cd " + root_.string() + " && HOME=" + root_.string() +
        " soffice --headless --convert-to xlsx --outdir lo legacy.xls >/dev/null 2>&1";
    ASSERT_EQ(run_status(cmd), 0);

    const std::string legacy = describe(read_any_first_sheet(root_ / "legacy.xls"));
    EXPECT_EQ(legacy,
              "t:ลำดับที่t:ชื่อ นามสกุลt:จำนวนเงิน;\n"
              "n:1t:นายสมชาย ใจดีn:150.5;\n"
              "t:1234567890123t:นางสมศรี มีสุขt:1,200.00;\n"
              "n:3100100000033t:นางสาวบุญมี ศรีสวัสดิ์n:-12.25;\n"
              "_t:ว่าที่ ร.ต. สมบัติ ทองดี_;\n"
              "n:4_n:0;\n"
              "t:2026-03-15t:วันที่_;\n");
    EXPECT_EQ(describe(read_any_first_sheet(root_ / "openpyxl.xlsx")), legacy);
    EXPECT_EQ(describe(read_any_first_sheet(root_ / "lo" / "legacy.xlsx")), legacy);

    // The same rows reach the working table through the same cell rules.
    std::vector<std::vector<std::string>> tables;
    for (const char* f : {"legacy.xls", "openpyxl.xlsx", "lo/legacy.xlsx"}) {
        table::Table t = sheetimport::read_sheet(root_ / f, false, 0);
        tables.push_back(dump(t.path(), {"opcode", "name", "money"}));
        t.close();
    }
    EXPECT_EQ(tables[0],
              (std::vector<std::string>{"ลำดับที่|ชื่อ นามสกุล|0.00", "1|นายสมชาย ใจดี|150.50",
                                        "1234567890123|นางสมศรี มีสุข|1200.00",
                                        "3100100000033|นางสาวบุญมี ศรีสวัสดิ์|-12.25",
                                        "|ว่าที่ ร.ต. สมบัติ ทองดี|0.00", "2026-03-15|วันที่|0.00"}));
    EXPECT_EQ(tables[1], tables[0]);
    EXPECT_EQ(tables[2], tables[0]);
}

TEST_F(XlsxTest, InlineAndRichTextAndTheSheetNamedByTheRelationships) {
    const std::string ct = "'[Content_Types].xml': '<Types/>'";
    const stdfs::path p = zip("hand.xlsx", "{" + ct + R"(,
  'xl/workbook.xml': '<workbook xmlns:r="r"><sheets><sheet name="b" r:id="rId7"/></sheets></workbook>',
  'xl/_rels/workbook.xml.rels': '<Relationships><Relationship Id="rId7" Type="x/worksheet" Target="worksheets/other.xml"/><Relationship Id="rId8" Type="x/sharedStrings" Target="/xl/strings.xml"/></Relationships>',
  'xl/strings.xml': '<sst><si><r><t>นาย</t></r><r><t xml:space="preserve">สมชาย </t></r><rPh><t>x</t></rPh></si></sst>',
  'xl/worksheets/other.xml': '<worksheet><sheetData><row r="2"><c r="B2" t="s"><v>0</v></c><c r="C2" t="inlineStr"><is><t>12.50</t></is></c><c r="D2" t="b"><v>1</v></c><c r="E2"><f>1+1</f><v>2</v></c></row></sheetData></worksheet>'})");
    EXPECT_EQ(describe(read_xlsx_first_sheet(p)), "_____;\n_t:นายสมชาย t:12.50n:1n:2;\n");
}

// Files from outside that unpack large: each is read into the item sheet's working table, or
// refused, within 300 MB, the bound for any outside file up to 100 MB. The files are made here.
TEST_F(XlsxTest, HostileSheetsAreReadWithinBoundedMemory) {
    KELVARA_SKIP_WITHOUT_FORK();
#ifndef _WIN32
    python(R"(
import zipfile
def xlsx(name, rows, strings):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr('[Content_Types].xml', '<Types/>')
        z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name="a"/></sheets></workbook>')
        z.writestr('xl/sharedStrings.xml', '<sst>' + ''.join('<si><t>%s</t></si>' % s for s in strings) + '</sst>')
        with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
            f.write(b'<worksheet><sheetData>')
            for chunk in rows():
                f.write(chunk.encode())
            f.write(b'</sheetData></worksheet>')
def shared():
    yield ''.join('<row r="%d"><c r="A%d"><v>3100100000011</v></c><c r="B%d" t="s"><v>0</v></c>'
                  '<c r="C%d"><v>12.5</v></c></row>' % (r, r, r, r) for r in range(1, 1001))
xlsx('shared.xlsx', shared, ['ก' * (10 * 1024 * 1024 // 3)])
def numbered():
    for r in range(1, 10000001, 10000):
        yield ''.join('<row r="%d"/>' % i for i in range(r, r + 10000))
xlsx('numbered.xlsx', numbered, [])
def plain():
    for r in range(1000):
        yield '<row/>' * 10000
xlsx('plain.xlsx', plain, [])
import xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('a')
name = 'ก' * 32000
for r in range(65000):
    sheet.write(r, 0, '3100100000011')
    sheet.write(r, 1, name)
    sheet.write(r, 2, 12.5)
book.save('long.xls')
)");
    EXPECT_LT(stdfs::file_size(root_ / "shared.xlsx"), 100'000u);
    EXPECT_GT(stdfs::file_size(root_ / "numbered.xlsx"), 20'000'000u);
    struct Case {
        const char* file;
        int status;  // 0 read, 1 refused
    };
    for (const Case& c : {Case{"shared.xlsx", 0}, Case{"long.xls", 0}, Case{"numbered.xlsx", 1},
                          Case{"plain.xlsx", 1}}) {
        SCOPED_TRACE(c.file);
        const auto [status, peak_mb] = in_child([&] {
            table::Table t =
                table::Table::create(root_ / "target.dbf", sheetimport::tmpexcel_layout());
            const std::size_t rows = read_any_into_table(root_ / c.file, t);
            // The name cell is cut to its field's 40 characters.
            if (rows != 65000 && rows != 1000) std::_Exit(3);
            if (t.text(t.rows().back(), "name").size() != 40) std::_Exit(4);
            if (t.money(t.rows().back(), "money") != 1250) std::_Exit(5);
        });
        EXPECT_EQ(status, c.status);
        EXPECT_LT(peak_mb, 300);
        std::cout << c.file << ": peak " << peak_mb << " MB\n";
    }
#endif
}

TEST_F(XlsxTest, DamagedOrOversizedArchivesAreRefused) {
    const std::string head = R"({'[Content_Types].xml': '<Types/>',
  'xl/workbook.xml': '<workbook><sheets><sheet name="a"/></sheets></workbook>',
  'xl/worksheets/sheet1.xml': ')";
    struct Case {
        const char* name;
        std::string sheet;
        ErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"far.xlsx",
         R"(<worksheet><sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData></worksheet>)",
         ErrorKind::Corrupt},
        {"grid.xlsx",
         R"(<worksheet><sheetData><row r="1048576"><c r="XFD1048576"><v>1</v></c></row></sheetData></worksheet>)",
         ErrorKind::TooWide},
        {"string.xlsx",
         R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>5</v></c></row></sheetData></worksheet>)",
         ErrorKind::Corrupt},
        {"xml.xlsx", R"(<worksheet><sheetData><row r="1"><c r="A1")", ErrorKind::Corrupt},
        {"emoji.xlsx",
         R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>😀</t></is></c></row></sheetData></worksheet>)",
         ErrorKind::Encoding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const stdfs::path p = zip(c.name, head + c.sheet + "'}");
        try {
            read_any_first_sheet(p);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message();
            EXPECT_NE(e.message().find(c.name), std::string::npos) << e.message();
        }
    }
    // An archive that is no workbook.
    const stdfs::path other = zip("other.xlsx", "{'readme.txt': 'hello'}");
    EXPECT_THROW(read_any_first_sheet(other), Error);
    // A 5 KB archive whose workbook part claims 256 MB (and more compressed bytes than the file
    // holds), found by the fuzzer: refused as damaged before room is made for the claim.
    const stdfs::path claimed =
        stdfs::path(KELVARA_SOURCE_DIR) / "tests/fixtures/fuzz/any_sheet/claimed_size.xlsx";
    try {
        read_any_first_sheet(claimed);
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Corrupt) << e.message();
        EXPECT_NE(e.message().find("xl/workbook.xml"), std::string::npos) << e.message();
        // The message says what is wrong: a size beyond what the file can hold.
        EXPECT_NE(e.message().find("เกินกว่าที่แฟ้มขนาด"), std::string::npos) << e.message();
    }
}

}  // namespace
}  // namespace kelvara::sheet
