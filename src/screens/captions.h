// The captions many screens share, each in one place: the buttons every editing screen has and
// the columns of the item lists.
#pragma once

namespace kelvara::screens::captions {

inline constexpr const char* kAdd = "เพิ่ม";
inline constexpr const char* kDelete = "ลบ";
inline constexpr const char* kSave = "บันทึก";
inline constexpr const char* kCancel = "ยกเลิก";
inline constexpr const char* kClose = "ปิด";
inline constexpr const char* kOk = "ตกลง";
inline constexpr const char* kShow = "แสดง";
inline constexpr const char* kPrint = "พิมพ์";
inline constexpr const char* kCode = "รหัส";
inline constexpr const char* kItemName = "ชื่อรายการ";
inline constexpr const char* kAmount = "จำนวนเงิน";

}  // namespace kelvara::screens::captions
