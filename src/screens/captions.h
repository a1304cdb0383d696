// The captions many screens share, each in one place: the buttons every editing screen has and
// the columns of the item lists.
#pragma once

#include <cstdint>

namespace kelvara::screens::captions {

inline constexpr const char* kAdd = "เพิ่ม";
inline constexpr const char* kDelete = "ลบ";
inline constexpr const char* kSave = "บันทึก";
inline constexpr const char* kCancel = "ยกเลิก";
inline constexpr const char* kClose = "ปิด";
inline constexpr const char* kEdit = "แก้ไข";
inline constexpr const char* kOk = "ตกลง";
inline constexpr const char* kShow = "แสดง";
inline constexpr const char* kPrint = "พิมพ์";
inline constexpr const char* kCode = "รหัส";
inline constexpr const char* kItemName = "ชื่อรายการ";
inline constexpr const char* kAmount = "จำนวนเงิน";
inline constexpr const char* kMonth = "เดือน";
// The title of the box that shows while a long piece of work runs.
inline constexpr const char* kPleaseWait = "กรุณารอสักครู่";

// Why a control of an editing screen waits: a screen that is browsing, or one in edit mode.
inline constexpr const char* kBrowseOnly = "กด แก้ไข หรือ เพิ่ม ก่อนจึงจะแก้ข้อมูลได้";
inline constexpr const char* kInBrowse = "ใช้ได้เมื่อกำลังแก้ไขหรือเพิ่มข้อมูล";
inline constexpr const char* kInEdit = "กำลังแก้ไขข้อมูล กด บันทึก หรือ ยกเลิก ก่อน";

// The person screens: the code box, the search button and why it or a button waits.
inline constexpr const char* kPersonCode = "เลขประจำตัวประชาชน";
inline constexpr const char* kGivenName = "ชื่อตัว";
inline constexpr const char* kSurname = "นามสกุล";
inline constexpr const char* kFullName = "ชื่อ - นามสกุล";
inline constexpr const char* kFindPerson = "ค้น..";
inline constexpr const char* kList = "รายการ";
inline constexpr const char* kTypeToSearch = "พิมพ์คำค้นอย่างน้อย 2 ตัวอักษรก่อน";
inline constexpr const char* kFindAndPick = "ค้นและเลือกบุคคลก่อน";

// The month's two item lists, income and deductions, with their totals, as the salary screen
// and the detail listing show them, and the colours of their rows (0xRRGGBB): green for the
// chosen item, pale yellow for the others.
struct MonthItemLists {
    static constexpr const char* kIncomeTitle = "รายรับ";
    static constexpr const char* kDeductionTitle = "รายจ่าย";
    static constexpr const char* kItemColumn = kList;
    static constexpr const char* kAmountColumn = kAmount;
    static constexpr const char* kIncomeTotal = "รายรับ";
    static constexpr const char* kDeductionTotal = "รายจ่าย";
    static constexpr const char* kBalanceTotal = "คงเหลือ";
    static constexpr std::uint32_t kHighlightColour = 0x00FF00;
    static constexpr std::uint32_t kPlainColour = 0xFFFF80;
};

}  // namespace kelvara::screens::captions
