#include "app/qt_thai.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace kelvara::app {

namespace {

struct Text {
    const char* context;  // nullptr: in whatever context Qt asks for it
    const char* source;
    const char* thai;
};

// Qt's own texts as Qt 6 writes them, with their Thai.
constexpr Text kTexts[] = {
    // Buttons of message boxes and dialog button boxes.
    {"QPlatformTheme", "OK", "ตกลง"},
    {"QPlatformTheme", "Save", "บันทึก"},
    {"QPlatformTheme", "Save All", "บันทึกทั้งหมด"},
    {"QPlatformTheme", "Open", "เปิด"},
    {"QPlatformTheme", "&Yes", "ใช่"},
    {"QPlatformTheme", "Yes to &All", "ใช่ทั้งหมด"},
    {"QPlatformTheme", "&No", "ไม่ใช่"},
    {"QPlatformTheme", "N&o to All", "ไม่ใช่ทั้งหมด"},
    {"QPlatformTheme", "Abort", "ยกเลิกการทำงาน"},
    {"QPlatformTheme", "Retry", "ลองอีกครั้ง"},
    {"QPlatformTheme", "Ignore", "ข้าม"},
    {"QPlatformTheme", "Close", "ปิด"},
    {"QPlatformTheme", "Cancel", "ยกเลิก"},
    {"QPlatformTheme", "Discard", "ไม่บันทึก"},
    {"QPlatformTheme", "Help", "วิธีใช้"},
    {"QPlatformTheme", "Apply", "ใช้"},
    {"QPlatformTheme", "Reset", "คืนค่า"},
    {"QPlatformTheme", "Restore Defaults", "คืนค่าเริ่มต้น"},
    {"QMessageBox", "Show Details...", "แสดงรายละเอียด..."},
    {"QMessageBox", "Hide Details...", "ซ่อนรายละเอียด..."},
    // The file dialogs.
    {"QFileDialog", "Look in:", "ค้นหาใน:"},
    {"QFileDialog", "File &name:", "ชื่อไฟล์:"},
    {"QFileDialog", "File name:", "ชื่อไฟล์:"},
    {"QFileDialog", "Files of type:", "ชนิดไฟล์:"},
    {"QFileDialog", "Directory:", "โฟลเดอร์:"},
    {"QFileDialog", "&Open", "เปิด"},
    {"QFileDialog", "&Save", "บันทึก"},
    {"QFileDialog", "&Choose", "เลือก"},
    {"QFileDialog", "Open", "เปิด"},
    {"QFileDialog", "Save As", "บันทึกเป็น"},
    {"QFileDialog", "Find Directory", "เลือกโฟลเดอร์"},
    {"QFileDialog", "Back", "ย้อนกลับ"},
    {"QFileDialog", "Go back", "ย้อนกลับ"},
    {"QFileDialog", "Forward", "ไปข้างหน้า"},
    {"QFileDialog", "Go forward", "ไปข้างหน้า"},
    {"QFileDialog", "Parent Directory", "โฟลเดอร์ที่อยู่เหนือขึ้นไป"},
    {"QFileDialog", "Go to the parent directory", "ไปยังโฟลเดอร์ที่อยู่เหนือขึ้นไป"},
    {"QFileDialog", "Create New Folder", "สร้างโฟลเดอร์ใหม่"},
    {"QFileDialog", "Create a New Folder", "สร้างโฟลเดอร์ใหม่"},
    {"QFileDialog", "List View", "แสดงเป็นรายชื่อ"},
    {"QFileDialog", "Change to list view mode", "แสดงเป็นรายชื่อ"},
    {"QFileDialog", "Detail View", "แสดงรายละเอียด"},
    {"QFileDialog", "Change to detail view mode", "แสดงรายละเอียด"},
    {"QFileDialog", "Sidebar", "ที่เก็บข้อมูล"},
    {"QFileDialog", "List of places and bookmarks", "รายการที่เก็บข้อมูล"},
    {"QFileDialog", "Files", "ไฟล์"},
    {"QFileDialog", "&Rename", "เปลี่ยนชื่อ"},
    {"QFileDialog", "&Delete", "ลบ"},
    {"QFileDialog", "Show &hidden files", "แสดงไฟล์ที่ซ่อนไว้"},
    {"QFileDialog", "&New Folder", "โฟลเดอร์ใหม่"},
    {"QFileDialog", "New Folder", "โฟลเดอร์ใหม่"},
    {"QFileDialog", "All Files (*)", "ไฟล์ทั้งหมด (*)"},
    {"QFileDialog", "Directories", "โฟลเดอร์"},
    {"QFileDialog", "Recent Places", "ที่เปิดล่าสุด"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
     "มีไฟล์ %1 อยู่แล้ว\nต้องการบันทึกทับหรือไม่"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "ต้องการลบ '%1' หรือไม่"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nไม่พบไฟล์\nกรุณาตรวจสอบชื่อไฟล์"},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nไม่พบโฟลเดอร์\nกรุณาตรวจสอบชื่อโฟลเดอร์"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' ห้ามเขียน\nต้องการลบหรือไม่"},
    {"QFileDialog", "Could not delete directory.", "ลบโฟลเดอร์ไม่ได้"},
    {"QFileSystemModel", "Name", "ชื่อ"},
    {"QFileSystemModel", "Size", "ขนาด"},
    {"QFileSystemModel", "Type", "ชนิด"},
    {"QFileSystemModel", "Date Modified", "วันที่แก้ไข"},
    {"QFileSystemModel", "Computer", "เครื่องนี้"},
    {"QFileSystemModel", "My Computer", "เครื่องนี้"},
    // A text box's context menu.
    {nullptr, "&Undo", "เลิกทำ"},
    {nullptr, "&Redo", "ทำซ้ำ"},
    {nullptr, "Cu&t", "ตัด"},
    {nullptr, "&Copy", "คัดลอก"},
    {nullptr, "&Paste", "วาง"},
    {nullptr, "Delete", "ลบ"},
    {nullptr, "Select All", "เลือกทั้งหมด"},
    // The print dialog's main captions.
    {"QPrintDialog", "Print", "พิมพ์"},
    {"QPrintDialog", "&Print", "พิมพ์"},
    {"QPrintDialog", "&Options >>", "ตัวเลือก >>"},
    {"QPrintDialog", "&Options <<", "ตัวเลือก <<"},
    {"QPrintDialog", "Print to File (PDF)", "พิมพ์ลงไฟล์ (PDF)"},
    {"QPrintDialog", "Local file", "ไฟล์ในเครื่อง"},
    {"QPrintDialog", "Write PDF file", "เขียนไฟล์ PDF"},
    {"QPrintDialog", "Print range", "ช่วงที่พิมพ์"},
    {"QPrintDialog", "Print all", "พิมพ์ทุกหน้า"},
    {"QPrintDialog", "Pages from", "หน้า"},
    {"QPrintDialog", "to", "ถึง"},
    {"QPrintDialog", "Copies", "จำนวนชุด"},
    {"QPrintSettingsOutput", "Copies", "จำนวนชุด"},
    {"QPrintSettingsOutput", "Print range", "ช่วงที่พิมพ์"},
    {"QPrintSettingsOutput", "Print all", "พิมพ์ทุกหน้า"},
    {"QPrintSettingsOutput", "Pages from", "หน้า"},
    {"QPrintSettingsOutput", "to", "ถึง"},
    {"QPrintSettingsOutput", "Current Page", "หน้าปัจจุบัน"},
    {"QPrintSettingsOutput", "Selection", "ส่วนที่เลือก"},
    {"QPrintSettingsOutput", "Collate", "เรียงชุด"},
    {"QPrintSettingsOutput", "Reverse", "กลับลำดับ"},
    {"QPrintSettingsOutput", "Copies:", "จำนวนชุด:"},
    {"QPrintSettingsOutput", "Options", "ตัวเลือก"},
    {"QPrintSettingsOutput", "Color Mode", "สี"},
    {"QPrintSettingsOutput", "Color", "สี"},
    {"QPrintSettingsOutput", "Grayscale", "ขาวดำ"},
    {"QPrintSettingsOutput", "Duplex Printing", "พิมพ์สองหน้า"},
    {"QPrintSettingsOutput", "None", "ไม่พิมพ์สองหน้า"},
    {"QPrintSettingsOutput", "Long side", "พลิกด้านยาว"},
    {"QPrintSettingsOutput", "Short side", "พลิกด้านสั้น"},
    {"QPrintWidget", "Printer", "เครื่องพิมพ์"},
    {"QPrintWidget", "&Name:", "ชื่อ:"},
    {"QPrintWidget", "P&roperties", "คุณสมบัติ"},
    {"QPrintWidget", "Location:", "ที่ตั้ง:"},
    {"QPrintWidget", "Preview", "ตัวอย่าง"},
    {"QPrintWidget", "Type:", "ชนิด:"},
    {"QPrintWidget", "Output &file:", "ไฟล์ผลลัพธ์:"},
    {"QPageSetupWidget", "Paper", "กระดาษ"},
    {"QPageSetupWidget", "Page size:", "ขนาดกระดาษ:"},
    {"QPageSetupWidget", "Orientation", "แนวกระดาษ"},
    {"QPageSetupWidget", "Portrait", "แนวตั้ง"},
    {"QPageSetupWidget", "Landscape", "แนวนอน"},
    {"QPageSetupWidget", "Margins", "ระยะขอบ"},
    {"QPrintSettingsOutput", "Pages", "หน้าที่ระบุ"},
    {"QPrintSettingsOutput", "Page Set:", "ชุดหน้า:"},
    {"QPrintSettingsOutput", "Output Settings", "การพิมพ์"},
    {"QPrintSettingsOutput", "Double Sided Printing", "พิมพ์สองหน้า"},
    {"QPrintSettingsOutput", "Off", "ไม่พิมพ์สองหน้า"},
    {"QPrintSettingsOutput", "Long side binding", "พลิกด้านยาว"},
    {"QPrintSettingsOutput", "Short side binding", "พลิกด้านสั้น"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated "
     "by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "ระบุหน้าหรือช่วงหน้าคั่นด้วยจุลภาค ช่วงหน้าเขียนเป็นตัวเลขสองตัวคั่นด้วยขีด เช่น 3,5-7,9 "
     "พิมพ์หน้า 3, 5, 6, 7 และ 9"},
    {"QPrintDialog", "All Pages", "ทุกหน้า"},
    {"QPrintDialog", "Odd Pages", "หน้าคี่"},
    {"QPrintDialog", "Even Pages", "หน้าคู่"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "ซ้ายไปขวา บนลงล่าง"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "ซ้ายไปขวา ล่างขึ้นบน"},
    {"QPrintDialog", "Right to Left, Bottom to Top", "ขวาไปซ้าย ล่างขึ้นบน"},
    {"QPrintDialog", "Right to Left, Top to Bottom", "ขวาไปซ้าย บนลงล่าง"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "ล่างขึ้นบน ซ้ายไปขวา"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "ล่างขึ้นบน ขวาไปซ้าย"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "บนลงล่าง ซ้ายไปขวา"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "บนลงล่าง ขวาไปซ้าย"},
    {"QPrintPropertiesDialog", "Printer Properties", "คุณสมบัติเครื่องพิมพ์"},
    {"QPrintPropertiesDialog", "Job Options", "ตัวเลือกงานพิมพ์"},
    {"QPrintPropertiesWidget", "Page", "หน้ากระดาษ"},
    {"QPrintPropertiesWidget", "Advanced", "ขั้นสูง"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "ตัวเลือกบางข้อขัดกัน โปรดแก้ไข"},
    {"QPageSetupWidget", "Page Layout", "การจัดหน้า"},
    {"QPageSetupWidget", "Page order:", "ลำดับหน้า:"},
    {"QPageSetupWidget", "Pages per sheet:", "จำนวนหน้าต่อแผ่น:"},
    {"QPageSetupWidget", "Paper source:", "ถาดกระดาษ:"},
    {"QPageSetupWidget", "Width:", "กว้าง:"},
    {"QPageSetupWidget", "Height:", "สูง:"},
    {"QPageSetupWidget", "Reverse landscape", "แนวนอนกลับหัว"},
    {"QPageSetupWidget", "Reverse portrait", "แนวตั้งกลับหัว"},
    {"QPageSetupWidget", "Custom", "กำหนดเอง"},
    {"QPageSetupWidget", "Millimeters (mm)", "มิลลิเมตร (mm)"},
    {"QPageSetupWidget", "Points (pt)", "พอยต์ (pt)"},
    {"QPageSetupWidget", "Inches (in)", "นิ้ว (in)"},
    {"QPageSetupWidget", "top margin", "ขอบบน"},
    {"QPageSetupWidget", "bottom margin", "ขอบล่าง"},
    {"QPageSetupWidget", "left margin", "ขอบซ้าย"},
    {"QPageSetupWidget", "right margin", "ขอบขวา"},
    {"QCupsJobWidget", "Job", "งานพิมพ์"},
    {"QCupsJobWidget", "Job Control", "การควบคุมงานพิมพ์"},
    {"QCupsJobWidget", "Scheduled printing:", "เวลาพิมพ์:"},
    {"QCupsJobWidget", "Billing information:", "ข้อมูลการเรียกเก็บ:"},
    {"QCupsJobWidget", "Job priority:", "ลำดับความสำคัญ:"},
    {"QCupsJobWidget", "Banner Pages", "หน้าปก"},
    {"QCupsJobWidget", "Start:", "หน้าแรก:"},
    {"QCupsJobWidget", "End:", "หน้าท้าย:"},
    {"QCupsJobWidget", "Print Immediately", "พิมพ์ทันที"},
    {"QCupsJobWidget", "Hold Indefinitely", "พักไว้จนกว่าจะสั่ง"},
    {"QCupsJobWidget", "Day (06:00 to 17:59)", "กลางวัน (06:00 ถึง 17:59)"},
    {"QCupsJobWidget", "Night (18:00 to 05:59)", "กลางคืน (18:00 ถึง 05:59)"},
    {"QCupsJobWidget", "Second Shift (16:00 to 23:59)", "กะที่สอง (16:00 ถึง 23:59)"},
    {"QCupsJobWidget", "Third Shift (00:00 to 07:59)", "กะที่สาม (00:00 ถึง 07:59)"},
    {"QCupsJobWidget", "Weekend (Saturday to Sunday)", "วันหยุด (เสาร์ถึงอาทิตย์)"},
    {"QCupsJobWidget", "Specific Time", "เวลาที่ระบุ"},
    {"QCupsJobWidget", "None", "ไม่มี"},
    {"QCupsJobWidget", "Standard", "มาตรฐาน"},
    {"QCupsJobWidget", "Unclassified", "ไม่มีชั้นความลับ"},
    {"QCupsJobWidget", "Confidential", "ลับ"},
    {"QCupsJobWidget", "Classified", "ปกปิด"},
    {"QCupsJobWidget", "Secret", "ลับมาก"},
    {"QCupsJobWidget", "Top Secret", "ลับที่สุด"},
    {"QTabBar", "Scroll Left", "เลื่อนไปซ้าย"},
    {"QTabBar", "Scroll Right", "เลื่อนไปขวา"},
};

using Key = std::pair<std::string, std::string>;

const std::map<Key, QString>& table() {
    static const std::map<Key, QString> t = [] {
        std::map<Key, QString> out;
        for (const Text& x : kTexts)
            out.emplace(Key(x.context ? x.context : "", x.source), QString::fromUtf8(x.thai));
        return out;
    }();
    return t;
}

}  // namespace

QString ThaiQtTexts::translate(const char* context, const char* source, const char*, int) const {
    if (!source) return {};
    const auto& t = table();
    if (context)
        if (auto it = t.find(Key(context, source)); it != t.end()) return it->second;
    if (auto it = t.find(Key("", source)); it != t.end()) return it->second;
    return {};
}

}  // namespace kelvara::app
